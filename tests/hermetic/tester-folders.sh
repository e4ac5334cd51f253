#!/bin/sh
# SPDX-License-Identifier: MIT
# A stand-in for the tester's own session: HOME, the XDG folders and a runtime
# folder as a desktop session has them, handed to every test through CTest.
# No test may write there: each makes folders of its own.
#   tester-folders.sh setup DIR    makes them afresh and notes their contents
#   tester-folders.sh check DIR    fails when anything there changed
set -eu
dir=$2
listing() {
    (cd "$dir" && find session -printf '%y %p %s %T@\n' | LC_ALL=C sort)
}
case $1 in
setup)
    rm -rf "$dir"
    mkdir -p "$dir/session/home/.cache" "$dir/session/home/.config/fontconfig" \
        "$dir/session/home/.local/share/fonts" "$dir/session/home/.local/state" "$dir/session/runtime"
    chmod 700 "$dir/session/home" "$dir/session/runtime"
    # Something a real session has, which a test must not rewrite either.
    echo "the tester's own" >"$dir/session/home/.config/fontconfig/fonts.conf"
    listing >"$dir/before.txt"
    ;;
check)
    listing >"$dir/after.txt"
    if ! diff -u "$dir/before.txt" "$dir/after.txt"; then
        echo "FAIL: a test wrote into the tester's own folders (above: - before, + after)" >&2
        exit 1
    fi
    echo "The tester's folders are as they were."
    ;;
*)
    echo "usage: $0 setup|check DIR" >&2
    exit 2
    ;;
esac
