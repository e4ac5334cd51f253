#!/bin/bash
# SPDX-License-Identifier: MIT
# Started where no display can be reached, the program says so in one line on
# stderr and ends with code 1 (Qt alone would abort with 134 and advise
# reinstalling): nothing set at all, an X display that does not answer, a
# Wayland display that does not answer, and both; the same where the user chose
# the window system (QT_QPA_PLATFORM, -platform) and its display does not
# answer, and for a connection handed over in WAYLAND_SOCKET that is stale.
# A window system Qt has no plugin for ends the same way (with 2 when the
# command line names it), and so do an X display named by -display that does
# not answer and a screen the X display does not have. -display alone opens
# the window there; a QT_SCALE_FACTOR Qt cannot draw with is dropped with one
# warning line; QT_ENABLE_HIGHDPI_SCALING=0 does not leave the controls small
# under grown fonts.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

[ -x "${ORVANE_BIN:-}" ] || x11_skip "the program was not built"
x11__tmp

# A display number nobody serves.
for n in $(seq 400 499); do
    [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] || break
done
mkdir -m 700 "$X11_TMP/runtime"

# expect_refusal WHAT [VAR=VALUE..] [-- ARG..]: runs the program with only PATH,
# HOME and the given variables, and the given arguments. EXPECT_CODE and
# EXPECT_WORD (1 and "display" unless set) are the exit code wanted and a word
# the line must hold.
expect_refusal() {
    local what=$1 err="$X11_TMP/stderr.txt" code=0 lines vars=() wanted=${EXPECT_CODE:-1}
    shift
    while [ $# -gt 0 ] && [ "$1" != -- ]; do
        vars+=("$1")
        shift
    done
    [ $# -gt 0 ] && shift
    env -i PATH="$PATH" HOME="$HOME" "${vars[@]}" timeout 30 "$ORVANE_BIN" "$@" >/dev/null 2>"$err" || code=$?
    [ "$code" = "$wanted" ] || fail "$what: exit code $code, expected $wanted ($(head -n 3 "$err"))"
    lines=$(wc -l <"$err")
    [ "$lines" = 1 ] || fail "$what: $lines lines on stderr, expected one: $(head -n 5 "$err")"
    grep -q "^orvane-font-browser: .*${EXPECT_WORD:-display}" "$err" ||
        fail "$what: the line names no ${EXPECT_WORD:-display}: $(cat "$err")"
}

expect_refusal "no display at all"
expect_refusal "an X display that does not answer" DISPLAY=":$n"
expect_refusal "a Wayland display that does not answer" \
    XDG_RUNTIME_DIR="$X11_TMP/runtime" WAYLAND_DISPLAY=wayland-none
expect_refusal "neither answers" DISPLAY=":$n" XDG_RUNTIME_DIR="$X11_TMP/runtime" WAYLAND_DISPLAY=wayland-none

expect_refusal "QT_QPA_PLATFORM=xcb, an X display that does not answer" QT_QPA_PLATFORM=xcb DISPLAY=":$n"
expect_refusal "QT_QPA_PLATFORM=xcb, no DISPLAY" QT_QPA_PLATFORM=xcb
expect_refusal "QT_QPA_PLATFORM=wayland, a Wayland display that does not answer" \
    QT_QPA_PLATFORM=wayland XDG_RUNTIME_DIR="$X11_TMP/runtime" WAYLAND_DISPLAY=wayland-none
expect_refusal "QT_QPA_PLATFORM=wayland, no WAYLAND_DISPLAY" QT_QPA_PLATFORM=wayland
expect_refusal "-platform xcb, an X display that does not answer" DISPLAY=":$n" -- -platform xcb
expect_refusal "-platform xcb over QT_QPA_PLATFORM=offscreen, no DISPLAY" QT_QPA_PLATFORM=offscreen -- -platform xcb
# Handed over by a program long gone: the number names no open file here (a
# socket whose compositor went away is tried in tst_displaychoice).
expect_refusal "a stale WAYLAND_SOCKET" WAYLAND_SOCKET=57
expect_refusal "a stale WAYLAND_SOCKET beside a WAYLAND_DISPLAY that does not answer" WAYLAND_SOCKET=57 \
    XDG_RUNTIME_DIR="$X11_TMP/runtime" WAYLAND_DISPLAY=wayland-none

EXPECT_WORD=junk expect_refusal "QT_QPA_PLATFORM=junk" QT_QPA_PLATFORM=junk
EXPECT_WORD=junk expect_refusal "QT_QPA_PLATFORM=junk;xcb, no DISPLAY" "QT_QPA_PLATFORM=junk;xcb"
EXPECT_WORD=junk EXPECT_CODE=2 expect_refusal "-platform junk" -- -platform junk

# With an X display that answers.
x11_use_fixture_fonts
x11_start
expect_refusal "-display naming an X display that does not answer, DISPLAY set" DISPLAY="$DISPLAY" -- -display ":$n"
EXPECT_WORD=screen expect_refusal "a screen the X display does not have" DISPLAY="$DISPLAY.1"
EXPECT_WORD=screen expect_refusal "QT_QPA_PLATFORM=xcb, a screen the X display does not have" \
    QT_QPA_PLATFORM=xcb DISPLAY="$DISPLAY.1"

# expect_window WHAT STDERR-LINES [VAR=VALUE..] [-- ARG..]: the main window opens
# on $DISPLAY at its own size (EXPECT_SIZE, "745 552" unless set), with that
# many lines on stderr.
expect_window() {
    local what=$1 wanted=$2 err="$X11_TMP/stderr.txt" vars=() wid w h
    shift 2
    while [ $# -gt 0 ] && [ "$1" != -- ]; do
        vars+=("$1")
        shift
    done
    [ $# -gt 0 ] && shift
    x11_launch env -u DISPLAY -u QT_QPA_PLATFORM -u WAYLAND_DISPLAY "${vars[@]}" "$ORVANE_BIN" "$@" 2>"$err"
    wid=$(x11_wait_window '^Orvane Font Browser$' 30) || fail "$what: no window ($(head -n 3 "$err"))"
    read -r w h < <(xwininfo -id "$wid" | awk '/^ *Width:/ {w=$NF} /^ *Height:/ {h=$NF} END {print w, h}')
    [ "$w $h" = "${EXPECT_SIZE:-745 552}" ] || fail "$what: the window is ${w}x${h}, expected ${EXPECT_SIZE:-745 552}"
    kill "$X11_PID"
    x11_wait_exit "$X11_PID" 10 || fail "$what: the program did not end"
    [ "$(wc -l <"$err")" = "$wanted" ] || fail "$what: $(wc -l <"$err") lines on stderr, expected $wanted: $(head -n 5 "$err")"
}
expect_window "-display, no DISPLAY" 0 -- -display "$DISPLAY"
for factor in 0 nan 1e9; do
    expect_window "QT_SCALE_FACTOR=$factor" 1 DISPLAY="$DISPLAY" QT_SCALE_FACTOR=$factor
    grep -q "^orvane-font-browser: QT_SCALE_FACTOR=$factor ignored" "$X11_TMP/stderr.txt" ||
        fail "QT_SCALE_FACTOR=$factor: $(cat "$X11_TMP/stderr.txt")"
done

# A screen of 120 and 144 dpi: with Qt's scaling turned off the fonts would
# grow and the controls would not; the window scales as with it on.
for dpi in 120 144; do
    xprop -root -f RESOURCE_MANAGER 8s -set RESOURCE_MANAGER "Xft.dpi:	$dpi"
    x11_launch env -u QT_ENABLE_HIGHDPI_SCALING "$ORVANE_BIN"
    wid=$(x11_wait_window '^Orvane Font Browser$' 30) || fail "Xft.dpi $dpi: no window"
    scaled=$(xwininfo -id "$wid" | awk '/^ *Width:/ {w=$NF} /^ *Height:/ {h=$NF} END {print w, h}')
    kill "$X11_PID"
    x11_wait_exit "$X11_PID" 10 || fail "Xft.dpi $dpi: the program did not end"
    [ "$scaled" != "745 552" ] || fail "Xft.dpi $dpi: the window is not scaled at all"
    EXPECT_SIZE=$scaled expect_window "Xft.dpi $dpi, QT_ENABLE_HIGHDPI_SCALING=0" 0 DISPLAY="$DISPLAY" \
        QT_ENABLE_HIGHDPI_SCALING=0
done

echo "PASS"
