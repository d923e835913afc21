#!/usr/bin/env bash
# The real program (its build that finds the publisher on loopback), on an X server of its own, keeps
# what a browser keeps: a page sets a lasting cookie, a session cookie and a local storage item; the
# program is closed and started again with the same home, and the page then sees the lasting cookie
# and the item, not the session cookie. The folders the data lives in are the user's alone, one there
# before at 0755 too. Two copies running at once with that home each keep a cookie, and a later start
# sees both. Then, run as an unprivileged user whose home is read-only, the page still opens and one
# line on standard error names the folder the data could not be kept in.
set -euo pipefail
app=$1 serve=$2 xtool=$3 port=$4
# The X server of our own, the bounded waits, and a loopback of the test's own.
source "$(dirname "$0")/../support/x_session.sh"
use_own_loopback "$0" "$@"

work=$(mktemp -d)
chmod 755 "$work"
pids=()
server_pid=
cleanup() {
  for pid in "${pids[@]}" $server_pid; do kill "$pid" 2>/dev/null || true; done
  stop_x_server
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
mode_of() { stat -c %a "$1"; }

# One page at /site.html, /a.html and /b.html. It says what it sees by asking for
# /seen-PAGE-keepK-sessionS-itemI-aA-bB, each 0 or 1 (the server logs the targets of its routes),
# then stores: the site page a lasting cookie, a session cookie and an item; the pages a and b a
# lasting cookie of their name. Last it asks for /stored-PAGE.
cat > "$work/page.html" <<'PAGE'
<!DOCTYPE html><html><head><title>Site</title></head><body><p>site</p>
<script>
const page = location.pathname.slice(1, -'.html'.length);
const has = (cookie) => document.cookie.split('; ').includes(cookie) ? 1 : 0;
const item = localStorage.getItem('item') === 'kept' ? 1 : 0;
fetch(`/seen-${page}-keep${has('keep=1')}-session${has('session=1')}-item${item}-a${has('a=1')}-b${has('b=1')}`)
  .then(() => {
    if (page === 'site') {
      document.cookie = 'keep=1; max-age=86400; path=/';
      document.cookie = 'session=1; path=/';
      localStorage.setItem('item', 'kept');
    } else {
      document.cookie = `${page}=1; max-age=86400; path=/`;
    }
    return fetch(`/stored-${page}`);
  });
</script>
</body></html>
PAGE
echo ok > "$work/ok.txt"
routes=()
for page in site a b; do
  routes+=("/$page.html=$work/page.html" "/stored-$page=$work/ok.txt")
  for seen in {0,1}-session{0,1}-item{0,1}-a{0,1}-b{0,1}; do
    routes+=("/seen-$page-keep$seen=$work/ok.txt")
  done
done
: > "$work/served"

# serve_list PAGE: (re)starts the publisher with a list whose every entry is PAGE.
serve_list() {
  [[ -n "$server_pid" ]] && { kill "$server_pid"; wait "$server_pid" || true; }
  for _ in $(seq 40); do echo "Site=127.0.0.1:$port/$1.html=0=0"; done > "$work/list.txt"
  local before
  before=$(grep -c '^listening$' "$work/served" || true)
  "$serve" "$port" /sf_html/Website_sffb.txt="$work/list.txt" "${routes[@]}" >> "$work/served" &
  server_pid=$!
  wait_until 10 eval '[[ $(grep -c "^listening$" "$work/served") -gt $before ]]' ||
    fail "the page server did not start"
}

start_x_server
mkdir "$work/program" && cp "$app" "$work/program/quorvel-search"

# start_program NAME [COMMAND PREFIX...]: starts the program with HOME and the XDG folders of $home;
# leaves its pid and window in pid_NAME and window_NAME once it answers a ping.
start_program() {
  local name=$1 pid window
  shift
  "$@" env -u XAUTHORITY HOME="$home" XDG_DATA_HOME="$home/.local/share" XDG_CACHE_HOME="$home/.cache" \
    XDG_RUNTIME_DIR= "$work/program/quorvel-search" 2> "$work/$name.err" &
  pid=$!
  pids+=("$pid")
  wait_until 60 eval 'window=$(xdotool search --all --onlyvisible --pid '"$pid"' --class quorvel-search)' ||
    fail "$name: the window did not open"
  "$xtool" ping "$window" 60 || fail "$name: the program did not answer a ping"
  printf -v "pid_$name" %s "$pid"
  printf -v "window_$name" %s "$window"
}

# visit NAME PAGE: one double-click in the list of program NAME opens PAGE; waits for the page to
# have stored its data, and leaves what it saw in $seen.
visit() {
  local window_variable="window_$1"
  local window=${!window_variable} marker="^/stored-$2\$" before
  before=$(grep -c "$marker" "$work/served" || true)
  xdotool windowraise "$window"
  eval "$(xdotool getwindowgeometry --shell "$window")"
  xdotool mousemove $((X + WIDTH - 160)) $((Y + 150)) click --repeat 2 --delay 60 1
  wait_until 60 eval '[[ $(grep -c "$marker" "$work/served") -gt $before ]]' ||
    { cat "$work/$1.err" >&2; fail "$1: the page $2 did not run"; }
  seen=$(grep "^/seen-$2-" "$work/served" | tail -n 1)
}

# close_program NAME: closes its window and waits for it to end with 0.
close_program() {
  local pid_variable="pid_$1" window_variable="window_$1"
  "$xtool" close "${!window_variable}"
  wait_for_end "${!pid_variable}" 30 || fail "$1: the program did not end within 30 s of its window being closed"
  [[ $exit_status -eq 0 ]] || { cat "$work/$1.err" >&2; fail "$1: the program ended with $exit_status"; }
}

# 1. Two starts with the same home. The program's data folder is there already, made 0755 by the
# engine's defaults in an earlier version.
home="$work/home"
mkdir -p "$home/.local/share/quorvel-search"
chmod 755 "$home/.local/share/quorvel-search"
serve_list site
start_program first && visit first site && close_program first
[[ "$seen" == /seen-site-keep0-session0-item0-a0-b0 ]] || fail "the first start saw stored data: $seen"
start_program second && visit second site && close_program second
[[ "$seen" == /seen-site-keep1-session0-item1-a0-b0 ]] ||
  fail "the second start should see the lasting cookie and the item, not the session cookie: $seen"
echo "ok: a lasting cookie and a local storage item survive a restart, a session cookie does not"

for folder in .local/share/quorvel-search .local/share/quorvel-search/web .cache/quorvel-search; do
  [[ $(mode_of "$home/$folder") == 700 ]] || fail "$folder has mode $(mode_of "$home/$folder"), not 700"
done
store="$home/.local/share/quorvel-search/web/cookies.sqlite"
[[ -s "$store" ]] || fail "no cookie store in the web folder"
# An SQLite database, which two copies at once share under its locks; the engine's text store would
# rewrite the whole file under the other copy. The lasting cookie is in it, by its name.
head -c 16 "$store" | cmp -s - <(printf 'SQLite format 3\0') || fail "the cookie store is no SQLite database"
grep -aq 'keep' "$store" || fail "the lasting cookie is not in the cookie store"
[[ ! -e "$home/.local/share/quorvel-search/localstorage" ]] || fail "local storage outside the web folder"
for run in first second; do
  if grep -q "web data" "$work/$run.err"; then fail "the $run start said: $(cat "$work/$run.err")"; fi
done
echo "ok: the data folder, its web folder and the cache folder are 0700, the cookies in an SQLite database at web/cookies.sqlite"

# 2. Two copies at once: both engines hold the store open before either page keeps its cookie.
serve_list a
start_program a
serve_list b
start_program b
visit a a
visit b b
close_program a
close_program b
serve_list site
start_program third && visit third site && close_program third
[[ "$seen" == /seen-site-keep1-session0-item1-a1-b1 ]] ||
  fail "a start after two copies at once should see both copies' cookies and the first ones: $seen"
echo "ok: two copies at once keep both their cookies, and neither loses the other's"

# 3. An unprivileged user whose home cannot hold a folder. The program's folder is theirs, so the
# list file has its place.
if [[ $(id -u) -eq 0 ]]; then
  home="$work/locked"
  mkdir "$home" && chmod 555 "$home"
  chown 65534:65534 "$work/program"
  start_program locked setpriv --reuid=65534 --regid=65534 --clear-groups
  visit locked site
  close_program locked
  [[ "$seen" == /seen-site-keep0-session0-item0-a0-b0 ]] || fail "the locked start saw stored data: $seen"
  lines=$(grep -c "web data" "$work/locked.err" || true)
  [[ $lines -eq 1 ]] || fail "expected one line about the web data, got: $(cat "$work/locked.err")"
  grep -q "$home/.local/share/quorvel-search/web/" "$work/locked.err" ||
    fail "the line does not name the folder: $(cat "$work/locked.err")"
  [[ -z "$(ls -A "$home")" ]] || fail "something was written in the read-only home"
  echo "ok: with a read-only home the page opens and one line names $home/.local/share/quorvel-search/web/"
  echo "4 passed, 0 failed"
else
  echo "3 passed, 0 failed (the read-only home needs root to run as another user)"
fi
