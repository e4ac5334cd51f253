#!/bin/bash
# SPDX-License-Identifier: MIT
# The random-input run of tests/x11/x11_randominput.sh for ten minutes.
#
#   bash bench/random-input-long.sh [BUILD_DIR] [SECONDS] [SEED]
#
# BUILD_DIR defaults to ./build and needs app/orvane-font-browser and the
# fixture fonts (cmake --build BUILD_DIR).
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build=$(cd "${1:-build}" && pwd) || exit 1
export ORVANE_BIN="$build/app/orvane-font-browser"
export ORVANE_FIXTURES="$build/tests/fixtures"
export ORVANE_TESTS_SRC="$here/../tests"
export ORVANE_RANDOM_SECONDS=${2:-600}
export ORVANE_RANDOM_SEED=${3:-31337}
exec bash "$here/../tests/x11/x11_randominput.sh"
