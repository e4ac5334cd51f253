# SPDX-License-Identifier: MIT
# Helpers for tests in a real X server (Xvfb + openbox). Source it from an
# x11_*.sh script; CTest sets ORVANE_BIN, ORVANE_FIXTURES and ORVANE_TESTS_SRC.
#
#   x11_start                         Xvfb and openbox on a free display, DISPLAY exported
#                                     (a screen of X11_SCREEN_SIZE, 1280x1024 unless set)
#   x11_use_fixture_fonts [FAMILY..]  hermetic fonts.conf over the fixture pool
#   x11_launch CMD [ARG..]            runs CMD in the background, stopped at exit; pid in X11_PID
#   x11_wait_window NAME [SECONDS]    prints the id of the first visible window whose
#                                     name matches NAME (a regular expression)
#   x11_opacity WID                   prints the opacity byte 0..255, or "none"
#   x11_wait_opacity WID BYTE [SECONDS]
#   x11_screenshot FILE
#   x11_wait_exit PID [SECONDS]       waits for a launched process; its exit code in X11_EXIT
#   fail MSG / x11_skip MSG           exit 1 / exit 77 (CTest counts 77 as skipped)
#
# For a Wayland client of a weston that logs its protocol (--logger-scopes=proto):
#   weston_window_objects LOG TITLE   "surface xdg toplevel" object numbers of the last
#                                     window of that title
#   weston_client_alive PID WHAT ERR LOG
#                                     fails, quoting the error that ended PID, if it ended
#
# Everything started here is stopped by pid when the script exits.

X11_PIDS=()
X11_TMP=""
X11_PID=""
X11_EXIT=""

fail() {
    echo "FAIL: $*" >&2
    local log
    for log in "$X11_TMP"/*.log; do
        [ -s "$log" ] && { echo "--- $log" >&2; tail -n 20 "$log" >&2; }
    done
    exit 1
}

x11_skip() {
    echo "SKIP: $*" >&2
    exit 77
}

x11_require() {
    local tool
    for tool in "$@"; do
        command -v "$tool" >/dev/null 2>&1 || x11_skip "$tool is not installed"
    done
}

x11__cleanup() {
    local pid i
    # Newest first: the program before the window manager before the server.
    for ((i = ${#X11_PIDS[@]} - 1; i >= 0; i--)); do
        pid=${X11_PIDS[i]}
        kill "$pid" 2>/dev/null || continue
        for _ in $(seq 20); do
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.1
        done
        kill -9 "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
    done
    X11_PIDS=()
    [ -n "$X11_TMP" ] && rm -rf "$X11_TMP"
}
trap x11__cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

x11__tmp() {
    [ -n "$X11_TMP" ] || X11_TMP=$(mktemp -d "${TMPDIR:-/tmp}/orvane-x11-XXXXXX")
}

x11_track_pid() {
    X11_PIDS+=("$1")
}

x11_launch() {
    "$@" &
    X11_PID=$!
    x11_track_pid "$X11_PID"
}

x11__wait_for() {
    # x11__wait_for SECONDS COMMAND..: polls every 0.1 s; a command status of 2 ends it early.
    local deadline=$((SECONDS + $1)) status
    shift
    while :; do
        "$@"
        status=$?
        [ "$status" -eq 0 ] && return 0
        [ "$status" -eq 2 ] && return 1
        [ "$SECONDS" -lt "$deadline" ] || return 1
        sleep 0.1
    done
}

x11__server_answers() {
    xdpyinfo -display "$1" >/dev/null 2>&1 || return 1
}

x11__gone() {
    # A child that ended but was not reaped yet still answers kill -0.
    ! kill -0 "$1" 2>/dev/null || [ "$(awk '{print $3}' "/proc/$1/stat" 2>/dev/null)" = Z ]
}

x11__server_up() {
    # x11__server_up PID N: succeeds once our Xvfb answers on :N; gives up early
    # when it died. The lock file must name our pid: when two scripts race for
    # one number, the loser must not talk to the winner's server.
    x11__gone "$1" && return 2
    [ "$( { tr -d ' \n' <"/tmp/.X$2-lock"; } 2>/dev/null)" = "$1" ] || return 1
    x11__server_answers ":$2"
}

x11__wm_manages() {
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"
}

x11_start() {
    x11_require Xvfb openbox xdpyinfo xprop xdotool
    x11__tmp
    local n pid
    for n in $(seq 90 140); do
        [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
        Xvfb ":$n" -screen 0 "${X11_SCREEN_SIZE:-1280x1024}x24" -nolisten tcp -noreset >"$X11_TMP/xvfb.log" 2>&1 &
        pid=$!
        # Another test may have taken the number in the meantime: then Xvfb exits.
        if x11__wait_for 10 x11__server_up "$pid" "$n"; then
            x11_track_pid "$pid"
            export DISPLAY=":$n"
            break
        fi
        kill "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
    done
    [ -n "${DISPLAY:-}" ] && x11__server_answers "$DISPLAY" || fail "no Xvfb display could be started"
    unset WAYLAND_DISPLAY
    export QT_QPA_PLATFORM=xcb

    openbox --sm-disable >"$X11_TMP/openbox.log" 2>&1 &
    x11_track_pid $!
    x11__wait_for 10 x11__wm_manages || fail "openbox did not take over $DISPLAY"
}

x11_use_fixture_fonts() {
    local pool="${ORVANE_FIXTURES:?ORVANE_FIXTURES is not set}/pool"
    [ -f "$pool/manifest.txt" ] || fail "no fixture fonts in $pool"
    x11__tmp
    local root="$X11_TMP/fontconfig"
    X11_FONT_DIR="$root/fonts"
    rm -rf "$root"
    mkdir -p "$X11_FONT_DIR" "$root/cache"
    local file family style wanted
    while IFS=$'\t' read -r file family style; do
        if [ $# -eq 0 ]; then
            cp "$pool/$file" "$X11_FONT_DIR/"
            continue
        fi
        for wanted in "$@"; do
            [ "$wanted" = "$family" ] && cp "$pool/$file" "$X11_FONT_DIR/"
        done
    done <"$pool/manifest.txt"
    for wanted in "$@"; do
        grep -q -P "\t\Q$wanted\E\t" "$pool/manifest.txt" || fail "no fixture family \"$wanted\""
    done
    # Only this folder, no <include>: the machine's fonts stay out. The cache
    # sits beside the fonts so writing it never looks like a font change.
    cat >"$root/fonts.conf" <<EOF
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <dir>$X11_FONT_DIR</dir>
  <cachedir>$root/cache</cachedir>
</fontconfig>
EOF
    export FONTCONFIG_FILE="$root/fonts.conf"
    export X11_FONT_DIR
}

x11__find_window() {
    xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1
}

x11_wait_window() {
    local name=$1 timeout=${2:-20} wid=""
    local deadline=$((SECONDS + timeout))
    while [ -z "$wid" ]; do
        wid=$(x11__find_window "$name")
        [ -n "$wid" ] && break
        [ "$SECONDS" -lt "$deadline" ] || return 1
        sleep 0.1
    done
    echo "$wid"
}

x11__opacity_of() {
    local value
    value=$(xprop -id "$1" -notype _NET_WM_WINDOW_OPACITY 2>/dev/null |
        sed -n 's/^_NET_WM_WINDOW_OPACITY = \([0-9]*\).*/\1/p')
    [ -n "$value" ] && echo $((value / 0x01010101))
}

x11__parent_of() {
    xwininfo -tree -id "$1" 2>/dev/null | sed -n 's/^ *Parent window id: \(0x[0-9a-f]*\).*/\1/p'
}

x11_opacity() {
    # Qt sets the property on its own window; some window managers copy it to
    # the frame, so look there too, up to (not including) the root.
    local wid=$1 root byte
    root=$(xwininfo -root 2>/dev/null | sed -n 's/.*Window id: \(0x[0-9a-f]*\).*/\1/p')
    while [ -n "$wid" ] && [ $((wid)) -ne $((root)) ]; do
        byte=$(x11__opacity_of "$wid")
        if [ -n "$byte" ]; then
            echo "$byte"
            return 0
        fi
        wid=$(x11__parent_of "$wid")
    done
    echo none
}

# x11_wait_value WANT TIMEOUT WHAT COMMAND...: polls until COMMAND prints WANT.
x11_wait_value() {
    local want=$1 timeout=$2 what=$3 now
    shift 3
    local deadline=$((SECONDS + timeout))
    while :; do
        now=$("$@")
        [ "$now" = "$want" ] && return 0
        if [ "$SECONDS" -ge "$deadline" ]; then
            echo "$what is $now, waited for $want" >&2
            return 1
        fi
        sleep 0.05
    done
}

x11_wait_opacity() {
    x11_wait_value "$2" "${3:-10}" "opacity of $1" x11_opacity "$1"
}

x11_screenshot() {
    import -display "$DISPLAY" -window root "$1"
}

x11_wait_exit() {
    local pid=$1 timeout=${2:-20} i
    x11__wait_for "$timeout" x11__gone "$pid" || return 1
    X11_EXIT=0
    wait "$pid" || X11_EXIT=$?
    # Reaped: never signal that number again, it may belong to someone else now.
    for i in "${!X11_PIDS[@]}"; do
        [ "${X11_PIDS[i]}" = "$pid" ] && unset 'X11_PIDS[i]'
    done
    X11_PIDS=("${X11_PIDS[@]}")
}

# The program and the tools it starts keep files in the user's runtime, cache,
# config and data folders: here they get folders of this test's own, never
# the tester's.
x11__private_folders() {
    x11__tmp
    local home="$X11_TMP/session/home" runtime="$X11_TMP/session/runtime"
    # As on a new account: the XDG folders are made by whoever needs them.
    mkdir -p "$home" "$runtime"
    chmod 700 "$home" "$runtime"
    export HOME="$home" XDG_CACHE_HOME="$home/.cache" XDG_CONFIG_HOME="$home/.config" \
        XDG_DATA_HOME="$home/.local/share" XDG_STATE_HOME="$home/.local/state" XDG_RUNTIME_DIR="$runtime"
}

weston_window_objects() {
    local log=$1 title=$2 toplevel xdg surface
    toplevel=$(sed -n "s/.*rq xdg_toplevel@\([0-9]*\)\.set_title(\"$title\").*/\1/p" "$log" | tail -n 1)
    [ -n "$toplevel" ] || return 1
    xdg=$(sed -n "s/.*rq xdg_surface@\([0-9]*\)\.get_toplevel(new id xdg_toplevel@$toplevel).*/\1/p" "$log" | tail -n 1)
    surface=$(sed -n "s/.*get_xdg_surface(new id xdg_surface@$xdg, wl_surface@\([0-9]*\)).*/\1/p" "$log" | tail -n 1)
    [ -n "$surface" ] && echo "$surface $xdg $toplevel"
}

weston_client_alive() {
    x11__gone "$1" && fail "$2: the program ended ($(grep -m 2 -i -E 'error|fatal' "$3" "$4" | tr '\n' ' '))"
    return 0
}

x11__private_folders
