#!/bin/bash
# SPDX-License-Identifier: MIT
# Builds the Debian package as `./build.sh deb` does, its QtTest programs run
# under dpkg-buildpackage (which sets SOURCE_DATE_EPOCH and a home of its own:
# not the suite's environment), and checks what a user
# gets: lintian finds no error or warning; the program starts under Xvfb,
# maps its window and runs its helper from /usr/libexec; the desktop entry,
# AppStream file, icons and manual page are where the desktop and man look;
# no installed file names the build tree; --help and --version work without
# a display.
#
# Installing and purging happen only as root on a throw-away machine (CI=true,
# as CI sets it): there the package is installed with apt-get and purged
# again, and nothing of it may stay behind. Elsewhere the package is unpacked
# into a temporary folder with dpkg-deb -x and the install and purge steps are
# skipped (the test says so and passes).
#
# ORVANE_TESTS_SRC, ORVANE_FIXTURES: set by CTest. ORVANE_PACKAGE_DIR: the
# folder for build-deb/ and dist/ (default: package/ in the current folder,
# which under CTest is the build tree's tests/).
source "$(dirname "${BASH_SOURCE[0]}")/../x11/lib.sh"

src=$(cd "${ORVANE_TESTS_SRC:?}/.." && pwd)
x11_require dpkg-buildpackage dh lintian dpkg-deb desktop-file-validate appstreamcli readelf
x11__tmp
work=${ORVANE_PACKAGE_DIR:-$PWD/package}
mkdir -p "$work"
work=$(cd "$work" && pwd)
package=orvane-font-browser
id=io.github.orvane.FontBrowser
version=$(dpkg-parsechangelog -l "$src/debian/changelog" -S Version)
arch=$(dpkg --print-architecture)
deb=dist/${package}_${version}_${arch}.deb

started=$SECONDS
"$src/build.sh" deb "$work" >"$X11_TMP/build.log" 2>&1 \
    || fail "the package did not build, its tests failed, or lintian found an error or a warning: $(grep -E '^[0-9]+% tests passed|\*\*\*Failed|^[EW]: ' "$X11_TMP/build.log" | tail -n 20)"
echo "package built and checked by lintian in $((SECONDS - started)) s"
cd "$work" || fail "no $work"
[ -f "$deb" ] || fail "no $deb"
grep -E '^[EW]: ' "$X11_TMP/build.log" && fail "lintian reported the lines above"

installed=0
if [ "${CI:-}" = true ] && [ "$(id -u)" = 0 ]; then
    installed=1
    DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=300 install -y -qq "./$deb" >"$X11_TMP/apt-install.log" 2>&1 \
        || fail "apt-get install ./$deb failed"
    root=""
    echo "installed with apt-get"
else
    root=$(cd "$X11_TMP" && pwd -P)/root
    dpkg-deb -x "$deb" "$root" || fail "dpkg-deb -x $deb failed"
    echo "SKIP install and purge: they run only as root where CI=true; unpacked with dpkg-deb -x into $root"
fi
bin=$root/usr/bin/$package
helper=$root/usr/libexec/$package/orvane-font-rescan

# Where the desktop, the menu and man look for them.
for file in "$bin" "$helper"; do
    [ -x "$file" ] || fail "$file is not an executable"
done
for file in usr/share/applications/$id.desktop usr/share/metainfo/$id.metainfo.xml \
    usr/share/icons/hicolor/scalable/apps/$id.svg usr/share/man/man1/$package.1.gz \
    usr/share/doc/$package/copyright; do
    [ -f "$root/$file" ] || fail "no /$file"
done
# The README, as dh_compress leaves it (compressed once it is long).
ls "$root/usr/share/doc/$package"/README.md* >/dev/null 2>&1 || fail "no README in /usr/share/doc/$package"
for size in 16 24 32 48 64 128; do
    [ -f "$root/usr/share/icons/hicolor/${size}x$size/apps/$id.png" ] || fail "no ${size}x$size icon"
done
desktop-file-validate "$root/usr/share/applications/$id.desktop" || fail "the desktop entry does not validate"
grep -qx "Exec=$package %F" "$root/usr/share/applications/$id.desktop" || fail "the desktop entry runs something else"
grep -qx "Icon=$id" "$root/usr/share/applications/$id.desktop" || fail "the desktop entry shows another icon"
appstreamcli validate --no-net --pedantic "$root/usr/share/metainfo/$id.metainfo.xml" \
    || fail "the AppStream file does not validate"
zcat "$root/usr/share/man/man1/$package.1.gz" | grep -q '^\.SH EXIT STATUS' || fail "the manual page is not ours"

# No file names the build tree; ELF files carry no run path at all.
mapfile -t files < <(dpkg-deb -c "$deb" | awk '$1 !~ /^[dl]/ {sub(/^\.\//, "/", $6); print $6}')
[ "${#files[@]}" -gt 10 ] || fail "the package holds only ${#files[@]} files"
for file in "${files[@]}"; do
    for path in "$src" "$work" "$X11_TMP"; do
        grep -qF "$path" "$root$file" && fail "$file names the build path $path"
    done
    if [ "$(head -c 4 "$root$file" | od -An -c | tr -d ' ')" = '177ELF' ]; then
        readelf -d "$root$file" | grep -E 'RPATH|RUNPATH' && fail "$file has a run path"
        strings -a "$root$file" | grep -E '/(work|home|tmp|build)/' | grep -v '^/tmp/\.X11-unix' \
            && fail "$file names a build folder (above)"
    fi
done

bash "$src/tests/package/commandline.sh" "$bin" || fail "the installed program's command line"

# The helper the program runs is the one in libexec: a stand-in there notes
# that it was started and hands over to the real one. As root, dpkg is told
# of the stand-in (a local diversion) and the file is checked again after.
real_helper=$helper.real
# Puts the real helper back, also when a check fails on the way.
restore_helper() {
    [ -e "$real_helper" ] || return 0
    rm -f "$helper"
    if [ "$installed" = 1 ]; then
        dpkg-divert --quiet --local --rename --remove "$helper"
    else
        mv "$real_helper" "$helper"
    fi
}
trap 'restore_helper; x11__cleanup' EXIT
if [ "$installed" = 1 ]; then
    dpkg-divert --quiet --local --rename --divert "$real_helper" --add "$helper" || fail "dpkg-divert failed"
else
    mv "$helper" "$real_helper"
fi
printf '#!/bin/sh\necho "$0" >>"%s"\nexec "%s" "$@"\n' "$X11_TMP/helper-runs" "$real_helper" >"$helper"
chmod 755 "$helper"

x11_use_fixture_fonts
x11_start
x11_launch "$bin"
program=$X11_PID
wid=$(x11_wait_window '^Orvane Font Browser$' 60) || fail "the main window never appeared"
xwininfo -id "$wid" | grep -q 'Map State: IsViewable' || fail "the main window is not mapped"
# A font installed while it runs: the changed folder is read by the helper.
first_font=$(find "$X11_FONT_DIR" -type f | sort | head -n 1)
cp "$first_font" "$X11_FONT_DIR/added-while-running.${first_font##*.}"
x11__wait_for 30 test -s "$X11_TMP/helper-runs" || fail "the program never started its helper"
grep -qvx "$helper" "$X11_TMP/helper-runs" && fail "it started: $(cat "$X11_TMP/helper-runs")"
echo "the window is mapped and the helper ran: $(head -n 1 "$X11_TMP/helper-runs")"
kill "$program"
x11_wait_exit "$program" 10 || fail "the program did not end"

restore_helper || fail "the real helper could not be put back"
if [ "$installed" = 1 ]; then
    dpkg --verify "$package" || fail "the installed files differ from the package's"
    DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=300 purge -y -qq "$package" >"$X11_TMP/apt-purge.log" 2>&1 \
        || fail "apt-get purge failed"
    dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null | grep -q '^installed' \
        && fail "still installed after the purge"
    for file in "${files[@]}" /usr/libexec/$package /usr/share/doc/$package "$real_helper"; do
        [ -e "$file" ] || [ -L "$file" ] && fail "$file is left after the purge"
    done
    echo "purged; nothing left"
fi
echo "PASS: package"
