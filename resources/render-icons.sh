#!/bin/sh
# SPDX-License-Identifier: MIT
# Regenerates the raster artwork from the SVG sources in this folder.
# Run after editing any of the SVGs; the outputs are committed so the
# build never needs librsvg or ImageMagick.
# Needs: rsvg-convert (librsvg2-bin), convert (ImageMagick).
set -eu
cd "$(dirname "$0")"

id=io.github.orvane.FontBrowser
for n in 16 24 32 48 64 128; do
    dir=icons/hicolor/${n}x${n}/apps
    mkdir -p "$dir"
    rsvg-convert -w "$n" -h "$n" icons/orvane-font-browser.svg -o "$dir/$id.png"
done

rsvg-convert -w 417 -h 81 pictures/banner.svg -o pictures/banner.png
# The About window draws the banner as an opaque bitmap: drop the alpha channel.
convert pictures/banner.png -background white -alpha remove -alpha off -strip \
    PNG24:pictures/banner.png

tmp=$(mktemp --suffix=.png)
trap 'rm -f "$tmp"' EXIT
rsvg-convert -w 97 -h 129 pictures/portrait.svg -o "$tmp"
convert "$tmp" -background white -alpha remove -alpha off -strip \
    -sampling-factor 4:4:4 -quality 90 pictures/portrait.jpg
