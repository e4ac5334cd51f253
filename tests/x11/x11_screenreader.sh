#!/bin/bash
# SPDX-License-Identifier: MIT
# A screen reader's input over AT-SPI in a real X server: the main window
# refuses it while the About window is shown, and says it is unavailable;
# what is out of sight is not reported showing, and the focus it is told of
# follows the keyboard's.
# Runs on a D-Bus session bus and accessibility bus of its own.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
if [ -z "${ORVANE_OWN_SESSION_BUS:-}" ]; then
    # The bus keeps its files in the private folders lib.sh has just made.
    x11_require dbus-run-session
    ORVANE_OWN_SESSION_BUS=1 dbus-run-session -- bash "$0" "$@"
    exit
fi

[ -x "${ORVANE_BIN:-}" ] || x11_skip "the program was not built"
launcher=/usr/libexec/at-spi-bus-launcher
[ -x "$launcher" ] || x11_skip "at-spi2-core is not installed"
/usr/bin/python3 -c 'import dbus' 2>/dev/null || x11_skip "python3-dbus is not installed"
/usr/bin/python3 -c 'from gi.repository import GLib' 2>/dev/null || x11_skip "python3-gi is not installed"
x11_use_fixture_fonts
x11_start
"$launcher" --launch-immediately >"$X11_TMP/at-spi.log" 2>&1 &
x11_track_pid $!
# As when a screen reader runs: Qt then offers its accessibility tree.
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
x11_launch "$ORVANE_BIN"
wid=$(x11_wait_window '^Orvane Font Browser' 20) || fail "main window never appeared"
x11_wait_opacity "$wid" 255 10 || fail "the start-up fade-in did not end opaque"
ORVANE_MAIN_WINDOW=$wid /usr/bin/python3 "$ORVANE_TESTS_SRC/x11/atspi_client.py" || fail "see above"
