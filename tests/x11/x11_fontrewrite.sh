#!/bin/bash
# SPDX-License-Identifier: MIT
# A font designer's loop in a real window: the shown font is exported again
# over its file (cp keeps the inode; then an editor's way, emptied and written
# in steps), and new characters are typed as sample text. The program never
# crashes, and the new design is drawn by itself, with no Refresh and no Go.
# Once for an installed font, once for a file opened on the command line.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

[ -x "${ORVANE_BIN:-}" ] || x11_skip "the program was not built"
x11_require import convert fc-cache wmctrl
PYTHON=${ORVANE_FIXTURE_PYTHON:-/usr/bin/python3}
x11_use_fixture_fonts "Arial" "Trebuchet MS" "Delta Sans"
# make_design FILE FAMILY WIDTH
make_design() {
    "$PYTHON" "$ORVANE_TESTS_SRC/fixtures/make_fonts.py" "$1" --family "$2" --width-scale "$3" ||
        fail "cannot make the test font"
}
# "AAA Live" sorts first: the family selected at the start.
INSTALLED=$X11_FONT_DIR/AAALive-Regular.ttf
make_design "$INSTALLED" "AAA Live" 0.6
make_design "$X11_TMP/live-wide.ttf" "AAA Live" 2.0
make_design "$X11_TMP/live-wider.ttf" "AAA Live" 2.6
# An opened file's family is the one selected at the start.
mkdir -p "$X11_TMP/my designs"
OPENED="$X11_TMP/my designs/Bravo Draft.ttf"
make_design "$OPENED" "Bravo Draft" 0.6
make_design "$X11_TMP/draft-wide.ttf" "Bravo Draft" 2.0
make_design "$X11_TMP/draft-wider.ttf" "Bravo Draft" 2.6
fc-cache "$X11_FONT_DIR" || fail "fc-cache failed"
x11_start

# The sample panel: pnl1 starts at 240,35 of the client area.
samples() {
    local x y
    read -r x y < <(xwininfo -id "$WID" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4} END {print x, y}')
    x11_screenshot "$X11_TMP/shot.png"
    convert "$X11_TMP/shot.png" -crop "480x250+$((x + 240))+$((y + 35))" +repage -depth 8 rgb:- | md5sum
}
# Types into the sample text box (edt2, on the Settings page at 226,343).
type_sample() {
    xdotool mousemove --window "$WID" 356 417 click --repeat 3 1
    xdotool type --delay 20 "$1"
}
changed_since() {
    [ "$(samples)" != "$1" ] && echo yes
}

# designer_loop KIND FONT WIDE WIDER [PROGRAM ARGUMENTS...]
designer_loop() {
    KIND=$1 FONT=$2 WIDE=$3 WIDER=$4
    shift 4
    x11_launch "$ORVANE_BIN" "$@"
    PID=$X11_PID
    WID=$(x11_wait_window '^Orvane Font Browser$' 30) || fail "the main window never appeared"
    x11_wait_opacity "$WID" 255 10 || fail "the window never faded in"

    type_sample "AB"
    sleep 0.5
    before=$(samples)

    # In place, then glyphs Qt has not read yet.
    cp "$WIDE" "$FONT"
    type_sample "ABwxyz"
    x11__gone "$PID" && fail "the program ended when the shown font was copied over"
    type_sample "AB"
    x11_wait_value yes 10 "the new design" changed_since "$before" || fail "the new design was not drawn by itself"
    echo "$KIND, copied over: new design drawn"

    # Slowly: emptied, then written in three steps with pauses.
    before=$(samples)
    size=$(stat -c %s "$WIDER")
    step=$((size / 3 + 1))
    : >"$FONT"
    type_sample "ABcdef"
    for i in 0 1 2; do
        sleep 0.4
        dd if="$WIDER" of="$FONT" bs="$step" skip="$i" seek="$i" count=1 conv=notrunc status=none
        type_sample "ABgh$i"
        x11__gone "$PID" && fail "the program ended while the shown font was written"
    done
    type_sample "AB"
    x11_wait_value yes 10 "the new design" changed_since "$before" || fail "the design written slowly was not drawn"
    echo "$KIND, written slowly: new design drawn"

    wmctrl -c "Orvane Font Browser" || fail "wmctrl found no window to close"
    x11_wait_exit "$PID" 10 || fail "the program did not end within 10 s of the close request"
    [ "$X11_EXIT" = 1 ] || fail "exit code $X11_EXIT after a close, expected 1"
    echo "$KIND, close: ended with 1"
}

designer_loop installed "$INSTALLED" "$X11_TMP/live-wide.ttf" "$X11_TMP/live-wider.ttf"
designer_loop opened "$OPENED" "$X11_TMP/draft-wide.ttf" "$X11_TMP/draft-wider.ttf" "$OPENED"
