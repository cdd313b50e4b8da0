#!/bin/bash
# The real program on an X server of its own with three changed documents of
# N MB each (250 by default) is sent SIGHUP: the seconds until it has ended
# (all three texts kept aside, synced), beside dd writing as many bytes with
# conv=fsync on the same disk in the same run. Each document is opened by a
# start of its own (the later ones hand it over) and changed by a typed key.
# Run by hand; no part of the tests or of CI. Needs Xvfb and xdotool.
#
#   bench/e2e/hangup_keep.sh [--build DIR] [--megabytes N]
set -u
here=$(cd "$(dirname "$0")" && pwd)
build="$here/../../build/test"
megabytes=250
while [ $# -gt 0 ]; do
    case "$1" in
    --build) build=$2; shift ;;
    --megabytes) megabytes=$2; shift ;;
    *) echo "hangup_keep.sh: unknown option $1" >&2; exit 2 ;;
    esac
    shift
done
program="$build/src/app/vantora"
[ -x "$program" ] || { echo "hangup_keep.sh: build the vantora target first" >&2; exit 2; }
command -v Xvfb > /dev/null && command -v xdotool > /dev/null || { echo "hangup_keep.sh: Xvfb and xdotool are needed" >&2; exit 2; }

work=$(mktemp -d /tmp/vantora-hangup.XXXXXX)
xvfb=""
program_pid=""
cleanup() {
    [ -n "$program_pid" ] && kill "$program_pid" 2> /dev/null
    [ -n "$xvfb" ] && kill "$xvfb" 2> /dev/null
    rm -rf "$work"
}
trap cleanup EXIT
python3 - "$work" "$megabytes" << 'EOF'
import sys
line = b"<?php echo 'a line of the page with some text in it: caf\xc3\xa9'; ?>\n"
data = line * ((int(sys.argv[2]) << 20) // len(line))
for name in ("a.php", "b.php", "c.php"):
    open(f"{sys.argv[1]}/{name}", "wb").write(data)
EOF

display=:$((200 + RANDOM % 500))
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp > /dev/null 2>&1 &
xvfb=$!
sleep 1
home="$work/home"
mkdir -p "$home/run" && chmod 700 "$home/run"
export DISPLAY=$display HOME=$home XDG_CONFIG_HOME=$home/config XDG_CACHE_HOME=$home/cache XDG_RUNTIME_DIR=$home/run
unset QT_QPA_PLATFORM

# Waits (at most two minutes) until the main window's caption ends with $1.
caption_is() {
    for _ in $(seq 1 600); do
        case "$(xdotool getwindowname "$window" 2> /dev/null)" in *"$1") return 0 ;; esac
        sleep 0.2
    done
    echo "hangup_keep.sh: the caption never ended with $1" >&2
    exit 1
}
# Types a key into the active document until its caption shows it changed.
change() {
    for _ in $(seq 1 20); do
        xdotool windowfocus --sync "$window" key x
        for _ in $(seq 1 10); do
            case "$(xdotool getwindowname "$window")" in *"$1*]") return 0 ;; esac
            sleep 0.2
        done
    done
    echo "hangup_keep.sh: $1 was not changed" >&2
    exit 1
}

"$program" "$work/a.php" 2> "$work/errors" &
program_pid=$!
window=""
for _ in $(seq 1 600); do
    window=$(xdotool search --onlyvisible --pid "$program_pid" 2> /dev/null | head -1)
    [ -n "$window" ] && break
    sleep 0.2
done
[ -n "$window" ] || { echo "hangup_keep.sh: no window came up" >&2; exit 1; }
caption_is "a.php]"
change a.php
for name in b.php c.php; do
    "$program" "$work/$name"
    caption_is "$name]"
    change "$name"
done

start=$(date +%s.%N)
kill -HUP "$program_pid"
wait "$program_pid"
end=$(date +%s.%N)
program_pid=""
kept=$(ls "$home/cache/Tallowmere/Vantora/unsaved" | wc -l)
bytes=$(du -cb "$home/cache/Tallowmere/Vantora/unsaved" | tail -1 | cut -f1)
printf 'SIGHUP to end: %.2f s, %d texts kept, %d bytes\n' "$(echo "$end - $start" | bc)" "$kept" "$bytes"
dd if=/dev/zero of="$work/dd" bs=4M count=$((bytes / 4194304 + 1)) conv=fsync 2>&1 | tail -1 | sed 's/^/dd of the same bytes: /'
