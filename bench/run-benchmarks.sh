#!/bin/bash
# SPDX-License-Identifier: MIT
# Every performance figure of the program, next to the floor it is judged
# against, for two font sets: the machine's own fonts, and the machine's fonts
# plus generated families (10,000 unless told otherwise). Benchmarks print;
# they never fail on slowness.
#
#   bash bench/run-benchmarks.sh [--families N] BUILD_DIR [FAMILIES]
#
# BUILD_DIR needs app/orvane-font-browser and the bench/ programs
# (cmake --build BUILD_DIR). The generated fonts and their fontconfig cache are
# kept in BUILD_DIR/bench-fonts/N, one folder for each number of families, so
# later runs skip generating them.
# Environment: RUNS (repeats of each out-of-process timing, default 5),
# IDLE_SECONDS (default 10), SCENARIOS ("machine generated" by default).
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
usage="usage: run-benchmarks.sh [--families N] BUILD_DIR [FAMILIES]"
families=10000
case $1 in
--families) families=${2:?$usage}; shift 2 ;;
--families=*) families=${1#--families=}; shift ;;
esac
build=$(cd "${1:?$usage}" && pwd) || exit 1
families=${2:-$families}
[[ $families =~ ^[1-9][0-9]*$ ]] || { echo "$usage: FAMILIES is a count, not \"$families\"" >&2; exit 2; }
runs=${RUNS:-5}
idle_seconds=${IDLE_SECONDS:-10}
scenarios=${SCENARIOS:-machine generated}
source "$here/../tests/x11/lib.sh"
# A user's locale, so the catalogue sorts by the locale's collation rules
# rather than by the C locale's shortcut. Qt reads it from the environment
# even where glibc has no such locale installed.
# (bash itself has no such locale either and would say so.)
{ export LANG=en_US.UTF-8; } 2>/dev/null
unset LC_ALL LC_COLLATE LANGUAGE

program="$build/app/orvane-font-browser"
figures="$build/bench/bench_figures"
bare="$build/bench/bench_bare_window"
bare_list="$build/bench/bench_bare_list"
snapshots="$build/bench/bench_snapshots"
for binary in "$program" "$figures" "$bare" "$bare_list" "$snapshots"; do
    [ -x "$binary" ] || fail "no $binary: build the project first (cmake --build $build)"
done
python=/usr/bin/python3
generated="$build/bench-fonts/$families"

now_ms() { echo $(($(date +%s%N) / 1000000)); }
median() { sort -g | awk '{v[NR] = $1} END {print (NR ? v[int((NR + 1) / 2)] : "nan")}'; }
# Nanoseconds on a CPU, all threads. The clock-tick counts of /proc/PID/stat
# are samples taken on the scheduler tick, and a program that wakes on a
# 10 ms timer lines up with that tick, so they overstate it several times over.
cpu_ns() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{s += $1} END {printf "%d", s}'; }
# Context switches of all threads, voluntary and not: each is a thread going
# to sleep or being put off the CPU, so their count bounds the wake-ups.
switches() {
    cat /proc/"$1"/task/*/status 2>/dev/null |
        awk '/^(voluntary|nonvoluntary)_ctxt_switches:/ {s += $2} END {printf "%d", s}'
}
vmhwm_kb() { awk '/^VmHWM:/ {print $2}' "/proc/$1/status" 2>/dev/null; }

# One small font copied under unique family names, with a fonts.conf that adds
# them to the machine's fonts and keeps its own cache.
make_generated_fonts() {
    local fonts="$generated/fonts" marker="$generated/fonts/.complete-$families"
    if [ ! -f "$marker" ]; then
        echo "generating $families font families in $fonts ..." >&2
        rm -rf "$fonts"
        mkdir -p "$fonts"
        "$python" - "$here/../tests/fixtures" "$fonts" "$families" <<'EOF' || fail "generating fonts failed"
import os, sys
sys.path.insert(0, sys.argv[1])
from make_fonts import make_font, rename_family
out, count = sys.argv[2], int(sys.argv[3])
base = os.path.join(out, ".base.ttf")
make_font(base, "Bench Base")
words = ["Alder", "Birch", "Cedar", "Dogwood", "Elm", "Fir", "Gum", "Hazel", "Ironwood", "Juniper"]
for i in range(count):
    family = "%s %s %05d" % (words[i % 10], ("Sans", "Serif", "Mono", "Display")[i % 4], i)
    rename_family(base, os.path.join(out, "bench-%05d.ttf" % i), family)
os.remove(base)
EOF
        touch "$marker"
    fi
    mkdir -p "$generated/cache"
    # Our cache comes first: it is the one fontconfig writes to.
    cat >"$generated/fonts.conf" <<EOF
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <cachedir>$generated/cache</cachedir>
  <include ignore_missing="no">/etc/fonts/fonts.conf</include>
  <dir>$fonts</dir>
</fontconfig>
EOF
}

# The list's entries as fc-list shows the fonts: the legacy family (the last
# family name in English, or in the first name's language), or for a named
# instance of a variable font that family and the instance's weight, unless
# it is Regular or Bold.
fc_families() {
    fc-list --format '%{family}\t%{familylang}\t%{style[0]}\t%{index}\t%{variable}\n' | awk -F'\t' '
    {
        n = split($1, names, ","); split($2, langs, ",")
        lang = langs[1]
        for (i = 1; i <= n; i++) if (langs[i] == "en" || langs[i] ~ /^en-/) { lang = langs[i]; break }
        entry = names[1]
        if (lang != "") for (i = 2; i <= n; i++) if (langs[i] == lang) entry = names[i]
        if ($4 >= 65536 && $5 != "True") {
            w = ""; m = split($3, words, " ")
            for (i = 1; i <= m; i++) if (tolower(words[i]) != "italic" && tolower(words[i]) != "oblique")
                w = w (w == "" ? "" : " ") words[i]
            if (w != "" && tolower(w) != "regular" && tolower(w) != "bold") entry = entry " " w
        }
        print entry
    }' | sort -u | wc -l
}

# Sets MAPPED_MS to the milliseconds from launching CMD until a visible window
# named NAME exists, or to "timeout" when none came within LIMIT seconds. The
# process is left running, its pid in X11_PID and its window in MAPPED_WID. Not for $(...): the launched
# program would hold the substitution open.
time_to_map() {
    local name=$1 limit=$2 start wid=""
    shift 2
    start=$(now_ms)
    x11_launch "$@" >/dev/null 2>&1
    local deadline=$((start + limit * 1000))
    while [ -z "$wid" ]; do
        wid=$(xdotool search --onlyvisible --name "$name" 2>/dev/null | head -n 1)
        [ -n "$wid" ] && break
        [ "$(now_ms)" -lt "$deadline" ] || { MAPPED_MS=timeout; return 1; }
        sleep 0.01
    done
    MAPPED_MS=$(($(now_ms) - start))
    MAPPED_WID=$wid
}

stop() {
    local pid=$1 i
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    for i in "${!X11_PIDS[@]}"; do
        [ "${X11_PIDS[i]}" = "$pid" ] && unset 'X11_PIDS[i]'
    done
    X11_PIDS=("${X11_PIDS[@]}")
}

# median_map NAME LIMIT CMD..: sets MEDIAN_MS to the median over $runs launches.
median_map() {
    local name=$1 limit=$2 i all=()
    shift 2
    for ((i = 0; i < runs; i++)); do
        time_to_map "$name" "$limit" "$@"
        stop "$X11_PID"
        [ "$MAPPED_MS" = timeout ] && { MEDIAN_MS="timeout(${limit}s)"; return; }
        all+=("$MAPPED_MS")
    done
    MEDIAN_MS=$(printf '%s\n' "${all[@]}" | median)
}

# Opens the About window from its button on the About page, so that both
# windows' timers run while idling. ABOUT_STATE says whether it appeared.
open_about() {
    local wid=$1
    # The "About" page tab sits at (405, 332) in the window. Keys go through
    # XTEST to the focused window: Qt ignores sent key events.
    xdotool windowactivate --sync "$wid" >/dev/null 2>&1
    xdotool mousemove --window "$wid" 405 332 click 1 >/dev/null 2>&1
    sleep 0.5
    xdotool key alt+o >/dev/null 2>&1
    if x11_wait_window '^About$' 5 >/dev/null; then ABOUT_STATE=shown; else ABOUT_STATE="did not appear"; fi
}

row() {
    # row FIGURE VALUE FLOOR-NAME FLOOR TARGET-TEXT OK(0/1)
    printf '%-38s %10s  %-30s %10s  %8s  %-12s %s\n' "$1" "$2" "$3" "$4" "$5" "$6" "$7"
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0 && a == a + 0) printf "%.2fx", a / b; else print "-" }'; }
verdict() { awk "BEGIN { exit !($1) }" 2>/dev/null && echo ok || echo MISSED; }
# le A FACTOR B: whether A <= FACTOR * B; a floor that timed out is beaten by anything.
le() { awk -v a="$1" -v f="$2" -v b="$3" 'BEGIN { exit !(b != b + 0 || a <= f * b) }' && echo ok || echo MISSED; }

run_scenario() {
    local title=$1
    echo
    echo "== $title =="
    local count
    count=$(fc_families)
    echo "fontconfig families: $count   load: $(cut -d' ' -f1-3 /proc/loadavg)"

    # Floors measured in this run.
    local fclist_all=() i t0
    fc-list : family >/dev/null
    for ((i = 0; i < 5; i++)); do
        t0=$(date +%s%N)
        fc-list : family >/dev/null
        fclist_all+=($((($(date +%s%N) - t0) / 1000000)))
    done
    local fclist bare_ms list_ms
    fclist=$(printf '%s\n' "${fclist_all[@]}" | median)
    median_map '^Bare Qt window$' 30 "$bare"
    bare_ms=$MEDIAN_MS
    median_map '^Bare Qt font list$' 60 "$bare_list"
    list_ms=$MEDIAN_MS

    # The program: time to map, then how busy it stays, its memory, its idle cost.
    local start_all=() wid pid c0 c1 b0 b1 p0 p1 w0 w1 bw0 bw1 bare_pid polls_pid start_ms busy hwm idle bare_idle polls_idle
    local hidden_idle hidden_bare_idle hidden_wakes hidden_bare_wakes
    for ((i = 0; i < runs; i++)); do
        time_to_map '^Orvane Font Browser$' 60 "$program"
        start_all+=("$MAPPED_MS")
        pid=$X11_PID
        if [ "$i" -eq 0 ]; then
            c0=$(cpu_ns "$pid"); t0=$(date +%s%N)
            sleep 2
            c1=$(cpu_ns "$pid")
            busy=$(awk -v c=$((c1 - c0)) -v ns=$(($(date +%s%N) - t0)) \
                'BEGIN { printf "%.1f", 100 * c / ns }')
            sleep 1
            hwm=$(vmhwm_kb "$pid")
            # Two bare windows idle over the same seconds: one doing nothing,
            # one running the two 10 ms polls with empty handlers.
            x11_launch "$bare" >/dev/null 2>&1
            bare_pid=$X11_PID
            x11_launch "$bare" --polls >/dev/null 2>&1
            polls_pid=$X11_PID
            sleep 1
            # Idle as a program left open is: the main window steady and
            # focused, the About window hidden.
            xdotool windowactivate --sync "$MAPPED_WID" >/dev/null 2>&1
            sleep 2
            c0=$(cpu_ns "$pid"); b0=$(cpu_ns "$bare_pid"); w0=$(switches "$pid"); bw0=$(switches "$bare_pid")
            t0=$(date +%s%N)
            sleep "$idle_seconds"
            c1=$(cpu_ns "$pid"); b1=$(cpu_ns "$bare_pid"); w1=$(switches "$pid"); bw1=$(switches "$bare_pid")
            local ns=$(($(date +%s%N) - t0))
            hidden_idle=$(awk -v c=$((c1 - c0)) -v ns=$ns 'BEGIN { printf "%.2f", 100 * c / ns }')
            hidden_bare_idle=$(awk -v c=$((b1 - b0)) -v ns=$ns 'BEGIN { printf "%.2f", 100 * c / ns }')
            hidden_wakes=$(awk -v w=$((w1 - w0)) -v ns=$ns 'BEGIN { printf "%.1f", w * 1e9 / ns }')
            hidden_bare_wakes=$(awk -v w=$((bw1 - bw0)) -v ns=$ns 'BEGIN { printf "%.1f", w * 1e9 / ns }')
            open_about "$MAPPED_WID"
            sleep 2
            c0=$(cpu_ns "$pid"); b0=$(cpu_ns "$bare_pid"); p0=$(cpu_ns "$polls_pid"); t0=$(date +%s%N)
            sleep "$idle_seconds"
            c1=$(cpu_ns "$pid"); b1=$(cpu_ns "$bare_pid"); p1=$(cpu_ns "$polls_pid")
            idle=$(awk -v c=$((c1 - c0)) -v ns=$(($(date +%s%N) - t0)) 'BEGIN { printf "%.2f", 100 * c / ns }')
            bare_idle=$(awk -v c=$((b1 - b0)) -v ns=$(($(date +%s%N) - t0)) 'BEGIN { printf "%.2f", 100 * c / ns }')
            polls_idle=$(awk -v c=$((p1 - p0)) -v ns=$(($(date +%s%N) - t0)) 'BEGIN { printf "%.2f", 100 * c / ns }')
            stop "$bare_pid"
            stop "$polls_pid"
        fi
        stop "$pid"
    done
    start_ms=$(printf '%s\n' "${start_all[@]}" | median)

    # In-process figures.
    local out
    out=$("$figures" 1000 2>/dev/null)
    val() { awk -v k="$1" '$1 == k { print $2 }' <<<"$out"; }
    local floor_fc floor_reload catalogue form_first form fill sel_med sel_p99 refresh announce_refresh listed fig_hwm
    floor_fc=$(val floor_fclist_ms); floor_reload=$(val floor_fcreload_ms)
    catalogue=$(val catalogue_ms); form_first=$(val form_first_ms); form=$(val form_ms)
    fill=$(val fill_ms); sel_med=$(val select_median_ms); sel_p99=$(val select_p99_ms)
    refresh=$(val refresh_ms); announce_refresh=$(val announce_refresh_ms)
    listed=$(val list_count | cut -d. -f1); fig_hwm=$(val vmhwm_kb | cut -d. -f1)

    local floor_start=$((fclist + bare_ms))
    row "figure" "value" "floor" "floor value" "ratio" "target" ""
    row "start to main window mapped (ms)" "$start_ms" "fc-list + bare window" "$floor_start" \
        "$(ratio "$start_ms" "$floor_start")" "<= 3x" "$(verdict "$start_ms <= 3 * $floor_start")"
    row "start to main window mapped (ms)" "$start_ms" "bare Qt list of families" "$list_ms" \
        "$(ratio "$start_ms" "$list_ms")" "<= 1.3x" "$(le "$start_ms" 1.3 "$list_ms")"
    row "CPU in the 2 s after mapping (%)" "$busy" "-" "-" "-" "< 10 %" "$(verdict "$busy < 10")"
    row "fontconfig enumeration (ms)" "$floor_fc" "(the floor)" "-" "-" "-" ""
    row "FontCatalogue built (ms)" "$catalogue" "FcFontList of families" "$floor_fc" \
        "$(ratio "$catalogue" "$floor_fc")" "<= 1.5x" "$(verdict "$catalogue <= 1.5 * $floor_fc")"
    row "TForm1 built, catalogue built (ms)" "$form_first" "FcFontList of families" "$floor_fc" \
        "$(ratio "$form_first" "$floor_fc")" "-" ""
    row "TForm1 built, catalogue cached (ms)" "$form" "FcFontList of families" "$floor_fc" \
        "$(ratio "$form" "$floor_fc")" "-" ""
    row "lst1 filled alone (ms)" "$fill" "-" "-" "-" "< 100 ms" "$(verdict "$fill < 100")"
    row "Next click + repaint, median (ms)" "$sel_med" "-" "-" "-" "< 16 ms" "$(verdict "$sel_med < 16")"
    row "Next click + repaint, p99 (ms)" "$sel_p99" "-" "-" "-" "< 50 ms" "$(verdict "$sel_p99 < 50")"
    row "announcement + Refresh (ms)" "$announce_refresh" "fontconfig reload + list" "$floor_reload" \
        "$(ratio "$announce_refresh" "$floor_reload")" "<= 3x" "$(verdict "$announce_refresh <= 3 * $floor_reload")"
    row "announcement + Refresh (ms)" "$announce_refresh" "fontconfig reload + list" "$floor_reload" \
        "$(ratio "$announce_refresh" "$floor_reload")" "<= 2x" "$(verdict "$announce_refresh <= 2 * $floor_reload")"
    row "Refresh alone, after it (ms)" "$refresh" "fontconfig reload + list" "$floor_reload" \
        "$(ratio "$refresh" "$floor_reload")" "-" ""
    row "idle wake-ups/s, About hidden" "$hidden_wakes" "bare Qt window idle" "$hidden_bare_wakes" "-" "<= 3" \
        "$(verdict "$hidden_wakes <= 3")"
    row "idle CPU, About hidden (%)" "$hidden_idle" "bare Qt window idle" "$hidden_bare_idle" "-" "floor" \
        "$(verdict "$hidden_idle <= $hidden_bare_idle + 0.1")"
    row "idle CPU, both windows (%)" "$idle" "bare Qt window idle" "$bare_idle" "-" "< 1 %" "$(verdict "$idle < 1")"
    row "idle CPU, both windows (%)" "$idle" "bare window, two 10 ms polls" "$polls_idle" \
        "$(ratio "$idle" "$polls_idle")" "-" ""
    echo "(idle: About window $ABOUT_STATE)"
    row "peak memory, program mapped (MB)" "$((hwm / 1024))" "-" "-" "-" "<= 100 MB" "$(verdict "$hwm <= 102400")"
    row "peak memory, 1000 clicks (MB)" "$((fig_hwm / 1024))" "-" "-" "-" "<= 100 MB" "$(verdict "$fig_hwm <= 102400")"
    row "entries listed" "$listed" "fc-list entries + 1" "$((count + 1))" "-" "equal" \
        "$(verdict "$listed == $count + 1")"
    echo "(floors: fc-list : family median of 5; windows: median of $runs launches to mapped)"

    # Fonts the user may write are drawn from copies: what they cost.
    out=$("$snapshots" 500 2>/dev/null)
    local show show_p99 copy copy_p99
    show=$(val select_median_ms); show_p99=$(val select_p99_ms)
    copy=$(val copy_check_median_ms); copy_p99=$(val copy_check_p99_ms)
    row "show a family, median (ms)" "$show" "its copies taken + checked" "$copy" "$(ratio "$copy" "$show")" "-" ""
    row "show a family, p99 (ms)" "$show_p99" "its copies taken + checked" "$copy_p99" \
        "$(ratio "$copy_p99" "$show_p99")" "-" ""
    row "show a large family, median (ms)" "$(val large_select_median_ms)" "its copies taken + checked" \
        "$(val large_copy_check_median_ms)" "$(ratio "$(val large_copy_check_median_ms)" "$(val large_select_median_ms)")" \
        "-" "($(val large_families) over 100 KiB, $(val large_family_kib) KiB each)"
    row "kept folder: fonts folders / copies" "$(val kept_fonts_folders)" "copies (KiB)" \
        "$(val kept_fonts_copies_kib)" "-" "-" ""
    row "kept folder: snapshots, most (KiB)" "$(val snapshots_largest_kib)" "files" \
        "$(val snapshots_largest_files)" "-" "-" ""
    echo "(copies: 500 families shown one after another, then the 50 largest; the kept folder in a runtime folder of its own)"
}

x11_start
for scenario in $scenarios; do
    case $scenario in
    machine)
        unset FONTCONFIG_FILE
        run_scenario "machine's own fonts"
        ;;
    generated)
        make_generated_fonts
        export FONTCONFIG_FILE="$generated/fonts.conf"
        echo "warming fontconfig's cache ..." >&2
        fc-cache "$generated/fonts" >/dev/null 2>&1
        fc-list : family >/dev/null
        run_scenario "machine's fonts + $families generated families"
        ;;
    esac
done
