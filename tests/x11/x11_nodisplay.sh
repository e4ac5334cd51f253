#!/bin/bash
# SPDX-License-Identifier: MIT
# Started where no display can be reached, the program says so in one line on
# stderr and ends with code 1 (Qt alone would abort with 134 and advise
# reinstalling): nothing set at all, an X display that does not answer, a
# Wayland display that does not answer, and both; the same where the user chose
# the window system (QT_QPA_PLATFORM, -platform) and its display does not
# answer, and for a connection handed over in WAYLAND_SOCKET that is stale.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

[ -x "${ORVANE_BIN:-}" ] || x11_skip "the program was not built"
x11__tmp

# A display number nobody serves.
for n in $(seq 400 499); do
    [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] || break
done
mkdir -m 700 "$X11_TMP/runtime"

# expect_refusal WHAT [VAR=VALUE..] [-- ARG..]: runs the program with only PATH,
# HOME and the given variables, and the given arguments.
expect_refusal() {
    local what=$1 err="$X11_TMP/stderr.txt" code=0 lines vars=()
    shift
    while [ $# -gt 0 ] && [ "$1" != -- ]; do
        vars+=("$1")
        shift
    done
    [ $# -gt 0 ] && shift
    env -i PATH="$PATH" HOME="$HOME" "${vars[@]}" timeout 30 "$ORVANE_BIN" "$@" >/dev/null 2>"$err" || code=$?
    [ "$code" = 1 ] || fail "$what: exit code $code, expected 1 ($(head -n 3 "$err"))"
    lines=$(wc -l <"$err")
    [ "$lines" = 1 ] || fail "$what: $lines lines on stderr, expected one: $(head -n 5 "$err")"
    grep -q '^orvane-font-browser: .*display' "$err" || fail "$what: the line names no display: $(cat "$err")"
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

echo "PASS"
