#!/bin/bash
# Idle CPU of the program under Xvfb + openbox, against an idle bare Qt window
# measured over the same seconds. Goal: under 1 % of one core.
#
#   bash bench/bench_idle_cpu.sh [BUILD_DIR] [SECONDS]
#
# BUILD_DIR defaults to ./build; it needs app/orvane-font-browser and
# bench/bench_bare_window (cmake --build BUILD_DIR). Uses the fixture fonts
# when BUILD_DIR/tests/fixtures holds them, else the machine's fonts.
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

x11_launch "$program"
program_pid=$X11_PID
wid=$(x11_wait_window '^Orvane Font Browser' 20) || fail "main window never appeared"
x11_wait_opacity "$wid" 255 10 || fail "the start-up fade-in did not end"
x11_launch "$bare"
bare_pid=$X11_PID
x11_wait_window '^Bare Qt window$' 20 >/dev/null || fail "bare window never appeared"
# Let start-up work (font lists, first paints) settle before measuring.
sleep 2

p0=$(cpu_ns "$program_pid")
b0=$(cpu_ns "$bare_pid")
t0=$(date +%s.%N)
sleep "$seconds"
p1=$(cpu_ns "$program_pid")
b1=$(cpu_ns "$bare_pid")
t1=$(date +%s.%N)

awk -v p=$((p1 - p0)) -v b=$((b1 - b0)) -v t0="$t0" -v t1="$t1" 'BEGIN {
    wall = t1 - t0
    pp = 100 * p / 1e9 / wall
    bp = 100 * b / 1e9 / wall
    printf "idle over %.1f s:\n", wall
    printf "  orvane-font-browser  %5.2f %% of one core (%.1f ms)\n", pp, p / 1e6
    printf "  bare Qt window       %5.2f %% of one core (%.1f ms)\n", bp, b / 1e6
    printf "  difference           %5.2f %%\n", pp - bp
    printf "goal: program under 1 %% -> %s\n", (pp < 1.0 ? "met" : "NOT met")
}'
