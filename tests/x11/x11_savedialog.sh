#!/bin/bash
# SPDX-License-Identifier: MIT
# "Save" with a real window manager: the dialog comes up centred across the
# screen a third of the way down, the main window dims behind it and comes
# back afterwards, and a name typed without extension is saved as .txt. Saving
# over that file again, answering Yes to the overwrite question, gives the
# keyboard focus back to the main window every time (Qt and openbox used to
# race there, leaving no window with the focus most times).
# Saved to a pipe whose reader stopped reading, the window goes on, the save
# gives up with an error box, and SIGTERM still ends the program.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

x11_require xwininfo python3
[ -x "${ORVANE_BIN:-}" ] || x11_skip "the program was not built"
x11_use_fixture_fonts "Arial" "Trebuchet MS"
x11_start

x11_launch "$ORVANE_BIN"
main=$(x11_wait_window '^Orvane Font Browser$' 30) || fail "the main window never appeared"
x11_wait_opacity "$main" 255 10 || fail "the start-up fade did not finish"

# A pipe whose reader goes away, or a file size limit, ends a write with an
# error, not the program: from the start, before any save.
ignored=$((16#$(awk '/^SigIgn:/ { print $2 }' "/proc/$X11_PID/status")))
[ $((ignored >> (13 - 1) & 1)) -eq 1 ] || fail "SIGPIPE is not ignored from the start"
[ $((ignored >> (25 - 1) & 1)) -eq 1 ] || fail "SIGXFSZ is not ignored from the start"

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

# A reader that shrank the pipe to a page and never reads, the pipe full.
stuck="$out/stuck.txt"
mkfifo "$stuck"
python3 -c '
import fcntl, os, sys, time
fd = os.open(sys.argv[1], os.O_RDWR | os.O_NONBLOCK)
fcntl.fcntl(fd, 1031, 4096)  # F_SETPIPE_SZ
try:
    while True:
        os.write(fd, b"p" * 512)
except BlockingIOError:
    pass
open(sys.argv[2], "w").close()
time.sleep(600)
' "$stuck" "$out/full" &
x11_track_pid $!
for _ in $(seq 50); do
    [ -e "$out/full" ] && break
    sleep 0.1
done
[ -e "$out/full" ] || fail "the pipe was not filled"

# Saves to the pipe, answering Yes to the overwrite question.
save_to_stuck_pipe() {
    xdotool windowactivate --sync "$main" key --clearmodifiers alt+s
    dialog=$(x11_wait_window '^Save Fonts List\.\.\.$' 10) || fail "no save dialog after Alt+S"
    sleep 0.3
    xdotool windowactivate --sync "$dialog" key --clearmodifiers ctrl+a type --delay 20 "$stuck"
    xdotool key --clearmodifiers Return
    # The question comes up with the dialog's title, over it.
    x11__wait_for 10 save_windows_are 2 || fail "no overwrite question for the pipe"
    xdotool key --clearmodifiers alt+y
    x11__wait_for 10 save_windows_are 0 || fail "the save dialog stayed after Yes"
}

save_windows_are() {
    [ "$(xdotool search --onlyvisible --name '^Save Fonts List\.\.\.$' 2>/dev/null | wc -l)" -eq "$1" ]
}

save_to_stuck_pipe
x11_wait_opacity "$main" 255 4 || fail "the window stopped while the save waited for the pipe"
box=$(x11_wait_window '^Font Browser$' 15) || fail "no error box for the pipe that took nothing"
echo "the window came back while the save waited; the save gave up"
xdotool windowactivate --sync "$box" key --clearmodifiers Return
x11_wait_opacity "$main" 255 10 || fail "the main window did not come back after the error box"

save_to_stuck_pipe
sleep 0.5
kill -TERM "$X11_PID"
x11_wait_exit "$X11_PID" 3 || fail "SIGTERM did not end the program while a save waited"
[ "$X11_EXIT" -eq 0 ] || fail "ended by SIGTERM with exit code $X11_EXIT"
echo "SIGTERM ended the program during a waiting save"
