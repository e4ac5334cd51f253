#!/bin/bash
# SPDX-License-Identifier: MIT
# The main window's fades as the window manager sees them: the opacity climbs
# from transparent after start, a close request fades the window out and ends
# the program with code 1 (also when it comes during the start-up fade), and
# SIGTERM (log-off, shutdown) ends it at once with code 0.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

x11_require wmctrl
[ -x "${ORVANE_BIN:-}" ] || x11_skip "the program was not built"
x11_use_fixture_fonts "Arial" "Trebuchet MS"
x11_start

TITLE='^Orvane Font Browser$'
SAMPLES=()

now_ms() { date +%s%3N; }

# start_program: launches it and waits for its window; PID and WID set.
start_program() {
    x11_launch "$ORVANE_BIN"
    PID=$X11_PID
    WID=$(x11_wait_window "$TITLE" 30) || fail "the main window never appeared"
}

# sample_until_opaque SECONDS: opacity readings into SAMPLES until one is 255.
sample_until_opaque() {
    local deadline=$((SECONDS + $1)) value
    SAMPLES=()
    while :; do
        value=$(x11_opacity "$WID")
        SAMPLES+=("$value")
        [ "$value" = 255 ] && return 0
        [ "$SECONDS" -lt "$deadline" ] || return 1
    done
}

# sample_until_gone SECONDS: opacity readings into SAMPLES while PID lives;
# ELAPSED_MS from the call to the end, exit code in X11_EXIT.
sample_until_gone() {
    local start deadline=$((SECONDS + $1)) value
    start=$(now_ms)
    SAMPLES=()
    while ! x11__gone "$PID"; do
        [ "$SECONDS" -lt "$deadline" ] || return 1
        value=$(x11_opacity "$WID")
        [ "$value" = none ] || SAMPLES+=("$value")
    done
    ELAPSED_MS=$(($(now_ms) - start))
    x11_wait_exit "$PID" 5
}

# monotonic up|down: the readings in SAMPLES never go the other way.
monotonic() {
    local previous="" value
    for value in "${SAMPLES[@]}"; do
        [[ "$value" =~ ^[0-9]+$ ]] || return 1
        if [ -n "$previous" ]; then
            [ "$1" = up ] && [ "$value" -lt "$previous" ] && return 1
            [ "$1" = down ] && [ "$value" -gt "$previous" ] && return 1
        fi
        previous=$value
    done
    return 0
}

# between: some reading lies strictly between transparent and opaque.
some_reading_between() {
    local value
    for value in "${SAMPLES[@]}"; do
        [[ "$value" =~ ^[0-9]+$ ]] && [ "$value" -gt 0 ] && [ "$value" -lt 255 ] && return 0
    done
    return 1
}

# 1. Start-up: the window is never seen opaque before it has faded in.
start_program
sample_until_opaque 10 || fail "the window never became opaque: ${SAMPLES[*]}"
[ "${SAMPLES[0]}" != none ] || fail "the window was shown without an opacity"
[ "${SAMPLES[0]}" -lt 255 ] || fail "the window was opaque when it first showed"
monotonic up || fail "the start-up fade did not climb steadily: ${SAMPLES[*]}"
some_reading_between || fail "no fade was seen at start-up: ${SAMPLES[*]}"
echo "fade-in: ${SAMPLES[*]}"

# 2. A close request through the window manager: a visible fade, then code 1.
wmctrl -c "Orvane Font Browser" || fail "wmctrl found no window to close"
sample_until_gone 10 || fail "the program did not end within 10 s of the close request"
[ "$X11_EXIT" = 1 ] || fail "exit code $X11_EXIT after a close, expected 1"
monotonic down || fail "the close fade did not fall steadily: ${SAMPLES[*]}"
some_reading_between || fail "no fade was seen on close: ${SAMPLES[*]}"
# 51 steps at 10 ms at least; "seconds" would mean the pacing is lost.
[ "$ELAPSED_MS" -ge 400 ] || fail "ended ${ELAPSED_MS} ms after the close: too soon for a fade"
[ "$ELAPSED_MS" -le 5000 ] || fail "ended ${ELAPSED_MS} ms after the close: far too slow"
echo "close: ended with 1 after ${ELAPSED_MS} ms"

# 3. A close request while the start-up fade still runs is not lost.
start_program
shown_at=$(now_ms)
wmctrl -c "Orvane Font Browser" || fail "wmctrl found no window to close"
sent_after=$(($(now_ms) - shown_at))
# The fade-in needs at least half a second once the window shows.
[ "$sent_after" -lt 300 ] || fail "the close took ${sent_after} ms to send: the start-up fade may be over"
sample_until_gone 10 || fail "a close during the start-up fade was dropped"
[ "$X11_EXIT" = 1 ] || fail "exit code $X11_EXIT after an early close, expected 1"
echo "early close ${sent_after} ms after the window showed: ended with 1 after ${ELAPSED_MS} ms"

# 4. Log-off or shutdown: no fade, code 0.
start_program
sample_until_opaque 10 || fail "the window never became opaque: ${SAMPLES[*]}"
kill -TERM "$PID"
sample_until_gone 10 || fail "the program ignored SIGTERM"
[ "$X11_EXIT" = 0 ] || fail "exit code $X11_EXIT after SIGTERM, expected 0"
for value in "${SAMPLES[@]}"; do
    [ "$value" = 255 ] || fail "the window faded on SIGTERM: ${SAMPLES[*]}"
done
[ "$ELAPSED_MS" -le 2000 ] || fail "SIGTERM took ${ELAPSED_MS} ms"
echo "SIGTERM: ended with 0 after ${ELAPSED_MS} ms"
