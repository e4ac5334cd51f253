#!/bin/bash
# SPDX-License-Identifier: MIT
# --help, --help-all and --version answer where there is no display at all,
# with exit status 0 (1, with a line on stderr, where the answer cannot be
# written); an unknown option is refused in one line with status 2.
# Usage: commandline.sh [PROGRAM] (default: $ORVANE_BIN)
set -u
bin=${1:-${ORVANE_BIN:-}}
[ -x "$bin" ] || { echo "SKIP: no program to run" >&2; exit 77; }
tmp=$(mktemp -d "${TMPDIR:-/tmp}/orvane-cli-XXXXXX")
trap 'rm -rf "$tmp"' EXIT
# No font at all: nothing here needs one, and the machine's stay out.
mkdir "$tmp/fonts"
printf '<fontconfig><dir>%s/fonts</dir><cachedir>%s/cache</cachedir></fontconfig>\n' "$tmp" "$tmp" >"$tmp/fonts.conf"
status=0
fail() {
    echo "FAIL: $*" >&2
    status=1
}

# run ARG..: the program with neither DISPLAY nor WAYLAND_DISPLAY nor
# QT_QPA_PLATFORM; exit status in $code.
run() {
    code=0
    env -i PATH=/usr/bin:/bin HOME="$tmp" FONTCONFIG_FILE="$tmp/fonts.conf" timeout "${limit:-20}" "$bin" "$@" >"$tmp/out" 2>"$tmp/err" || code=$?
}

for option in --help -h; do
    run "$option"
    [ "$code" = 0 ] || fail "$option: exit status $code: $(head -n 3 "$tmp/err")"
    head -n 1 "$tmp/out" | grep -qx 'Usage: orvane-font-browser \[options\] \[FILE...\]' \
        || fail "$option: no usage line: $(head -n 3 "$tmp/out")"
    grep -q -- '--version' "$tmp/out" || fail "$option: --version is not listed"
    [ -s "$tmp/err" ] && fail "$option: wrote to stderr: $(head -n 3 "$tmp/err")"
done

# --help-all lists Qt's own options as well, which --help leaves out.
run --help-all
[ "$code" = 0 ] || fail "--help-all: exit status $code: $(head -n 3 "$tmp/err")"
grep -q -- '--platform <name>' "$tmp/out" || fail "--help-all does not list -platform"
run --help
grep -q -- '--platform <name>' "$tmp/out" && fail "--help lists Qt's options"

# An answer that cannot be written fails, and says so in one line.
if [ -w /dev/full ]; then
    for option in --help --version; do
        code=0
        env -i PATH=/usr/bin:/bin HOME="$tmp" FONTCONFIG_FILE="$tmp/fonts.conf" timeout 20 "$bin" "$option" \
            >/dev/full 2>"$tmp/err" || code=$?
        [ "$code" = 1 ] || fail "$option >/dev/full: exit status $code, expected 1"
        [ "$(wc -l <"$tmp/err")" = 1 ] || fail "$option >/dev/full: not one line on stderr: $(cat "$tmp/err")"
        grep -q '^orvane-font-browser: ' "$tmp/err" || fail "$option >/dev/full: the line does not name the program"
    done
fi

for option in --version -v; do
    run "$option"
    [ "$code" = 0 ] || fail "$option: exit status $code: $(head -n 3 "$tmp/err")"
    grep -qx 'orvane-font-browser [0-9][0-9.]*' "$tmp/out" || fail "$option printed: $(cat "$tmp/out")"
done

for option in --frobnicate -x "-platform"; do
    run "$option"
    [ "$code" = 2 ] || fail "$option: exit status $code, expected 2"
    [ "$(wc -l <"$tmp/err")" = 1 ] || fail "$option: not one line on stderr: $(cat "$tmp/err")"
    grep -q '^orvane-font-browser: ' "$tmp/err" || fail "$option: the line does not name the program"
    [ -s "$tmp/out" ] && fail "$option: wrote to stdout"
done

# Qt's own options still reach Qt: the program starts offscreen and runs
# until it is stopped.
limit=5 run -platform offscreen
[ "$code" = 124 ] || fail "-platform offscreen: ended with $code before it was stopped: $(head -n 3 "$tmp/err")"

[ "$status" = 0 ] && echo "PASS: command line"
exit "$status"
