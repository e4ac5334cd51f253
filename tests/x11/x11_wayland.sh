#!/bin/bash
# SPDX-License-Identifier: MIT
# Wayland sessions, in a headless weston of our own. Without an X display the
# program runs on Wayland: its window maps, nothing is printed per fade step
# (nor Qt's Wayland debug messages, unless the logging rules ask for them),
# and the fades still run their steps (the QtTest programs for window opacity and
# fades pass on the Wayland platform, close request and exit code included).
# With an X display as well (Xwayland, here Xvfb) it takes X11, where the fades
# show, and a close request fades it out and ends it with code 1. On both the
# window carries the desktop entry's id (Wayland) or class (X11).
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

x11_require weston wmctrl
[ -x "${ORVANE_BIN:-}" ] || x11_skip "the program was not built"
plugins=$(qtpaths6 --query QT_INSTALL_PLUGINS 2>/dev/null)
ls "$plugins"/platforms/libqwayland-*.so >/dev/null 2>&1 || x11_skip "Qt's Wayland platform (qt6-wayland) is not installed"
# The QtTest programs are built beside the fixtures folder.
TESTS_BIN=$(dirname "${ORVANE_FIXTURES:?}")
for t in tst_windowopacity tst_fades; do
    [ -x "$TESTS_BIN/$t" ] || fail "no $t in $TESTS_BIN"
done
x11_use_fixture_fonts "Arial" "Trebuchet MS"
x11__tmp

TITLE='^Orvane Font Browser$'
RUNTIME="$X11_TMP/runtime"
SOCKET="orvane-test-$$"
WESTON_LOG="$X11_TMP/weston-protocol.txt"
DESKTOP_ID=io.github.orvane.FontBrowser
DESKTOP_FILE="${ORVANE_TESTS_SRC:?}/../resources/$DESKTOP_ID.desktop"
WM_CLASS_WANTED=$(sed -n 's/^StartupWMClass=//p' "$DESKTOP_FILE")
[ -n "$WM_CLASS_WANTED" ] || fail "$DESKTOP_FILE has no StartupWMClass"

weston_ready() {
    x11__gone "$WESTON_PID" && return 2
    [ -S "$RUNTIME/$SOCKET" ]
}

# Every request of every client goes to the log ("proto"), which is how the
# test sees the window map: no X tool reaches a Wayland surface.
mkdir -m 700 "$RUNTIME"
XDG_RUNTIME_DIR="$RUNTIME" weston --backend=headless-backend.so --socket="$SOCKET" \
    --shell=kiosk-shell.so --idle-time=0 --logger-scopes=log,proto --log="$WESTON_LOG" \
    >/dev/null 2>&1 &
WESTON_PID=$!
x11_track_pid "$WESTON_PID"
x11__wait_for 15 weston_ready || fail "weston did not start"

# mapped: the program named its window and gave the surface a buffer after the
# compositor's first configure.
mapped() {
    x11__gone "$PID" && return 2
    grep -q 'xdg_toplevel@[0-9]*\.set_title("Orvane Font Browser")' "$WESTON_LOG" &&
        grep -q 'xdg_surface@[0-9]*\.ack_configure' "$WESTON_LOG" &&
        grep -q 'wl_surface@[0-9]*\.attach(wl_buffer@' "$WESTON_LOG"
}

# 1. Wayland alone: the user chose no platform and there is no X display.
ERR="$X11_TMP/wayland-stderr.txt"
x11_launch env -u DISPLAY -u QT_QPA_PLATFORM XDG_RUNTIME_DIR="$RUNTIME" WAYLAND_DISPLAY="$SOCKET" \
    "$ORVANE_BIN" 2>"$ERR"
PID=$X11_PID
x11__wait_for 30 mapped || fail "the window never mapped on Wayland (exit: $(x11__gone "$PID" && echo gone))"
# The compositor ties the window to the menu entry by its application id.
grep -q "xdg_toplevel@[0-9]*\.set_app_id(\"$DESKTOP_ID\")" "$WESTON_LOG" ||
    fail "the Wayland window's application id is not $DESKTOP_ID"
# Long past the start-up fade, which would have warned on each of its 51 steps.
sleep 2
x11__gone "$PID" && fail "the program ended on its own on Wayland"
lines=$(wc -l <"$ERR")
[ "$lines" -le 1 ] || fail "$lines lines on stderr on Wayland: $(sort "$ERR" | uniq -c | head -n 5)"
# Log-off still ends it the normal way.
kill -TERM "$PID"
x11_wait_exit "$PID" 10 || fail "SIGTERM did not end the program on Wayland"
[ "$X11_EXIT" = 0 ] || fail "exit code $X11_EXIT after SIGTERM on Wayland, expected 0"

# The program listens to Qt's Wayland debug messages itself; a user who asks
# for them still gets them.
ERR="$X11_TMP/wayland-debug-stderr.txt"
x11_launch env -u DISPLAY -u QT_QPA_PLATFORM QT_LOGGING_RULES="qt.qpa.wayland.debug=true" \
    XDG_RUNTIME_DIR="$RUNTIME" WAYLAND_DISPLAY="$SOCKET" "$ORVANE_BIN" 2>"$ERR"
PID=$X11_PID
x11__wait_for 30 grep -q "qt.qpa.wayland: Received xdg_toplevel.configure" "$ERR" ||
    fail "Qt's Wayland debug messages asked for by QT_LOGGING_RULES are not shown"
kill -TERM "$PID"
x11_wait_exit "$PID" 10 || fail "SIGTERM did not end the program on Wayland"

# 2. The fades and the close request on the Wayland platform itself, driven
# tick by tick: nothing is warned, the close fade-out ends with code 1.
for t in tst_windowopacity tst_fades; do
    out="$X11_TMP/$t-wayland.txt"
    env -u DISPLAY QT_QPA_PLATFORM=wayland XDG_RUNTIME_DIR="$RUNTIME" WAYLAND_DISPLAY="$SOCKET" \
        "$TESTS_BIN/$t" >"$out" 2>&1 || fail "$t failed on Wayland: $(grep -m 5 -E 'FAIL|Loc:' "$out")"
    grep -q "does not support setting window opacity" "$out" && fail "$t: opacity warnings on Wayland"
done

# 3. Wayland with Xwayland: X11 is taken, so the window is an X window with an
# opacity that fades in, and a close request fades it out and ends it with 1.
titles_before=$(grep -c 'set_title("Orvane Font Browser")' "$WESTON_LOG")
x11_start
export XDG_RUNTIME_DIR="$RUNTIME" WAYLAND_DISPLAY="$SOCKET"
unset QT_QPA_PLATFORM
ERR="$X11_TMP/xwayland-stderr.txt"
x11_launch "$ORVANE_BIN" 2>"$ERR"
PID=$X11_PID
WID=$(x11_wait_window "$TITLE" 30) || fail "no X window with WAYLAND_DISPLAY set as well"
x11_wait_opacity "$WID" 255 10 || fail "the start-up fade did not reach 255 on X11"
# X11 desktops tie the window to the menu entry by its class.
class=$(xprop -id "$WID" WM_CLASS | sed -n 's/.*", "\(.*\)"$/\1/p')
[ "$class" = "$WM_CLASS_WANTED" ] || fail "window class \"$class\", the desktop entry says \"$WM_CLASS_WANTED\""
titles_after=$(grep -c 'set_title("Orvane Font Browser")' "$WESTON_LOG")
[ "$titles_after" = "$titles_before" ] || fail "the program opened a Wayland window although X answered"
wmctrl -c "Orvane Font Browser" || fail "wmctrl could not request the close"
x11_wait_exit "$PID" 10 || fail "the close request did not end the program"
[ "$X11_EXIT" = 1 ] || fail "exit code $X11_EXIT after the close fade-out, expected 1"
[ ! -s "$ERR" ] || fail "stderr on X11: $(head -n 5 "$ERR")"

echo "PASS"
