#!/bin/bash
# SPDX-License-Identifier: MIT
# The main window in a real X server: its caption, a client area of fixed size
# 745 x 552 that the window manager may not maximise, resize or make full
# screen, and a placement in the middle of the screen.
#
# ORVANE_SCREENSHOT=FILE keeps a picture of the screen; ORVANE_X11_OWN_FONTS=1
# runs it with the machine's fonts instead of the fixture pool.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

[ -x "${ORVANE_BIN:-}" ] || x11_skip "ORVANE_BIN does not name the program"
x11_require xwininfo import wmctrl
[ "${ORVANE_X11_OWN_FONTS:-0}" = 1 ] || x11_use_fixture_fonts
x11_start

x11_launch "$ORVANE_BIN"
program=$X11_PID
wid=$(x11_wait_window '^Orvane Font Browser$' 30) || fail "the main window never appeared"

name=$(xprop -id "$wid" WM_NAME | sed -n 's/^WM_NAME([A-Z_0-9]*) = "\(.*\)"$/\1/p')
[ "$name" = "Orvane Font Browser" ] || fail "WM_NAME is \"$name\""
net_name=$(xprop -id "$wid" _NET_WM_NAME | sed -n 's/^_NET_WM_NAME([A-Z_0-9]*) = "\(.*\)"$/\1/p')
[ "$net_name" = "Orvane Font Browser" ] || fail "_NET_WM_NAME is \"$net_name\""

geometry() {
    xwininfo -id "$wid" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
        /^ *Width:/ {w=$NF} /^ *Height:/ {h=$NF} END {print x, y, w, h}'
}
read -r x y w h < <(geometry)
[ "$w" = 745 ] && [ "$h" = 552 ] || fail "client area is ${w}x${h}, not 745x552"

# Centred on the 1280 x 1024 screen with its frame, not just its client area:
# the window is centred again once the window manager has framed it.
frame_centre() {
    local x y w h left right top bottom
    read -r x y w h < <(geometry)
    read -r left right top bottom < <(xprop -id "$wid" _NET_FRAME_EXTENTS |
        sed -n 's/.*= *\(.*\)/\1/p' | tr -d ' ' | tr ',' ' ')
    [ -n "$bottom" ] || { echo "no frame"; return; }
    local cx=$((x - left + (w + left + right) / 2)) cy=$((y - top + (h + top + bottom) / 2))
    if [ $((cx - 640)) -le 1 ] && [ $((640 - cx)) -le 1 ] && [ $((cy - 512)) -le 1 ] && [ $((512 - cy)) -le 1 ]; then
        echo centred
    else
        echo "at $cx,$cy"
    fi
}
x11_wait_value centred 5 "the main window's frame centre" frame_centre || fail "the main window is not centred"

# Fixed size: the hints say so, and the window manager offers no maximise.
hints=$(xprop -id "$wid" WM_NORMAL_HINTS)
grep -q "minimum size: 745 by 552" <<<"$hints" || fail "no minimum size 745x552: $hints"
grep -q "maximum size: 745 by 552" <<<"$hints" || fail "no maximum size 745x552: $hints"
actions=$(xprop -id "$wid" _NET_WM_ALLOWED_ACTIONS)
grep -q "_NET_WM_ACTION_MINIMIZE" <<<"$actions" || fail "cannot be minimised: $actions"
grep -q "_NET_WM_ACTION_MAXIMIZE" <<<"$actions" && fail "can be maximised: $actions"
xdotool windowsize "$wid" 900 700
wmctrl -i -r "$wid" -b add,maximized_vert,maximized_horz
sleep 0.5
read -r x y w h < <(geometry)
[ "$w" = 745 ] && [ "$h" = 552 ] || fail "resized or maximised to ${w}x${h}"
# The window manager's own full-screen command (a menu entry, a key) is refused alike.
wmctrl -i -r "$wid" -b add,fullscreen
sleep 0.5
read -r x y w h < <(geometry)
[ "$w" = 745 ] && [ "$h" = 552 ] || fail "full screen at ${w}x${h}"
xprop -id "$wid" _NET_WM_STATE | grep -q _NET_WM_STATE_FULLSCREEN && fail "still marked full screen"

# Let the start-up fade finish before the picture is taken.
x11_wait_opacity "$wid" 255 10 || fail "the window never became opaque"
shot=${ORVANE_SCREENSHOT:-$X11_TMP/mainwindow.png}
x11_screenshot "$shot"
[ -s "$shot" ] || fail "no screenshot"

# Closing and its fade belong to other tests: just end the program.
kill "$program"
x11_wait_exit "$program" 10 || fail "the program did not end"
echo "main window ok on $DISPLAY"
