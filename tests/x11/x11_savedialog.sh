#!/bin/bash
# SPDX-License-Identifier: MIT
# "Save" with a real window manager: the dialog comes up centred across the
# screen a third of the way down, the main window dims behind it and comes
# back afterwards, and a name typed without extension is saved as .txt. Saving
# over that file again, answering Yes to the overwrite question, gives the
# keyboard focus back to the main window every time (Qt and openbox used to
# race there, leaving no window with the focus most times).
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

x11_require xwininfo
[ -x "${ORVANE_BIN:-}" ] || x11_skip "the program was not built"
x11_use_fixture_fonts "Arial" "Trebuchet MS"
x11_start

x11_launch "$ORVANE_BIN"
main=$(x11_wait_window '^Orvane Font Browser$' 30) || fail "the main window never appeared"
x11_wait_opacity "$main" 255 10 || fail "the start-up fade did not finish"

xdotool windowactivate --sync "$main" key --clearmodifiers alt+s
dialog=$(x11_wait_window '^Save Fonts List\.\.\.$' 10) || fail "no save dialog after Alt+S"
x11_wait_opacity "$main" 80 10 || fail "the main window did not dim behind the dialog"

# Where the window manager shows it, frame included.
sleep 0.3
frame=$(x11__parent_of "$dialog")
root=$(xwininfo -root | sed -n 's/.*Window id: \(0x[0-9a-f]*\).*/\1/p')
while [ -n "$frame" ] && [ "$(x11__parent_of "$frame")" != "$root" ]; do
    frame=$(x11__parent_of "$frame")
done
read -r x y w h < <(xwininfo -id "$frame" |
    awk '/Absolute upper-left X/{x=$NF} /Absolute upper-left Y/{y=$NF} /Width/{w=$NF} /Height/{h=$NF}
         END{print x, y, w, h}')
want_x=$(((1280 - w) / 2))
want_y=$(((1024 - h) / 3))
echo "dialog frame ${w}x${h} at $x,$y; centred and a third down is $want_x,$want_y"
[ $((x - want_x)) -le 2 ] && [ $((want_x - x)) -le 2 ] || fail "dialog at x=$x, expected $want_x"
[ $((y - want_y)) -le 2 ] && [ $((want_y - y)) -le 2 ] || fail "dialog at y=$y, expected $want_y"

# The name field has the focus; replace its text and confirm.
out="$X11_TMP/saved"
mkdir -p "$out"
xdotool windowactivate --sync "$dialog" key --clearmodifiers ctrl+a type --delay 20 "$out/list"
xdotool key --clearmodifiers Return
for _ in $(seq 50); do
    [ -s "$out/list.txt" ] && break
    sleep 0.1
done
[ -f "$out/list.txt" ] || fail "nothing saved: $(ls -A "$out")"
expected=$(printf 'Arial\r\nDefault\r\nTrebuchet MS\r\n' | od -An -tx1)
[ "$(od -An -tx1 "$out/list.txt")" = "$expected" ] || fail "unexpected file: $(od -c "$out/list.txt")"
x11_wait_opacity "$main" 255 10 || fail "the main window stayed dim after the dialog closed"
echo "saved $(stat -c %s "$out/list.txt") bytes; window back at 255"

# The main window, active and with the X input focus: "active focus".
main_focus() {
    echo "$(xdotool getactivewindow 2>/dev/null) $(xdotool getwindowfocus 2>/dev/null)"
}
for trial in 1 2 3 4 5; do
    xdotool windowactivate --sync "$main" key --clearmodifiers alt+s
    dialog=$(x11_wait_window '^Save Fonts List\.\.\.$' 10) || fail "trial $trial: no save dialog"
    xdotool windowactivate --sync "$dialog" key --clearmodifiers ctrl+a type --delay 10 "$out/list"
    xdotool key --clearmodifiers Return
    # The overwrite question is a second window with the dialog's caption.
    box=""
    for _ in $(seq 50); do
        box=$(xdotool search --onlyvisible --name '^Save Fonts List\.\.\.$' | grep -v -x "$dialog" | head -n 1)
        [ -n "$box" ] && break
        sleep 0.1
    done
    [ -n "$box" ] || fail "trial $trial: no overwrite question"
    xdotool windowactivate --sync "$box" key --clearmodifiers alt+y
    x11_wait_value "$main $main" 5 "trial $trial: the active and the focused window" main_focus ||
        fail "trial $trial: the main window did not get the focus back after the overwrite question"
    x11_wait_opacity "$main" 255 10 || fail "trial $trial: the main window stayed dim"
done
echo "focus back on the main window after five overwrites"
