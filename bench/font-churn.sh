#!/bin/bash
# SPDX-License-Identifier: MIT
# Fonts changing under the running window for a long time (see
# bench_fontchurn.cpp): prints memory, rescans and the longest stall of the
# event loop every 30 s and at the end. A crash shows as the exit status.
#
#   bash bench/font-churn.sh [BUILD_DIR] [SECONDS]      (default: build 300)
set -u
build=$(cd "${1:-build}" && pwd)
seconds=${2:-300}
pool=$build/tests/fixtures/pool
[ -f "$pool/manifest.txt" ] || { echo "no fixture fonts in $pool: build the project first" >&2; exit 2; }
[ -x "$build/bench/bench_fontchurn" ] || { echo "no $build/bench/bench_fontchurn" >&2; exit 2; }

root=$(mktemp -d "${TMPDIR:-/tmp}/orvane-churn-XXXXXX")
trap 'rm -rf "$root"' EXIT
mkdir -p "$root/fonts" "$root/cache" "$root/runtime"
chmod 700 "$root/runtime"
cp "$pool"/*.ttf "$root/fonts/"
cat >"$root/fonts.conf" <<CONF
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <dir>$root/fonts</dir>
  <cachedir>$root/cache</cachedir>
</fontconfig>
CONF

echo "font churn for $seconds s over $(ls "$root/fonts" | wc -l) fonts"
FONTCONFIG_FILE=$root/fonts.conf QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=$root/runtime \
    "$build/bench/bench_fontchurn" "$seconds" "$root/fonts"
status=$?
if [ "$status" -gt 128 ]; then
    echo "crashed: signal $((status - 128))"
elif [ "$status" -ne 0 ]; then
    echo "ended with $status"
else
    echo "crashes 0"
fi
exit "$status"
