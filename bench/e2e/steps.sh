#!/bin/bash
# Steps of any size, from key to pixels, beside vim in the same run, on an X
# server of its own (Xvfb): a Replace All and its undo and redo, a block
# indent of a million lines and its undo, the timed save of a large changed
# document, and the peak memory after each big step. Run by hand; no part of
# the tests or of CI.
#
#   bench/e2e/steps.sh [options] [case...]
#     --build DIR       the build folder (build/test): its src/app/vantora
#                       and bench/corpus-gen
#     --program PATH    the program to measure (another build of it)
#     --corpus-gen PATH the corpus generator
#     --size MB         the corpus's size (100); the other files follow it:
#                       10,000 lines per MB for the indent, four times the
#                       size for the timed save (--size 10: a quick check)
#     --runs N          runs of each side (3), taken in turns
#     --pin CPUS        both programs (and vim's terminal) run on these
#                       processors only (0,1); "" for none
#     --display N       the X display number (59)
#     --big DIR         where the files are made, and kept for the next run
#                       (a fresh folder under /tmp, removed at the end)
#   cases: replace indent timedsave (all when none is named)
#
#   replace    the corpus (a generated PHP text: some 3,000,000 lines at
#              100 MB, one in sixteen with "return") and the same with two
#              blanks added to every third line, each in turn: Replace
#              (Ctrl+R) "return" by "give" as a fresh start has the dialog
#              (case ignored, Trim Trailing Spaces on), the click on "Yes to
#              All" timed, then Ctrl+Z and Shift+Ctrl+Z each timed; beside
#              vim's :%s/\creturn/give/g, u and Ctrl-R. The peak memory
#              (VmHWM) of both after the Replace All on the corpus.
#   indent     the corpus's first lines (1,000,000 at 100 MB): Ctrl+A and
#              Shift+Ctrl+I (the block indent) timed, Ctrl+S, then Ctrl+Z
#              timed and Ctrl+S again: the file must be as it was; beside
#              vim's >G, :w and u. The peak memory after the indent.
#   timedsave  four times the corpus opened with the timed save every
#              minute, changed all over by the Replace All above, and the
#              longest time the window did not repaint until the timed save
#              is done (the file on disk has the new text), and whether the
#              bytes are right; no peer.
#
# Each timed step prints the seconds from the key (or click) to the last
# change of the screen (done), and the longest time the window did not
# repaint meanwhile: the repaint probe (bench/e2e/pixelwatch.cpp probe),
# every 50 ms a small square over the text, taken away at once, timed until
# the window below has painted the spot again. vim's terminal repaints the
# spot itself whatever vim does: its figure says nothing of vim. A step ends
# once the screen has been still for a while and the probe's square is not
# left unpainted (a window that froze after a first change is not done).
# Each figure is the median of the runs (the worst for "no repaint"); the
# ratio is the program's median over vim's. vim runs as vim -u NONE -N -n in
# an xterm. Xvfb, xterm, xdotool and the X headers are installed when
# missing; they are no part of the program.
set -u
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/../.." && pwd)
build="$source_dir/build/test"
program=
corpus_gen=
size=100
runs=3
pin=0,1
display=59
big=
cases=()
while [ $# -gt 0 ]; do
    case "$1" in
    --build) build=$(cd "$2" && pwd); shift ;;
    --program) program=$2; shift ;;
    --corpus-gen) corpus_gen=$2; shift ;;
    --size) size=$2; shift ;;
    --runs) runs=$2; shift ;;
    --pin) pin=$2; shift ;;
    --display) display=$2; shift ;;
    --big) big=$2; shift ;;
    -h | --help) sed -n '2,53p' "$0"; exit 0 ;;
    *) cases+=("$1") ;;
    esac
    shift
done
[ ${#cases[@]} -eq 0 ] && cases=(replace indent timedsave)
program=${program:-$build/src/app/vantora}
corpus_gen=${corpus_gen:-$build/bench/corpus-gen}
[ -x "$program" ] || { echo "steps.sh: no program at $program (build the vantora target)" >&2; exit 2; }
[ -x "$corpus_gen" ] || { echo "steps.sh: no corpus generator at $corpus_gen (build corpus-gen)" >&2; exit 2; }

need=()
command -v Xvfb > /dev/null || need+=(xvfb)
command -v xdpyinfo > /dev/null || need+=(x11-utils)
command -v xterm > /dev/null || need+=(xterm)
command -v vim > /dev/null || need+=(vim)
command -v xdotool > /dev/null || need+=(xdotool)
[ -f /usr/include/X11/extensions/XTest.h ] || need+=(libxtst-dev)
[ -f /usr/include/X11/extensions/XShm.h ] || need+=(libxext-dev)
if [ ${#need[@]} -gt 0 ]; then
    echo "installing ${need[*]}" >&2
    apt-get install -y --no-install-recommends "${need[@]}" > /dev/null ||
        { echo "steps.sh: cannot install ${need[*]}" >&2; exit 2; }
fi

work=$(mktemp -d /tmp/vantora-steps.XXXXXX)
cleanup()
{
    [ -n "${side_pid:-}" ] && kill -KILL -- "-$side_pid" 2> /dev/null
    [ -n "${probe_pid:-}" ] && kill "$probe_pid" 2> /dev/null
    [ -n "${holder:-}" ] && kill "$holder" 2> /dev/null
    [ -n "${xvfb:-}" ] && kill "$xvfb" 2> /dev/null
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

g++ -O2 -o "$work/pixelwatch" "$here/pixelwatch.cpp" -lX11 -lXext -lXtst || exit 2
watch="$work/pixelwatch"

Xvfb ":$display" -screen 0 1600x1000x24 -nolisten tcp > "$work/xvfb.log" 2>&1 &
xvfb=$!
export DISPLAY=":$display"
for _ in $(seq 50); do xdpyinfo > /dev/null 2>&1 && break; sleep 0.1; done
xdpyinfo > /dev/null 2>&1 || { echo "steps.sh: no X server on :$display (another one there?)" >&2; exit 2; }
# A client that stays for the whole run, as a desktop has (see run.sh).
"$watch" hold &
holder=$!

pinned=
[ -n "$pin" ] && pinned="taskset -c $pin"
big=${big:-$work/big}
mkdir -p "$big"
indent_lines=$((size * 10000))

# The files, made once for a size (a folder given with --big keeps them):
#   corpus.php   the generated corpus
#   blanks.php   the same, two blanks added to every third line
#   lines.php    its first $indent_lines lines
#   save.php     four of the corpus
#   save-replaced.php   the same with "return" replaced by "give" (case ignored)
make_files()
{
    [ -f "$big/made-$size" ] && return
    rm -f "$big"/made-*
    "$corpus_gen" "$big/gen" "$size" || exit 2
    mv "$big/gen/generated.php" "$big/corpus.php"
    rm -rf "$big/gen"
    awk 'NR % 3 == 0 {print $0 "  "; next} {print}' "$big/corpus.php" > "$big/blanks.php"
    head -n "$indent_lines" "$big/corpus.php" > "$big/lines.php"
    for _ in 1 2 3 4; do cat "$big/corpus.php"; done > "$big/save.php"
    sed 's/return/give/gI' "$big/save.php" > "$big/save-replaced.php"
    touch "$big/made-$size"
}

field() { sed -n "s/.*\b$1=\([^ ]*\).*/\1/p" <<< "$2"; }
median() { sort -g | awk '{v[NR]=$1} END {if (NR == 0) print "-"; else print v[int((NR + 1) / 2)]}'; }
median_of() { printf '%s\n' "$@" | grep -v '^-$' | median; }
worst_of() { printf '%s\n' "$@" | grep -v '^-$' | sort -g | tail -1; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {if (a == "" || b == "" || a == "-" || b == "-" || b == 0) print "-"; else printf "%.2f", a / b}'; }
mib() { awk -v k="$1" 'BEGIN {if (k == "" || k == "-") print "-"; else printf "%.1f", k / 1024}'; }
hash_of() { sha256sum < "$1" | cut -c1-16; }

# Ends a measured program (its whole process group) and waits until its
# window has left the screen.
finish()
{
    kill -TERM -- "-$1" 2> /dev/null
    for _ in $(seq 50); do kill -0 -- "-$1" 2> /dev/null || break; sleep 0.1; done
    kill -KILL -- "-$1" 2> /dev/null
    side_pid=
    sleep 0.3
}

# Peak resident memory (VmHWM) of a process, in kB.
peak_kb() { awk '/^VmHWM:/ {print $2}' "/proc/$1/status" 2> /dev/null || echo "-"; }
# vim's process: the terminal's child.
vim_of() { ps -o pid= --ppid "$1" | head -1 | tr -d ' '; }
# CPU time of a process so far, in ticks.
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat" 2> /dev/null || echo 0; }
# Waits until a process has used no CPU for a second (at most $2 s).
wait_idle()
{
    local before now
    before=$(cpu_ticks "$1")
    for _ in $(seq $(($2 * 2))); do
        sleep 0.5
        now=$(cpu_ticks "$1")
        if [ "$now" = "$before" ]; then
            sleep 0.5
            [ "$(cpu_ticks "$1")" = "$now" ] && return
        fi
        before=$now
    done
}

# A fresh folder of settings for the program; prints the environment that
# gives it to the program. $1: lines for its settings file.
program_env()
{
    local home
    home=$(mktemp -d "$work/home.XXXXXX")
    mkdir -p "$home/config/Tallowmere/Vantora" "$home/runtime"
    chmod 700 "$home/runtime"
    [ -n "${1:-}" ] && printf '%b' "$1" > "$home/config/Tallowmere/Vantora/settings.dat"
    echo "$pinned env XDG_CONFIG_HOME=$home/config XDG_RUNTIME_DIR=$home/runtime XDG_DATA_HOME=$home/data XDG_CACHE_HOME=$home/cache"
}

# Starts the program on the file $1 (settings lines $2) and waits until the
# text is loaded: a key that does nothing leaves the screen still. Sets
# side_pid.
start_program()
{
    local out
    out=$("$watch" launch --settle-ms 700 --timeout-s 300 -- $(program_env "${2:-}") "$program" "$1")
    side_pid=$(field pid "$out")
    for _ in $(seq 300); do
        [[ $("$watch" settle --settle-ms 500 --until-still 1 --timeout-s 5 Shift_L) == *first_change=-1* ]] && break
    done
    xdotool mousemove 700 300 click 1 key ctrl+Home > /dev/null 2>&1
    sleep 1
}

# Starts vim in a terminal on the file $1 and waits until it has read it.
# Sets side_pid (the terminal's) and vim_pid.
start_vim()
{
    local out
    out=$("$watch" launch --settle-ms 700 --timeout-s 120 -- $pinned xterm -geometry 200x62+0+0 -e vim -u NONE -N -n "$1")
    side_pid=$(field pid "$out")
    for _ in $(seq 50); do
        vim_pid=$(vim_of "$side_pid")
        [ -n "$vim_pid" ] && break
        sleep 0.1
    done
    wait_idle "$vim_pid" 120
    # Without a window manager the keys go to the window under the pointer.
    xdotool mousemove 500 300 > /dev/null 2>&1
    sleep 0.5
}

# The repaint probe over the text, left out of the pixel watch.
probe_x=700
probe_y=420
probe_start()
{
    "$watch" probe --gap-ms 50 "$probe_x" "$probe_y" > "$work/probe.txt" &
    probe_pid=$!
}
probe_stop()
{
    kill -TERM "$probe_pid" 2> /dev/null
    wait "$probe_pid" 2> /dev/null
    probe_pid=
    awk -v ms="$(field probe_max_ms "$(cat "$work/probe.txt")")" 'BEGIN {printf "%.3f", ms / 1000}'
}

# One step: the key (or "click") pressed with the probe on, the screen
# watched until still for $2 ms and the window not busy. Prints "done gap"
# in seconds ("- -" when it ran out of time).
step()
{
    local out gap
    probe_start
    out=$("$watch" settle --settle-ms "$2" --timeout-s 600 --ignore "$probe_x,$probe_y" \
        --busy "$probe_x,$probe_y" "$1")
    gap=$(probe_stop)
    if [[ $out == *timeout=1* ]]; then
        echo "- -"
        return
    fi
    echo "$(field last_change "$out") $gap"
}

# The Replace dialog filled as run.sh's replace case fills it, up to the
# question at the first match, and the pointer on its "Yes to All". False
# when the question did not come.
replace_dialog()
{
    local win X=0 Y=0 WIDTH HEIGHT SCREEN WINDOW
    xdotool key ctrl+r > /dev/null 2>&1
    sleep 1.5
    xdotool key ctrl+a type --delay 30 return > /dev/null 2>&1
    xdotool key Tab > /dev/null 2>&1
    sleep 0.3
    xdotool key ctrl+a type --delay 30 give > /dev/null 2>&1
    sleep 0.3
    xdotool key Return > /dev/null 2>&1
    win=$(timeout 60 xdotool search --sync --name 'Confirm Replace' 2> /dev/null | head -1)
    [ -n "$win" ] || return 1
    sleep 1
    eval "$(xdotool getwindowgeometry --shell "$win" 2> /dev/null)"
    xdotool mousemove $((X + 300)) $((Y + 78)) > /dev/null 2>&1
    sleep 0.3
}

# The replace case on the file $1, the program's side: prints
# "all gap undo gap redo gap peak_kb" (the peak after the Replace All).
replace_program()
{
    local all undo redo peak
    start_program "$1"
    if ! replace_dialog; then
        finish "$side_pid"
        echo "- - - - - - -"
        return
    fi
    all=$(step click 3000)
    peak=$(peak_kb "$side_pid")
    xdotool mousemove 700 300 click 1 > /dev/null 2>&1
    sleep 0.5
    undo=$(step ctrl+z 3000)
    redo=$(step shift+ctrl+z 3000)
    finish "$side_pid"
    echo "$all $undo $redo $peak"
}

replace_vim()
{
    local all undo redo peak
    start_vim "$1"
    xdotool type --delay 20 ':%s/\creturn/give/g' > /dev/null 2>&1
    sleep 0.5
    all=$(step Return 4000)
    peak=$(peak_kb "$vim_pid")
    undo=$(step u 4000)
    redo=$(step ctrl+r 4000)
    finish "$side_pid"
    echo "$all $undo $redo $peak"
}

# The indent case, the program's side: prints
# "indent gap undo gap peak_kb bytes-right".
indent_program()
{
    local indent undo peak right
    cp "$big/lines.php" "$work/indent.php"
    start_program "$work/indent.php"
    xdotool key ctrl+a > /dev/null 2>&1
    sleep 1
    indent=$(step shift+ctrl+i 3000)
    peak=$(peak_kb "$side_pid")
    step ctrl+s 2000 > /dev/null
    undo=$(step ctrl+z 3000)
    step ctrl+s 2000 > /dev/null
    right=NO
    [ "$(hash_of "$work/indent.php")" = "$(hash_of "$big/lines.php")" ] && right=yes
    finish "$side_pid"
    echo "$indent $undo $peak $right"
}

indent_vim()
{
    local indent undo peak
    cp "$big/lines.php" "$work/indent.php"
    start_vim "$work/indent.php"
    xdotool type '>' > /dev/null 2>&1
    sleep 0.3
    indent=$(step shift+g 4000)
    peak=$(peak_kb "$vim_pid")
    xdotool type ':w' > /dev/null 2>&1
    xdotool key Return > /dev/null 2>&1
    wait_idle "$vim_pid" 120
    sleep 0.5
    undo=$(step u 4000)
    finish "$side_pid"
    echo "$indent $undo $peak"
}

# The timed save (every minute) of four times the corpus, changed by a
# Replace All of "return" by "give" (some 750,000 lines at 100 MB: a text
# changed all over): prints "gap bytes-right", the longest time without a
# repaint from just before the save until it is done.
timedsave_program()
{
    local want gap right=NO
    cp "$big/save.php" "$work/save.php"
    want=$(stat -c %s "$big/save-replaced.php")
    start_program "$work/save.php" '[Backup]\nAutomaticSave=1\nSaveInterval=1\n'
    if ! replace_dialog; then
        finish "$side_pid"
        echo "- NO"
        return
    fi
    step click 3000 > /dev/null
    probe_start
    # The save writes a new file and renames it over the old one: the name
    # has the new text at once, whole.
    for _ in $(seq 1800); do
        [ "$(stat -c %s "$work/save.php" 2> /dev/null)" = "$want" ] && break
        sleep 0.1
    done
    sleep 1
    gap=$(probe_stop)
    [ "$(stat -c %s "$work/save.php")" = "$want" ] || gap=-
    cmp -s "$work/save.php" "$big/save-replaced.php" && right=yes
    finish "$side_pid"
    rm -f "$work/save.php" "$work/save.~php"
    echo "$gap $right"
}

row()
{
    # name, own done values, own gap values, vim done values (space-separated lists)
    local name=$1 own=$2 gaps=$3 peer=$4 m q
    m=$(median_of $own)
    q=$(median_of $peer)
    printf '%-26s done %7s s  no repaint (worst) %6s s | vim %7s s | ratio %s\n' "$name" "$m" \
        "$(worst_of $gaps)" "$q" "$(ratio "$m" "$q")"
    echo "    runs: vantora done $own; no repaint $gaps; vim done $peer" >&2
}

run_cases()
{
    local c f label
    for c in "${cases[@]}"; do
        case "$c" in
        replace)
            make_files
            for f in corpus blanks; do
                label=$([ $f = corpus ] && echo "" || echo ", blanks")
                local -a oa=() og=() ou=() oug=() orr=() org=() om=() va=() vu=() vr=() vm=()
                for run in $(seq "$runs"); do
                    local own peer
                    if [ $((run % 2)) -eq 1 ]; then
                        own=$(replace_program "$big/$f.php"); peer=$(replace_vim "$big/$f.php")
                    else
                        peer=$(replace_vim "$big/$f.php"); own=$(replace_program "$big/$f.php")
                    fi
                    read -r a b c2 d e g h <<< "$own"
                    oa+=("$a"); og+=("$b"); ou+=("$c2"); oug+=("$d"); orr+=("$e"); org+=("$g"); om+=("$h")
                    read -r a b c2 d e g h <<< "$peer"
                    va+=("$a"); vu+=("$c2"); vr+=("$e"); vm+=("$h")
                done
                row "Replace All$label" "${oa[*]}" "${og[*]}" "${va[*]}"
                row "Undo of it$label" "${ou[*]}" "${oug[*]}" "${vu[*]}"
                row "Redo of it$label" "${orr[*]}" "${org[*]}" "${vr[*]}"
                if [ $f = corpus ]; then
                    local m q
                    m=$(median_of "${om[@]}"); q=$(median_of "${vm[@]}")
                    printf '%-26s vantora %7s MiB | vim %7s MiB | ratio %s\n' "Peak after Replace All" \
                        "$(mib "$m")" "$(mib "$q")" "$(ratio "$m" "$q")"
                    echo "    runs: vantora ${om[*]} kB; vim ${vm[*]} kB" >&2
                fi
            done
            ;;
        indent)
            make_files
            local -a oi=() oig=() ou=() oug=() om=() ob=() vi=() vu=() vm=()
            for run in $(seq "$runs"); do
                local own peer
                if [ $((run % 2)) -eq 1 ]; then
                    own=$(indent_program); peer=$(indent_vim)
                else
                    peer=$(indent_vim); own=$(indent_program)
                fi
                read -r a b c2 d e g <<< "$own"
                oi+=("$a"); oig+=("$b"); ou+=("$c2"); oug+=("$d"); om+=("$e"); ob+=("$g")
                read -r a b c2 d e <<< "$peer"
                vi+=("$a"); vu+=("$c2"); vm+=("$e")
            done
            row "Indent of $indent_lines lines" "${oi[*]}" "${oig[*]}" "${vi[*]}"
            row "Its undo after Ctrl+S" "${ou[*]}" "${oug[*]}" "${vu[*]}"
            echo "    bytes right after the undo: ${ob[*]}"
            local m q
            m=$(median_of "${om[@]}"); q=$(median_of "${vm[@]}")
            printf '%-26s vantora %7s MiB | vim %7s MiB | ratio %s\n' "Peak after the indent" \
                "$(mib "$m")" "$(mib "$q")" "$(ratio "$m" "$q")"
            echo "    runs: vantora ${om[*]} kB; vim ${vm[*]} kB" >&2
            ;;
        timedsave)
            make_files
            local -a gaps=() rights=()
            for _ in $(seq "$runs"); do
                read -r a b <<< "$(timedsave_program)"
                gaps+=("$a"); rights+=("$b")
            done
            printf '%-26s no repaint %6s s (median; worst %s) | bytes right %s\n' "Timed save of $((size * 4)) MB" \
                "$(median_of "${gaps[@]}")" "$(worst_of "${gaps[@]}")" "${rights[*]}"
            echo "    runs: no repaint ${gaps[*]}" >&2
            ;;
        *) echo "steps.sh: unknown case $c" >&2 ;;
        esac
    done
}

echo "# $(date -u +%FT%TZ) $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg), $runs runs${pin:+, pinned to $pin}, corpus $size MB, $program"
run_cases
