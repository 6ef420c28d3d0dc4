# shellcheck shell=bash
# shellcheck disable=SC2154,SC2034  # set and read by the script that sources it
# Typing into a program in a tmux pane and reading the screen back, as a
# person at a terminal would: what the terminal tests share
# (scripts/terminal_test.sh, scripts/windows_console_test.sh); sourced, not
# run.
#
# The script that sources it sets:
#   scratch      its scratch folder, which holds the tmux servers' sockets
#   socket       the private tmux server's socket, whose pane runs the program
#   timeout      seconds to wait for a prompt or a screen
#   status_file  where the shell around the program leaves its exit status
#   typed_at     -1, before the first line is typed
#
# type_line types a line and Enter; send_keys sends tmux key names (Up, Down,
# Left, Right, Tab, BSpace, C-a, C-d ...) or with -l literal text, without
# Enter; press_enter ends such a line; wait_for waits for a prompt on a new
# line; wait_cursor_line waits for the text before the cursor to match a
# pattern; screen_text, pane_text and block_after read the screen back, and
# cursor_place where the cursor stands on it; expect_same, expect_screen and
# expect_same_bytes compare.

tm() { tmux -u -S "$socket" "$@"; }

# Ends every tmux server whose socket is in the scratch folder.
kill_tmux_servers() {
  local server
  for server in "$scratch"/*.sock; do
    if [ -S "$server" ]; then tmux -S "$server" kill-server 2>/dev/null || true; fi
  done
}

# The whole screen, the scrolled-off lines included, without blanks at the
# ends of lines, blank lines at the end, or tmux's note on a pane that ended.
screen_text() {
  tm capture-pane -p -J -S - -E - | sed 's/[[:blank:]]*$//' | grep -v '^Pane is dead (' |
    awk '/^$/ { blank++; next } { for (; blank > 0; blank--) print ""; print }'
}

# Sets cursor_abs (the cursor's line counted from the first line ever shown),
# before_cursor (the text of the cursor's line up to the cursor, trailing
# blanks kept) and cursor_line (the whole of that line, without trailing
# blanks), from one snapshot of the pane.
read_cursor() {
  local snapshot position cx cy hs line
  snapshot="$(tm display-message -p '#{cursor_x} #{cursor_y} #{history_size}' \; capture-pane -p -N)"
  position="${snapshot%%$'\n'*}"
  read -r cx cy hs <<<"$position"
  line="$(sed -n "$((cy + 2))p" <<<"$snapshot")"
  # shellcheck disable=SC2034  # read by name, in wait_on_cursor_line
  cursor_line="${line%"${line##*[![:blank:]]}"}"
  printf -v line '%-*s' "$cx" "$line"
  before_cursor="${line:0:cx}"
  cursor_abs=$((hs + cy))
}

fail() {
  echo "not ok - $*" >&2
  echo "--- screen (line numbers added) ---" >&2
  screen_text | cat -n >&2 || true
  echo "--- end of screen ---" >&2
  exit 1
}

pass() { echo "ok - $*"; }

# Sends tmux key names, or with -l literal text, without Enter.
send_keys() { tm send-keys "$@"; }

# Presses Enter, ending the line being typed; wait_for then waits for a prompt
# below it.
press_enter() {
  read_cursor
  typed_at=$cursor_abs
  tm send-keys Enter
}

# Types `text` and Enter, as a person at the keyboard.
type_line() {
  tm send-keys -l -- "$1"
  press_enter
}

# Waits until the cursor's line, as read_cursor sets `part` of it
# (before_cursor or cursor_line), matches the extended regular expression
# `pattern`.
wait_on_cursor_line() {
  local part="$1" pattern="$2" what="${3:-$2}" deadline=$((SECONDS + timeout))
  while true; do
    read_cursor
    [[ "${!part}" =~ $pattern ]] && return 0
    ((SECONDS < deadline)) || fail "timed out after ${timeout} s waiting for $what; the cursor line holds '${!part}'"
    sleep 0.05
  done
}

# Waits until the text before the cursor matches `pattern` (anchor it with $
# to mean "right before the cursor").
wait_cursor_line() { wait_on_cursor_line before_cursor "$@"; }

# Waits until the whole of the cursor's line, after the cursor too, matches
# `pattern`.
wait_whole_cursor_line() { wait_on_cursor_line cursor_line "$@"; }

# Waits until a whole line of the screen matches the extended regular
# expression `pattern`: output that leaves the cursor line as it was, such
# as the list of words Tab shows.
wait_screen_line() {
  local pattern="$1" what="${2:-$1}" deadline=$((SECONDS + timeout))
  until grep -Eq -- "$pattern" <<<"$(screen_text)"; do
    ((SECONDS < deadline)) || fail "timed out after ${timeout} s waiting for $what"
    sleep 0.05
  done
}

# Waits until `prompt` stands right before the cursor, on a line below the one
# where the last line was typed: the program has answered and waits again.
wait_for() {
  local prompt="$1" limit="${2:-$timeout}" deadline
  deadline=$((SECONDS + limit))
  while true; do
    read_cursor
    if ((cursor_abs > typed_at)) && [[ "$before_cursor" == *"$prompt" ]]; then return 0; fi
    ((SECONDS < deadline)) || fail "timed out after ${limit} s waiting for the prompt '$prompt'; the cursor line holds '$before_cursor'"
    sleep 0.05
  done
}

# Waits until the program has ended; sets exit_status.
wait_exit() {
  local deadline=$((SECONDS + timeout))
  while true; do
    if [ -f "$status_file" ]; then
      exit_status="$(cat "$status_file")"
      return 0
    fi
    ((SECONDS < deadline)) || fail "timed out after ${timeout} s waiting for the program to end"
    sleep 0.05
  done
}

# Prints the `count` screen lines after the `nth` line that is exactly `line`.
block_after() {
  screen_text | BLOCK_LINE="$1" awk -v nth="$2" -v count="$3" '
    left > 0 { print; if (--left == 0) exit }
    $0 == ENVIRON["BLOCK_LINE"] && ++seen == nth { left = count }'
}

# The last `count` lines of the screen.
screen_tail() { screen_text | tail -n "$1"; }

# Fails unless `actual` equals `expected`, showing both.
expect_same() {
  local what="$1" expected="$2" actual="$3"
  [ "$expected" == "$actual" ] ||
    fail "$what"$'\n'"--- expected ---"$'\n'"$expected"$'\n'"--- actual ---"$'\n'"$actual"
  pass "$what"
}

# Like expect_same, with `actual` the output of the command after `expected`,
# run again until it is `expected`, for up to the timeout: wine's console
# draws the screen in parts, and may be a moment behind the cursor.
expect_screen() {
  local what="$1" expected="$2" actual deadline=$((SECONDS + timeout))
  shift 2
  actual="$("$@")"
  while [ "$expected" != "$actual" ] && ((SECONDS < deadline)); do
    sleep 0.1
    actual="$("$@")"
  done
  expect_same "$what" "$expected" "$actual"
}

# Fails unless the screen, the scrolled-off lines included, has no colour or
# other attribute: tmux's capture with them (-e) holds no escape sequence.
expect_plain_screen() {
  local marked
  marked="$(tm capture-pane -e -p -S - -E - | grep -c $'\e' || true)"
  expect_same "$1 (lines with an escape sequence in capture-pane -e)" 0 "$marked"
}

# Fails unless the file `actual` holds exactly the bytes of the file
# `expected`, showing where they differ (cat -A: ^[ is ESC, ^@ the zero
# byte, ^M CR, M- a byte from 0x80 up).
expect_same_bytes() {
  local what="$1" expected="$2" actual="$3"
  cmp -s -- "$expected" "$actual" ||
    fail "$what"$'\n'"--- cat -A of expected and actual ---"$'\n'"$(diff <(LC_ALL=C cat -A "$expected") \
      <(LC_ALL=C cat -A "$actual" 2>&1) || true)"
  pass "$what"
}

# The visible part of the pane alone (no scrolled-off lines), as screen_text
# gives it: a screen cleared by the program would show here.
pane_text() {
  tm capture-pane -p | sed 's/[[:blank:]]*$//' |
    awk '/^$/ { blank++; next } { for (; blank > 0; blank--) print ""; print }'
}

# The cursor's place on the visible pane, as pane_text shows it: its column
# and its row, counted from 0.
cursor_place() { tm display-message -p '#{cursor_x} #{cursor_y}'; }

# Waits until the file `path` ends with the (ASCII) `text`.
wait_file_end() {
  local path="$1" text="$2" what="$3" deadline=$((SECONDS + timeout))
  until [ -f "$path" ] && [ "$(tail -c "${#text}" "$path")" == "$text" ]; do
    ((SECONDS < deadline)) || fail "timed out after ${timeout} s waiting for $what"
    sleep 0.05
  done
}
