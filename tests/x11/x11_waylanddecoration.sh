#!/bin/bash
# SPDX-License-Identifier: MIT
# The title bar Qt draws itself on Wayland, clicked with a real pointer: weston
# runs in a window of its own on Xvfb (its headless back end takes no input),
# where xdotool moves and clicks, and weston passes that on as Wayland input.
# The program has only WAYLAND_DISPLAY. Its windows are of fixed size, yet the
# title bar offers maximise on both; weston answers a maximise with the
# screen's size and ends a client that keeps its own. The windows (the main
# and About windows, and the boxes Qt builds) must stay alive and come back to
# their own size; so must the main and About windows and the Key box under
# weston's own maximise key, and the two windows under its full-screen key. Close and moving must still work. The "Key"
# box and the About window stay above the main window when it is clicked. The
# About window draws a title bar of its own, without buttons, by which it is
# moved.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

x11_require weston xwininfo
[ -x "${ORVANE_BIN:-}" ] || x11_skip "the program was not built"
plugins=$(qtpaths6 --query QT_INSTALL_PLUGINS 2>/dev/null)
ls "$plugins"/platforms/libqwayland-*.so >/dev/null 2>&1 || x11_skip "Qt's Wayland platform (qt6-wayland) is not installed"
ls "$plugins"/wayland-decoration-client/libbradient.so >/dev/null 2>&1 || x11_skip "Qt's Wayland title bar (bradient) is not installed"
x11_use_fixture_fonts "Arial" "Trebuchet MS"
x11_start
x11__tmp

RUNTIME="$X11_TMP/runtime"
SOCKET="orvane-test-$$"
LOG="$X11_TMP/weston-protocol.txt"
OUTPUT_W=800
OUTPUT_H=600
mkdir -m 700 "$RUNTIME"
# No panel: the whole output is the work area.
cat >"$X11_TMP/weston.ini" <<EOF2
[core]
idle-time=0
[shell]
panel-position=none
EOF2
# Every request and event of every client goes to the log ("proto"): no X
# tool reaches a Wayland surface, so this is how the test sees the windows.
XDG_RUNTIME_DIR="$RUNTIME" weston --backend=x11-backend.so --use-pixman --width=$OUTPUT_W --height=$OUTPUT_H \
    --socket="$SOCKET" --config="$X11_TMP/weston.ini" --logger-scopes=log,proto --log="$LOG" \
    >"$X11_TMP/weston.log" 2>&1 &
WESTON_PID=$!
x11_track_pid "$WESTON_PID"
weston_window() {
    x11__gone "$WESTON_PID" && return 2
    xwininfo -root -tree 2>/dev/null | awk '/"Weston Compositor/ {print $1; exit}' | grep .
}
x11__wait_for 20 weston_window >/dev/null || fail "weston did not open its window on $DISPLAY"
WESTON_WIN=$(weston_window)
x11__wait_for 10 test -S "$RUNTIME/$SOCKET" || fail "weston did not open $SOCKET"

ERR="$X11_TMP/stderr.txt"
x11_launch env -u DISPLAY -u QT_QPA_PLATFORM XDG_RUNTIME_DIR="$RUNTIME" WAYLAND_DISPLAY="$SOCKET" \
    "$ORVANE_BIN" 2>"$ERR"
PID=$X11_PID

alive() { weston_client_alive "$PID" "$1" "$ERR" "$LOG"; }

# The wl_surface, xdg_surface and xdg_toplevel of the window with this title:
# "surface xdg toplevel" object numbers (the last window of that title).
window_objects() { weston_window_objects "$LOG" "$1"; }

# The window's last geometry as it told weston: "width height".
window_size() {
    sed -n "s/.*rq xdg_surface@$1\.set_window_geometry(0, 0, \([0-9]*\), \([0-9]*\)).*/\1 \2/p" "$LOG" | tail -n 1
}

mapped() {
    x11__gone "$PID" && return 2
    window_objects "$1" >/dev/null || return 1
    local xdg
    read -r _ xdg _ < <(window_objects "$1")
    [ -n "$(window_size "$xdg")" ]
}

# mapped_anew TITLE TOPLEVEL: a window of that title other than the one with
# that xdg_toplevel has mapped.
mapped_anew() {
    local toplevel
    read -r _ _ toplevel < <(window_objects "$1")
    [ "$toplevel" != "$2" ] && mapped "$1"
}

# Where weston shows a surface, in the output's coordinates: "x y". The pointer
# leaves weston's window and comes back at a probe point; the enter event the
# client gets there says where in the surface that is. Weston places windows at
# random, so a few probe points are tried.
surface_origin() {
    local surface=$1 px py line lx ly
    for probe in "400 300" "200 150" "600 150" "200 450" "600 450" "300 200" "500 400"; do
        read -r px py <<<"$probe"
        xdotool mousemove 0 0
        sleep 0.2
        local before
        before=$(wc -l <"$LOG")
        xdotool mousemove --window "$WESTON_WIN" "$px" "$py"
        sleep 0.4
        line=$(tail -n +"$((before + 1))" "$LOG" | grep -E "ev wl_pointer@[0-9]+\.enter\([0-9]+, wl_surface@$surface, " | tail -n 1)
        [ -n "$line" ] || continue
        read -r lx ly < <(echo "$line" | sed -n 's/.*, \([0-9-]*\)\.[0-9]*, \([0-9-]*\)\.[0-9]*).*/\1 \2/p')
        echo "$((px - lx)) $((py - ly))"
        return 0
    done
    return 1
}

# Screenshots of weston's window, kept where ORVANE_X11_SHOTS says. The
# pointer is taken out first: weston would draw it into the picture.
shots=${ORVANE_X11_SHOTS:-$X11_TMP}
mkdir -p "$shots"
shoot() {
    xdotool mousemove 0 0
    sleep 0.3
    import -display "$DISPLAY" -window "$WESTON_WIN" "$shots/$1" || fail "no screenshot of weston's window"
}
# colours SHOT GEOMETRY: how many colours that part of the screenshot has.
colours() { convert "$shots/$1" -crop "$2" +repage -unique-colors -format '%w' info:; }

# click_title WINDOW-TITLE BUTTON: a click on a button of the title bar Qt draws
# (bradient: 18 pixels square, 5 apart, 8 from the right edge, centred in a bar
# 30 high; close rightmost, then maximise, then minimise).
click_title() {
    local surface xdg ox oy w x
    read -r surface xdg _ < <(window_objects "$1")
    read -r ox oy < <(surface_origin "$surface") || fail "the pointer never reached the window \"$1\""
    read -r w _ < <(window_size "$xdg")
    case $2 in
    close) x=$((w - 8 - 9)) ;;
    maximise) x=$((w - 8 - 18 - 5 - 9)) ;;
    minimise) x=$((w - 8 - 2 * (18 + 5) - 9)) ;;
    none) x=20 ;;
    esac
    xdotool mousemove --window "$WESTON_WIN" $((ox + x)) $((oy + 15))
    sleep 0.2
    xdotool click 1
}

# Clicks maximise and checks that the window lived through it and is back at its size.
maximise_and_back() {
    local title=$1 xdg size_before
    read -r _ xdg toplevel < <(window_objects "$title")
    size_before=$(window_size "$xdg")
    click_title "$title" maximise
    x11__wait_for 5 grep -q "rq xdg_toplevel@$toplevel\.set_maximized()" "$LOG" ||
        fail "the maximise button of \"$title\" asked nothing (not clicked?)"
    # A box is drawn again only when something in it changes, and weston
    # judges the size only then: the focus moves on. The main window is
    # drawn again at the next clock tick.
    sleep 0.5
    xdotool key Tab
    sleep 2
    alive "maximise on \"$title\""
    [ "$(window_size "$xdg")" = "$size_before" ] ||
        fail "\"$title\" is $(window_size "$xdg") after maximise, was $size_before"
}

# The compositor's own commands for the window with the keyboard (weston's
# key bindings: Super+Shift+M maximises, Super+Shift+F shows full screen),
# which the program hears of only once they are applied. The window must
# live through it, come back to its size, and take keys again.
compositor_command() {
    local title=$1 keys=$2 xdg toplevel size_before before
    read -r _ xdg toplevel < <(window_objects "$title")
    size_before=$(window_size "$xdg")
    click_title "$title" none
    sleep 0.5
    before=$(wc -l <"$LOG")
    xdotool key "$keys"
    commanded() {
        tail -n +"$((before + 1))" "$LOG" | grep -E "ev xdg_toplevel@$toplevel\.configure\([0-9]+, [0-9]+," |
            grep -v -E "configure\((0, 0|${size_before/ /, })," | grep -q .
    }
    x11__wait_for 5 commanded || fail "$keys on \"$title\" reached no window (not focused?)"
    sleep 0.5
    xdotool key Tab
    sleep 2
    alive "$keys on \"$title\""
    [ "$(window_size "$xdg")" = "$size_before" ] ||
        fail "\"$title\" is $(window_size "$xdg") after $keys, was $size_before"
}

x11__wait_for 30 mapped "Orvane Font Browser" || fail "the main window never mapped on Wayland"
sleep 1
alive "start"

# 1. Maximise on the main window, twice: the second click finds it as the first left it.
maximise_and_back "Orvane Font Browser"
maximise_and_back "Orvane Font Browser"
compositor_command "Orvane Font Browser" super+shift+m
compositor_command "Orvane Font Browser" super+shift+f

read -r main_surface _ _ < <(window_objects "Orvane Font Browser")
read -r mx my < <(surface_origin "$main_surface")
# A click at a point of the main window's client area, in its own coordinates
# (as the X11 tests give them): the title bar is 30 high, the border 3 wide.
click_main() {
    xdotool mousemove --window "$WESTON_WIN" $((mx + 3 + $1)) $((my + 30 + $2)) click 1
}

# on_top TITLE: nothing covers the middle of the window: the pointer there
# enters its surface.
on_top() {
    local surface xdg ox oy w h before
    read -r surface xdg _ < <(window_objects "$1")
    read -r ox oy < <(surface_origin "$surface") || return 1
    read -r w h < <(window_size "$xdg")
    xdotool mousemove 0 0
    sleep 0.2
    before=$(wc -l <"$LOG")
    xdotool mousemove --window "$WESTON_WIN" $((ox + w / 2)) $((oy + h / 2))
    sleep 0.4
    tail -n +"$((before + 1))" "$LOG" | grep -E "ev wl_pointer@[0-9]+\.enter\(" | tail -n 1 | grep -q "wl_surface@$surface,"
}

# A click on the main window's title bar (at its left end, clear of any box
# over the middle of the screen) must leave a window the program keeps above
# it where it is: the compositor keeps a window above its transient parent.
stays_above() {
    local toplevel
    read -r _ _ toplevel < <(window_objects "$1")
    grep -q "rq xdg_toplevel@$toplevel\.set_parent(xdg_toplevel@$main_toplevel)" "$LOG" ||
        fail "\"$1\" is not a child of the main window"
    xdotool mousemove --window "$WESTON_WIN" $((mx + 20)) $((my + 15)) click 1
    sleep 0.5
    on_top "$1" || fail "a click on the main window hid \"$1\""
}
read -r _ _ main_toplevel < <(window_objects "Orvane Font Browser")

# 2. The boxes Qt builds: every one of them is of fixed size, and its title bar
# offers maximise all the same. The overwrite question of the save dialog, the
# sample colour dialog (the "Settings" page is shown first) and the "Key" box
# (on the "Charactors" page).
existing="$X11_TMP/fonts-list.txt"
: >"$existing"
click_main 100 100
xdotool key alt+s
x11__wait_for 10 mapped "Save Fonts List..." || fail "the save dialog never mapped"
sleep 1
read -r _ _ save_toplevel < <(window_objects "Save Fonts List...")
xdotool key ctrl+a type --delay 20 "$existing"
xdotool key Return
x11__wait_for 10 mapped_anew "Save Fonts List..." "$save_toplevel" || fail "no overwrite question"
sleep 1
maximise_and_back "Save Fonts List..."
# No, then away with the save dialog, once it has the keyboard again.
xdotool key Escape
sleep 1.5
xdotool key Escape
x11__wait_for 10 grep -q "rq xdg_toplevel@$save_toplevel\.destroy()" "$LOG" || fail "the save dialog did not close"
click_main 354 459
x11__wait_for 10 mapped "Select Color" || fail "the colour dialog never mapped"
sleep 1
maximise_and_back "Select Color"
xdotool key Escape
click_main 322 330
sleep 0.3
click_main 686 491
x11__wait_for 10 mapped "Orvane font Browser" || fail "the Key box never mapped"
sleep 1
# Its whole caption shows: Qt's title bar centres the caption and cuts it
# 77 pixels from the right edge, before the buttons. The box is made 2
# pixels wider than that needs: a caption cut short would reach the cut.
read -r key_surface key_xdg _ < <(window_objects "Orvane font Browser")
read -r kx ky < <(surface_origin "$key_surface") || fail "the pointer never reached the Key box"
read -r kw _ < <(window_size "$key_xdg")
shoot key-titlebar.png
[ "$(colours key-titlebar.png "2x24+$((kx + kw - 77 - 2))+$((ky + 3))")" = 1 ] ||
    fail "the Key box's caption is cut short by its title bar's buttons (see $shots/key-titlebar.png)"
maximise_and_back "Orvane font Browser"
compositor_command "Orvane font Browser" super+shift+m
# Minimised, the modal box would hold the main window out of sight: it comes
# straight back, still the same box.
read -r _ _ key_toplevel < <(window_objects "Orvane font Browser")
click_title "Orvane font Browser" minimise
x11__wait_for 5 grep -q "rq xdg_toplevel@$key_toplevel\.set_minimized()" "$LOG" ||
    fail "the minimise button of the Key box asked nothing (not clicked?)"
x11__wait_for 10 mapped_anew "Orvane font Browser" "$key_toplevel" || fail "the Key box did not come back after minimise"
sleep 1
alive "minimise on the Key box"
# Kept above the main window, which a click activates.
stays_above "Orvane font Browser"
read -r _ _ key_toplevel < <(window_objects "Orvane font Browser")
click_title "Orvane font Browser" none
xdotool key Return
x11__wait_for 10 grep -q "rq xdg_toplevel@$key_toplevel\.destroy()" "$LOG" || fail "the Key box did not close"
alive "the boxes"

# 3. The About window, opened from the keyboard: the focus is back on "Key",
# and the "About" page is the next. It has no caption buttons: on Wayland it
# draws its own title bar, as high as Qt's, so its outer size is as on X11.
sleep 1
xdotool key ctrl+Tab
sleep 0.3
xdotool key alt+o
x11__wait_for 10 mapped "About" || fail "the About window never mapped"
sleep 1
read -r about_surface about_xdg about_toplevel < <(window_objects "About")
[ "$(window_size "$about_xdg")" = "423 275" ] || fail "the About window is $(window_size "$about_xdg"), expected 423 275"
# The title bar as drawn: the caption in the middle, nothing where Qt's
# buttons would be (the right 80 pixels of the bar, clear of its border).
read -r ax ay < <(surface_origin "$about_surface") || fail "the pointer never reached the About window"
shoot about-titlebar.png
[ "$(colours about-titlebar.png "74x24+$((ax + 423 - 80))+$((ay + 3))")" = 1 ] ||
    fail "the About window's title bar shows something where the buttons would be (see $shots/about-titlebar.png)"
[ "$(colours about-titlebar.png "100x24+$((ax + 160))+$((ay + 3))")" -gt 1 ] ||
    fail "the About window's title bar shows no caption (see $shots/about-titlebar.png)"
# Clicks where Qt's buttons would be ask nothing of the compositor and leave
# the window as it was.
before=$(wc -l <"$LOG")
for button in close maximise minimise; do
    click_title "About" "$button"
    sleep 0.3
done
sleep 1
alive "clicks on the About window's title bar"
tail -n +"$((before + 1))" "$LOG" | grep -E "rq xdg_toplevel@$about_toplevel\.(set_minimized|set_maximized|set_fullscreen|destroy)\(" &&
    fail "a click on the About window's title bar asked the compositor for the above"
[ "$(window_size "$about_xdg")" = "423 275" ] || fail "the About window is $(window_size "$about_xdg") after the clicks"
# Dragged by its title bar, it moves.
xdotool mousemove --window "$WESTON_WIN" $((ax + 60)) $((ay + 15)) mousedown 1
sleep 0.3
xdotool mousemove --window "$WESTON_WIN" $((ax + 100)) $((ay + 55))
sleep 0.3
xdotool mousemove --window "$WESTON_WIN" $((ax + 140)) $((ay + 95)) mouseup 1
sleep 0.5
grep -q "rq xdg_toplevel@$about_toplevel\.move(" "$LOG" || fail "a drag on the About window's title bar did not move it"
# The pointer where the moved window's middle should be enters it there.
xdotool mousemove 0 0
sleep 0.2
before=$(wc -l <"$LOG")
xdotool mousemove --window "$WESTON_WIN" $((ax + 80 + 200)) $((ay + 80 + 150))
sleep 0.4
tail -n +"$((before + 1))" "$LOG" | grep -q -E "ev wl_pointer@[0-9]+\.enter\([0-9]+, wl_surface@$about_surface, 200\.0*, 150\.0*\)" ||
    fail "the About window is not where the drag took it"
stays_above "About"
compositor_command "About" super+shift+m
compositor_command "About" super+shift+f

# 4. "Ok" lets the main window go: the About window opens again from it.
click_title "About" none
xdotool key alt+o
x11__wait_for 10 grep -q "rq xdg_toplevel@$about_toplevel\.destroy()" "$LOG" || fail "\"Ok\" did not close the About window"
sleep 1
reopened_at=$(wc -l <"$LOG")
xdotool key alt+o
reopened() { tail -n +"$reopened_at" "$LOG" | grep -q 'rq xdg_toplevel@[0-9]*\.set_title("About")'; }
x11__wait_for 10 reopened || fail "the main window took no input after the About window closed"
x11__wait_for 10 mapped "About" || fail "the About window did not map again"
sleep 1
read -r _ _ about_toplevel < <(window_objects "About")
click_title "About" none
xdotool key alt+o
x11__wait_for 10 grep -q "rq xdg_toplevel@$about_toplevel\.destroy()" "$LOG" || fail "\"Ok\" did not close the About window again"

# 5. Close on the main window: the close fade-out ends the program with 1.
click_title "Orvane Font Browser" close
x11_wait_exit "$PID" 10 || fail "the close button did not end the program"
[ "$X11_EXIT" = 1 ] || fail "exit code $X11_EXIT after the close button, expected 1"
if grep -q -i 'protocol error' "$ERR"; then
    fail "protocol error: $(grep -m 1 -i 'error' "$ERR")"
fi
echo "PASS"
