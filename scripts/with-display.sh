#!/usr/bin/env bash
# Runs a command with an X display of its own: a private Xvfb with the openbox
# window manager (hosted plug-in windows need one), so that windows can open,
# resize and be drawn without a screen, the same way on every machine.
#   scripts/with-display.sh COMMAND [ARGUMENTS...]
set -euo pipefail

if [ "${1:-}" = "--inside-display" ]; then
    shift
    openbox --sm-disable >/dev/null 2>&1 &
    window_manager=$!
    trap 'kill "$window_manager" 2>/dev/null || true' EXIT
    sleep 0.5
    "$@"
    exit $?
fi

if [ $# -eq 0 ]; then
    echo "usage: scripts/with-display.sh COMMAND [ARGUMENTS...]" >&2
    exit 2
fi

exec xvfb-run --auto-servernum --server-args="-screen 0 3840x2400x24 -nolisten tcp" "$0" --inside-display "$@"
