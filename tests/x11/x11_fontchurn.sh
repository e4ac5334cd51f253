#!/bin/bash
# SPDX-License-Identifier: MIT
# Fonts changing under the running program: fonts rewritten in place (cp over
# an existing file) and cut short, fonts added and removed, a named pipe among
# them, while Refresh is pressed and the selection moves. The program stays
# alive, every Refresh is answered with its pulse within a second or two (the
# event loop turns), and a close still ends it with code 1.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

x11_require wmctrl truncate mkfifo
[ -x "${ORVANE_BIN:-}" ] || x11_skip "the program was not built"
x11_use_fixture_fonts
x11_start

TITLE='^Orvane Font Browser$'
x11_launch "$ORVANE_BIN"
PID=$X11_PID
WID=$(x11_wait_window "$TITLE" 30) || fail "the main window never appeared"
x11_wait_opacity "$WID" 255 10 || fail "the window never faded in"

# The churn, in bursts that change the folder and spells that only rewrite
# fonts in place.
SOURCES=$(mktemp -d "${TMPDIR:-/tmp}/orvane-churn-XXXXXX")
cp "$X11_FONT_DIR"/*.ttf "$SOURCES"/
FONTS=("$SOURCES"/*.ttf)
churn() {
    local end=$((SECONDS + $1)) font name i
    while [ "$SECONDS" -lt "$end" ]; do
        for i in $(seq 15); do
            font=${FONTS[RANDOM % ${#FONTS[@]}]}
            name=$X11_FONT_DIR/$(basename "$font")
            case $((RANDOM % 6)) in
            0 | 1) cp "$font" "$name" ;;
            2) truncate -s 300 "$name"; sleep 0.005; cp "$font" "$name" ;;
            3) cp "$font" "$X11_FONT_DIR/churn-$((RANDOM % 4)).ttf" ;;
            4) rm -f "$X11_FONT_DIR/churn-$((RANDOM % 4)).ttf" ;;
            5) mkfifo "$X11_FONT_DIR/churn-pipe" 2>/dev/null || rm -f "$X11_FONT_DIR/churn-pipe" ;;
            esac
        done
        for i in $(seq 40); do
            font=${FONTS[RANDOM % ${#FONTS[@]}]}
            name=$X11_FONT_DIR/$(basename "$font")
            truncate -s 300 "$name"
            cp "$font" "$name"
            sleep 0.01
        done
    done
}
churn 8 &
CHURN=$!
x11_track_pid "$CHURN"

pulsing() {
    [ "$(x11_opacity "$WID")" != 255 ] && echo yes
}

# Refresh (button "&Refresh" at 88,408, 65 x 25) pulses the window; Next (">"
# at 48,408) moves the selection.
refreshes=0
while kill -0 "$CHURN" 2>/dev/null; do
    x11__gone "$PID" && fail "the program ended while the fonts changed"
    xdotool mousemove --window "$WID" 120 420 click 1
    x11_wait_value yes 3 "a pulse after Refresh" pulsing || fail "Refresh was not answered within 3 s"
    refreshes=$((refreshes + 1))
    for _ in 1 2 3; do
        xdotool mousemove --window "$WID" 64 420 click 1
        sleep 0.1
    done
    x11_wait_opacity "$WID" 255 5 || fail "the pulse after Refresh never ended"
done
wait "$CHURN"
rm -f "$X11_FONT_DIR"/churn-*
rm -rf "$SOURCES"
x11__gone "$PID" && fail "the program ended while the fonts changed"
echo "alive after $refreshes Refresh clicks under churn"

wmctrl -c "Orvane Font Browser" || fail "wmctrl found no window to close"
x11_wait_exit "$PID" 10 || fail "the program did not end within 10 s of the close request"
[ "$X11_EXIT" = 1 ] || fail "exit code $X11_EXIT after a close, expected 1"
echo "close: ended with 1"
