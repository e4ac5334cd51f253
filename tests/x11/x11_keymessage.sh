#!/bin/bash
# SPDX-License-Identifier: MIT
# The "Key" box in a real X server: the main window dims to 80/255 while the
# box is open and comes back opaque once OK dismissed it.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

[ -x "${ORVANE_BIN:-}" ] || x11_skip "the program was not built"
x11_require import
x11_use_fixture_fonts
x11_start
x11_launch "$ORVANE_BIN"
wid=$(x11_wait_window '^Orvane Font Browser' 20) || fail "main window never appeared"
x11_wait_opacity "$wid" 255 10 || fail "the start-up fade-in did not end opaque"

shots=${ORVANE_X11_SHOTS:-$X11_TMP}
mkdir -p "$shots"

# Client coordinates: the tab bar of pgc1 (at 224,320) holds "Charactors" as
# its second tab; the page starts at 226,343 and "Key" sits at 432,136 on it.
xdotool mousemove --window "$wid" 322 330 click 1
sleep 0.3
xdotool mousemove --window "$wid" 686 491 click 1

# xdotool matches names without regard to case, so the box's caption also
# matches the main window's: the box is the other one.
box_window() {
    local w
    for w in $(xdotool search --onlyvisible --name '^Orvane font Browser$' 2>/dev/null); do
        [ "$w" != "$wid" ] && echo "$w" && return 0
    done
    return 1
}
box=""
for _ in $(seq 100); do
    box=$(box_window) && break
    sleep 0.1
done
[ -n "$box" ] || fail "the key box did not open"
[ "$(xdotool getwindowname "$box")" = "Orvane font Browser" ] || fail "key box caption: $(xdotool getwindowname "$box")"
x11_wait_opacity "$wid" 80 10 || fail "the main window did not dim behind the key box"
xprop -id "$box" _NET_WM_STATE | grep -q _NET_WM_STATE_ABOVE || fail "the key box is not kept above other windows"
x11_screenshot "$shots/keymessage-open.png"

xdotool windowactivate --sync "$box" key Return
for _ in $(seq 50); do
    box_window >/dev/null || break
    sleep 0.1
done
box_window >/dev/null && fail "OK did not dismiss the key box"
x11_wait_opacity "$wid" 255 10 || fail "the main window did not come back opaque after OK"
x11_screenshot "$shots/keymessage-closed.png"
echo "key message ok"
