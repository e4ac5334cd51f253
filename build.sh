#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# One entry point for a fresh Debian 12 machine: installs what is missing,
# configures and builds, then either starts the program or runs every test.
#   ./build.sh run     build and start Orvane Font Browser
#   ./build.sh test    build and run the whole test suite
#   ./build.sh deb [DIR]  build the Debian package into DIR/dist (default: here)
#   ./build.sh deb-clean [DIR]  the same in a fresh Debian 12 chroot, as Debian
#                         builds it, into DIR/dist-clean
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

# Whether the sources are a git checkout of their own (a source tarball has no
# .git, and may be unpacked inside somebody else's checkout).
in_git_checkout() {
    command -v git >/dev/null 2>&1 && [ -e "$here/.git" ] \
        && [ -z "$(git -C "$here" rev-parse --show-prefix 2>/dev/null || echo no)" ]
}

configure_and_build() {
    local dir=$1
    shift
    cmake -S "$here" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
    cmake --build "$dir" -j"$(nproc)"
}

# copy_sources DIR: the files of the checkout (committed or not, never the
# ignored build trees), else everything but those trees, into DIR.
copy_sources() {
    if in_git_checkout; then
        (cd "$here" && git ls-files -z --cached --others --exclude-standard \
            | while IFS= read -r -d '' f; do [ -e "$f" ] && printf '%s\0' "$f"; done \
            | tar --null -T - -cf -) | tar -C "$1" -xf -
    else
        tar -C "$here" --exclude='./build*' --exclude=./dist --exclude=./dist-clean --exclude=./.git -cf - . \
            | tar -C "$1" -xf -
    fi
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
    copy_sources "$stage"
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

# build_deb_clean DIR: builds the package as Debian's build machines do, in a
# fresh Debian 12 chroot (debootstrap minbase) in DIR/build-chroot holding
# build-essential and what debian/control's Build-Depends bring, and nothing
# else: the tests run, as an ordinary user. The .deb files go to
# DIR/dist-clean. Needs root (sudo) and a Debian mirror
# (ORVANE_DEBIAN_MIRROR, default deb.debian.org).
build_deb_clean() {
    local out root package version mirror src
    out=$(mkdir -p "$1" && cd "$1" && pwd)
    root=$out/build-chroot
    mirror=${ORVANE_DEBIAN_MIRROR:-http://deb.debian.org/debian}
    package=$(dpkg-parsechangelog -l "$here/debian/changelog" -S Source)
    version=$(dpkg-parsechangelog -l "$here/debian/changelog" -S Version)
    src=/build/$package-$version
    unmount_chroot "$root"
    as_root rm -rf "$root"
    as_root debootstrap --variant=minbase bookworm "$root" "$mirror"
    printf 'deb %s bookworm main\ndeb %s bookworm-updates main\ndeb %s-security bookworm-security main\n' \
        "$mirror" "$mirror" "${mirror%/debian}/debian" | as_root tee "$root/etc/apt/sources.list" >/dev/null
    as_root mkdir -p "$root$src"
    copy_sources "$root$src"
    trap 'unmount_chroot "$root"' EXIT
    as_root mount -t proc proc "$root/proc"
    as_root chroot "$root" /bin/sh -euc '
        export DEBIAN_FRONTEND=noninteractive LC_ALL=C.UTF-8
        apt-get update -qq
        apt-get install -y -qq --no-install-recommends build-essential
        cd "$1"
        apt-get build-dep -y -qq --no-install-recommends ./
        useradd --create-home builder
        chown -R builder: /build
        runuser -u builder -- env -i PATH=/usr/bin:/bin HOME=/home/builder LC_ALL=C.UTF-8 \
            DEB_BUILD_OPTIONS="parallel=$2 ${3:-}" dpkg-buildpackage --build=binary --no-sign
    ' sh "$src" "$(nproc)" "${DEB_BUILD_OPTIONS:-}"
    unmount_chroot "$root"
    trap - EXIT
    mkdir -p "$out/dist-clean"
    cp "$root/build/${package}"*"_${version}_"*.deb "$out/dist-clean/"
    as_root rm -rf "$root"
    ls "$out/dist-clean"
}

unmount_chroot() {
    if mountpoint -q "$1/proc" 2>/dev/null; then
        as_root umount "$1/proc"
    fi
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
    # generated glyph table turns formatting off around its bytes.
    # From a source tarball, where there is no git, the same files are found
    # by name outside the build trees.
    (
        cd "$here"
        if in_git_checkout; then
            git ls-files '*.cpp' '*.h'
        else
            find . \( -path './build*' -o -path './dist*' -o -path ./.git \) -prune -o \
                -type f \( -name '*.cpp' -o -name '*.h' \) -printf '%P\n' | sort
        fi | xargs -r clang-format --style=file --dry-run --Werror
    )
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
deb-clean)
    install_missing debootstrap dpkg-dev
    build_deb_clean "${2:-$here}"
    ;;
*)
    echo "usage: $0 run|test|deb|deb-clean [DIR]" >&2
    exit 2
    ;;
esac
