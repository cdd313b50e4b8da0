#!/bin/bash
# Ctrl+S of a big file after one edit, two builds of the program in turns, on
# an X server of their own (Xvfb). Run by hand; no part of the tests or of CI.
#
#   bench/e2e/save_builds.sh [options] OLD NEW
#     OLD, NEW        the two programs (e.g. a copy of build/dev/src/app/vantora
#                     made before a change, and the one built after it); a
#                     copy finds the program's data where an installed
#                     program does (DIR/bin/vantora beside DIR/share/vantora,
#                     a link to the source folder) or inside the build folder
#     --file FILE     the file saved (a fresh copy of it for every run; made
#                     when missing: the corpus generator's 100 MB PHP file ten
#                     times, 1 GB; it needs --corpus-gen)
#     --corpus-gen P  the corpus generator (build/dev/bench/corpus-gen)
#     --runs N        runs of each build (3), taken in turns
#     --pin CPUS      the programs run on these processors only (taskset -c)
#     --display N     the X display number (81)
#     --settle-ms N   the status bar's message still this long after its last
#                     change ends a run's watch (15000): longer than a build
#                     that does not repaint while it saves leaves it still
#     --region BOX    where the status bar's message is (X0,Y0,X1,Y1; the
#                     place in a fresh layout on this screen without a window
#                     manager: 565,645,1060,664)
#
# Each run starts the program on a fresh copy of the file with fresh
# settings, waits until the text is loaded and still, clicks into the text
# and types "x" at the click, then presses Ctrl+S with the repaint probe on.
# It prints, per run: the seconds from Ctrl+S to the last change of the
# status bar's message ("Saving name..." first, then "Saved name"),
# the longest time the window did not repaint from Ctrl+S on (the probe:
# every 50 ms a small square over the text, taken away at once, timed until
# the window has painted the spot again), and the sha256 of the saved file;
# then the medians, the worst time without a repaint, and whether the two
# builds saved the same bytes.
set -u
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/../.." && pwd)
runs=3
display=81
settle=15000
region=565,645,1060,664
pin=
file=
corpus_gen="$source_dir/build/dev/bench/corpus-gen"
programs=()
while [ $# -gt 0 ]; do
    case "$1" in
    --file) file=$2; shift ;;
    --corpus-gen) corpus_gen=$2; shift ;;
    --runs) runs=$2; shift ;;
    --pin) pin=$2; shift ;;
    --display) display=$2; shift ;;
    --settle-ms) settle=$2; shift ;;
    --region) region=$2; shift ;;
    -h | --help) sed -n '2,36p' "$0"; exit 0 ;;
    *) programs+=("$1") ;;
    esac
    shift
done
[ ${#programs[@]} -eq 2 ] || { echo "save_builds.sh: name two programs (see --help)" >&2; exit 2; }
for p in "${programs[@]}"; do [ -x "$p" ] || { echo "save_builds.sh: no program at $p" >&2; exit 2; }; done

work=$(mktemp -d /tmp/vantora-save.XXXXXX)
cleanup()
{
    [ -n "${probe_pid:-}" ] && kill "$probe_pid" 2> /dev/null
    [ -n "${holder:-}" ] && kill "$holder" 2> /dev/null
    [ -n "${xvfb:-}" ] && kill "$xvfb" 2> /dev/null
    rm -rf "$work"
}
trap cleanup EXIT

if [ -z "$file" ]; then
    file="$work/big.php"
    [ -x "$corpus_gen" ] || { echo "save_builds.sh: no --file and no corpus generator at $corpus_gen" >&2; exit 2; }
    "$corpus_gen" "$work/corpus" 100 > /dev/null || exit 2
    for _ in $(seq 10); do cat "$work/corpus/generated.php"; done > "$file"
    rm -rf "$work/corpus"
fi

g++ -O2 -o "$work/pixelwatch" "$here/pixelwatch.cpp" -lX11 -lXext -lXtst || exit 2
watch="$work/pixelwatch"
Xvfb ":$display" -screen 0 1600x1000x24 -nolisten tcp > "$work/xvfb.log" 2>&1 &
xvfb=$!
export DISPLAY=":$display"
for _ in $(seq 50); do xdpyinfo > /dev/null 2>&1 && break; sleep 0.1; done
"$watch" hold &
holder=$!

pinned=
[ -n "$pin" ] && pinned="taskset -c $pin"
field() { sed -n "s/.*\b$1=\([^ ]*\).*/\1/p" <<< "$2"; }
median() { sort -g | awk '{v[NR]=$1} END {if (NR == 0) print "-"; else print v[int((NR + 1) / 2)]}'; }
probe_x=700
probe_y=420

# One run of the program $1: prints "seconds-to-saved longest-no-repaint sha256".
save_side()
{
    local program=$1 home out pid longest
    home=$(mktemp -d "$work/home.XXXXXX")
    mkdir -p "$home/config/Tallowmere/Vantora" "$home/runtime" "$home/files"
    chmod 700 "$home/runtime"
    cp "$file" "$home/files/big.php"
    out=$("$watch" launch --settle-ms 700 --timeout-s 300 -- $pinned env XDG_CONFIG_HOME="$home/config" \
        XDG_RUNTIME_DIR="$home/runtime" XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache" \
        "$program" "$home/files/big.php")
    pid=$(field pid "$out")
    # Loaded: a key that does nothing leaves the screen still.
    for _ in $(seq 300); do
        [[ $("$watch" settle --settle-ms 1000 --until-still 1 --timeout-s 5 Shift_L) == *first_change=-1* ]] && break
    done
    xdotool mousemove 700 400 click 1 key x > /dev/null 2>&1
    sleep 1.5
    "$watch" probe --gap-ms 50 "$probe_x" "$probe_y" > "$work/probe.txt" &
    probe_pid=$!
    out=$("$watch" settle --settle-ms "$settle" --timeout-s 300 --region "$region" ctrl+s)
    kill -TERM "$probe_pid" 2> /dev/null
    wait "$probe_pid" 2> /dev/null
    probe_pid=
    longest=$(awk -v ms="$(field probe_max_ms "$(cat "$work/probe.txt")")" 'BEGIN {printf "%.3f", ms / 1000}')
    kill -TERM -- "-$pid" 2> /dev/null
    for _ in $(seq 50); do kill -0 -- "-$pid" 2> /dev/null || break; sleep 0.1; done
    kill -KILL -- "-$pid" 2> /dev/null
    sleep 0.3
    local saved
    saved=$(field last_change "$out")
    [[ $out == *timeout=1* ]] && saved=-
    echo "$saved $longest $(sha256sum "$home/files/big.php" | cut -c1-64)"
    rm -rf "$home"
}

echo "# $(date -u +%FT%TZ) $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg), $runs runs${pin:+, pinned to $pin}, $(stat -c %s "$file") bytes"
declare -a saved_old saved_new gap_old gap_new sums_old sums_new
for run in $(seq "$runs"); do
    order=(0 1)
    [ $((run % 2)) -eq 0 ] && order=(1 0)
    for side in "${order[@]}"; do
        read -r s g h < <(save_side "${programs[$side]}")
        echo "  run $run $([ "$side" = 0 ] && echo old || echo new): saved after $s s, no repaint $g s, sha256 $h"
        if [ "$side" = 0 ]; then
            saved_old+=("$s"); gap_old+=("$g"); sums_old+=("$h")
        else
            saved_new+=("$s"); gap_new+=("$g"); sums_new+=("$h")
        fi
    done
done
same=yes
for h in "${sums_old[@]}" "${sums_new[@]}"; do [ "$h" = "${sums_old[0]}" ] || same=no; done
printf 'old: saved %s s (median; %s)  no repaint (worst) %s s\n' "$(printf '%s\n' "${saved_old[@]}" | median)" \
    "${saved_old[*]}" "$(printf '%s\n' "${gap_old[@]}" | sort -g | tail -1)"
printf 'new: saved %s s (median; %s)  no repaint (worst) %s s\n' "$(printf '%s\n' "${saved_new[@]}" | median)" \
    "${saved_new[*]}" "$(printf '%s\n' "${gap_new[@]}" | sort -g | tail -1)"
echo "same bytes saved by every run: $same (${sums_old[0]})"
