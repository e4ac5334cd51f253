#!/bin/bash
# SPDX-License-Identifier: MIT
# The About window in a real window manager: moving only, above the main
# window, the main window dimmed to 80 while it is open, the outer height
# (title bar included) 275 collapsed and 435 expanded, and back to 275 when
# shown again at the same place; minimised (openbox allows it), it comes back
# when the main window is activated; under a tall title bar the readout stays
# whole. With ORVANE_SCREENSHOT_DIR set, the
# expanded window is saved there as about-expanded.png.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

[ -x "${ORVANE_BIN:-}" ] || x11_skip "the program was not built"
x11_require wmctrl xwininfo import compare
x11_use_fixture_fonts
x11_start

x11_launch "$ORVANE_BIN"
main=$(x11_wait_window '^Orvane Font Browser$' 30) || fail "the main window never appeared"
x11_wait_opacity "$main" 255 20 || fail "the main window did not fade in"

# Client geometry of a window: "x y width height" on the root.
client_geometry() {
    xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
        /^ *Width:/ {w=$NF} /^ *Height:/ {h=$NF} END {print x, y, w, h}'
}

# The frame the window manager drew: "left right top bottom", nothing before it has one.
frame_extents() {
    xprop -id "$1" _NET_FRAME_EXTENTS | sed -n 's/.*= *\(.*\)/\1/p' | tr -d ' ' | tr ',' ' '
}

# Height of the window with its frame: client height plus the frame's top and bottom.
outer_height() {
    local h top bottom
    read -r _ _ top bottom < <(frame_extents "$1")
    [ -n "$bottom" ] || return 1
    h=$(client_geometry "$1" | awk '{print $4}')
    echo $((h + top + bottom))
}

wait_outer_height() {
    x11_wait_value "$2" "${3:-10}" "outer height of $1" outer_height "$1"
}

click_in() {
    # click_in WID X Y: a real click at client coordinates of the window.
    xdotool mousemove --window "$1" "$2" "$3" click 1
}

# The main window's font list column, with the navigation buttons and edit boxes,
# left of where the About window opens.
main_column() {
    local mx my
    read -r mx my _ _ < <(client_geometry "$main")
    import -display "$DISPLAY" -window root -crop "150x150+$mx+$((my + 400))" "$1"
}
main_column "$X11_TMP/column-before.png"

open_about() {
    xdotool windowactivate --sync "$main" 2>/dev/null || true
    xdotool key "$@"
}

# Into the page control (the slider is the next tab stop after the font list),
# on to its third page, "About", then its button by the mnemonic.
open_about Tab ctrl+Tab ctrl+Tab alt+o
about=$(x11_wait_window '^About$' 10) || fail "the About window never appeared"

name=$(xprop -id "$about" _NET_WM_NAME | sed -n 's/.*= "\(.*\)"$/\1/p')
[ "$name" = "About" ] || fail "the caption reads \"$name\""
xprop -id "$about" _NET_WM_STATE | grep -q _NET_WM_STATE_ABOVE || fail "the About window does not stay on top"
# No caption buttons: the window may be moved and nothing else. Openbox keeps its
# close and iconify buttons whatever a window asks for, so the request itself is
# checked, and what openbox does honour: no resizing, no maximising.
hints=$(xprop -id "$about" _MOTIF_WM_HINTS | sed -n 's/.*= *//p')
[ "$hints" = "0x3, 0x4, 0xa, 0x0, 0x0" ] || fail "the About window asks for more than moving: $hints"
actions=$(xprop -id "$about" _NET_WM_ALLOWED_ACTIONS)
echo "$actions" | grep -q _NET_WM_ACTION_MOVE || fail "openbox does not manage the About window: $actions"
for action in RESIZE MAXIMIZE_VERT MAXIMIZE_HORZ; do
    echo "$actions" | grep -q "_NET_WM_ACTION_$action\b" && fail "the About window allows $action: $actions"
done

stacking=$(xprop -root _NET_CLIENT_LIST_STACKING | sed 's/.*# //' | tr -d ',')
main_at=$(echo "$stacking" | tr ' ' '\n' | grep -n -i "$(printf '0x%x' "$main")$" | cut -d: -f1)
about_at=$(echo "$stacking" | tr ' ' '\n' | grep -n -i "$(printf '0x%x' "$about")$" | cut -d: -f1)
[ -n "$main_at" ] && [ -n "$about_at" ] && [ "$about_at" -gt "$main_at" ] ||
    fail "the About window is not above the main window: $stacking"

x11_wait_opacity "$main" 80 10 || fail "the main window was not dimmed"
wait_outer_height "$about" 275 || fail "the About window does not open 275 high"
read -r _ _ aw _ < <(client_geometry "$about")
[ "$aw" = 417 ] || fail "the About window is $aw wide"
# Centred on the screen (1280 x 1024), frame included, give or take the border.
# The window goes where the window manager puts it before it has a frame, and
# is centred again once its frame is known: wait for that.
frame_centre() {
    local ax ay left top centre_x centre_y
    read -r ax ay _ _ < <(client_geometry "$1")
    read -r left _ top _ < <(frame_extents "$1")
    centre_x=$((ax - left + (417 + 2 * left) / 2))
    centre_y=$((ay - top + 275 / 2))
    if [ $((centre_x - 640)) -le 3 ] && [ $((640 - centre_x)) -le 3 ] &&
        [ $((centre_y - 512)) -le 3 ] && [ $((512 - centre_y)) -le 3 ]; then
        echo centred
    else
        echo "at $centre_x,$centre_y"
    fi
}
x11_wait_value centred 5 "the About window's frame centre" frame_centre "$about" ||
    fail "the About window is not centred"

# The main window is disabled but not greyed: a click on "<" reaches nothing,
# the column looks as it did, and the About window keeps the focus.
x11_wait_value "$about" 5 "the active window" xdotool getactivewindow ||
    fail "the About window is not active"
click_in "$main" 24 420
sleep 0.5
active=$(xdotool getactivewindow)
[ "$active" = "$about" ] || fail "a click on the disabled main window made $active active"
main_column "$X11_TMP/column-disabled.png"
changed=$(compare -metric AE "$X11_TMP/column-before.png" "$X11_TMP/column-disabled.png" null: 2>&1) || true
[ "$changed" = 0 ] || fail "the disabled main window looks different: $changed pixels changed"

# "&Author": slides open, blinks, and the author panel shows.
click_in "$about" 268 220
wait_outer_height "$about" 435 10 || fail "the About window did not slide open"
sleep 1.5
x11_screenshot "$X11_TMP/about-expanded.png"
if [ -n "${ORVANE_SCREENSHOT_DIR:-}" ]; then
    read -r ax ay aw ah < <(client_geometry "$about")
    read -r left _ top _ < <(frame_extents "$about")
    import -display "$DISPLAY" -window root -crop "$((aw + 2 * left))x$((ah + top + left))+$((ax - left))+$((ay - top))" \
        "$ORVANE_SCREENSHOT_DIR/about-expanded.png"
fi

# Moved by the user, closed expanded: the next showing is collapsed, at that place.
xdotool windowmove "$about" 100 80
sleep 0.5
read -r moved_x moved_y _ _ < <(client_geometry "$about")
click_in "$about" 364 220
x11__wait_for 10 bash -c "[ -z \"\$(xdotool search --onlyvisible --name '^About$')\" ]" ||
    fail "\"&Ok\" did not close the About window"
x11_wait_opacity "$main" 255 10 || fail "the main window did not fade back in"

open_about alt+o
about=$(x11_wait_window '^About$' 10) || fail "the About window did not show again"
x11_wait_opacity "$main" 80 10 || fail "the main window was not dimmed the second time"
wait_outer_height "$about" 275 || fail "the second showing is not 275 high"
read -r again_x again_y _ _ < <(client_geometry "$about")
[ "$again_x,$again_y" = "$moved_x,$moved_y" ] ||
    fail "the About window moved from $moved_x,$moved_y to $again_x,$again_y"

# Openbox offers minimising although the window asks for no such button. A
# minimised About window must not leave the disabled main window stuck: once
# the main window is activated (openbox does that itself when the About window
# goes, and a click does it again) the About window is back, restored and active.
wm_state() {
    xprop -id "$1" WM_STATE 2>/dev/null | sed -n 's/.*window state: *//p'
}
xdotool windowminimize "$about"
x11_wait_value Iconic 5 "the About window's state" wm_state "$about" >/dev/null 2>&1 || true
click_in "$main" 400 100
x11_wait_value Normal 5 "the About window's state" wm_state "$about" ||
    fail "the About window stayed minimised after the main window was clicked"
xprop -id "$about" _NET_WM_STATE | grep -q _NET_WM_STATE_HIDDEN && fail "the About window is still hidden"
x11_wait_value "$about" 5 "the active window" xdotool getactivewindow ||
    fail "the About window came back but is not active"
[ "$(x11_opacity "$main")" = 80 ] || fail "the main window is not dimmed while the About window is back"

click_in "$about" 364 220
x11_wait_opacity "$main" 255 10 || fail "the main window did not fade back in the second time"

# Under a tall title bar (40 pixels and more, as on GNOME or KDE) the outer
# height gives way before the readout does: its lowest line of text ends on the
# same row as under openbox's own title bar. lowest_ink WID: the lowest client
# row with black in the readout's column, left of the buttons.
lowest_ink() {
    local x y h
    read -r x y _ h < <(client_geometry "$1")
    import -display "$DISPLAY" -window root -crop "200x$((h - 180))+$((x + 16))+$((y + 180))" "$X11_TMP/readout.png"
    convert "$X11_TMP/readout.png" -colorspace Gray -threshold 25% txt:- |
        awk -F'[,:]' '/#000000/ {if ($2 + 0 > m) m = $2 + 0} END {print m + 180}'
}
show_readout() {
    open_about alt+o
    about=$(x11_wait_window '^About$' 10) || fail "the About window did not show $1"
    x11_wait_opacity "$main" 80 10 || fail "the main window was not dimmed $1"
    sleep 1
}
show_readout "under openbox's title bar"
normal_ink=$(lowest_ink "$about")
click_in "$about" 364 220
x11_wait_opacity "$main" 255 10 || fail "the main window did not fade back in the third time"
cat >"$X11_TMP/tall.xml" <<'EOF2'
<?xml version="1.0"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <theme>
    <font place="ActiveWindow"><size>24</size></font>
    <font place="InactiveWindow"><size>24</size></font>
  </theme>
</openbox_config>
EOF2
openbox --sm-disable --replace --config-file "$X11_TMP/tall.xml" >>"$X11_TMP/openbox.log" 2>&1 &
x11_track_pid $!
title_bar() { frame_extents "$main" | awk '{print ($3 >= 40) ? "tall" : $3}'; }
x11_wait_value tall 10 "the main window's title bar" title_bar || fail "openbox did not draw a tall title bar"
show_readout "under a tall title bar"
read -r _ _ top bottom < <(frame_extents "$about")
[ "${top:-0}" -ge 40 ] || fail "the About window's title bar is ${top:-no} pixels high"
tall_ink=$(lowest_ink "$about")
read -r _ _ _ tall_h < <(client_geometry "$about")
[ "$tall_ink" = "$normal_ink" ] && [ "$tall_ink" -lt $((tall_h - 1)) ] ||
    fail "under a title bar of $top pixels the readout ends on row $tall_ink of $tall_h, under openbox's on row $normal_ink"
click_in "$about" 364 220
x11_wait_opacity "$main" 255 10 || fail "the main window did not fade back in after the tall title bar"
echo "about window ok on $DISPLAY"
