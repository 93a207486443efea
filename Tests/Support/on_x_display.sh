#!/usr/bin/env bash
# Runs a test program on a virtual X display of its own (Xvfb: one X screen, by default 2880×900, room for two
# 1440×900 displays side by side), for tests about what Qt hears from a real X server and what it shows.
#   on_x_display.sh [--screen <width>x<height>] <program> [arguments…]
set -uo pipefail

screen=2880x900
if [[ "${1:-}" == --screen ]]; then
    screen="$2"
    shift 2
fi

displayfile="$(mktemp)"
Xvfb -displayfd 3 -screen 0 "${screen}x24" -nolisten tcp 3>"$displayfile" >/dev/null 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null; rm -f "$displayfile"' EXIT
for _ in $(seq 1 100); do
    [[ -s "$displayfile" ]] && break
    sleep 0.1
done
number="$(head -n 1 "$displayfile")"
if [[ -z "$number" ]]; then
    echo "on_x_display: the virtual display (Xvfb) did not start" >&2
    exit 1
fi
DISPLAY=":$number" QT_QPA_PLATFORM=xcb "$@"
