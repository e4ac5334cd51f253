#!/bin/bash
# SPDX-License-Identifier: MIT
# The harness itself: a server with a window manager, hermetic fonts, finding
# a window, reading its opacity, a real close request, and a clean stop.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

x11_require xlogo wmctrl fc-list import
x11_use_fixture_fonts "Arial" "Zürich Grotesk"
families=$(fc-list --format '%{family}\n' | sort -u | tr '\n' '|')
[ "$families" = "Arial|Zürich Grotesk|" ] || fail "fixture fonts leak or are missing: $families"

x11_start
x11_launch xlogo -geometry 200x200+100+100
logo=$X11_PID
wid=$(x11_wait_window '^xlogo$' 20) || fail "xlogo window never appeared"

xprop -id "$wid" _NET_FRAME_EXTENTS | grep -q '=' || fail "openbox does not manage the window"
[ "$(x11_opacity "$wid")" = none ] || fail "fresh window already has an opacity"
xprop -id "$wid" -f _NET_WM_WINDOW_OPACITY 32c -set _NET_WM_WINDOW_OPACITY $((128 * 0x01010101))
x11_wait_opacity "$wid" 128 5 || fail "opacity byte not read back"

x11_screenshot "$X11_TMP/root.png"
[ -s "$X11_TMP/root.png" ] || fail "no screenshot"

# A close request through the window manager, as a user's click on the frame gives.
wmctrl -c xlogo
x11_wait_exit "$logo" 10 || fail "xlogo ignored the close request"
echo "harness ok on $DISPLAY"
