#!/bin/bash
# SPDX-License-Identifier: MIT
# Keys and mouse buttons in a real X server, as users of the platform the
# program comes from expect them: Return and the keypad's Enter press the
# focused push button in both windows; only the left button chooses an entry
# of the two lists, and a click on the font already chosen shows it again;
# a right click on a text of the sample panel opens the panel's menu; Page Up
# and Page Down in the character list move by as many entries as it shows.
# What the window shows is compared as screenshots of parts of it.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

[ -x "${ORVANE_BIN:-}" ] || x11_skip "the program was not built"
x11_require import md5sum
x11_use_fixture_fonts
x11_start
x11_launch "$ORVANE_BIN"
wid=$(x11_wait_window '^Orvane Font Browser' 20) || fail "main window never appeared"
x11_wait_opacity "$wid" 255 10 || fail "the start-up fade-in did not end opaque"

origin() {
    xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4} END {print x, y}'
}
read -r ox oy < <(origin "$wid")

# The pixels of a part of the main window's client area, as a checksum.
# Client coordinates, from the layout: the font list at 8,8 (201 x 393, rows
# of 18), the status line from 232,528 (the clock at 672 is left out), the
# edit box of the font name at 48,488, the glyph's scroll box on the
# "Charactors" page at 514,351.
region() {
    import -silent -display "$DISPLAY" -window root -crop "$3x$4+$((ox + $1))+$((oy + $2))" -depth 8 rgb:- | md5sum
}
fonts() { region 8 8 201 393; }
status() { region 232 528 420 14; }
font_name() { region 48 488 161 21; }
glyph() { region 514 351 137 153; }

# changes WHAT OLD COMMAND: waits until COMMAND prints something other than OLD.
changes() {
    local what=$1 old=$2 now
    shift 2
    for _ in $(seq 50); do
        now=$("$@")
        [ "$now" != "$old" ] && return 0
        sleep 0.1
    done
    fail "$what"
}
# becomes WHAT WANT COMMAND: waits until COMMAND prints WANT.
becomes() {
    local what=$1 want=$2
    shift 2
    for _ in $(seq 50); do
        [ "$("$@")" = "$want" ] && return 0
        sleep 0.1
    done
    fail "$what"
}
# stays WHAT OLD COMMAND: gives the window a moment, then COMMAND must still print OLD.
stays() {
    local what=$1 old=$2
    shift 2
    sleep 0.5
    [ "$("$@")" = "$old" ] || fail "$what"
}

# A button takes the focus when pressed on and is not clicked when the
# pointer leaves it before the release.
focus_button() {
    xdotool mousemove --window "$1" "$2" "$3" mousedown 1
    sleep 0.1
    xdotool mousemove --window "$1" 4 4
    sleep 0.1
    xdotool mouseup 1
    sleep 0.2
}
key() {
    xdotool key "$@"
}
menus() { xdotool search --onlyvisible --class orvane-font-browser 2>/dev/null | grep -cvx "$wid"; }

# A click on the font already chosen shows it again, after the font name box
# was typed into: the box reads the name again.
name0=$(font_name)
xdotool mousemove --window "$wid" 120 497 click 1
sleep 0.2
xdotool type --delay 50 zz
xdotool mousemove --window "$wid" 4 4
changes "typing did not reach the font name box" "$name0" font_name
sleep 0.3
xdotool mousemove --window "$wid" 100 19 click 1
becomes "a click on the font already chosen did not show it again" "$name0" font_name

# Right and middle button on another font of the list: nothing is chosen.
status0=$(status)
fonts0=$(fonts)
xdotool mousemove --window "$wid" 100 73 click 3
sleep 0.3
key Escape
xdotool mousemove --window "$wid" 100 91 click 2
stays "the right or middle button chose a font" "$status0" status
[ "$(fonts)" = "$fonts0" ] || fail "the right or middle button moved the font list's selection"

# Return and the keypad's Enter on ">", then Return on "<".
focus_button "$wid" 64 420
stays "pressing \">\" without releasing on it clicked it" "$status0" status
key Return
changes "Return on \">\" did not press it" "$status0" status
status1=$(status)
key KP_Enter
changes "Enter on \">\" did not press it" "$status1" status
focus_button "$wid" 24 420
status2=$(status)
key Return
changes "Return on \"<\" did not press it" "$status2" status
becomes "Return on \"<\" did not go back one font" "$status1" status

# A right click on a sample and on a small caption of the panel opens its menu.
# The panel sits at 240,35; the normal sample at 52,8 in it, "Normal" at 16,24.
for at in "330 55" "262 65"; do
    read -r x y <<<"$at"
    xdotool mousemove --window "$wid" "$x" "$y" click 3
    for _ in $(seq 50); do
        [ "$(menus)" -ge 1 ] && break
        sleep 0.1
    done
    [ "$(menus)" -ge 1 ] || fail "a right click at $x,$y on the sample panel did not open its menu"
    key Escape
    for _ in $(seq 50); do
        [ "$(menus)" = 0 ] && break
        sleep 0.1
    done
done

# The character list: "Charactors" is the second tab of the page control at
# 224,320; the list starts at 234,351, its first entry "!" chosen.
xdotool mousemove --window "$wid" 322 330 click 1
sleep 0.3
glyph0=$(glyph)
xdotool mousemove --window "$wid" 330 363 click 3
sleep 0.3
key Escape
xdotool mousemove --window "$wid" 330 383 click 2
stays "the right or middle button chose a character" "$glyph0" glyph
xdotool mousemove --window "$wid" 266 363 click 1
sleep 0.3
key Next
changes "Page Down did not move in the character list" "$glyph0" glyph
sleep 0.3
page=$(glyph)
key Prior
becomes "Page Up after Page Down did not go back to the first entry" "$glyph0" glyph
# One column to the right per arrow: a page is the four columns the list shows.
key Right Right Right Right
becomes "Page Down did not move by the four columns the list shows" "$page" glyph

# Return on "Key" (432,136 on the page at 226,343) opens its box; the box's
# own default button still takes Return.
box_window() {
    local w
    for w in $(xdotool search --onlyvisible --name '^Orvane font Browser$' 2>/dev/null); do
        [ "$w" != "$wid" ] && echo "$w" && return 0
    done
    return 1
}
focus_button "$wid" 686 491
box_window >/dev/null && fail "pressing \"Key\" without releasing on it opened the box"
key Return
box=""
for _ in $(seq 100); do
    box=$(box_window) && break
    sleep 0.1
done
[ -n "$box" ] || fail "Return on \"Key\" did not press it"
sleep 0.3
xdotool windowactivate --sync "$box" key Return
for _ in $(seq 50); do
    box_window >/dev/null || break
    sleep 0.1
done
box_window >/dev/null && fail "Return in the key box did not press its OK"
x11_wait_opacity "$wid" 255 10 || fail "the main window did not come back opaque after the key box"

# The About page's button with Return (the page control's third page, where
# the focus lands on its only button), then "Ok" with the keypad's Enter.
xdotool windowactivate --sync "$wid"
xdotool mousemove --window "$wid" 266 363 click 1
sleep 0.2
key ctrl+Tab
sleep 0.3
key Return
about=$(x11_wait_window '^About$' 10) || fail "Return on \"About Orvane Font Viewer\" did not press it"
sleep 0.5
focus_button "$about" 364 220
x11_wait_window '^About$' 1 >/dev/null || fail "pressing \"Ok\" without releasing on it closed the About window"
key KP_Enter
for _ in $(seq 50); do
    x11_wait_window '^About$' 1 >/dev/null || break
    sleep 0.1
done
x11_wait_window '^About$' 1 >/dev/null && fail "Enter on \"Ok\" did not close the About window"
echo "keys and buttons ok"
