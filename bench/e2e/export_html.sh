#!/bin/bash
# One 15 MB PHP file to an HTML page: the program's exporter as a whole
# process (bench/export_html_main.cpp) beside pygmentize on the same file in
# the same run. Seconds and peak resident memory from /usr/bin/time; the
# median of the runs. Run by hand; no part of the tests or of CI.
#
#   bench/e2e/export_html.sh [--build DIR] [--runs N] [--megabytes N]
set -u
here=$(cd "$(dirname "$0")" && pwd)
build="$here/../../build/test"
runs=3
megabytes=15
while [ $# -gt 0 ]; do
    case "$1" in
    --build) build=$2; shift ;;
    --runs) runs=$2; shift ;;
    --megabytes) megabytes=$2; shift ;;
    *) echo "export_html.sh: unknown option $1" >&2; exit 2 ;;
    esac
    shift
done
exporter="$build/bench/export_html_file"
[ -x "$exporter" ] || { echo "export_html.sh: build the export_html_file target first" >&2; exit 2; }
pygmentize=/usr/bin/pygmentize
[ -x "$pygmentize" ] || apt-get install -y python3-pygments > /dev/null || exit 2
[ -x /usr/bin/time ] || apt-get install -y time > /dev/null || exit 2

work=$(mktemp -d /tmp/vantora-export.XXXXXX)
trap 'rm -rf "$work"' EXIT
"$build/bench/corpus-gen" "$work" "$megabytes" || exit 2
input="$work/generated.php"

# "seconds peak_kB output_bytes" of one run.
timed()
{
    local out=$1
    shift
    /usr/bin/time -f "%e %M" -o "$work/time" "$@" > /dev/null 2>&1 || { echo "- - -"; return; }
    echo "$(cat "$work/time") $(stat -c %s "$out")"
}
median() { sort -g | awk '{v[NR]=$1} END {print v[int((NR + 1) / 2)]}'; }

own_s=() own_kb=() peer_s=() peer_kb=()
for _ in $(seq "$runs"); do
    read -r s kb own_bytes < <(timed "$work/own.html" "$exporter" "$input" "$work/own.html")
    own_s+=("$s"); own_kb+=("$kb")
    read -r s kb peer_bytes < <(timed "$work/peer.html" "$pygmentize" -l php -f html -O full -o "$work/peer.html" "$input")
    peer_s+=("$s"); peer_kb+=("$kb")
done
os=$(printf '%s\n' "${own_s[@]}" | median); ok=$(printf '%s\n' "${own_kb[@]}" | median)
ps=$(printf '%s\n' "${peer_s[@]}" | median); pk=$(printf '%s\n' "${peer_kb[@]}" | median)
echo "# $(date -u +%FT%TZ) load $(cut -d' ' -f1-3 /proc/loadavg); input $(stat -c %s "$input") bytes; $runs runs"
awk -v os="$os" -v ok="$ok" -v ob="$own_bytes" -v ps="$ps" -v pk="$pk" -v pb="$peer_bytes" 'BEGIN {
    printf "vantora    %6.2f s  peak %7.1f MiB  output %6.1f MiB  peak/output %.2f\n", os, ok / 1024, ob / 1048576, ok * 1024 / ob
    printf "pygmentize %6.2f s  peak %7.1f MiB  output %6.1f MiB\n", ps, pk / 1024, pb / 1048576
    printf "pygmentize / vantora time %.1fx\n", ps / os
}'
echo "runs: vantora ${own_s[*]} s; pygmentize ${peer_s[*]} s"
