#!/usr/bin/env bash
# The standalone application starts on a display with no audio device, shows
# its window, and quits cleanly when the window manager closes it, as a user
# closing the window would. Runs under scripts/with-display.sh (a private
# Xvfb with openbox).
#   standalone-starts-and-quits.sh PATH_TO_STANDALONE
set -euo pipefail
application=$1
title="Vorlane Merva"

if [ -z "${DISPLAY:-}" ]; then
    echo "no display: run under scripts/with-display.sh" >&2
    exit 1
fi

work=$(mktemp -d)
trap 'kill "$pid" 2>/dev/null || true; rm -rf "$work"' EXIT

# Its audio and MIDI settings are saved under HOME: keep them out of the user's.
HOME="$work" "$application" >"$work/out.log" 2>&1 &
pid=$!

window=""
for _ in $(seq 1 150); do
    tree=$(xwininfo -root -tree 2>/dev/null || true)
    window=$(awk -v t="\"$title\":" 'index($0, t) { print $1; exit }' <<<"$tree")
    [ -n "$window" ] && break
    if ! kill -0 "$pid" 2>/dev/null; then
        echo "the application ended before showing its window:" >&2
        cat "$work/out.log" >&2
        exit 1
    fi
    sleep 0.2
done

if [ -z "$window" ]; then
    echo "no window titled \"$title\" appeared" >&2
    exit 1
fi

# The designed window, at its opening size, under the standalone's title bar.
sleep 1
geometry=$(xwininfo -id "$window" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w "x" h }')
width=${geometry%x*}
height=${geometry#*x}
if [ "$width" -lt 1180 ] || [ "$height" -lt 720 ]; then
    echo "the window is $geometry, smaller than the instrument's 1180x720" >&2
    exit 1
fi

wmctrl -i -c "$window"

for _ in $(seq 1 100); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.2
done

if kill -0 "$pid" 2>/dev/null; then
    echo "the application did not quit within 20 s of its window closing" >&2
    exit 1
fi

status=0
wait "$pid" || status=$?
if [ "$status" -ne 0 ]; then
    echo "the application quit with status $status:" >&2
    cat "$work/out.log" >&2
    exit 1
fi

echo "the standalone application opened a ${geometry} window and quit cleanly"
