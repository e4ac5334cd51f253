#!/bin/bash
# SPDX-License-Identifier: MIT
# Idle cost of the program under Xvfb + openbox, against an idle bare Qt
# window measured over the same seconds: how often it wakes up, and how much
# CPU it uses. Goals: at most 3 wake-ups a second (the clock's one, plus the
# text cursor's blink where an edit box has the focus), and CPU at the bare
# window's floor.
#
#   bash bench/bench_idle_cpu.sh [BUILD_DIR] [SECONDS]
#
# BUILD_DIR defaults to ./build; it needs app/orvane-font-browser and
# bench/bench_bare_window (cmake --build BUILD_DIR). Uses the fixture fonts
# when BUILD_DIR/tests/fixtures holds them, else the machine's fonts.
# The About window stays hidden: it is the state a program left open is in.
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build=$(cd "${1:-build}" && pwd) || exit 1
seconds=${2:-10}
source "$here/../tests/x11/lib.sh"

program="$build/app/orvane-font-browser"
bare="$build/bench/bench_bare_window"
[ -x "$program" ] || fail "no $program: build the project first"
[ -x "$bare" ] || fail "no $bare: build the target bench_bare_window"

if [ -f "$build/tests/fixtures/pool/manifest.txt" ]; then
    export ORVANE_FIXTURES="$build/tests/fixtures"
    x11_use_fixture_fonts
fi
x11_start

# Nanoseconds on a CPU, all threads. (The clock-tick counts of /proc/PID/stat
# are samples taken on the scheduler tick, which a 10 ms timer lines up with.)
cpu_ns() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{s += $1} END {printf "%d", s}'; }
# Context switches of all threads, voluntary and not: each is a thread going
# to sleep or being put off the CPU, so their count bounds the wake-ups.
switches() {
    cat /proc/"$1"/task/*/status 2>/dev/null |
        awk '/^(voluntary|nonvoluntary)_ctxt_switches:/ {s += $2} END {printf "%d", s}'
}
threads() { ls /proc/"$1"/task 2>/dev/null | wc -l; }
# "TID NAME SWITCHES" for each thread.
thread_switches() {
    local task
    for task in /proc/"$1"/task/*; do
        awk -v tid="${task##*/}" -v name="$(tr ' ' _ <"$task/comm" 2>/dev/null)" \
            '/^(voluntary|nonvoluntary)_ctxt_switches:/ {s += $2} END {print tid, name, s}' "$task/status" 2>/dev/null
    done
}

x11_launch "$program"
program_pid=$X11_PID
wid=$(x11_wait_window '^Orvane Font Browser' 20) || fail "main window never appeared"
x11_wait_opacity "$wid" 255 10 || fail "the start-up fade-in did not end"
x11_launch "$bare"
bare_pid=$X11_PID
x11_wait_window '^Bare Qt window$' 20 >/dev/null || fail "bare window never appeared"
# Let start-up work (font lists, first paints) settle before measuring. The
# bare window came last, so it holds the focus: give it back to the program,
# as a user who just started it would have it.
sleep 1
xdotool windowactivate --sync "$wid" >/dev/null 2>&1
sleep 2

# measure TITLE: wake-ups and CPU of the program and of the bare window over
# the same $seconds seconds.
measure() {
    local p0 b0 ps0 bs0 t0 p1 b1 ps1 bs1 t1
    p0=$(cpu_ns "$program_pid"); b0=$(cpu_ns "$bare_pid")
    ps0=$(switches "$program_pid"); bs0=$(switches "$bare_pid")
    local by0 by1
    by0=$(thread_switches "$program_pid")
    t0=$(date +%s.%N)
    sleep "$seconds"
    p1=$(cpu_ns "$program_pid"); b1=$(cpu_ns "$bare_pid")
    ps1=$(switches "$program_pid"); bs1=$(switches "$bare_pid")
    by1=$(thread_switches "$program_pid")
    t1=$(date +%s.%N)
    awk -v p=$((p1 - p0)) -v b=$((b1 - b0)) -v pw=$((ps1 - ps0)) -v bw=$((bs1 - bs0)) \
        -v pt="$(threads "$program_pid")" -v bt="$(threads "$bare_pid")" -v t0="$t0" -v t1="$t1" \
        -v load="$(cut -d' ' -f1-3 /proc/loadavg)" -v title="$1" 'BEGIN {
        wall = t1 - t0
        pp = 100 * p / 1e9 / wall
        bp = 100 * b / 1e9 / wall
        printf "%s, over %.1f s (load %s):\n", title, wall, load
        printf "                       wake-ups/s    CPU %% of one core   threads\n"
        printf "  orvane-font-browser  %8.1f    %5.2f %% (%6.1f ms)   %d\n", pw / wall, pp, p / 1e6, pt
        printf "  bare Qt window       %8.1f    %5.2f %% (%6.1f ms)   %d\n", bw / wall, bp, b / 1e6, bt
        printf "goal: at most 3 wake-ups a second -> %s\n", (pw / wall <= 3.0 ? "met" : "NOT met")
        printf "goal: CPU at the bare window floor (within 0.1 %%) -> %s\n", (pp - bp <= 0.1 ? "met" : "NOT met")
    }'
    # Which threads they were: the program's own thread, Qt's X11 event reader, ...
    join <(sort <<<"$by0") <(sort <<<"$by1") |
        awk '$5 > $3 { printf "%s  %s %d", (n++ ? "," : "  by thread:"), $2, $5 - $3 } END { if (n) print "" }'
}

measure "idle after start, the list focused, About window hidden"
# The text cursor of a focused edit box blinks, and Qt wakes for each blink.
# The sample text box comes two steps after the list in the tab order.
xdotool windowactivate --sync "$wid" key Tab Tab >/dev/null 2>&1
sleep 2
echo
measure "idle with the text cursor in the sample text box"
