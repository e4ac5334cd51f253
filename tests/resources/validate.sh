#!/bin/sh
# SPDX-License-Identifier: MIT
# Checks the desktop integration files and the committed raster artwork.
# Usage: validate.sh <resources directory>
# Validator warnings pass; only errors fail. Exits 77 (skipped) when a
# validator is not installed.
set -u
res=${1:?usage: validate.sh <resources directory>}
id=io.github.orvane.FontBrowser
status=0

fail() {
    echo "FAIL: $*" >&2
    status=1
}

for tool in desktop-file-validate appstreamcli identify; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "SKIP: $tool not installed" >&2
        exit 77
    fi
done

desktop-file-validate "$res/$id.desktop" || fail "desktop entry does not validate"
# A font file opened from a file manager: every font type, any number of files.
grep -qx 'Exec=orvane-font-browser %F' "$res/$id.desktop" || fail "the desktop entry does not take files"
for type in font/ttf font/otf font/collection font/sfnt application/x-font-ttf application/x-font-otf; do
    grep '^MimeType=' "$res/$id.desktop" | tr '=;' '\n\n' | grep -qx "$type" \
        || fail "the desktop entry does not open $type"
done
# --no-net: the test must not depend on network access.
appstreamcli validate --no-net --pedantic "$res/$id.metainfo.xml" \
    || fail "metainfo does not validate"

# The AppStream file tells software centres what the package is: its newest
# release is the package's version of the same date, and a search finds it
# by the words that find the desktop entry.
changelog=${ORVANE_SOURCE_DIR:-$res/..}/debian/changelog
if [ -f "$changelog" ]; then
    version=$(sed -n '1s/^[^(]*(\([^)]*\)).*/\1/p' "$changelog")
    date=$(date -u -d "$(sed -n 's/^ -- .*>  //p' "$changelog" | head -n 1)" +%F)
    grep -q "<release version=\"$version\" date=\"$date\"" "$res/$id.metainfo.xml" \
        || fail "the metainfo has no release $version of $date, as debian/changelog has"
fi
desktop_words=$(sed -n 's/^Keywords=//p' "$res/$id.desktop" | tr ';' '\n' | sed '/^$/d' | sort)
metainfo_words=$(sed -n 's:.*<keyword>\(.*\)</keyword>.*:\1:p' "$res/$id.metainfo.xml" | sort)
[ -n "$desktop_words" ] && [ "$desktop_words" = "$metainfo_words" ] \
    || fail "keywords differ: desktop entry: $(echo $desktop_words); metainfo: $(echo $metainfo_words)"

# expect_size FILE WIDTH HEIGHT FORMAT
expect_size() {
    if [ ! -f "$1" ]; then
        fail "$1 is missing"
        return
    fi
    got=$(identify -format '%m %wx%h' "$1" 2>/dev/null) || {
        fail "$1 cannot be read"
        return
    }
    [ "$got" = "$4 $2x$3" ] || fail "$1 is '$got', expected '$4 $2x$3'"
}

count=0
for png in "$res"/icons/hicolor/*/apps/*.png; do
    count=$((count + 1))
    dir=$(basename "$(dirname "$(dirname "$png")")")
    expect_size "$png" "${dir%x*}" "${dir#*x}" PNG
    [ "$(basename "$png")" = "$id.png" ] || fail "$png is not named after the app id"
done
[ "$count" -eq 6 ] || fail "expected 6 icon sizes, found $count"

# Everything the Qt resource file embeds must exist, or rcc fails late and obscurely.
sed -n 's:.*<file[^>]*>\([^<]*\)</file>.*:\1:p' "$res/orvane.qrc" | while read -r f; do
    [ -f "$res/$f" ] || { echo "FAIL: orvane.qrc lists missing $f" >&2; exit 1; }
done || status=1

expect_size "$res/pictures/banner.png" 417 81 PNG
expect_size "$res/pictures/portrait.jpg" 97 129 JPEG

[ "$status" -eq 0 ] && echo "resources OK"
exit "$status"
