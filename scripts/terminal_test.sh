#!/usr/bin/env bash
# Real-terminal test: runs quorvel in a tmux pane, which is a pseudo-terminal
# with a terminal emulator behind it, and types a whole session line by line
# as a person would. Before each line it waits for the prompt to be on the
# screen with the cursor right behind it, which proves that the program
# flushes its output before every read. Then it checks what the screen shows
# and the files that the session saved.
#
# Usage: scripts/terminal_test.sh [path/to/quorvel]    (default: build/quorvel)
# Environment:
#   TERMINAL_TEST_TIMEOUT  seconds to wait for each prompt or screen (default 10)
#   TERMINAL_TEST_KEEP=1   keep the scratch folder, and say where it is
#
# To add steps (for instance for line editing: history, completion, cursor
# keys), use the helpers below: type_line types a line and Enter; send_keys
# sends tmux key names (Up, Down, Left, Right, Tab, BSpace, C-a, C-d ...) or
# with -l literal text, without Enter; press_enter ends such a line;
# wait_for waits for a prompt on a new line; wait_cursor_line waits for the
# text before the cursor to match a pattern; screen_text and block_after read
# the screen back. For example, Tab completion then the history:
#   send_keys -l "ab"; send_keys Tab; wait_cursor_line 'Command>about$'
#   press_enter; wait_for "Command>"
#   send_keys Up; wait_cursor_line 'Command>about$'; send_keys C-u
set -euo pipefail
# A UTF-8 locale, as on every current desktop: the terminal, the program and
# this script (which measures the screen in characters) take it alike.
export LC_ALL=C.UTF-8

root="$(cd "$(dirname "$0")/.." && pwd)"
program="$(realpath "${1:-$root/build/quorvel}")"
timeout="${TERMINAL_TEST_TIMEOUT:-10}"
[ -x "$program" ] || { echo "terminal test: no program at $program (build it first)" >&2; exit 1; }
command -v tmux >/dev/null || { echo "terminal test: tmux is missing (scripts/install-deps.sh tmux)" >&2; exit 1; }

scratch="$(mktemp -d "${TMPDIR:-/tmp}/quorvel-terminal-XXXXXX")"
work="$scratch/work"  # the program's folder: in.txt, then what the session saves
mkdir "$work"
cp "$root/data/in.txt" "$work/in.txt"
socket="$scratch/tmux.sock"  # a private tmux server, so no other session is touched

cleanup() {
  tmux -S "$socket" kill-server 2>/dev/null || true
  if [ "${TERMINAL_TEST_KEEP:-0}" = 1 ]; then
    echo "terminal test: scratch folder kept at $scratch"
  else
    rm -rf "$scratch"
  fi
}
trap cleanup EXIT

tm() { tmux -u -S "$socket" "$@"; }

# ---------------------------------------------------------------------------
# Reading the screen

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

# ---------------------------------------------------------------------------
# Typing

typed_at=-1  # cursor_abs when the last line was typed; a prompt must come after it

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
  local prompt="$1" deadline=$((SECONDS + timeout))
  while true; do
    read_cursor
    if ((cursor_abs > typed_at)) && [[ "$before_cursor" == *"$prompt" ]]; then return 0; fi
    ((SECONDS < deadline)) || fail "timed out after ${timeout} s waiting for the prompt '$prompt'; the cursor line holds '$before_cursor'"
    sleep 0.05
  done
}

# Waits until the program has ended; sets exit_status.
wait_exit() {
  local deadline=$((SECONDS + timeout))
  while true; do
    if [ -f "$scratch/status" ]; then
      exit_status="$(cat "$scratch/status")"
      return 0
    fi
    ((SECONDS < deadline)) || fail "timed out after ${timeout} s waiting for the program to end"
    sleep 0.05
  done
}

# Prints the `count` screen lines after the `nth` line that is exactly `line`.
block_after() {
  screen_text | awk -v line="$1" -v nth="$2" -v count="$3" '
    left > 0 { print; if (--left == 0) exit }
    $0 == line && ++seen == nth { left = count }'
}

# Fails unless `actual` equals `expected`, showing both.
expect_same() {
  local what="$1" expected="$2" actual="$3"
  [ "$expected" == "$actual" ] ||
    fail "$what"$'\n'"--- expected ---"$'\n'"$expected"$'\n'"--- actual ---"$'\n'"$actual"
  pass "$what"
}

# ---------------------------------------------------------------------------
# What the screen should show, from the same program with piped input

reference="$scratch/reference"
mkdir "$reference"
cp "$root/data/in.txt" "$reference/in.txt"
# Piped, the table follows the prompt on the prompt's line: no echo.
table="$(cd "$reference" && printf 'show\nexit\n' | "$program" | sed -n '3,44p' | sed '1s/^Command>//')"
[ "$(wc -l <<<"$table")" -eq 42 ] || fail "the piped reference run gave no table of 42 rows"
numbered="$(awk '{ printf "%4d%s\n", NR, $0 }' <<<"$table")"
swapped_numbered="$(awk 'NR == 1 { first = $0; next } NR == 2 { print; print first; next } { print }' <<<"$table" |
  awk '{ printf "%4d%s\n", NR, $0 }')"
swapped_table="$(cut -c5- <<<"$swapped_numbered")"

# ---------------------------------------------------------------------------
# The session

printf 'set -g remain-on-exit on\nset -g history-limit 50000\nset -g status off\n' >"$scratch/tmux.conf"
# The shell around the program stands for the user's shell: it writes its
# "prompt" right where the program left the cursor, and keeps the status.
# shellcheck disable=SC2016  # expanded by the inner sh, on purpose
tm -f "$scratch/tmux.conf" new-session -d -x 120 -y 40 -c "$work" \
  sh -c '"$1"; status=$?; printf "[exit %s]\n" "$status"; echo "$status" >"$2.new"; mv "$2.new" "$2"' \
  sh "$program" "$scratch/status"

wait_for "Command>"
expect_same "start: the load messages, then the prompt" \
  $'Loading...\nData Loaded.\nCommand>' "$(screen_text | sed -n 1,3p)"

type_line "show"
wait_for "Command>"
expect_same "show: the ranking table" "$table" "$(block_after "Command>show" 1 42)"

type_line "sort"
wait_for 'Command\sort>'
type_line "show"
wait_for 'Command\sort>'
expect_same "sort, show: the numbered table" "$numbered" "$(block_after 'Command\sort>show' 1 42)"

type_line "swap"
wait_for "President #1's Number: "
expect_same "swap: the numbered table before the question" "$numbered" "$(block_after 'Command\sort>swap' 1 42)"
type_line "1"
wait_for "President #2's Number: "
type_line "2"
wait_for 'Command\sort>'
expect_same "swap: the two questions, then the prompt" \
  $'President #1\'s Number: 1\nPresident #2\'s Number: 2\nCommand\\sort>' \
  "$(block_after 'Command\sort>swap' 1 45 | tail -3)"
type_line "show"
wait_for 'Command\sort>'
expect_same "swap 1 and 2: the first two rows exchanged, the rest in place" \
  "$swapped_numbered" "$(block_after 'Command\sort>show' 2 42)"
type_line "done"
wait_for "Command>"

type_line "load"
wait_for "Are you sure you want to load (y/n)? "
type_line "n"
wait_for "Command>"
expect_same "load unsaved: the warning and the question, answered no" \
  $'WARNING!  President ranking has not been saved!\nAre you sure you want to load (y/n)? n\nCommand>' \
  "$(block_after "Command>load" 1 3)"

type_line "save"
wait_for "Save to default file (y/n)? "
type_line "n"
wait_for "Input file name: "
type_line "ranks.txt"
wait_for "Command>"
expect_same "save to another file: the dialogue" \
  $'Saving...\nSave to default file (y/n)? n\nInput file name: ranks.txt\nSave complete.\nCommand>' \
  "$(block_after "Command>save" 1 5)"
expect_same "save: the folder holds both files and nothing else" $'in.txt\nranks.txt' "$(ls -A "$work")"
expect_same "save: in.txt holds the 42 records, the first two exchanged" \
  "$(sed -n 2p "$root/data/in.txt")"$'\n'"$(sed -n 1p "$root/data/in.txt")"$'\n'"$(sed -n '3,$p' "$root/data/in.txt")" \
  "$(cat "$work/in.txt")"
expect_same "save: in.txt has 42 lines" 42 "$(wc -l <"$work/in.txt" | tr -d ' ')"
expect_same "save: the table file holds the exchanged table" "$swapped_table" "$(cat "$work/ranks.txt")"

# Saved now, so "load" loads at once: the next thing on the screen is the prompt.
type_line "load"
wait_for "Command>"
expect_same "load after save: loads without asking" $'Command>load\nLoading...\nData Loaded.\nCommand>' \
  "$(screen_text | tail -4)"

# ---------------------------------------------------------------------------
# Line editing (skipped with TERMINAL_TEST_LINE_EDITING=0, for a program built
# without it)

if [ "${TERMINAL_TEST_LINE_EDITING:-1}" = 1 ]; then
  type_line "about"
  wait_for "Command>"
  send_keys Up
  wait_cursor_line 'Command>about$' "the up arrow to bring back 'about'"
  press_enter
  wait_for "Command>"
  expect_same "up arrow: the command is brought back and runs again" 2 \
    "$(screen_text | grep -c '^Quorvel v\. 1\.0$')"

  send_keys -l "aut"
  send_keys Tab
  wait_cursor_line 'Command>autosort$' "Tab to complete 'aut'"
  press_enter
  wait_for "Command>"
  expect_same "Tab: 'aut' completed to 'autosort', which runs silently" $'Command>autosort\nCommand>' \
    "$(screen_text | tail -2)"

  # Several matches: completed as far as they agree, and listed where they
  # agree no further; a whole word: nothing listed.
  send_keys -l "s"
  send_keys Tab
  wait_screen_line '^save  show  sort$' "Tab after 's' to list save, show and sort"
  wait_cursor_line 'Command>s$' "Tab after 's' to leave the line as it is"
  expect_same "Tab after 's': save, show and sort listed" 1 "$(screen_text | grep -c '^save  show  sort$')"
  send_keys -l "how"
  send_keys Tab
  send_keys -l "Z"
  wait_cursor_line 'Command>showZ$' "Tab after the whole word 'show', then a Z"
  expect_same "Tab after a whole word: nothing listed" 1 "$(screen_text | grep -c '^save  show  sort$')"
  expect_same "Tab after a whole word: no listing line" 0 "$(screen_text | grep -c '^show$')"
  send_keys C-u

  send_keys -l "shw"
  send_keys Left
  send_keys -l "o"
  wait_cursor_line 'Command>sho$' "an 'o' inserted before the last character"
  press_enter
  wait_for "Command>"
  expect_same "cursor left and insert: 'show' runs, the table is ordered by average" \
    "        Lincoln     Abraham  1  1  1" "$(block_after "Command>show" 2 1)"

  type_line "sort"
  wait_for 'Command\sort>'
  send_keys -l "sw"
  send_keys Tab
  wait_screen_line '^swap  switch$' "Tab after 'sw' to list swap and switch"
  wait_cursor_line 'Command\\sort>sw$' "Tab after 'sw' to leave the line as it is"
  expect_same "Tab in the sub-shell: swap and switch listed" 1 "$(screen_text | grep -c '^swap  switch$')"
  send_keys -l "i"
  send_keys Tab
  wait_cursor_line 'Command\\sort>switch$' "Tab to complete 'swi' in the sub-shell"
  press_enter
  wait_for "President #1's Number: "
  type_line "1"
  wait_for "President #2's Number: "
  type_line "2"
  wait_for 'Command\sort>'
  send_keys Up
  wait_cursor_line 'Command\\sort>switch$' "the up arrow to bring back 'switch', not the numbers"
  send_keys C-u
  type_line "done"
  wait_for "Command>"

  # Ctrl-D ends the input only on an empty line: inside a line it deletes the
  # character under the cursor, and at the end of one it does nothing.
  send_keys -l "aboutx"
  send_keys Left
  send_keys C-d
  wait_whole_cursor_line '^Command>about$' "Ctrl-D to delete the 'x' under the cursor"
  expect_same "Ctrl-D inside a line: the cursor stays where it was" "Command>about" "$before_cursor"
  send_keys End
  send_keys C-d
  press_enter
  wait_for "Command>"
  expect_same "Ctrl-D inside a line: a character deleted, the input not ended" 3 \
    "$(screen_text | grep -c '^Quorvel v\. 1\.0$')"

  # Characters outside ASCII are edited whole: Backspace takes the last
  # character, and after the cursor is moved back over four, the two bytes
  # of the ü.
  send_keys -l "Müllerx"
  send_keys BSpace
  wait_whole_cursor_line '^Command>Müller$' "Backspace to delete the x after 'Müller'"
  send_keys Left Left Left Left
  send_keys BSpace
  wait_whole_cursor_line '^Command>Mller$' "Backspace to delete the ü of 'Müller'"
  expect_same "Backspace on a character of two bytes: the cursor after the M" "Command>M" "$before_cursor"
  send_keys C-u
fi

# A file name typed with characters outside ASCII names exactly that file.
type_line "save"
wait_for "Save to default file (y/n)? "
type_line "n"
wait_for "Input file name: "
type_line "Präsidenten 李.txt"
wait_for "Command>"
expect_same "save to a name with ä and 李: the dialogue" \
  $'Saving...\nSave to default file (y/n)? n\nInput file name: Präsidenten 李.txt\nSave complete.\nCommand>' \
  "$(block_after "Command>save" 2 5)"
expect_same "save to a name with ä and 李: the file has exactly that name" \
  $'Präsidenten 李.txt\nin.txt\nranks.txt' "$(find "$work" -mindepth 1 -maxdepth 1 -printf '%f\n' | LC_ALL=C sort)"

send_keys C-d
wait_exit
expect_same "Ctrl-D at the prompt: exit status 0" 0 "$exit_status"
expect_same "Ctrl-D at the prompt: the terminal is left on a new line" $'Command>\n[exit 0]' \
  "$(screen_text | tail -2)"

echo "terminal test: all passed"
