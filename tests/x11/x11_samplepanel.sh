#!/bin/bash
# SPDX-License-Identifier: MIT
# The sample panel in a real X server: the colour dialog dims the main window
# while it is open and the window comes back opaque after it closes; a real
# mouse drag moves the panel and a click on the empty area puts it back; the
# right button drags it too, and the panel's menu opens on its release.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

[ -x "${ORVANE_BIN:-}" ] || x11_skip "the program was not built"
x11_require import convert
x11_use_fixture_fonts
x11_start
x11_launch "$ORVANE_BIN"
wid=$(x11_wait_window '^Orvane Font Browser' 20) || fail "main window never appeared"
x11_wait_opacity "$wid" 255 10 || fail "the start-up fade-in did not end opaque"

# Client coordinates (from the layout): grp2 at 216,8, scrlbx1 at 16,24 in it,
# pnl1 at 8,3 in that, so the panel's top-left corner starts at 240,35. The
# "Settings" page starts at 226,343 in the client; "Sample Color" sits at 80,104 on it.
click() { xdotool mousemove --window "$wid" "$1" "$2" click 1; }

# The colour of one client pixel as #RRGGBB.
pixel() {
    local x y
    read -r x y < <(xwininfo -id "$wid" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4} END {print x, y}')
    convert "$1" -crop "1x1+$((x + $2))+$((y + $3))" -depth 8 txt:- | grep -o '#[0-9A-F]\{6\}' | head -n 1
}

shots=${ORVANE_X11_SHOTS:-$X11_TMP}
mkdir -p "$shots"

click 354 459
dialog=$(x11_wait_window '^Select Colou?r' 10) || fail "the sample colour dialog did not open"
x11_wait_opacity "$wid" 80 10 || fail "the main window did not dim behind the colour dialog"
x11_screenshot "$shots/samplepanel-dialog.png"
xdotool windowactivate --sync "$dialog" key Escape
x11_wait_opacity "$wid" 255 10 || fail "the main window did not come back opaque after the dialog"

sleep 0.3
x11_screenshot "$shots/samplepanel-before.png"
[ "$(pixel "$shots/samplepanel-before.png" 250 135)" = "#FFFFFF" ] || fail "panel not where the layout puts it"

# Grab the panel at a point clear of the sample labels and drag it 40 right, 20 down.
xdotool mousemove --window "$wid" 244 135 mousedown 1
for step in 1 2 3 4; do
    xdotool mousemove --window "$wid" $((244 + step * 10)) $((135 + step * 5))
    sleep 0.05
done
xdotool mouseup 1
sleep 0.3
x11_screenshot "$shots/samplepanel-dragged.png"
after_left=$(pixel "$shots/samplepanel-dragged.png" 260 135)
[ "$after_left" != "#FFFFFF" ] || fail "the panel's old left strip is still white: no drag"
[ "$(pixel "$shots/samplepanel-dragged.png" 285 135)" = "#FFFFFF" ] || fail "the panel is not 40 pixels further right"
[ "$(pixel "$shots/samplepanel-dragged.png" 300 45)" != "#FFFFFF" ] || fail "the panel did not move down"
[ "$(pixel "$shots/samplepanel-dragged.png" 300 60)" = "#FFFFFF" ] || fail "the panel is not 20 pixels lower"

# A click on the empty area left of the panel puts it at 3,3: left edge at 235.
click 250 200
sleep 0.3
x11_screenshot "$shots/samplepanel-back.png"
[ "$(pixel "$shots/samplepanel-back.png" 236 135)" = "#FFFFFF" ] || fail "a click on the empty area did not put the panel at 3,3"
[ "$(pixel "$shots/samplepanel-back.png" 300 40)" = "#FFFFFF" ] || fail "the panel is not back at the top"
# The right button drags as well; the menu waits for the release.
menus() { xdotool search --onlyvisible --class orvane-font-browser 2>/dev/null | grep -cvx "$wid"; }
xdotool mousemove --window "$wid" 244 135 mousedown 3
sleep 0.3
[ "$(menus)" = 0 ] || fail "the panel's menu opened as the right button went down"
for step in 1 2 3 4; do
    xdotool mousemove --window "$wid" $((244 + step * 10)) $((135 + step * 5))
    sleep 0.05
done
xdotool mouseup 3
for _ in $(seq 50); do
    [ "$(menus)" -ge 1 ] && break
    sleep 0.1
done
[ "$(menus)" -ge 1 ] || fail "the panel's menu did not open as the right button came up"
sleep 0.5
x11_screenshot "$shots/samplepanel-rightdrag.png"
xdotool key Escape
[ "$(pixel "$shots/samplepanel-rightdrag.png" 260 135)" != "#FFFFFF" ] || fail "the right button did not drag the panel"
[ "$(pixel "$shots/samplepanel-rightdrag.png" 300 60)" = "#FFFFFF" ] || fail "the right button did not drag the panel down"
echo "sample panel ok"
