#!/bin/bash
# The whole program from command or key to pixels, beside a peer in the same
# run, on an X server of its own (Xvfb). Run by hand; no part of the tests or
# of CI.
#
#   bench/e2e/run.sh [options] [case...]
#     --build DIR     the build folder (build/test)
#     --runs N        runs of each side (3), taken in turns
#     --loaded        every case again with the machine loaded: one busy
#                     process per core beside it
#     --display N     the X display number (58)
#     --keys N        letters typed in each typing run (40)
#     --big DIR       where the big files are made, and kept (a fresh folder)
#     --pin CPUS      both programs (and the peer's terminal) run on these
#                     processors only (taskset -c CPUS, e.g. 0,1)
#     --pin-stress N  with --pin: N stress-ng CPU workers on the same
#                     processors for the whole run (installed when missing)
#     --stress N      every case again with N stress-ng CPU workers on all
#                     processors beside it (installed when missing)
#   cases: big100 big1g ctrlend ctrlendup close save replaceall replaceundo
#          start typing nowrap paste memory findfiles preview ftp (all when none is named)
#
#   big100, big1g   a 100 MB and a 1 GB PHP file on the command line, to its
#                   text painted, beside vim -u NONE in an xterm
#   replaceall      the 100 MB file opened, Replace (Ctrl+R) of "return" by
#                   "give" (case ignored), and at the question the click on
#                   "Yes to All" timed to the last change of the screen, with
#                   the longest time the window did not repaint (the probe);
#                   beside vim's :%s/\creturn/give/g
#   replaceundo     the same replace on a copy with an "x" typed at its top,
#                   then Ctrl+Z and Shift+Ctrl+Z each timed to the last change
#                   (with the probe) and saved: the file is compared with the
#                   copy as it was and with vim's :%s of it (-es)
#   start           start with tcpdf.php to its text painted, beside Geany
#   ctrlend         the 1 GB file opened and, once it is on the screen,
#                   Ctrl+End to the end painted, beside vim's G
#   ctrlendup       the 1 GB file opened, and once it is on the screen and
#                   still, Ctrl+End and, as soon as the end shows, Up: the
#                   Up to its pixels, and the longest time the window did
#                   not repaint (the probe) from Ctrl+End on; beside vim's
#                   G and k
#   close           the 1 GB file opened and, once it is on the screen and
#                   still (its colouring still being worked out), its window
#                   closed (Ctrl+W): the key to the last change of the
#                   screen, and the longest time the window did not repaint
#                   (the probe); beside vim's :bw (the buffer wiped)
#   save            the 100 MB file changed, then Ctrl+S to the first change
#                   of the screen and to the last, beside vim's :w
#   typing          key to screen, typing into tcpdf.php with word wrap on,
#                   beside Geany
#   nowrap          the same with word wrap off (--keys N letters, 40)
#   paste           tcpdf.php with word wrap on, 20,000 lines of its PHP
#                   (with some 1,300 distinct characters outside ASCII in
#                   comments) on the clipboard: Ctrl+V, a letter 70 ms
#                   later, to the letter shown (the last change inside
#                   the text area: not the scroll bars, nor Geany's symbol
#                   list), and the longest time the window did not
#                   repaint; beside Geany
#   memory          resident memory at rest without a file, beside Geany
#   findfiles       Find in Files for "mutex" (case-sensitive, subfolders, all
#                   files) over /usr/include, from Return in the filled dialog
#                   to the last result painted, beside rg -j1 -F -n and
#                   grep -rFn (their output to a file) in turns
#   ftp             the FTP Explorer on a folder of 50,000 files served by
#                   pyftpdlib on loopback: from the click on Connect to the
#                   whole list and its "50000 Items" painted, beside curl
#                   fetching the same listing into a file (connect, log-in,
#                   LIST), in turns
#   preview         F9 on a page of a project served by the built-in server:
#                   from the key to the page painted, the first preview (the
#                   browser engine starting) beside the second one in the same
#                   run; "first shown" is when the pane first changed the
#                   screen (it says that the engine is starting)
#
# The repaint probe (pixelwatch probe): every 50 ms a small square over the
# text, taken away at once; the time until the window below has painted
# the spot again. A window whose user-interface thread is busy leaves it.
#
# Each figure is the median of the runs; ratios are the program's figure
# divided by the peer's from the same run. The times come from bench/e2e/
# pixelwatch.cpp, which reads the screen whole some hundred times a second:
#   window   first look of the program's window that is not one flat colour
#   painted  the last change larger than a caret (the text in place)
#   blank    the longest time a window was up but one flat colour
# Geany, xterm, xdotool and the X tools are installed when missing; they are
# no part of the program.
set -u
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/../.." && pwd)
build="$source_dir/build/test"
runs=3
loaded=0
display=58
keycount=40
pin=
pin_stress=0
stress=0
cases=()
while [ $# -gt 0 ]; do
    case "$1" in
    --build) build=$(cd "$2" && pwd); shift ;;
    --runs) runs=$2; shift ;;
    --loaded) loaded=1 ;;
    --display) display=$2; shift ;;
    --keys) keycount=$2; shift ;;
    --big) big=$2; shift ;;
    --pin) pin=$2; shift ;;
    --pin-stress) pin_stress=$2; shift ;;
    --stress) stress=$2; shift ;;
    -h | --help) sed -n '2,30p' "$0"; exit 0 ;;
    *) cases+=("$1") ;;
    esac
    shift
done
[ ${#cases[@]} -eq 0 ] && cases=(big100 big1g ctrlend ctrlendup close save replaceall replaceundo start typing nowrap paste memory findfiles preview ftp)

program="$build/src/app/vantora"
[ -x "$program" ] || { echo "run.sh: no program at $program (build the vantora target)" >&2; exit 2; }

need=()
command -v Xvfb > /dev/null || need+=(xvfb)
command -v rg > /dev/null || need+=(ripgrep)
command -v xterm > /dev/null || need+=(xterm)
command -v vim > /dev/null || need+=(vim)
command -v geany > /dev/null || need+=(geany)
command -v xdotool > /dev/null || need+=(xdotool)
{ [ -n "$pin" ] && [ "$pin_stress" -gt 0 ] || [ "$stress" -gt 0 ]; } && ! command -v stress-ng > /dev/null && need+=(stress-ng)
command -v curl > /dev/null || need+=(curl)
/usr/bin/python3 -c 'import pyftpdlib' 2> /dev/null || need+=(python3-pyftpdlib)
command -v xclip > /dev/null || need+=(xclip)
[ -f /usr/include/X11/extensions/XTest.h ] || need+=(libxtst-dev)
[ -f /usr/include/X11/extensions/XShm.h ] || need+=(libxext-dev)
[ -f /usr/share/php/tcpdf/tcpdf.php ] || need+=(php-tcpdf)
if [ ${#need[@]} -gt 0 ]; then
    echo "installing ${need[*]}" >&2
    apt-get install -y "${need[@]}" > /dev/null || { echo "run.sh: cannot install ${need[*]}" >&2; exit 2; }
fi

work=$(mktemp -d /tmp/vantora-e2e.XXXXXX)
busy=()
cleanup()
{
    for pid in "${busy[@]}"; do kill "$pid" 2> /dev/null; done
    [ -n "${holder:-}" ] && kill "$holder" 2> /dev/null
    [ -n "${ftp_server:-}" ] && kill "$ftp_server" 2> /dev/null
    [ -n "${probe_pid:-}" ] && kill "$probe_pid" 2> /dev/null
    [ -n "${clip_pid:-}" ] && kill "$clip_pid" 2> /dev/null
    [ -n "${xvfb:-}" ] && kill "$xvfb" 2> /dev/null
    rm -rf "$work"
}
trap cleanup EXIT

g++ -O2 -o "$work/pixelwatch" "$here/pixelwatch.cpp" -lX11 -lXext -lXtst || exit 2
watch="$work/pixelwatch"

Xvfb ":$display" -screen 0 1600x1000x24 -nolisten tcp > "$work/xvfb.log" 2>&1 &
xvfb=$!
export DISPLAY=":$display"
for _ in $(seq 50); do xdpyinfo > /dev/null 2>&1 && break; sleep 0.1; done
# A client that stays for the whole run, as a desktop has: without one the
# server resets each time a measured program leaves, and every program then
# starts on a fresh server (Geany, for one, probes OpenGL again on each).
"$watch" hold &
holder=$!

tcpdf=/usr/share/php/tcpdf/tcpdf.php
big=${big:-$work/big}

# The big files: the corpus generator's 100 MB PHP file, and ten of it.
big_files()
{
    [ -f "$big/generated1g.php" ] && return
    "$build/bench/corpus-gen" "$big" 100 || exit 2
    rm -f "$big/generated.txt"
    for _ in $(seq 10); do cat "$big/generated.php"; done > "$big/generated1g.php"
}

# Ends a measured program (its whole process group) and waits until its
# window has left the screen.
finish()
{
    kill -TERM -- "-$1" 2> /dev/null
    for _ in $(seq 50); do kill -0 -- "-$1" 2> /dev/null || break; sleep 0.1; done
    kill -KILL -- "-$1" 2> /dev/null
    sleep 0.3
}

field() { sed -n "s/.*\b$1=\([^ ]*\).*/\1/p" <<< "$2"; }

# The seconds to the last change in a watch's answer, or "-" when it ran out
# of time.
last_change_or_dash()
{
    if [[ $1 == *timeout=1* ]]; then
        echo "-"
    else
        field last_change "$1"
    fi
}

# Starts a measured program and waits until its screen has been still for
# $1 ms (at most $2 s); sets pid to its process group.
start_side()
{
    local out
    out=$("$watch" launch --settle-ms "$1" --timeout-s "$2" -- "${@:3}")
    pid=$(field pid "$out")
}

# A fresh folder of settings for the program: prints its path. The settings
# file is config/Tallowmere/Vantora/settings.dat in it.
fresh_home()
{
    local home
    home=$(mktemp -d "$work/vantora.XXXXXX")
    mkdir -p "$home/config/Tallowmere/Vantora" "$home/runtime"
    chmod 700 "$home/runtime"
    echo "$home"
}
# The environment that gives the program the folder $1 (a cache folder of
# its own too: a program ended with unsaved text keeps it there, and the
# next start would offer it).
home_env() { echo "env XDG_CONFIG_HOME=$1/config XDG_RUNTIME_DIR=$1/runtime XDG_DATA_HOME=$1/data XDG_CACHE_HOME=$1/cache"; }

# Fresh settings for the program (and word wrap on when asked).
vantora_env()
{
    local home
    home=$(fresh_home)
    [ "${1:-}" = wrap ] && printf '[Editor]\neoWordWrap=1\n' > "$home/config/Tallowmere/Vantora/settings.dat"
    echo "$pinned $(home_env "$home")"
}
geany_env()
{
    local home
    home=$(mktemp -d "$work/geany.XXXXXX")
    [ "${1:-}" = wrap ] && printf '[geany]\nline_wrapping=true\n' > "$home/geany.conf"
    echo "$pinned geany -c $home -i"
}

# One launch: prints "window painted blank" in seconds, or "- - -" when the
# watch ran out of time. The watch ends once the screen has been still for
# $settle ms: longer than a peer may show an empty window while it reads.
settle=1500
launch()
{
    local out pid
    out=$("$watch" launch --settle-ms "$settle" --timeout-s 300 -- "$@")
    pid=$(field pid "$out")
    finish "$pid"
    if [[ $out == *timeout=1* || $out == *exited=* ]]; then
        echo "- - -"
        echo "  ($* : $out)" >&2
        return
    fi
    echo "$(field first_frame "$out") $(field last_change "$out") $(field longest_blank "$out")"
}

median() { sort -g | awk '{v[NR]=$1} END {if (NR == 0) print "-"; else print v[int((NR + 1) / 2)]}'; }
median_of() { printf '%s\n' "$@" | median; }
worst_of() { printf '%s\n' "$@" | sort -g | tail -1; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {if (a == "-" || b == "-" || b == 0) print "-"; else printf "%.2f", a / b}'; }

# Two programs on one file in turns; prints the medians and the ratios.
compare_launch()
{
    local name=$1 file=$2 peer_name=$3 own peer
    local -a ow op ob pw pp pb
    for run in $(seq "$runs"); do
        if [ $((run % 2)) -eq 1 ]; then
            read -r a b c < <(launch $(vantora_env) "$program" "$file")
            read -r d e f < <(launch $(peer_command "$peer_name" "$file"))
        else
            read -r d e f < <(launch $(peer_command "$peer_name" "$file"))
            read -r a b c < <(launch $(vantora_env) "$program" "$file")
        fi
        ow+=("$a"); op+=("$b"); ob+=("$c"); pw+=("$d"); pp+=("$e"); pb+=("$f")
    done
    local mw mp mb qw qp qb
    mw=$(median_of "${ow[@]}"); mp=$(median_of "${op[@]}"); mb=$(median_of "${ob[@]}")
    qw=$(median_of "${pw[@]}"); qp=$(median_of "${pp[@]}"); qb=$(median_of "${pb[@]}")
    printf '%-8s %-7s window %6s s  painted %6s s  blank %6s s | %-6s window %6s s  painted %6s s  blank %6s s | painted ratio %s\n' \
        "$name" "$state" "$mw" "$mp" "$mb" "$peer_name" "$qw" "$qp" "$qb" "$(ratio "$mp" "$qp")"
    echo "         runs: vantora painted ${op[*]}; $peer_name painted ${pp[*]}" >&2
}

peer_command()
{
    case "$1" in
    vim) echo "$pinned xterm -geometry 200x62+0+0 -e vim -u NONE $2" ;;
    geany) echo "$(geany_env) $2" ;;
    esac
}

# Typing: each program opened on tcpdf.php (with word wrap on when asked),
# the pointer on its text, then $keycount letters typed at the top of the file.
typing_side()
{
    local pid keys=()
    for _ in $(seq "$keycount"); do keys+=(x); done
    start_side 1500 120 "$@"
    xdotool mousemove 700 400 click 1 > /dev/null 2>&1
    sleep 1
    "$watch" keys --gap-ms 150 "${keys[@]}" | tail -1
    finish "$pid"
}

# The repaint probe over the text, left out of the pixel timer's watch.
probe_x=700
probe_y=420
probe_start()
{
    "$watch" probe --gap-ms 50 "$probe_x" "$probe_y" > "$work/probe.txt" &
    probe_pid=$!
}
# Ends the probe; prints the longest time in seconds.
probe_stop()
{
    kill -TERM "$probe_pid" 2> /dev/null
    wait "$probe_pid" 2> /dev/null
    probe_pid=
    awk -v ms="$(field probe_max_ms "$(cat "$work/probe.txt")")" 'BEGIN {printf "%.3f", ms / 1000}'
}

# A key pressed once the program shows its file: prints the seconds to the
# first change of the screen and to the last, or "- -". Set around it:
#   settled_load=MS  a file still loading shows its progress: the screen has
#                    to stay still for MS after a key that does nothing
#                    before the file counts as loaded (vim shows nothing
#                    while it reads: its long wait covers that)
#   prelude          xdotool arguments run before the key, with time for the
#                    screen to settle after them
#   probed=1         the repaint probe over the text from then on: the
#                    longest time without a repaint comes third ("- - -")
#   first_key        a key before it, watched until the screen has been
#                    still for 200 ms (it has shown)
key_side()
{
    local key=$1 wait_ms=$2 out pid longest= ignore=()
    shift 2
    start_side "$wait_ms" 300 "$@"
    if [ -n "${settled_load:-}" ]; then
        for _ in $(seq 300); do
            [[ $("$watch" settle --settle-ms "$settled_load" --until-still 1 --timeout-s 5 Shift_L) == *first_change=-1* ]] &&
                break
        done
    fi
    if [ -n "${prelude:-}" ]; then
        xdotool $prelude > /dev/null 2>&1
        sleep 1.5
    fi
    if [ "${probed:-}" = 1 ]; then
        probe_start
        ignore=(--ignore "$probe_x,$probe_y")
    fi
    [ -n "${first_key:-}" ] && "$watch" settle --settle-ms 200 --timeout-s 120 "${ignore[@]}" "$first_key" > /dev/null
    out=$("$watch" settle --settle-ms 3000 --timeout-s 120 "${ignore[@]}" "$key")
    [ "${probed:-}" = 1 ] && longest=" $(probe_stop)"
    finish "$pid"
    if [[ $out == *timeout=1* ]]; then
        echo "- -${longest:+ -}"
        return
    fi
    echo "$(field first_change "$out") $(field last_change "$out")$longest"
}

# Replace all in the program: the file $1 opened, the Replace dialog filled
# ("return" by "give", the options as a fresh start has them: case ignored,
# the whole text) and, once the question shows at the first match, the click
# on its "Yes to All" timed to the last change of the screen, the probe over
# the text. Prints first, last and the longest time without a repaint, or
# "- - -".
replace_side()
{
    local out pid longest win X=0 Y=0 WIDTH HEIGHT SCREEN WINDOW
    start_side 700 300 $(vantora_env) "$program" "$1"
    for _ in $(seq 300); do
        [[ $("$watch" settle --settle-ms 300 --until-still 1 --timeout-s 5 Shift_L) == *first_change=-1* ]] && break
    done
    xdotool mousemove 700 300 click 1 key ctrl+Home > /dev/null 2>&1
    sleep 1
    if [ -n "${typed_first:-}" ]; then
        xdotool key "$typed_first" ctrl+Home > /dev/null 2>&1
        sleep 0.5
    fi
    xdotool key ctrl+r > /dev/null 2>&1
    sleep 1.5
    xdotool key ctrl+a type --delay 30 return > /dev/null 2>&1
    xdotool key Tab > /dev/null 2>&1
    sleep 0.3
    xdotool key ctrl+a type --delay 30 give > /dev/null 2>&1
    sleep 0.3
    xdotool key Return > /dev/null 2>&1
    win=$(timeout 60 xdotool search --sync --name 'Confirm Replace' 2> /dev/null | head -1)
    if [ -z "$win" ]; then
        finish "$pid"
        echo "- - -"
        return
    fi
    sleep 1
    # The button lies at the same place in the question's window each time.
    eval "$(xdotool getwindowgeometry --shell "$win" 2> /dev/null)"
    xdotool mousemove $((X + 300)) $((Y + 78)) > /dev/null 2>&1
    probe_start
    out=$("$watch" settle --settle-ms 3000 --timeout-s 300 --ignore "$probe_x,$probe_y" click)
    longest=$(probe_stop)
    if [ -n "${then_undo:-}" ] && [[ $out != *timeout=1* ]]; then
        # Ctrl+Z and Shift+Ctrl+Z, each saved and its file's hash noted.
        local undo redo undone redone
        xdotool mousemove 700 300 click 1 > /dev/null 2>&1
        sleep 0.5
        probe_start
        undo=$("$watch" settle --settle-ms 3000 --timeout-s 300 --ignore "$probe_x,$probe_y" ctrl+z)
        undo="$(field last_change "$undo") $(probe_stop)"
        "$watch" settle --settle-ms 2000 --timeout-s 300 ctrl+s > /dev/null
        undone=$(sha256sum < "$1" | cut -c1-16)
        probe_start
        redo=$("$watch" settle --settle-ms 3000 --timeout-s 300 --ignore "$probe_x,$probe_y" shift+ctrl+z)
        redo="$(field last_change "$redo") $(probe_stop)"
        "$watch" settle --settle-ms 2000 --timeout-s 300 ctrl+s > /dev/null
        redone=$(sha256sum < "$1" | cut -c1-16)
        echo "$undo $undone $redo $redone" > "$work/undo.txt"
    fi
    finish "$pid"
    if [[ $out == *timeout=1* ]]; then
        echo "- - -"
        return
    fi
    echo "$(field first_change "$out") $(field last_change "$out") $longest"
}

# A key in the program and in vim on one file, in turns; prints the medians.
# Set around it for key_side: own_prelude and peer_prelude, own_first and
# peer_first, own_still (the settled_load of the program, 300 ms) and
# probed; with probed=1 the worst time without a repaint is printed too, and
# own_label and peer_label name what is timed.
compare_key()
{
    local name=$1 file=$2 own_key=$3 peer_key=$4
    local -a of ol ob pf pl pb
    for _ in $(seq "$runs"); do
        read -r a b c < <(settled_load=${own_still:-300} prelude=${own_prelude:-} first_key=${own_first:-} \
            key_side "$own_key" 700 $(vantora_env) "$program" "$file")
        read -r d e f < <(prelude=${peer_prelude:-} first_key=${peer_first:-} \
            key_side "$peer_key" 30000 $(peer_command vim "$file"))
        of+=("$a"); ol+=("$b"); ob+=("$c"); pf+=("$d"); pl+=("$e"); pb+=("$f")
    done
    local mf ml qf ql
    mf=$(median_of "${of[@]}"); ml=$(median_of "${ol[@]}")
    qf=$(median_of "${pf[@]}"); ql=$(median_of "${pl[@]}")
    if [ "${probed:-}" = 1 ]; then
        printf '%-8s %-7s %s first %6s s  last %6s s  no repaint (worst) %6s s | vim %s first %6s s  last %6s s  no repaint %6s s\n' \
            "$name" "$state" "$own_label" "$mf" "$ml" "$(worst_of "${ob[@]}")" \
            "$peer_label" "$qf" "$ql" "$(worst_of "${pb[@]}")"
        echo "         runs: vantora first ${of[*]} last ${ol[*]} no repaint ${ob[*]};" \
            "vim first ${pf[*]} last ${pl[*]} no repaint ${pb[*]}" >&2
    else
        printf '%-8s %-7s first %6s s  last %6s s | vim first %6s s  last %6s s | first ratio %s\n' \
            "$name" "$state" "$mf" "$ml" "$qf" "$ql" "$(ratio "$mf" "$qf")"
        echo "         runs: vantora first ${of[*]} last ${ol[*]}; vim first ${pf[*]} last ${pl[*]}" >&2
    fi
}

# The text pasted: tcpdf.php's first 20,000 lines, every 15th with a
# comment of three characters outside ASCII, taken in turn from some 1,300
# of several scripts (most of them drawn from a fallback font), so that each
# of them comes about three times, as in a text that holds them.
paste_text()
{
    [ -f "$work/paste.php" ] && return
    python3 - "$tcpdf" "$work/paste.php" << 'EOF'
import sys
ranges = [(0xA1, 0x17F), (0x391, 0x3C9), (0x410, 0x44F), (0x5D0, 0x5EA), (0x627, 0x64A), (0x905, 0x939),
          (0xE01, 0xE2E), (0x3041, 0x3096), (0x30A1, 0x30FA), (0x4E00, 0x4FFF), (0xAC00, 0xAC80)]
chars = [chr(c) for a, b in ranges for c in range(a, b + 1) if chr(c).isprintable()]
lines = open(sys.argv[1], encoding='utf-8', errors='replace').read().split('\n')[:20000]
k = 0
out = []
for n, line in enumerate(lines):
    if n % 15 == 14:
        line += ' // ' + ''.join(chars[(k + i) % len(chars)] for i in range(3))
        k += 3
    out.append(line)
open(sys.argv[2], 'w', encoding='utf-8').write('\n'.join(out) + '\n')
EOF
}

# A paste with word wrap on: the program opened on tcpdf.php, the pointer
# on its text, Ctrl+V and a letter 70 ms later. Prints the seconds to the
# last change in the text area (the box $1, of a fresh layout on this
# screen) and the longest time without a repaint.
paste_side()
{
    local region=$1 out pid longest
    shift
    start_side 1500 120 "$@"
    xdotool mousemove 700 400 click 1 > /dev/null 2>&1
    sleep 1
    probe_start
    out=$("$watch" settle --settle-ms 2000 --timeout-s 120 --ignore "$probe_x,$probe_y" --region "$region" \
        --then-key x --then-ms 70 ctrl+v)
    longest=$(probe_stop)
    finish "$pid"
    echo "$(field last_change "$out") $longest"
}

resident_kb() { awk '/^VmRSS:/ {print $2}' "/proc/$1/status" 2> /dev/null || echo "-"; }

# Memory at rest: started without a file, left alone for two seconds after
# the screen has settled.
memory_side()
{
    local pid kb
    start_side 1500 120 "$@"
    sleep 2
    kb=$(resident_kb "$pid")
    finish "$pid"
    echo "$kb"
}

# Find in Files: the program started with the dialog's folder and masks
# stored, the dialog opened from the Search menu and filled (the places are
# those of a fresh layout on this screen), then Return timed to the last
# change of the screen. Prints the seconds, or "-".
findfiles_side()
{
    local home out pid
    home=$(fresh_home)
    printf '[Find]\nPath=/usr/include\nFilter=*.*\n' > "$home/config/Tallowmere/Vantora/settings.dat"
    start_side 1500 120 $pinned $(home_env "$home") "$program"
    xdotool mousemove 98 8 click 1 > /dev/null 2>&1 # the Search menu
    sleep 0.6
    xdotool mousemove 140 118 click 1 > /dev/null 2>&1 # Find in Files...
    sleep 1
    xdotool type --delay 20 mutex > /dev/null 2>&1
    xdotool mousemove 369 348 click 1 > /dev/null 2>&1 # Case Sensitive
    sleep 0.2
    xdotool mousemove 369 400 click 1 > /dev/null 2>&1 # Recurse in subdirectories
    sleep 0.2
    xdotool mousemove 1300 900 > /dev/null 2>&1
    sleep 0.5
    out=$("$watch" settle --settle-ms 3000 --timeout-s 120 Return)
    finish "$pid"
    last_change_or_dash "$out"
}

# The preview: the program started on a page of a project of its own (the
# built-in server), F9 timed to the page painted, the pane closed (its Close
# button, top right of the window: without a window manager the window is
# not maximized, so its place is looked up), F9 timed again.
preview_side()
{
    local home pid first second X=0 Y=0 WIDTH=1600 HEIGHT SCREEN WINDOW
    home=$(fresh_home)
    mkdir -p "$home/site"
    printf '<?php echo "<title>Preview</title><h1>", str_repeat("Preview page ", 200), "</h1>";\n' \
        > "$home/site/page.php"
    local id="{6c1a0b52-3f9d-4e21-9a55-0d2b7c4e8f10}"
    printf '[Application]\nProject=%s\n' "$id" > "$home/config/Tallowmere/Vantora/settings.dat"
    printf '[%s]\nProjectName=Bench\nHttpServer=0\nLocalPath=%s\nLocalURL=http://127.0.0.1\n' "$id" \
        "$home/site" > "$home/config/Tallowmere/Vantora/projects.dat"
    start_side 1500 120 $pinned $(home_env "$home") "$program" "$home/site/page.php"
    xdotool mousemove 800 500 click 1 > /dev/null 2>&1 # the document has the keys
    sleep 0.5
    # Still for a long while: the screen does not change while the engine loads.
    first=$("$watch" settle --settle-ms 8000 --timeout-s 120 F9)
    eval "$(xdotool getwindowgeometry --shell "$(xdotool search --onlyvisible --pid "$pid" | head -1)" 2> /dev/null)"
    xdotool mousemove $((X + WIDTH - 25)) $((Y + 12)) click 1 > /dev/null 2>&1 # Close
    sleep 1
    xdotool mousemove 800 500 click 1 > /dev/null 2>&1
    sleep 0.5
    second=$("$watch" settle --settle-ms 8000 --timeout-s 120 F9)
    finish "$pid"
    echo "$(field first_change "$first") $(field last_change "$first") $(field last_change "$second")"
}

# The FTP case's server: pyftpdlib (anonymous, read-only) on loopback serving
# a folder "many" of 50,000 small files under names of the usual web types.
ftp_serve()
{
    [ -n "${ftp_server:-}" ] && return
    mkdir -p "$work/ftp/many"
    /usr/bin/python3 - "$work/ftp/many" << 'EOF'
import sys
extensions = ["php", "html", "css", "js", "txt", "png", "inc", "json"]
for i in range(50000):
    with open("%s/page-%05d.%s" % (sys.argv[1], i, extensions[i % 8]), "wb") as f:
        f.write(b"x" * (i % 4096))
EOF
    ftp_port=$(/usr/bin/python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
    /usr/bin/python3 -m pyftpdlib -i 127.0.0.1 -p "$ftp_port" -d "$work/ftp" > "$work/ftp.log" 2>&1 &
    ftp_server=$!
    for _ in $(seq 50); do curl -s "ftp://127.0.0.1:$ftp_port/" > /dev/null && break; sleep 0.1; done
}

# The program started with an account of that server stored (its folder
# "many"), the FTP Explorer opened from the View menu and the account chosen
# (the places are those of a fresh layout on this screen), then the click on
# Connect timed to the last change of the screen. Prints the seconds, or "-".
ftp_side()
{
    local home out pid
    home=$(fresh_home)
    printf '[{6C1A0B52-3F9D-4E21-9A55-0D2B7C4E8F11}]\nName=Bench\nHost=127.0.0.1\nPort=%s\nRdir=/many\nPasv=1\n' \
        "$ftp_port" > "$home/config/Tallowmere/Vantora/accounts.dat"
    start_side 1500 120 $pinned $(home_env "$home") "$program"
    xdotool mousemove 144 8 click 1 > /dev/null 2>&1 # the View menu
    sleep 0.6
    xdotool mousemove 190 72 click 1 > /dev/null 2>&1 # FTP Explorer
    sleep 1
    xdotool mousemove 645 88 click 1 > /dev/null 2>&1 # the account list
    sleep 0.6
    xdotool key Down Return > /dev/null 2>&1
    sleep 0.6
    xdotool mousemove 773 88 > /dev/null 2>&1 # Connect
    sleep 0.3
    out=$("$watch" settle --settle-ms 3000 --timeout-s 120 click)
    finish "$pid"
    last_change_or_dash "$out"
}

tool_seconds()
{
    local start end
    start=$(date +%s.%N)
    "$@" > "$work/tool-output.txt"
    end=$(date +%s.%N)
    awk -v a="$start" -v b="$end" 'BEGIN {printf "%.3f", b - a}'
}

run_cases()
{
    for c in "${cases[@]}"; do
        case "$c" in
        big100) big_files; settle=8000 compare_launch big100 "$big/generated.php" vim ;;
        big1g) big_files; settle=30000 compare_launch big1g "$big/generated1g.php" vim ;;
        start) settle=3000 compare_launch start "$tcpdf" geany ;;
        ctrlend)
            # Right after the file is on the screen: its colouring is still
            # being worked out.
            big_files
            compare_key ctrlend "$big/generated1g.php" ctrl+End shift+g
            ;;
        ctrlendup)
            big_files
            probed=1 own_still=1000 own_first=ctrl+End peer_first=shift+g own_label=Up peer_label=k \
                compare_key ctrlendup "$big/generated1g.php" Up k
            ;;
        close)
            big_files
            # A click in the text first: without a window manager the window
            # is not active until then, and its menu keys (Ctrl+W) do nothing.
            probed=1 own_still=1000 own_prelude="mousemove 700 300 click 1" peer_prelude="type :bw" \
                own_label=closed peer_label=:bw \
                compare_key close "$big/generated1g.php" ctrl+w Return
            ;;
        replaceall)
            big_files
            # The pointer over vim's terminal: without a window manager the
            # keys go to the window under it, and the click left it aside.
            # No swap file: vim ended with the text changed leaves one, and
            # the next start would ask about it.
            local vim_nosave="$pinned xterm -geometry 200x62+0+0 -e vim -u NONE -n $big/generated.php"
            local -a rf=() rl=() rb=() vf=() vl=() vb=()
            for run in $(seq "$runs"); do
                if [ $((run % 2)) -eq 1 ]; then
                    read -r a b c < <(replace_side "$big/generated.php")
                    read -r d e f < <(probed=1 prelude='mousemove 500 300 type :%s/\creturn/give/g' \
                        key_side Return 30000 $vim_nosave)
                else
                    read -r d e f < <(probed=1 prelude='mousemove 500 300 type :%s/\creturn/give/g' \
                        key_side Return 30000 $vim_nosave)
                    read -r a b c < <(replace_side "$big/generated.php")
                fi
                rf+=("$a"); rl+=("$b"); rb+=("$c"); vf+=("$d"); vl+=("$e"); vb+=("$f")
            done
            local ml ql
            ml=$(median_of "${rl[@]}"); ql=$(median_of "${vl[@]}")
            printf '%-8s %-7s Yes to All last %6s s  no repaint (worst) %6s s | vim :%%s last %6s s  no repaint %6s s | last ratio %s\n' \
                replace "$state" "$ml" "$(worst_of "${rb[@]}")" "$ql" "$(worst_of "${vb[@]}")" "$(ratio "$ml" "$ql")"
            echo "         runs: vantora last ${rl[*]} no repaint ${rb[*]}; vim last ${vl[*]} no repaint ${vb[*]}" >&2
            ;;
        replaceundo)
            big_files
            # The text as it should be after the undo (the typed "x" kept) and
            # after the redo.
            printf x > "$work/before.php"
            cat "$big/generated.php" >> "$work/before.php"
            cp "$work/before.php" "$work/vim.php"
            $pinned vim -u NONE -N -n -es -c '%s/\creturn/give/g' -c wq "$work/vim.php"
            local want_undone want_redone
            want_undone=$(sha256sum < "$work/before.php" | cut -c1-16)
            want_redone=$(sha256sum < "$work/vim.php" | cut -c1-16)
            for _ in $(seq "$runs"); do
                cp "$big/generated.php" "$work/replace.php"
                rm -f "$work/undo.txt"
                read -r a b c < <(typed_first=x then_undo=1 replace_side "$work/replace.php")
                read -r ul up uh rl rp rh < <(cat "$work/undo.txt" 2> /dev/null || echo "- - - - - -")
                printf '%-8s %-7s Yes to All %6s s (no repaint %s s) | undo %6s s (no repaint %s s) original %s | redo %6s s (no repaint %s s) as vim %s\n' \
                    replundo "$state" "$b" "$c" "$ul" "$up" "$([ "$uh" = "$want_undone" ] && echo yes || echo NO)" \
                    "$rl" "$rp" "$([ "$rh" = "$want_redone" ] && echo yes || echo NO)"
            done
            rm -f "$work/before.php" "$work/vim.php" "$work/replace.php"
            ;;
        paste)
            paste_text
            # In the foreground (-quiet), so that it is ended with the run.
            [ -z "${clip_pid:-}" ] && { xclip -quiet -selection clipboard -i "$work/paste.php" > /dev/null 2>&1 & clip_pid=$!; }
            local -a os=() ob=() ps=() pb=()
            for _ in $(seq "$runs"); do
                read -r a b < <(paste_side 345,75,1045,645 $(vantora_env wrap) "$program" "$tcpdf")
                read -r c d < <(paste_side 265,120,880,445 $(geany_env wrap) "$tcpdf")
                os+=("$a"); ob+=("$b"); ps+=("$c"); pb+=("$d")
            done
            local ms mb qs qb
            ms=$(median_of "${os[@]}"); mb=$(worst_of "${ob[@]}")
            qs=$(median_of "${ps[@]}"); qb=$(worst_of "${pb[@]}")
            printf '%-8s %-7s key shown %6s s  no repaint (worst) %6s s | geany key shown %6s s  no repaint %6s s | ratio %s\n' \
                paste "$state" "$ms" "$mb" "$qs" "$qb" "$(ratio "$ms" "$qs")"
            echo "         runs: vantora ${os[*]} no repaint ${ob[*]}; geany ${ps[*]} no repaint ${pb[*]}" >&2
            ;;
        save)
            # A letter typed at the top first, so that there is something to save.
            big_files
            cp "$big/generated.php" "$big/save.php"
            own_prelude="mousemove 700 400 click 1 key x" peer_prelude="type :w" compare_key save "$big/save.php" ctrl+s Return
            ;;
        typing | nowrap)
            local wrap=wrap
            [ "$c" = nowrap ] && wrap=
            own=$(typing_side $(vantora_env $wrap) "$program" "$tcpdf")
            peer=$(typing_side $(geany_env $wrap) "$tcpdf")
            printf '%-8s %-7s vantora %s | geany %s | median ratio %s\n' "$c" "$state" "$own" "$peer" \
                "$(ratio "$(field median_ms "$own")" "$(field median_ms "$peer")")"
            ;;
        memory)
            local -a own=() peer=()
            for _ in $(seq "$runs"); do
                own+=("$(memory_side $(vantora_env) "$program")")
                peer+=("$(memory_side $(geany_env))")
            done
            local o p
            o=$(median_of "${own[@]}"); p=$(median_of "${peer[@]}")
            printf '%-8s %-7s vantora %s MiB | geany %s MiB | ratio %s\n' memory "$state" \
                "$(awk -v k="$o" 'BEGIN {printf "%.1f", k / 1024}')" "$(awk -v k="$p" 'BEGIN {printf "%.1f", k / 1024}')" \
                "$(ratio "$o" "$p")"
            echo "         runs: vantora ${own[*]} kB; geany ${peer[*]} kB" >&2
            ;;
        findfiles)
            local -a own=() rgs=() greps=()
            for _ in $(seq "$runs"); do
                own+=("$(findfiles_side)")
                rgs+=("$(tool_seconds $pinned rg -j1 -F -n mutex /usr/include)")
                greps+=("$(tool_seconds $pinned grep -rFn mutex /usr/include)")
            done
            local o r g
            o=$(median_of "${own[@]}"); r=$(median_of "${rgs[@]}"); g=$(median_of "${greps[@]}")
            printf '%-8s %-7s vantora %6s s | rg -j1 %6s s | grep %6s s | ratio rg %s grep %s\n' findfiles "$state" \
                "$o" "$r" "$g" "$(ratio "$o" "$r")" "$(ratio "$o" "$g")"
            echo "         runs: vantora ${own[*]}; rg ${rgs[*]}; grep ${greps[*]}" >&2
            ;;
        preview)
            local -a shown=() firsts=() seconds=()
            for _ in $(seq "$runs"); do
                read -r a b c < <(preview_side)
                shown+=("$a"); firsts+=("$b"); seconds+=("$c")
            done
            local s f n
            s=$(median_of "${shown[@]}"); f=$(median_of "${firsts[@]}"); n=$(median_of "${seconds[@]}")
            printf '%-8s %-7s first preview: shown %6s s  page %6s s | second preview: page %6s s | ratio %s\n' \
                preview "$state" "$s" "$f" "$n" "$(ratio "$f" "$n")"
            echo "         runs: first ${firsts[*]}; second ${seconds[*]}" >&2
            ;;
        ftp)
            ftp_serve
            local -a own=() curls=()
            for run in $(seq "$runs"); do
                if [ $((run % 2)) -eq 1 ]; then
                    own+=("$(ftp_side)")
                    curls+=("$(tool_seconds $pinned curl -s "ftp://127.0.0.1:$ftp_port/many/")")
                else
                    curls+=("$(tool_seconds $pinned curl -s "ftp://127.0.0.1:$ftp_port/many/")")
                    own+=("$(ftp_side)")
                fi
            done
            local o q
            o=$(median_of "${own[@]}"); q=$(median_of "${curls[@]}")
            printf '%-8s %-7s vantora %6s s | curl %6s s | ratio %s\n' ftp "$state" "$o" "$q" "$(ratio "$o" "$q")"
            echo "         runs: vantora ${own[*]}; curl ${curls[*]}" >&2
            ;;
        *) echo "run.sh: unknown case $c" >&2 ;;
        esac
    done
}

pinned=
if [ -n "$pin" ]; then
    pinned="taskset -c $pin"
    if [ "$pin_stress" -gt 0 ]; then
        stress-ng --cpu "$pin_stress" --taskset "$pin" > /dev/null 2>&1 &
        busy+=($!)
    fi
fi
echo "# $(date -u +%FT%TZ) $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg), $runs runs${pin:+, pinned to $pin}${pin:+ with $pin_stress stress-ng workers there}"
state=quiet
run_cases
if [ "$loaded" = 1 ]; then
    for _ in $(seq "$(nproc)"); do
        (while :; do :; done) &
        busy+=($!)
    done
    state=loaded
    run_cases
    for pid in "${busy[@]}"; do kill "$pid" 2> /dev/null; done
    busy=()
fi
if [ "$stress" -gt 0 ]; then
    stress-ng --cpu "$stress" > /dev/null 2>&1 &
    busy+=($!)
    sleep 2
    state="load$stress"
    echo "# load $(cut -d' ' -f1-3 /proc/loadavg) with $stress stress-ng workers"
    run_cases
    for pid in "${busy[@]}"; do kill "$pid" 2> /dev/null; done
    busy=()
fi
