#!/bin/bash
# SPDX-License-Identifier: MIT
# orvane-font-browser FILE... in a real window: the window opens with the
# file's family drawn (a relative path with spaces), a file that is no font
# is named in one line on stderr, the program carries on, and nothing is
# installed.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

[ -x "${ORVANE_BIN:-}" ] || x11_skip "the program was not built"
x11_require import convert wmctrl
PYTHON=${ORVANE_FIXTURE_PYTHON:-/usr/bin/python3}
x11_use_fixture_fonts "Arial" "Trebuchet MS" "Delta Sans"
mkdir -p "$X11_TMP/my fonts"
"$PYTHON" "$ORVANE_TESTS_SRC/fixtures/make_fonts.py" "$X11_TMP/my fonts/Oscar Open.ttf" --family "Oscar Open" \
    --width-scale 2.2 || fail "cannot make the test font"
echo "no font" >"$X11_TMP/notes.ttf"
x11_start
cd "$X11_TMP" || fail "no folder to work in"

# The sample panel, pnl1 at 240,35 of the client area.
samples() {
    local x y
    read -r x y < <(xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4} END {print x, y}')
    x11_screenshot "$X11_TMP/shot.png"
    convert "$X11_TMP/shot.png" -crop "480x250+$((x + 240))+$((y + 35))" +repage -depth 8 rgb:- | md5sum
}
run_once() {
    x11_launch "$ORVANE_BIN" "$@" 2>"$X11_TMP/stderr.log"
    PID=$X11_PID
    WID=$(x11_wait_window '^Orvane Font Browser$' 30) || fail "the main window never appeared"
    x11_wait_opacity "$WID" 255 10 || fail "the window never faded in"
    sleep 0.5
    SHOT=$(samples "$WID")
    x11__gone "$PID" && fail "the program ended"
    wmctrl -c "Orvane Font Browser" || fail "wmctrl found no window to close"
    x11_wait_exit "$PID" 10 || fail "the program did not end within 10 s of the close request"
}

run_once
installed=$SHOT
run_once "my fonts/Oscar Open.ttf" notes.ttf
[ "$SHOT" != "$installed" ] || fail "the opened file's family is not what the window draws"
lines=$(grep -c 'notes.ttf' "$X11_TMP/stderr.log")
[ "$lines" = 1 ] || fail "no single line for the file that is no font: $(cat "$X11_TMP/stderr.log")"
grep 'Oscar Open' "$X11_TMP/stderr.log" && fail "the font file was refused"
for folder in "$HOME/.fonts" "${XDG_DATA_HOME:-$HOME/.local/share}/fonts"; do
    [ -e "$folder" ] && fail "something was installed into $folder"
done
echo "opened: drawn, refused file named once, nothing installed"
