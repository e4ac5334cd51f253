#!/bin/bash
# SPDX-License-Identifier: MIT
# Random clicks, drags, right-clicks and key presses on the program's own
# windows, from a fixed seed, with broken fonts installed beside the pool.
# Every dialog or message box that opens is answered or cancelled. At the end
# the program must still be alive and answer a close request by fading out
# and ending with code 1, and its stderr must hold no Qt warning about invalid
# indexes or negative sizes.
#
#   ORVANE_RANDOM_EVENTS  number of events (default 400)
#   ORVANE_RANDOM_SECONDS stop after this many seconds instead (0: no limit)
#   ORVANE_RANDOM_SEED    seed (default 4242)
#
# Nothing outside a private temporary folder can be written: the program runs
# with HOME and the working folder there and, when this runs as root, as the
# user nobody; the X server is a private Xvfb, so no event can reach another
# program, and clicks stay inside the client areas of our windows.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

x11_require xwininfo wmctrl
[ -x "${ORVANE_BIN:-}" ] || x11_skip "the program was not built"
events=${ORVANE_RANDOM_EVENTS:-400}
seconds=${ORVANE_RANDOM_SECONDS:-0}
RANDOM=${ORVANE_RANDOM_SEED:-4242}

x11_use_fixture_fonts
python=${ORVANE_FIXTURE_PYTHON:-/usr/bin/python3}
"$python" "$ORVANE_TESTS_SRC/fixtures/make_hostile_fonts.py" "$X11_TMP/hostile" >/dev/null ||
    fail "make_hostile_fonts.py failed"
for f in "$X11_TMP"/hostile/*; do
    case $f in *.ttf | *.otf) cp "$f" "$X11_FONT_DIR/hostile-$(basename "$f")" ;; esac
done
x11_start

home="$X11_TMP/home"
mkdir -p "$home" "$X11_TMP/runtime"
log="$X11_TMP/program.log"
: >"$log"
run_as=()
nobody=(setpriv --reuid=nobody --regid=nogroup --clear-groups --)
supp=$(sed -n 's/.*suppressions=\([^:]*\).*/\1/p' <<<"${LSAN_OPTIONS:-}")
chmod 755 "$X11_TMP"
# Only where that user can reach the program (a build under /root it cannot).
if [ "$(id -u)" -eq 0 ] && command -v setpriv >/dev/null &&
    "${nobody[@]}" sh -c 'test -x "$1" && { [ -z "$2" ] || test -r "$2"; }' _ "$ORVANE_BIN" "$supp"; then
    chmod -R a+rX "$X11_TMP/fontconfig"
    chown nobody "$home" "$X11_TMP/runtime" "$X11_TMP/fontconfig/cache"
    run_as=("${nobody[@]}")
fi
chmod 700 "$X11_TMP/runtime"
cd "$home" || fail "no home folder"
x11_launch env -u XDG_CONFIG_HOME -u XDG_DATA_HOME -u XDG_CACHE_HOME HOME="$home" \
    XDG_RUNTIME_DIR="$X11_TMP/runtime" "${run_as[@]}" "$ORVANE_BIN" 2>"$log"
pid=$X11_PID
main=$(x11_wait_window '^Orvane Font Browser$' 30) || fail "the main window never appeared"
x11_wait_opacity "$main" 255 10 || fail "the start-up fade did not finish"

alive() { kill -0 "$pid" 2>/dev/null && [ "$(awk '{print $3}' "/proc/$pid/stat" 2>/dev/null)" != Z ]; }

# The program's visible windows: "id x y w h name" per line (popups included).
our_windows() {
    local w
    for w in $(xdotool search --onlyvisible --pid "$pid" 2>/dev/null); do
        xwininfo -id "$w" 2>/dev/null | awk -v id="$w" '
            /Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
            /^ *Width/ {w=$NF} /^ *Height/ {h=$NF} /Map State: IsViewable/ {v=1}
            /xwininfo: Window id/ {sub(/^[^"]*"/, ""); sub(/"$/, ""); n=$0}
            END {if (v && w > 4 && h > 4) print id, x, y, w, h, n}'
    done
}

# The save dialog is never driven at random: a stray click could take it to
# another folder. It is confirmed with a name in the home folder, or cancelled.
saved=0
handle_save_dialog() {
    local dialog=$1
    xdotool windowactivate --sync "$dialog" 2>/dev/null || return
    if ((RANDOM % 2)); then
        saved=$((saved + 1))
        xdotool key --clearmodifiers ctrl+a type --delay 5 "$home/list-$saved"
        xdotool key --clearmodifiers Return
    else
        xdotool key --clearmodifiers Escape
    fi
    sleep 0.3
    # An overwrite question or an error box gets its own events next round.
}

keys=(Tab Return Escape space Up Down Left Right Home End)
random_key() {
    case $((RANDOM % 4)) in
    0) printf '%s' "${keys[RANDOM % ${#keys[@]}]}" ;;
    1) printf '%s' "$((RANDOM % 10))" ;;
    2) printf 'alt+%s' "$(printf "\\x$(printf %x $((97 + RANDOM % 26)))")" ;;
    *) printf '%s' "$(printf "\\x$(printf %x $((97 + RANDOM % 26)))")" ;;
    esac
}

start=$SECONDS
count=0
while :; do
    if [ "$seconds" -gt 0 ]; then
        [ $((SECONDS - start)) -lt "$seconds" ] || break
    else
        [ "$count" -lt "$events" ] || break
    fi
    alive || fail "the program died after $count events"
    mapfile -t windows < <(our_windows)
    [ ${#windows[@]} -gt 0 ] || { sleep 0.1; count=$((count + 1)); continue; }
    dialog=$(printf '%s\n' "${windows[@]}" | awk '/ Save Fonts List\.\.\.$/ {print $1; exit}')
    if [ -n "$dialog" ]; then
        handle_save_dialog "$dialog"
        continue
    fi
    read -r wid wx wy ww wh name <<<"${windows[RANDOM % ${#windows[@]}]}"
    x=$((wx + RANDOM % ww))
    y=$((wy + RANDOM % wh))
    case $((RANDOM % 10)) in
    0 | 1 | 2 | 3) xdotool mousemove --sync "$x" "$y" click 1 ;;
    4) xdotool mousemove --sync "$x" "$y" click 3 ;;
    5) xdotool mousemove --sync "$x" "$y" mousedown 1 \
        mousemove "$((wx + RANDOM % ww))" "$((wy + RANDOM % wh))" sleep 0.05 \
        mousemove "$((wx + RANDOM % ww))" "$((wy + RANDOM % wh))" mouseup 1 ;;
    *) xdotool windowfocus --sync "$wid" key --clearmodifiers "$(random_key)" ;;
    esac 2>/dev/null
    count=$((count + 1))
    sleep 0.02
done
echo "$count random events, $saved lists saved"
alive || fail "the program died at the end of the run"

# Close what is still open on top of the main window, then ask it to close.
for _ in $(seq 30); do
    mapfile -t windows < <(our_windows | grep -v " Orvane Font Browser$")
    [ ${#windows[@]} -eq 0 ] && break
    read -r wid _ <<<"${windows[0]}"
    xdotool windowactivate --sync "$wid" key --clearmodifiers Escape 2>/dev/null ||
        xdotool key --clearmodifiers Escape
    sleep 0.2
done
wmctrl -i -c "$main" || fail "the main window is gone"
x11_wait_exit "$pid" 15 || fail "no exit within 15 s of the close request (still busy or blocked)"
[ "$X11_EXIT" = 1 ] || fail "exit code $X11_EXIT after the close request, expected 1"

if grep -iE 'invalid (model )?index|negative (size|width|height)|index out of range|ASSERT|AddressSanitizer|runtime error' "$log"; then
    fail "warnings on stderr"
fi
echo "stderr: $(wc -l <"$log") lines, none about indexes or sizes; $(ls "$home" | wc -l) files in the home folder"
