#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# One entry point for a fresh Debian 12 machine: installs what is missing,
# configures and builds, then either starts the program or runs every test.
#   ./build.sh run     build and start Orvane Font Browser
#   ./build.sh test    build and run the whole test suite
#   ./build.sh deb [DIR]  build the Debian package into DIR/dist (default: here)
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build="$here/build"

packages=(
    cmake g++ make pkg-config
    qt6-base-dev qt6-base-dev-tools qt6-svg-dev libgl-dev libfontconfig-dev libxcb1-dev
    python3 python3-fonttools
    xvfb openbox xdotool wmctrl x11-utils x11-apps imagemagick
    weston qt6-wayland
    adwaita-qt6
    dbus at-spi2-core python3-dbus python3-gi
    desktop-file-utils appstream
    qt6-translations-l10n
    clang libclang-rt-14-dev
    clang-format
)
# What the Debian package takes to build and check (the test suite builds it too).
deb_packages=(build-essential debhelper dpkg-dev lintian)

as_root() {
    if [ "$(id -u)" -ne 0 ]; then
        sudo "$@"
    else
        "$@"
    fi
}

# install_missing PACKAGE..: installs those of them that are not installed.
install_missing() {
    local missing=() package
    for package in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
            missing+=("$package")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return
    echo "Installing: ${missing[*]}"
    as_root apt-get update -qq
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

configure_and_build() {
    local dir=$1
    shift
    cmake -S "$here" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
    cmake --build "$dir" -j"$(nproc)"
}

# build_deb DIR: builds the package from a copy of the sources in
# DIR/build-deb and puts the .deb files in DIR/dist.
build_deb() {
    local out stage package version
    out=$(mkdir -p "$1" && cd "$1" && pwd)
    package=$(dpkg-parsechangelog -l "$here/debian/changelog" -S Source)
    version=$(dpkg-parsechangelog -l "$here/debian/changelog" -S Version)
    stage="$out/build-deb/$package-$version"
    rm -rf "$out/build-deb"
    mkdir -p "$stage" "$out/dist"
    # The files of the checkout (committed or not, never the ignored build
    # trees), else everything but those trees.
    if git -C "$here" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
        (cd "$here" && git ls-files -z --cached --others --exclude-standard \
            | while IFS= read -r -d '' f; do [ -e "$f" ] && printf '%s\0' "$f"; done \
            | tar --null -T - -cf -) | tar -C "$stage" -xf -
    else
        tar -C "$here" --exclude='./build*' --exclude=./dist --exclude=./.git -cf - . | tar -C "$stage" -xf -
    fi
    # A compiler cache where there is one: named here, since debhelper gives the
    # build a home folder of its own.
    if command -v ccache >/dev/null 2>&1; then
        export CCACHE_DIR=${CCACHE_DIR:-$(ccache -k cache_dir)}
        export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$stage} CCACHE_NOHASHDIR=1
    fi
    case " ${DEB_BUILD_OPTIONS:-} " in
    *" parallel="*) ;;
    *) export DEB_BUILD_OPTIONS="${DEB_BUILD_OPTIONS:+$DEB_BUILD_OPTIONS }parallel=$(nproc)" ;;
    esac
    # The source package too, so that lintian looks at debian/ as well.
    (cd "$stage" && dpkg-buildpackage --build=full --no-sign)
    rm -f "$out/dist/${package}"_*.deb "$out/dist/${package}"-dbgsym_*.deb
    cp "$out/build-deb/${package}"*"_${version}_"*.deb "$out/dist/"
    lintian --fail-on error,warning "$out/build-deb/${package}_${version}_"*.changes
    ls "$out/dist"
}

case "${1:-}" in
run)
    install_missing "${packages[@]}"
    configure_and_build "$build"
    exec "$build/app/orvane-font-browser"
    ;;
test)
    install_missing "${packages[@]}" "${deb_packages[@]}"
    # Every C++ file we wrote keeps the style .clang-format describes; the
    # generated glyph table is left as its generator writes it.
    (cd "$here" && git ls-files '*.cpp' '*.h' | grep -vx 'fonts/RefreshFont.h' \
        | xargs clang-format --style=file --dry-run --Werror)
    configure_and_build "$build" -DORVANE_WERROR=ON
    ctest --test-dir "$build" --output-on-failure
    # The same suite again with AddressSanitizer and UndefinedBehaviorSanitizer.
    # The window-manager tests time fades and are slowed several times over, so
    # of them only the random-input run takes part: it reaches the most paths.
    configure_and_build "$here/build-asan" -DORVANE_SANITIZE=ON -DORVANE_WERROR=ON
    # Qt is built without frame pointers: only the slow unwinder gets through its
    # frames to the names the leak suppressions match. Debian 12's sanitizer
    # runtime takes a dynamic TLS block that happens to start 16 bytes into a
    # page for one with glibc 2.19's header and reads a bogus range from it, and
    # the leak check's tracer then dies at exit, by chance of where blocks land
    # (later runtimes no longer guess); intercept_tls_get_addr=0 keeps it from
    # tracking those blocks.
    export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:fast_unwind_on_malloc=0:intercept_tls_get_addr=0
    export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
    export LSAN_OPTIONS=suppressions=$here/tests/sanitizer/lsan.supp:print_suppressions=0
    ctest --test-dir "$here/build-asan" --output-on-failure -LE 'x11|package'
    ctest --test-dir "$here/build-asan" --output-on-failure -R '^x11\.randominput$'
    ;;
deb)
    install_missing "${deb_packages[@]}"
    # The build dependencies debian/control names, where some are missing.
    if ! (cd "$here" && dpkg-checkbuilddeps) >/dev/null 2>&1; then
        as_root apt-get update -qq
        as_root env DEBIAN_FRONTEND=noninteractive apt-get build-dep -y -qq --no-install-recommends "$here"
    fi
    build_deb "${2:-$here}"
    ;;
*)
    echo "usage: $0 run|test|deb [DIR]" >&2
    exit 2
    ;;
esac
