# Sourced by the shell tests that run the real program in a Wayland session of their own: sway,
# headless (no screen, no input devices; pixels drawn by the CPU), as the unprivileged user nobody,
# since sway refuses root. Input goes in through the compositor's virtual keyboard and pointer, held
# for the whole session by the tests' wayland_input_tool; windows are found in sway's tree (swaymsg),
# and grim takes a screenshot when a step fails. Every wait here has a bound.
# Needs: $work, a scratch directory; fail MESSAGE; $input_tool, the input tool's path; the bounded
# waits of x_session.sh.

wayland_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
# The output's size: the program's window fills it, as sway tiles a lone window.
wayland_width=1600
wayland_height=1000

# as_user COMMAND...: runs COMMAND as nobody, in the session (its Wayland display, its IPC socket,
# the test's home). "${run_as_user[@]}" COMMAND... & does the same in the background, with $! the
# command's own process.
as_user() { "${run_as_user[@]}" "$@"; }

# start_wayland_session: starts sway in $work/wayland, with a home for nobody in $wayland_home, and
# the input tool beside it (its commands on ${input[1]}, its answers on ${input[0]}).
start_wayland_session() {
  wayland_home="$work/home"
  wayland_runtime="$work/wayland"
  # sway listens for its commands where SWAYSOCK says, and swaymsg looks there.
  wayland_ipc="$wayland_runtime/sway-ipc.sock"
  run_as_user=("${wayland_user[@]}" env -i PATH=/usr/bin:/bin HOME="$wayland_home"
    XDG_RUNTIME_DIR="$wayland_runtime" XDG_CONFIG_HOME="$wayland_home/.config"
    XDG_DATA_HOME="$wayland_home/.local/share" XDG_CACHE_HOME="$wayland_home/.cache"
    WAYLAND_DISPLAY=wayland-1 SWAYSOCK="$wayland_ipc" GDK_BACKEND=wayland NO_AT_BRIDGE=1 LANG=C.UTF-8)
  mkdir -p "$wayland_home" "$wayland_runtime"
  chown 65534:65534 "$wayland_home" "$wayland_runtime"
  chmod 0700 "$wayland_runtime"
  chmod a+rx "$work"
  cat > "$work/sway.conf" <<CONFIG
xwayland disable
output HEADLESS-1 resolution ${wayland_width}x${wayland_height} position 0 0
default_border none
default_floating_border none
focus_follows_mouse no
CONFIG
  chmod a+r "$work/sway.conf"
  "${run_as_user[@]}" WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 \
    sway -c "$work/sway.conf" > "$work/sway.log" 2>&1 &
  sway_pid=$!
  wait_until 20 test -S "$wayland_ipc" || { cat "$work/sway.log" >&2; fail "sway did not start within 20 s"; }
  wait_until 10 test -S "$wayland_runtime/wayland-1" || fail "sway's Wayland socket did not appear"
  # A keyboard and a pointer for the whole session, from before the program's window maps: sway gives
  # a window the keyboard only when the seat has one as the window maps. wtype would bring a keyboard
  # of its own for each run, with a keymap of the keys it types alone; GTK keeps its key bindings
  # (Enter on a focused button) for the keymap it had first, and misses them under the next.
  coproc input { exec "${run_as_user[@]}" "$input_tool"; }
  input_pid=$input_PID
  wait_until 10 seat_has keyboard || fail "sway did not take the test's keyboard"
  wait_until 10 seat_has pointer || fail "sway did not take the test's pointer"
}

# seat_has keyboard|pointer: whether sway's seat has one now.
seat_has() {
  local bit
  [[ $1 == pointer ]] && bit=1 || bit=2
  local capabilities
  capabilities=$(as_user swaymsg -t get_seats | python3 -c 'import json, sys; print(json.load(sys.stdin)[0]["capabilities"])')
  (((capabilities & bit) != 0))
}

# stop_wayland_session: ends the input tool and sway, and waits for sway (5 s at most), so that
# nothing of the session writes in $work any more.
stop_wayland_session() {
  [[ -n "${input_pid:-}" ]] && kill "$input_pid" 2>/dev/null || true
  if [[ -n "${sway_pid:-}" ]]; then
    kill "$sway_pid" 2>/dev/null || true
    wait_for_end "$sway_pid" 5 || kill -9 "$sway_pid" 2>/dev/null || true
  fi
  input_pid= sway_pid=
}

# remove_work: removes $work once the processes nobody ran there (the engine's, which end a moment
# after the program) have let it go.
remove_work() {
  local deadline=$((SECONDS + 5))
  until rm -rf "$work" 2>/dev/null; do
    ((SECONDS <= deadline)) || { echo "could not remove $work" >&2; return 0; }
    sleep 0.2
  done
}

# input_command COMMAND: one command of the input tool (move X Y, click BUTTON [N], key KEY...,
# keydown KEY, keyup KEY), done once the compositor has it.
input_command() {
  local answer=
  echo "$*" >&"${input[1]}"
  read -r -t 10 answer <&"${input[0]}" || fail "the input tool did not answer '$*'"
  [[ "$answer" == ok ]] || fail "the input tool: $answer"
}
# click_at X Y [BUTTON [COUNT]]: moves the pointer there and clicks.
click_at() {
  input_command move "$1" "$2"
  input_command click "${3:-left}" "${4:-1}"
}
# keys KEY...: each key pressed and released in turn, by its keysym's name (Return, Escape, Down).
keys() { input_command key "$@"; }

sway_tree() { as_user swaymsg -t get_tree; }
# find_window TITLE SECONDS: waits for a window titled TITLE; leaves its sway id in $window_id and its
# area in $window_x $window_y $window_width $window_height.
find_window() {
  local deadline=$((SECONDS + $2)) found
  while ((SECONDS <= deadline)); do
    if found=$(sway_tree | python3 "$(dirname "${BASH_SOURCE[0]}")/sway_windows.py" find "$1"); then
      read -r window_id window_x window_y window_width window_height <<< "$found"
      return 0
    fi
    sleep 0.1
  done
  return 1
}
# place_window ID: the area of the window with sway's ID now, in $window_x ... as find_window leaves it.
place_window() {
  local found
  found=$(sway_tree | python3 "$(dirname "${BASH_SOURCE[0]}")/sway_windows.py" place "$1") || return 1
  read -r window_id window_x window_y window_width window_height <<< "$found"
}
window_count() { sway_tree | python3 "$(dirname "${BASH_SOURCE[0]}")/sway_windows.py" count "$1"; }
window_titles() { sway_tree | python3 "$(dirname "${BASH_SOURCE[0]}")/sway_windows.py" titles; }
# close_window ID: asks the window to close, as its close button or the desktop's shortcut would.
close_window() { as_user swaymsg "[con_id=$1] kill" >/dev/null; }

# screenshot NAME: the output as it is now, kept in $QUORVEL_TEST_SHOTS (the system's temporary
# folder by default); prints where.
screenshot() {
  local folder=${QUORVEL_TEST_SHOTS:-${TMPDIR:-/tmp}}
  as_user grim "$wayland_home/shot.png" 2>/dev/null || return 0
  cp "$wayland_home/shot.png" "$folder/quorvel-wayland-$1.png" 2>/dev/null &&
    echo "screenshot: $folder/quorvel-wayland-$1.png" >&2
}
