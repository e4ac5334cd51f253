#!/bin/bash
# SPDX-License-Identifier: MIT
# The About window's banner and portrait on Wayland with two outputs of
# different scale: weston runs on Xvfb with two outputs side by side, one at
# scale 1 (where the main window is) and one at scale 2. A window is first
# drawn for the output Qt guesses; when the compositor says it is on the other
# one, the pictures must be made again for that scale, not left enlarged.
#
# The About window is shown on the scale 2 output: weston places a new window
# on the output that has the pointer. Moving it there by its title bar would be
# the closer case, but weston 10 never tells a surface that it left the output
# it was first shown on (wl_surface.leave), and Qt keeps a window on the first
# output it entered, so a move never changes its scale there.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

x11_require weston xwininfo import convert
[ -x "${ORVANE_BIN:-}" ] || x11_skip "the program was not built"
plugins=$(qtpaths6 --query QT_INSTALL_PLUGINS 2>/dev/null)
ls "$plugins"/platforms/libqwayland-*.so >/dev/null 2>&1 || x11_skip "Qt's Wayland platform (qt6-wayland) is not installed"
x11_use_fixture_fonts "Arial" "Trebuchet MS"
# Room for both of weston's windows side by side: 800 and 2 x 500 pixels wide.
X11_SCREEN_SIZE=1920x1080 x11_start
x11__tmp

RUNTIME="$X11_TMP/runtime"
SOCKET="orvane-test-$$"
LOG="$X11_TMP/weston-protocol.txt"
mkdir -m 700 "$RUNTIME"
# The second output is 500 x 350 in the compositor's coordinates: room for the
# About window (423 x 275), which weston places at random within it.
cat >"$X11_TMP/weston.ini" <<EOF2
[core]
idle-time=0
[shell]
panel-position=none
[output]
name=screen0
mode=800x600
scale=1
[output]
name=screen1
mode=500x350
scale=2
EOF2
# Every request and event of every client goes to the log ("proto").
XDG_RUNTIME_DIR="$RUNTIME" weston --backend=x11-backend.so --use-pixman --output-count=2 \
    --socket="$SOCKET" --config="$X11_TMP/weston.ini" --logger-scopes=log,proto --log="$LOG" \
    >"$X11_TMP/weston.log" 2>&1 &
WESTON_PID=$!
x11_track_pid "$WESTON_PID"
# weston_window N: the X window of weston's output screenN.
weston_window() {
    x11__gone "$WESTON_PID" && return 2
    xwininfo -root -tree 2>/dev/null | awk -v name="\"Weston Compositor - screen$1\":" '$2 " " $3 " " $4 " " $5 == name {print $1; exit}' | grep .
}
x11__wait_for 20 weston_window 1 >/dev/null || fail "weston did not open its windows on $DISPLAY"
W0=$(weston_window 0) || fail "weston opened no window for its first output"
W1=$(weston_window 1)
x11__wait_for 10 test -S "$RUNTIME/$SOCKET" || fail "weston did not open $SOCKET"
# Side by side, apart, so that the pointer over one is never over the other.
xdotool windowmove "$W0" 0 0
xdotool windowmove "$W1" 820 0
sleep 0.5

# The main window opens where the pointer is: on the scale 1 output.
xdotool mousemove --window "$W0" 400 300
sleep 0.5
ERR="$X11_TMP/stderr.txt"
x11_launch env -u DISPLAY -u QT_QPA_PLATFORM XDG_RUNTIME_DIR="$RUNTIME" WAYLAND_DISPLAY="$SOCKET" \
    "$ORVANE_BIN" 2>"$ERR"
PID=$X11_PID

alive() { weston_client_alive "$PID" "$1" "$ERR" "$LOG"; }

# The wl_surface of the last window with this title.
window_surface() {
    local surface
    read -r surface _ _ < <(weston_window_objects "$LOG" "$1") && echo "$surface"
}

# The program's own lines of the log, from the client that names its windows.
program_log() {
    local client
    client=$(sed -n 's/.*\(client [0-9a-fx]*\) rq xdg_toplevel@[0-9]*\.set_title("Orvane Font Browser").*/\1/p' "$LOG" | head -n 1)
    [ -n "$client" ] && grep -F "$client " "$LOG"
}

# The object through which the program sees an output, by where the output
# starts: the second output starts at x = 800.
program_output() {
    program_log | sed -n "s/.* ev wl_output@\([0-9]*\)\.geometry($1, 0,.*/\1/p" | head -n 1 | grep .
}

entered() {
    x11__gone "$PID" && return 2
    program_log | grep -q "ev wl_surface@$1\.enter(wl_output@$2)"
}

x11__wait_for 30 window_surface "Orvane Font Browser" >/dev/null || fail "the main window never mapped"
main_surface=$(window_surface "Orvane Font Browser")
OUT0=$(program_output 0) || fail "the program bound no object for the first output"
OUT1=$(program_output 800) || fail "the program bound no object for the second output"
x11__wait_for 10 entered "$main_surface" "$OUT0" || fail "the main window is not on the scale 1 output"
sleep 1
alive "start"

# Into the font list, then on to the "About" page and its button by the
# mnemonic, with the pointer over the scale 2 output by then: the keyboard
# stays with the main window.
xdotool mousemove --window "$W0" 100 150 click 1
sleep 0.5
xdotool mousemove --window "$W1" 990 690
sleep 0.5
xdotool key Tab
sleep 0.3
xdotool key ctrl+Tab
sleep 0.3
xdotool key ctrl+Tab
sleep 0.3
xdotool key alt+o
x11__wait_for 10 window_surface "About" >/dev/null || fail "the About window never mapped"
about=$(window_surface "About")
x11__wait_for 10 entered "$about" "$OUT1" || fail "weston did not show the About window on the scale 2 output"
entered "$about" "$OUT0" && fail "weston showed the About window on the scale 1 output as well"
scaled() { program_log | grep -q "rq wl_surface@$1\.set_buffer_scale($2)"; }
x11__wait_for 10 scaled "$about" 2 ||
    fail "the About window was not drawn for scale 2"
sleep 2
alive "the About window on the scale 2 output"

# Where it is: the pointer at a point of the output that the window covers
# wherever weston put it enters it there.
xdotool mousemove 0 0
sleep 0.3
before=$(wc -l <"$LOG")
xdotool mousemove --window "$W1" 500 400
sleep 0.5
read -r lx ly < <(tail -n +"$((before + 1))" "$LOG" |
    sed -n "s/.*ev wl_pointer@[0-9]*\.enter([0-9]*, wl_surface@$about, \([0-9]*\)\.[0-9]*, \([0-9]*\)\.[0-9]*).*/\1 \2/p" | tail -n 1)
[ -n "$lx" ] || fail "the pointer never reached the About window"
# Its top left corner in the output window's pixels (twice the compositor's).
ax=$((500 - 2 * lx))
ay=$((400 - 2 * ly))
echo "the About window is at $ax,$ay in the scale 2 output's pixels"

# Away with the pointer, which weston would draw into the picture.
xdotool mousemove 0 0
sleep 0.5
shots=${ORVANE_X11_SHOTS:-$X11_TMP}
mkdir -p "$shots"
import -display "$DISPLAY" -window "$W1" "$shots/about-scale2.png" || fail "no screenshot of the scale 2 output"
# sharp NAME GEOMETRY: whether that part of the window was drawn for scale 2.
# Drawn for scale 1, Qt enlarges it smoothly: an edge then falls over two
# pixels where it would fall over one, with the same total change. So the
# steps from pixel to pixel are as large on average, but more even: their
# spread over their mean is about 2 when enlarged and well over 3 when sharp.
sharp() {
    local part="$X11_TMP/$1.png" spread
    convert "$shots/about-scale2.png" -crop "$2" +repage -colorspace gray "$part" || fail "cannot cut $1 out of the screenshot"
    spread=$(convert "$part" \( +clone -roll +1+0 \) -compose difference -composite -crop +1+0 +repage \
        -format '%[fx:mean > 0 ? standard_deviation / mean : 0]' info:)
    echo "$1: the steps between neighbouring pixels spread $spread times their mean"
    awk -v s="$spread" 'BEGIN { exit !(s > 2.6) }'
}
sharp banner "600x50+$((ax + 180))+$((ay + 90))" ||
    fail "the banner is drawn for scale 1 and enlarged on the scale 2 output (see $shots/about-scale2.png)"
sharp portrait "110x110+$((ax + 30))+$((ay + 80))" ||
    fail "the portrait is drawn for scale 1 and enlarged on the scale 2 output (see $shots/about-scale2.png)"
alive "the screenshot"
echo "PASS"
