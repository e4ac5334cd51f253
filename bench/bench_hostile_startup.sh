#!/bin/bash
# SPDX-License-Identifier: MIT
# Start-up with and without broken fonts installed: the fixture pool alone,
# then the pool plus the files of tests/fixtures/make_hostile_fonts.py (empty,
# cut short, noise, odd names, a glyph of thousands of contours). Prints the
# median of bench_startup's total over RUNS runs for each, and the ratio.
# Goal: within 10 % of each other.
#
#   bash bench/bench_hostile_startup.sh [BUILD_DIR] [RUNS]
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build=$(cd "${1:-build}" && pwd) || exit 1
runs=${2:-15}
bench="$build/bench/bench_startup"
pool="$build/tests/fixtures/pool"
[ -x "$bench" ] || { echo "no $bench: build the target bench_startup" >&2; exit 1; }
[ -f "$pool/manifest.txt" ] || { echo "no fixture fonts in $pool: build the project" >&2; exit 1; }

tmp=$(mktemp -d "${TMPDIR:-/tmp}/orvane-hostile-bench-XXXXXX")
trap 'rm -rf "$tmp"' EXIT
/usr/bin/python3 "$here/../tests/fixtures/make_hostile_fonts.py" "$tmp/hostile" >/dev/null || exit 1

# fontset NAME [EXTRA_DIR]: a fonts.conf over the pool and, when given, the
# hostile files; its cache is filled once, as on a machine that has run before.
fontset() {
    local root="$tmp/$1"
    mkdir -p "$root/fonts" "$root/cache"
    cp "$pool"/*.ttf "$root/fonts/"
    [ -n "${2:-}" ] && for f in "$2"/*.ttf "$2"/*.otf; do cp "$f" "$root/fonts/hostile-$(basename "$f")"; done
    cat >"$root/fonts.conf" <<CONF
<?xml version="1.0"?>
<fontconfig><dir>$root/fonts</dir><cachedir>$root/cache</cachedir></fontconfig>
CONF
    FONTCONFIG_FILE="$root/fonts.conf" fc-cache "$root/fonts" >/dev/null 2>&1
}
fontset plain
fontset hostile "$tmp/hostile"

median_total() {
    local i
    for ((i = 0; i < runs; i++)); do
        FONTCONFIG_FILE="$tmp/$1/fonts.conf" QT_QPA_PLATFORM=offscreen "$bench" 2>/dev/null |
            awk '/^total/ {print $2}'
    done | sort -n | awk '{v[NR]=$1} END {print v[int((NR + 1) / 2)]}'
}


plain=$(median_total plain)
hostile=$(median_total hostile)
echo "start-up, median of $runs runs"
echo "pool only            $plain ms"
echo "pool + hostile fonts $hostile ms"
awk -v a="$plain" -v b="$hostile" 'BEGIN {printf "ratio                %.2f (goal: at most 1.10)\n", b / a}'
