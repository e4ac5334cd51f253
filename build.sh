#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# One entry point for a fresh Debian 12 machine: installs what is missing,
# configures and builds, then either starts the program or runs every test.
#   ./build.sh run     build and start Orvane Font Browser
#   ./build.sh test    build and run the whole test suite
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build="$here/build"

packages=(
    cmake g++ make pkg-config
    qt6-base-dev qt6-base-dev-tools qt6-svg-dev libgl-dev libfontconfig-dev libxcb1-dev
    python3 python3-fonttools
    xvfb openbox xdotool wmctrl x11-utils x11-apps imagemagick
    weston qt6-wayland
    desktop-file-utils appstream
    qt6-translations-l10n
    clang libclang-rt-14-dev
    clang-format
)

install_missing() {
    local missing=() package
    for package in "${packages[@]}"; do
        if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
            missing+=("$package")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return
    local sudo=()
    [ "$(id -u)" -ne 0 ] && sudo=(sudo)
    echo "Installing: ${missing[*]}"
    "${sudo[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

configure_and_build() {
    local dir=$1
    shift
    cmake -S "$here" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
    cmake --build "$dir" -j"$(nproc)"
}

case "${1:-}" in
run)
    install_missing
    configure_and_build "$build"
    exec "$build/app/orvane-font-browser"
    ;;
test)
    install_missing
    # Every C++ file we wrote keeps the style .clang-format describes; the
    # generated glyph table is left as its generator writes it.
    (cd "$here" && git ls-files '*.cpp' '*.h' | grep -vx 'platform/RefreshFont.h' \
        | xargs clang-format --style=file --dry-run --Werror)
    configure_and_build "$build" -DORVANE_WERROR=ON
    ctest --test-dir "$build" --output-on-failure
    # The same suite again with AddressSanitizer and UndefinedBehaviorSanitizer.
    # The window-manager tests time fades and are slowed several times over, so
    # of them only the random-input run takes part: it reaches the most paths.
    configure_and_build "$here/build-asan" -DORVANE_SANITIZE=ON -DORVANE_WERROR=ON
    # Qt is built without frame pointers: only the slow unwinder gets through its
    # frames to the names the leak suppressions match.
    export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:fast_unwind_on_malloc=0
    export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
    export LSAN_OPTIONS=suppressions=$here/tests/sanitizer/lsan.supp:print_suppressions=0
    ctest --test-dir "$here/build-asan" --output-on-failure -LE x11
    ctest --test-dir "$here/build-asan" --output-on-failure -R '^x11\.randominput$'
    ;;
*)
    echo "usage: $0 run|test" >&2
    exit 2
    ;;
esac
