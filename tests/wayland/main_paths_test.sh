#!/usr/bin/env bash
# The real program (its build that finds the publisher on loopback) in a Wayland session of its own:
# sway, headless, as the unprivileged user nobody, the program on GTK's Wayland backend. Input is the
# compositor's virtual keyboard and pointer, as a desktop's own; what happened is read from the paths
# the loopback server answered, sway's windows and the files the program wrote. The main paths:
#  1. start: the window shows with the publisher's list;
#  2. an entry opened from the keyboard, and one of the second tab with a double click;
#  3. the right click withheld from the page, a left click reaching it;
#  4. a click's window.open: one window of the program's own;
#  5. a page's alert: the program's own dialog, answered with Enter;
#  6. a download: the desktop's save dialog, answered with Enter, the file saved;
#  7. the close question for a page that asks before being left: Escape stays, Enter leaves, the
#     program ends with 0.
set -euo pipefail
app=$1 serve=$2 input_tool=$3 port=$4
# The bounded waits, a loopback of the test's own, and the Wayland session.
source "$(dirname "$0")/../support/x_session.sh"
source "$(dirname "$0")/../support/wayland_session.sh"
use_own_loopback "$0" "$@"

work=$(mktemp -d)
program_pid=
server_pid=
cleanup() {
  [[ -n "$program_pid" ]] && kill -9 "$program_pid" 2>/dev/null || true
  [[ -n "$server_pid" ]] && kill "$server_pid" 2>/dev/null || true
  stop_wayland_session
  remove_work
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  screenshot "$(date +%s)-failed" || true
  [[ -f "$work/program.err" ]] && tail -20 "$work/program.err" >&2
  echo "windows: $(window_titles 2>/dev/null | tr '\n' '|')" >&2
  exit 1
}
title="Quorvel私服搜索工具"
no_window() { [[ $(window_count "$1") -eq 0 ]]; }
cp "$input_tool" "$work/input_tool" && chmod a+rx "$work/input_tool" && input_tool="$work/input_tool"

# The list: the keyboard's entry first, then the page every other step uses, on the first tab; one
# entry on the second tab.
{
  echo "Keys=127.0.0.1:$port/keys.html=0=0"
  for _ in $(seq 30); do echo "Page=127.0.0.1:$port/page.html=0=0"; done
  echo "Second=127.0.0.1:$port/second.html=1=0"
} > "$work/list.txt"
# The page: four big buttons, placed where the test clicks them. The first reports each button
# pressed on it; the page asks before being left once it has been used.
cat > "$work/page.html" <<'PAGE'
<!DOCTYPE html><html><head><title>Page</title>
<style>body { margin: 0 } button { position: absolute; width: 260px; height: 200px; }</style></head><body>
<button id="press" style="left: 20px; top: 20px">press</button>
<button id="open" style="left: 300px; top: 20px" onclick="window.open('/opened.html', '', 'width=400,height=300')">open</button>
<button id="alert" style="left: 580px; top: 20px" onclick="alert('Hello from the page'); fetch('/alerted')">alert</button>
<button id="save" style="left: 20px; top: 260px" onclick="fetchFile()">save</button>
<script>
// In a frame of its own, so that the page stays (and does not ask before being left).
function fetchFile() {
  const frame = document.createElement('iframe');
  frame.style.display = 'none';
  frame.src = '/file.bin';
  document.body.appendChild(frame);
}
// The left press says how many right presses came before it: one request, so no order of requests
// can hide a right press that reached the page.
let rights = 0;
document.getElementById('press').addEventListener('mousedown', e => {
  if (e.button == 2) ++rights;
  if (e.button == 0) fetch('/press-0-after-' + rights);
});
addEventListener('contextmenu', e => e.preventDefault());
addEventListener('beforeunload', e => { e.preventDefault(); e.returnValue = ''; });
addEventListener('load', () => requestAnimationFrame(() => requestAnimationFrame(() => fetch('/ready'))));
</script></body></html>
PAGE
echo '<!DOCTYPE html><title>Keys</title><body>keys</body>' > "$work/keys.html"
echo '<!DOCTYPE html><title>Second</title><body>second</body>' > "$work/second.html"
echo '<!DOCTYPE html><title>Opened by a click</title><body>opened</body>' > "$work/opened.html"
echo ok > "$work/ok.txt"
head -c 65536 /dev/urandom > "$work/file.bin"
routes=(/sf_html/Website_sffb.txt="$work/list.txt" /page.html="$work/page.html" /keys.html="$work/keys.html"
  /second.html="$work/second.html" /opened.html="$work/opened.html" /file.bin="@attachment:$work/file.bin"
  /ready="$work/ok.txt" /alerted="$work/ok.txt" /press-0-after-0="$work/ok.txt" /press-0-after-1="$work/ok.txt")
"$serve" "$port" "${routes[@]}" > "$work/served" &
server_pid=$!
wait_until 10 served listening || fail "the page server did not start"

start_wayland_session
mkdir "$work/program" && cp "$app" "$work/program/quorvel-search" && chmod -R a+rX "$work/program"
started=$SECONDS

# 1. Start.
"${run_as_user[@]}" "$work/program/quorvel-search" 2> "$work/program.err" &
program_pid=$!
find_window "$title" 60 || fail "the window did not show within 60 s"
wait_until 30 served /sf_html/Website_sffb.txt || fail "the list was not fetched from the loopback publisher"
main_id=$window_id main_x=$window_x main_y=$window_y main_width=$window_width
echo "ok: the window shows (${window_width}x${window_height} at $window_x,$window_y, placed by the compositor)"

# 2. The keyboard: a single click selects the first entry (and gives the list the keyboard focus),
# Enter opens it. The tabs' labels and the lists' first rows lie where the program lays them out at
# 1600 pixels wide: the labels 18 pixels down, the first row 50.
tab_y=$((main_y + 18)) row_y=$((main_y + 50)) list_x=$((main_x + main_width - 160))
click_at "$list_x" "$row_y"
keys Return
wait_until 60 served /keys.html || fail "Enter on the selected entry did not open it"
echo "ok: an entry opens from the keyboard"
# The second tab, and its entry with a double click; then the first tab's next entry from the keyboard.
# The tab's list is laid out once the switch has been handled, which nothing outside shows: the
# presses wait a moment for it.
click_at $((main_x + main_width - 58)) "$tab_y"
sleep 0.5
click_at "$list_x" "$row_y" left 2
wait_until 30 served /second.html || fail "a double click on the second tab's entry did not open it"
click_at $((main_x + main_width - 160)) "$tab_y"
sleep 0.5
click_at "$list_x" "$row_y"
keys Down Return
wait_until 30 served /page.html || fail "Down and Enter on the first tab did not open its next entry"
wait_until 30 served /ready || fail "the entry's page did not finish loading"
echo "ok: the lists: the second tab's entry opens with a double click, the first tab's from the keyboard"

# 3. The right click is withheld from the page; the left click after it arrives.
click_at $((main_x + 150)) $((main_y + 120)) right
click_at $((main_x + 150)) $((main_y + 120)) left
left_press_served() { served /press-0-after-0 || served /press-0-after-1; }
wait_until 30 left_press_served || fail "the left click did not reach the page"
served /press-0-after-0 || fail "the right click reached the page"
echo "ok: the right click is withheld, the left click reaches the page"

# 4. A click's window.open opens one window of the program's own.
click_at $((main_x + 430)) $((main_y + 120))
find_window "Opened by a click" 30 || fail "the click's window.open showed no window"
[[ $(window_count "Opened by a click") -eq 1 ]] || fail "more than one window opened"
alive "$program_pid" || fail "the program ended on the new window"
close_window "$window_id"
wait_until 20 no_window "Opened by a click" || fail "the new window did not close"
echo "ok: a click's window.open opens one window of the program's own"
place_window "$main_id" || fail "the main window went"
main_x=$window_x main_y=$window_y

# 5. A page's alert: the program's dialog, answered with Enter, and the page goes on.
click_at $((main_x + 710)) $((main_y + 120))
find_window "The page at 127.0.0.1:$port says" 30 || fail "the page's alert showed no dialog"
keys Return
wait_until 30 served /alerted || fail "Enter did not answer the page's alert"
echo "ok: a page's alert is the program's own dialog, and Enter answers it"

# 6. A download asks with the desktop's save dialog; Enter saves it in the home folder.
place_window "$main_id" || fail "the main window went"
click_at $((window_x + 150)) $((window_y + 360))
find_window "Save the download as" 30 || fail "the download showed no save dialog"
keys Return
wait_until 30 cmp -s "$work/file.bin" "$wayland_home/file.bin" || fail "the download was not saved whole"
echo "ok: a download asks with the save dialog and is saved"

# 7. Closing with a page that asks before being left: Escape stays, Enter leaves.
close_window "$main_id"
find_window "Leave this page?" 30 || fail "closing with the page did not ask"
keys Escape
wait_until 20 no_window "Leave this page?" || fail "the question stayed after Escape"
alive "$program_pid" || fail "the program ended although the user chose to stay"
close_window "$main_id"
find_window "Leave this page?" 30 || fail "the second close did not ask"
keys Return
wait_for_end "$program_pid" 20 || fail "the program did not end within 20 s of Leave"
program_pid=
[[ $exit_status -eq 0 ]] || fail "the program ended with $exit_status"
echo "ok: the close question: Escape stays, Enter leaves and the program ends with 0"
echo "the Wayland session's main paths took $((SECONDS - started)) s"
echo "7 passed, 0 failed"
