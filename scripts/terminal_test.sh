#!/usr/bin/env bash
# Real-terminal test: runs quorvel in a tmux pane, which is a pseudo-terminal
# with a terminal emulator behind it, and types a whole session line by line
# as a person would. Before each line it waits for the prompt to be on the
# screen with the cursor right behind it, which proves that the program
# flushes its output before every read. Then it checks what the screen shows
# and the files that the session saved. Short sessions of their own press
# Ctrl-C at Command>, at Command\sort> and at a number's question under dash,
# which restores no terminal: the terminal's modes must be as before the
# program. Last, short sessions of their own
# show names that hold control characters (escape sequences, BEL, DEL, C1,
# a byte that is no UTF-8, a zero byte), in a UTF-8 locale and in the C
# locale: the terminal must show them as '?' and be left untouched by them,
# while a pipe, a file and the saved files get every byte. Then names outside
# ASCII (accents, a Latin-1 byte, direction controls, Hebrew, an ideograph):
# in the C and POSIX locales, and in one that is not installed, every byte
# from 0x80 up as a '?'; in a UTF-8 locale and in ISO-8859-8, by the locale's
# characters.
#
# Usage: scripts/terminal_test.sh [path/to/quorvel]    (default: build/quorvel)
# Environment:
#   TERMINAL_TEST_TIMEOUT  seconds to wait for each prompt or screen (default 10)
#   TERMINAL_TEST_KEEP=1   keep the scratch folder, and say where it is
#
# To add steps (for instance for line editing: history, completion, cursor
# keys), use the helpers of scripts/tmux_session.sh: type_line types a line and Enter; send_keys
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
# Each session has a tmux server of its own, on a socket in the scratch
# folder, so no other session is touched; `socket` is the one in use.
socket=""
status_file=""  # where the shell around the program leaves its exit status

cleanup() {
  kill_tmux_servers
  if [ "${TERMINAL_TEST_KEEP:-0}" = 1 ]; then
    echo "terminal test: scratch folder kept at $scratch"
  else
    rm -rf "$scratch"
  fi
}
trap cleanup EXIT

# Typing and reading the screen (scripts/tmux_session.sh)
# shellcheck source=scripts/tmux_session.sh
. "$root/scripts/tmux_session.sh"
typed_at=-1  # cursor_abs when the last line was typed; a prompt must come after it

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

# Starts the tmux server `name`.sock with one pane of 120 columns and
# `height` lines, in the folder `folder`, running the command that follows,
# and makes it the session in use. The shell around the command stands for
# the user's shell: it writes its "prompt" right where the program left the
# cursor, and keeps the status.
start_session() {
  local name="$1" folder="$2" height="$3"
  shift 3
  socket="$scratch/$name.sock"
  status_file="$scratch/$name.status"
  typed_at=-1
  # shellcheck disable=SC2016  # expanded by the inner sh, on purpose
  tm -f "$scratch/tmux.conf" new-session -d -x 120 -y "$height" -c "$folder" \
    sh -c 'status_file="$1"; shift; "$@"; status=$?; printf "[exit %s]\n" "$status"
      echo "$status" >"$status_file.new"; mv "$status_file.new" "$status_file"' \
    sh "$status_file" "$@"
}

start_session main "$work" 40 "$program"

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
  # Exactly the command brought back runs, and nothing after it: a history
  # entry that kept its line end would run it and then an empty line, which
  # the program answers with "Sorry". A letter typed now is read only after
  # all that Enter gave the program, so the screen up to it is complete.
  send_keys -l "x"
  wait_cursor_line 'Command>x$' "the letter x typed at the prompt after 'about'"
  expect_same "up arrow, Enter: the about lines, then directly the prompt" \
    $'Command>about\nQuorvel v. 1.0\nKeeps a ranking of 42 presidents, by hand or by average score.\nWritten by the quorvel developers; free software under the MIT licence.\nCommand>x' \
    "$(screen_text | tail -5)"
  expect_same "up arrow, Enter: no empty line run after the command" 0 \
    "$(screen_text | grep -c "Sorry, I couldn't understand that\.")"
  send_keys C-u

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

  # Answers to the questions and a typed file name stay out of the history:
  # the up arrow brings back the commands before them, not "n" or the name.
  type_line "save"
  wait_for "Save to default file (y/n)? "
  type_line "n"
  wait_for "Input file name: "
  type_line "no/such/folder.txt"
  wait_for "Command>"
  type_line "autosort"
  wait_for "Command>"
  type_line "load"
  wait_for "Are you sure you want to load (y/n)? "
  type_line "n"
  wait_for "Command>"
  send_keys Up
  wait_cursor_line 'Command>load$' "the up arrow to bring back 'load', not the answer 'n'"
  send_keys Up
  wait_cursor_line 'Command>autosort$' "a second up arrow to bring back 'autosort'"
  send_keys Up
  wait_cursor_line 'Command>save$' "a third up arrow to bring back 'save', not the file name or the answer"
  send_keys C-u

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

if [ "${TERMINAL_TEST_LINE_EDITING:-1}" = 1 ]; then
  # Ctrl-W deletes the word before the cursor, as in a shell, also where the
  # terminal's own word-erase character is another (the editor takes that
  # one from the terminal's settings): a session of its own, with none set.
  socket_main="$socket" status_main="$status_file" typed_main=$typed_at
  # shellcheck disable=SC2016  # expanded by the inner sh, on purpose
  start_session werase "$reference" 10 sh -c 'stty werase undef && exec "$1"' sh "$program"
  wait_for "Command>"
  send_keys -l "about show"
  send_keys C-w
  wait_cursor_line 'Command>about $' "Ctrl-W to delete the word 'show' before the cursor"
  expect_same "Ctrl-W: the word before the cursor deleted, the rest of the line kept" "Command>about" "$cursor_line"
  send_keys BSpace
  press_enter
  wait_for "Command>"
  expect_same "Ctrl-W, Backspace, Enter: 'about' runs" \
    $'Command>about\nQuorvel v. 1.0' "$(screen_text | tail -5 | head -2)"
  type_line "exit"
  wait_exit
  tm kill-server
  socket="$socket_main" status_file="$status_main" typed_at=$typed_main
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
  "$(screen_tail 5)"
expect_same "save to a name with ä and 李: the file has exactly that name" \
  $'Präsidenten 李.txt\nin.txt\nranks.txt' "$(find "$work" -mindepth 1 -maxdepth 1 -printf '%f\n' | LC_ALL=C sort)"

send_keys C-d
wait_exit
expect_same "Ctrl-D at the prompt: exit status 0" 0 "$exit_status"
expect_same "Ctrl-D at the prompt: the terminal is left on a new line" $'Command>\n[exit 0]' \
  "$(screen_text | tail -2)"

# ---------------------------------------------------------------------------
# Ctrl-C at each kind of prompt, after a change not saved: the program ends by
# the signal, saves nothing, and leaves the terminal's modes (echo, lines
# edited by the terminal, and every other bit `stty -g` gives) as it found
# them. The program runs under an interactive dash, which, unlike bash, leaves
# the terminal as a job that a signal ended left it; the modes are read from
# outside, through the pane's terminal device, before the program and after
# it, so a terminal left without echo or line ends cannot hide it.

command -v dash >/dev/null || fail "dash is missing (scripts/install-deps.sh dash)"

# ctrl_c_case `name` `where` `last_line` `line|prompt`...: in a folder
# `name` of its own, types each line and waits for the prompt that follows it;
# at the last prompt, Ctrl-C. `last_line` is the prompt's line as the screen
# shows it then, without trailing blanks.
ctrl_c_case() {
  local folder="$scratch/$1" where="$2" last_line="$3" step prompt
  shift 3
  mkdir "$folder"
  cp "$root/data/in.txt" "$folder/in.txt"
  start_session interrupted "$folder" 10 env -u ENV PS1='dash$ ' dash -i
  wait_for 'dash$ '
  local pane_tty modes_before named_modes_before
  pane_tty="$(tm display-message -p '#{pane_tty}')"
  modes_before="$(stty -g <"$pane_tty")"
  named_modes_before="$(stty -a <"$pane_tty")"
  type_line "$(printf %q "$program")"
  wait_for "Command>"
  for step in "$@"; do
    prompt="${step#*|}"
    type_line "${step%%|*}"
    wait_for "$prompt"
  done
  send_keys C-c
  wait_for 'dash$ '
  expect_same "Ctrl-C $where: the terminal's modes by name as before the program (stty -a: echo, icanon ...)" \
    "$named_modes_before" "$(stty -a <"$pane_tty")"
  expect_same "Ctrl-C $where: the terminal's modes, every bit, as before the program (stty -g)" \
    "$modes_before" "$(stty -g <"$pane_tty")"
  type_line 'exit $?'
  wait_exit
  expect_same "Ctrl-C $where: the program ended by SIGINT (status 130, as dash gives it)" 130 "$exit_status"
  expect_same "Ctrl-C $where: nothing written after the prompt, and dash's prompt on a new line" \
    "$last_line"$'\ndash$ exit $?\n[exit 130]' "$(screen_tail 3)"
  expect_same "Ctrl-C $where: nothing saved, the folder holds in.txt alone" in.txt "$(ls -A "$folder")"
  expect_same_bytes "Ctrl-C $where: in.txt as it was" "$root/data/in.txt" "$folder/in.txt"
  tm kill-server
}

first="President #1's Number: " second="President #2's Number: "
ctrl_c_case at-prompt "at Command>" "Command>" "autosort|Command>"
ctrl_c_case at-sort-prompt 'at Command\sort>' 'Command\sort>' \
  'sort|Command\sort>' "swap|$first" "1|$second" '2|Command\sort>'
ctrl_c_case at-number "at a number's question" "${first% }" \
  "autosort|Command>" 'sort|Command\sort>' "swap|$first"

# ---------------------------------------------------------------------------
# Names with control characters, each session a short one of its own

# The sample with the names of its first seven records replaced, written
# with printf escapes straight into the file (a zero byte cannot pass through
# a shell variable). Names are read as words, so none holds a blank, tab or
# line end.
write_hostile_data() {
  {
    printf 'George W\033[2J\033[H 3 3 2 2 \n'     # clears the screen, cursor to the top
    printf 'John Red\033[31m 3 16 17 19 \n'        # red from here on
    printf '\033]0;pwned\007 Jefferson 3 7 7 7 \n' # the window title
    printf 'Bell\007 Del\177 3 18 20 17 \n'        # BEL, DEL
    printf 'C1\302\233 Monroe 3 14 14 13 \n'       # U+009B (the C1 CSI) in UTF-8
    printf 'Bad\377 Adams 3 19 19 21 \n'           # a byte that is no UTF-8
    printf 'A\000\303\251 Jackson 3 13 13 18 \n'   # A, the zero byte, é
    sed -n '8,$p' "$root/data/in.txt"
  } >"$1"
}

# The folder of the runs that do not save: its in.txt stays as written, and
# the saves of the terminal sessions are compared with it.
hostile="$scratch/hostile"
mkdir "$hostile"
write_hostile_data "$hostile/in.txt"
expect_same "names with control characters: in.txt holds 42 records" 42 "$(wc -l <"$hostile/in.txt" | tr -d ' ')"
# No name has more bytes, each at most one column, than William_Henry (13,
# a first name) and Eisenhower (10, a last name): the columns stay 15 and 12.
expect_same "names with control characters: the widest names are still William_Henry and Eisenhower" \
  "13 10" "$(LC_ALL=C awk '{ if (length($1) > f) f = length($1); if (length($2) > l) l = length($2) }
    END { print f, l }' "$hostile/in.txt")"

# The expected rows, aligned by hand: the last name right-aligned in 15
# columns, the first name in 12, the scores in 3 each. Rows 8 to 42 are the
# sample's.
sample_rows=(
  '      Van_Buren      Martin 30 31 34'
  '       HarrisonWilliam_Henry 37 39 38'
  '          Tyler        John 36 35 39'
  '           Polk       James 12 12 14'
  '         Taylor     Zachary 28 29 31'
  '       Fillmore     Millard 35 37 37'
  '         Pierce    Franklin 39 40 41'
  '       Buchanan       James 41 42 43'
  '        Lincoln     Abraham  1  1  1'
  '        Johnson      Andrew 40 41 42'
  '          Grant     Ulysses 33 23 22'
  '          Hayes  Rutherford 26 33 32'
  '       Garfield       James 29 28 29'
  '         Arthur     Chester 32 32 35'
  '      Cleveland      Grover 17 21 23'
  '       Harrison    Benjamin 31 30 30'
  '       McKinley     William 15 16 16'
  '      Roosevelt    Theodore  4  4  4'
  '           Taft     William 24 24 24'
  '         Wilson     Woodrow  6  9 11'
  '        Harding      Warren 38 38 40'
  '       Coolidge      Calvin 27 26 27'
  '         Hoover     Herbert 34 34 36'
  '      Roosevelt    Franklin  2  3  3'
  '         Truman       Harry  5  5  6'
  '     Eisenhower      Dwight  9  8  5'
  '        Kennedy        John  8  6  8'
  '        Johnson      Lyndon 10 11 10'
  '          Nixon     Richard 25 27 28'
  '           Ford      Gerald 23 22 25'
  '         Carter       Jimmy 22 25 26'
  '         Reagan      Ronald 11 10  9'
  '           Bush George_H.W. 20 18 20'
  '        Clinton        Bill 21 15 15'
  '           Bush   George_W. 36 33'
)
# At a terminal in a UTF-8 locale, written and shown alike: '?' for each
# byte of a control character (two for the C1 one) and for the byte that is
# no UTF-8 and the zero byte, one column each; é as it is.
utf8_terminal_rows=(
  '       W?[2J?[H      George  3  2  2'
  '       Red?[31m        John 16 17 19'
  '      Jefferson  ?]0;pwned?  7  7  7'
  '           Del?       Bell? 18 20 17'
  '         Monroe        C1?? 14 14 13'
  '          Adams        Bad? 19 19 21'
  '        Jackson         A?é 13 13 18'
  "${sample_rows[@]}"
)
# At a terminal in the C locale, a byte is a character, and the locale says
# nothing of what those from 0x80 up stand for: each byte that is not
# printable ASCII is a '?' and one column, so the rows are those of the UTF-8
# locale but where é counts two bytes. tmux shows them as they are written.
c_terminal_rows=(
  "${utf8_terminal_rows[@]:0:6}"
  '        Jackson        A??? 13 13 18'
  "${sample_rows[@]}"
)
# Anywhere but a terminal, every byte, in either locale; the name with the
# zero byte ends there, as "A", one column.
piped_rows=(
  $'       W\e[2J\e[H      George  3  2  2'
  $'       Red\e[31m        John 16 17 19'
  $'      Jefferson  \e]0;pwned\a  7  7  7'
  $'           Del\x7f       Bell\a 18 20 17'
  $'         Monroe        C1\xc2\x9b 14 14 13'
  $'          Adams        Bad\xff 19 19 21'
  '        Jackson           A 13 13 18'
  "${sample_rows[@]}"
)
printf '%s\n' "${piped_rows[@]}" >"$scratch/piped-rows"
{
  printf 'Loading...\nData Loaded.\nCommand>'
  printf '%s\n' "${piped_rows[@]}"
  printf 'Command>'
} >"$scratch/piped-output"

# Through a pipe (input and output), as a script would run it.
for locale in C.UTF-8 C; do
  (cd "$hostile" && printf 'show\nexit\n' | LC_ALL="$locale" "$program") >"$scratch/piped-$locale"
  expect_same_bytes "through a pipe in $locale: the table holds every byte of the names (ESC, BEL, DEL, C1, 0xFF), the zero byte ends one" \
    "$scratch/piped-output" "$scratch/piped-$locale"
done
expect_same "through a pipe: A, zero byte, é is written as 'A' right-aligned by 1 column (11 blanks) in the 12 of the first name" \
  "$(printf '%s\n' '        Jackson           A 13 13 18' | od -An -c)" "$(sed -n 9p "$scratch/piped-C.UTF-8" | od -An -c)"

# The program at a terminal in `locale` (tmux stays in UTF-8), a session
# called `name` in a folder of its own (`$scratch/name`, the bytes written to
# the terminal in `$scratch/name.wire`), on a copy of the in.txt `data`:
# shows the table, which must be `rows` on the screen and the bytes of
# `raw_rows` (a file, each row ended by CR LF) on the wire, then saves it,
# which must write the table file `table` and every byte of `data`. `what`
# begins each check's message.
table_session() {
  local name="$1" locale="$2" data="$3" rows="$4" raw_rows="$5" table="$6" what="$7"
  local folder="$scratch/$name" wire="$scratch/$name.wire"
  mkdir "$folder"
  cp "$data" "$folder/in.txt"
  start_session "$name" "$folder" 50 env LC_ALL="$locale" "$program"
  wait_for "Command>"
  local title
  title="$(tm display-message -p '#{pane_title}')"
  [[ "$title" != *pwned* ]] || fail "$what: the pane title holds 'pwned' before the table is shown: '$title'"
  # Every byte the program writes to the terminal from here on.
  tm pipe-pane -o "cat >>$(printf %q "$wire")"
  type_line "show"
  wait_for "Command>"
  wait_file_end "$wire" "Command>" "the table and the prompt in the bytes written to the terminal"
  tm pipe-pane

  expect_same "$what: the screen is the load messages, the table and the prompt, exactly" \
    $'Loading...\nData Loaded.\nCommand>show\n'"$rows"$'\nCommand>' "$(pane_text)"
  expect_same "$what: 'Loading...' and 'Data Loaded.' are still lines 1 and 2, nothing cleared or scrolled away" \
    $'Loading...\nData Loaded.\n0' "$(pane_text | sed -n 1,2p; tm display-message -p '#{history_size}')"
  expect_same "$what: no colour, nor any other attribute, anywhere on the screen" 0 \
    "$(tm capture-pane -p -e -S - -E - | grep -c $'\e')"
  local title_after
  title_after="$(tm display-message -p '#{pane_title}')"
  [[ "$title_after" != *pwned* ]] || fail "$what: the pane title was set: '$title_after'"
  expect_same "$what: the pane title is unchanged" "$title" "$title_after"
  expect_same "$what: no bell rang" 0 "$(tm display-message -p '#{window_bell_flag}')"
  LC_ALL=C sed -n '2,43p' "$wire" >"$wire.rows"
  expect_same_bytes "$what: the bytes written to the terminal for the 42 rows" "$raw_rows" "$wire.rows"

  type_line "save"
  wait_for "Save to default file (y/n)? "
  type_line "y"
  wait_for "Command>"
  expect_same "$what: save: the dialogue" \
    $'Command>save\nSaving...\nSave to default file (y/n)? y\nSave complete.\nCommand>' "$(screen_text | tail -5)"
  expect_same_bytes "$what: save: the table file holds every byte of the names" "$table" "$folder/President Rankings.txt"
  expect_same_bytes "$what: save: in.txt holds every byte of the records" "$data" "$folder/in.txt"
  type_line "exit"
  wait_exit
  expect_same "$what: exit status 0" 0 "$exit_status"
  tm kill-server
}

# The names with control characters at a terminal in `locale`: `rows` on the
# screen, `raw_rows` on the wire; the save writes every byte, the zero byte
# too.
hostile_session() {
  table_session "terminal-$1" "$1" "$hostile/in.txt" "$2" "$3" "$scratch/piped-rows" "at a terminal in $1"
}

printf '%s\r\n' "${utf8_terminal_rows[@]}" >"$scratch/terminal-rows-C.UTF-8"
hostile_session C.UTF-8 "$(printf '%s\n' "${utf8_terminal_rows[@]}")" "$scratch/terminal-rows-C.UTF-8"
expect_same "at a terminal in C.UTF-8: A, zero byte, é is shown as 'A?é' right-aligned by 3 columns (9 blanks) in 12" \
  "$(printf '%s\r\n' '        Jackson         A?é 13 13 18' | od -An -c)" "$(sed -n 7p "$scratch/terminal-C.UTF-8.wire.rows" | od -An -c)"

# Output at the terminal with input from a pipe, and input at the terminal
# with output to a file: what counts is where the table goes. A typed file
# name in an error line is shown as the names are.
# shellcheck disable=SC2016  # expanded by the inner sh, on purpose
start_session stdin-pipe "$hostile" 50 sh -c \
  'printf "show\nsave\nn\nno\033[31msuch/x.txt\nexit\n" | "$1"' sh "$program"
wait_exit
expect_same "input from a pipe, output at the terminal: the names shown with '?', and the typed name in the error line" \
  "Loading..."$'\n'"Data Loaded."$'\n'"Command>$(printf '%s\n' "${utf8_terminal_rows[@]}")"$'\nCommand>Saving...\nSave to default file (y/n)? Input file name: Error: Could not write no?[31msuch/x.txt: No such file or directory\nCommand>[exit 0]' \
  "$(screen_text)"
expect_plain_screen "input from a pipe, output at the terminal: no colour"
tm kill-server
# shellcheck disable=SC2016  # expanded by the inner sh, on purpose
start_session stdout-file "$hostile" 50 sh -c '"$1" >"$2"' sh "$program" "$scratch/stdout-file"
wait_file_end "$scratch/stdout-file" "Command>" "the first prompt in the output file"
type_line "show"
type_line "exit"
wait_exit
expect_same_bytes "input at the terminal, output to a file: the table holds every byte of the names" \
  "$scratch/piped-output" "$scratch/stdout-file"
tm kill-server

printf '%s\r\n' "${c_terminal_rows[@]}" >"$scratch/terminal-rows-C"
hostile_session C "$(printf '%s\n' "${c_terminal_rows[@]}")" "$scratch/terminal-rows-C"

# ---------------------------------------------------------------------------
# Names with characters a terminal cannot print, with direction controls, and
# written right to left, beside names whose characters must stay as they are
# (scripts/direction_names.sh); the eighth an emoji joined by ZWJ, and U+E000.
# shellcheck source=scripts/direction_names.sh
. "$root/scripts/direction_names.sh"
bidi="$scratch/bidi"
mkdir "$bidi"
{
  for record in "${direction_records[@]}" '\xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x94\xac \xee\x80\x80Priv 3 30 31 34 '; do
    printf '%b\n' "$record"
  done
  sed -n '9,$p' "$root/data/in.txt"
} >"$bidi/in.txt"
cp "$bidi/in.txt" "$scratch/bidi-in.txt"
# The emoji take two columns each, the joiner none, U+E000 one.
bidi_rows=(
  "${direction_rows[@]}"
  $'          \xee\x80\x80Priv        \xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x94\xac 30 31 34'
  "${sample_rows[@]:1}"
)
# Through a pipe and in the table file: every byte, the same padding.
{
  printf 'Loading...\nData Loaded.\nCommand>'
  printf '%b\n' '           Zw\xe2\x80\x8bsp         \xef\xbb\xbfBom  3  2  2' \
    '           Un\xcd\xb8  Line\xe2\x80\xa8Sep 16 17 19' '        Over\xe2\x80\xad      \xe2\x80\xaeRLO  7  7  7' \
    '        \xe2\x80\xaaE\xe2\x80\xac   \xe2\x81\xa6Iso\xe2\x81\xa9 18 20 17' \
    '         Par\xe2\x80\xa9      Non\xef\xbf\xbe 14 14 13' \
    "$hebrew_row" \
    '        Hy\xc2\xadphen          Ab\xe2\x80\x8f 13 13 18' \
    '          \xee\x80\x80Priv        \xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x94\xac 30 31 34'
  printf '%s\n' "${sample_rows[@]:1}"
  printf 'Command>'
} >"$scratch/bidi-piped"
(cd "$bidi" && printf 'show\nexit\n' | LC_ALL=C.UTF-8 "$program") >"$scratch/bidi-piped-out"
expect_same_bytes "right to left, through a pipe: every byte of the names, padded as at the terminal" \
  "$scratch/bidi-piped" "$scratch/bidi-piped-out"

start_session bidi "$bidi" 50 env LC_ALL=C.UTF-8 "$program"
wait_for "Command>"
tm pipe-pane -o "cat >>$(printf %q "$scratch/bidi-wire")"
type_line "show"
wait_for "Command>"
wait_file_end "$scratch/bidi-wire" "Command>" "the table and the prompt in the bytes written to the terminal"
tm pipe-pane
expect_same "right to left, at a terminal: '?' for what cannot be printed and for direction controls, right-to-left names isolated, the rest as it is, aligned" \
  $'Loading...\nData Loaded.\nCommand>show\n'"$(printf '%s\n' "${bidi_rows[@]}")"$'\nCommand>' "$(pane_text)"
LC_ALL=C sed -n '2,43p' "$scratch/bidi-wire" | tr -d '\r' >"$scratch/bidi-wire-rows"
printf '%s\n' "${bidi_rows[@]}" >"$scratch/bidi-rows"
expect_same_bytes "right to left, at a terminal: the bytes written for the 42 rows" \
  "$scratch/bidi-rows" "$scratch/bidi-wire-rows"
# No direction control of a name's own reaches the terminal: none of U+202A
# to U+202E, U+2066, U+2067; FSI and PDI only in pairs around the two
# right-to-left rows' names.
expect_same "right to left, at a terminal: no embedding, override or isolate of the names' own among the bytes" 0 \
  "$(LC_ALL=C grep -c -P '\xe2\x80[\xaa-\xae]|\xe2\x81[\xa6\xa7]' "$scratch/bidi-wire" || true)"
expect_same "right to left, at a terminal: FSI and PDI around the three right-to-left names alone" \
  "3 3" "$(LC_ALL=C grep -o -P '\xe2\x81\xa8' "$scratch/bidi-wire" | wc -l) $(LC_ALL=C grep -o -P '\xe2\x81\xa9' "$scratch/bidi-wire" | wc -l)"
# A terminal that lays out right-to-left text runs the bidi algorithm over
# each line (fribidi, as GNOME Terminal, Konsole and mlterm do): the row of
# the two Hebrew names keeps its scores in order and each name in its
# column, the letters of each name from right to left.
expect_same "right to left, the Hebrew row laid out by fribidi: the scores in order, each name in its column" \
  "$hebrew_laid_out" "$(sed -n 6p "$scratch/bidi-wire-rows" | fribidi --ltr --nopad --nobreak --clean)"
expect_same "(without the isolates fribidi would show the scores backwards, the names swapped)" \
  "$hebrew_reordered" "$(printf '%s\n' "$hebrew_row" | fribidi --ltr --nopad --nobreak)"
type_line "save"
wait_for "Save to default file (y/n)? "
type_line "y"
wait_for "Command>"
type_line "exit"
wait_exit
expect_same_bytes "right to left, save: the table file holds every byte of the names" \
  <(sed -n '3,44p' "$scratch/bidi-piped" | sed '1s/^Command>//') "$bidi/President Rankings.txt"
expect_same_bytes "right to left, save: in.txt holds every byte" "$scratch/bidi-in.txt" "$bidi/in.txt"
tm kill-server

# ---------------------------------------------------------------------------
# Names outside ASCII where the locale says nothing of bytes from 0x80 up: the
# C and POSIX locales, and a locale that is named but not installed, which
# leaves the program in C. The terminal (tmux here, as nearly every terminal)
# takes those bytes as UTF-8 all the same, controls and direction controls
# among them, so each is a '?' there, one a byte, and the rows are aligned by
# bytes; anywhere else every byte stays, padded by bytes.

missing_locale=xx_YY.UTF-8
if grep -qix 'xx_YY\.utf-\?8' <<<"$(locale -a)"; then
  fail "the locale $missing_locale is installed here: it cannot stand for one that is not"
fi
expect_same "$missing_locale is not installed: the C library stays in C (its character set ASCII)" \
  ANSI_X3.4-1968 "$(LC_ALL="$missing_locale" locale charmap 2>/dev/null)"

# The sample with the names of its first seven records replaced.
outside="$scratch/outside"
mkdir "$outside"
{
  printf 'Jos\303\251 Mart\303\255 3 3 2 2 \n'            # José Martí, é and í in UTF-8
  printf 'Jos\351 Latin 3 16 17 19 \n'                   # é in Latin-1: a byte that is no UTF-8
  printf '\342\200\256RLO Override 3 7 7 7 \n'           # U+202E (right-to-left override)
  printf 'C1\302\233 Monroe 3 18 20 17 \n'               # U+009B (the C1 CSI) in UTF-8
  printf 'Raw\233 Byte 3 14 14 13 \n'                    # 0x9B alone, the CSI of an 8-bit terminal
  printf 'David \327\223\327\225\327\223 3 19 19 21 \n' # David in Hebrew (דוד), a last name
  printf '\346\235\216 Xiaolong 3 13 13 18 \n'           # 李, an ideograph two columns wide
  sed -n '8,$p' "$root/data/in.txt"
} >"$outside/in.txt"
expect_same "names outside ASCII: the widest names are still William_Henry and Eisenhower, in bytes" \
  "13 10" "$(LC_ALL=C awk '{ if (length($1) > f) f = length($1); if (length($2) > l) l = length($2) }
    END { print f, l }' "$outside/in.txt")"

# Where a byte is a character: each byte, as it is, padded by bytes (the last
# name right-aligned in 15, the first name in 12) ...
byte_rows=(
  $'         Mart\xc3\xad       Jos\xc3\xa9  3  2  2'
  $'          Latin        Jos\xe9 16 17 19'
  $'       Override      \xe2\x80\xaeRLO  7  7  7'
  $'         Monroe        C1\xc2\x9b 18 20 17'
  $'           Byte        Raw\x9b 14 14 13'
  $'         \xd7\x93\xd7\x95\xd7\x93       David 19 19 21'
  $'       Xiaolong         \xe6\x9d\x8e 13 13 18'
  "${sample_rows[@]}"
)
# ... and at a terminal, each of those bytes from 0x80 up a '?', in place.
byte_terminal_rows=(
  '         Mart??       Jos??  3  2  2'
  '          Latin        Jos? 16 17 19'
  '       Override      ???RLO  7  7  7'
  '         Monroe        C1?? 18 20 17'
  '           Byte        Raw? 14 14 13'
  '         ??????       David 19 19 21'
  '       Xiaolong         ??? 13 13 18'
  "${sample_rows[@]}"
)
printf '%s\n' "${byte_rows[@]}" >"$scratch/outside-byte-table"
{
  printf 'Loading...\nData Loaded.\nCommand>'
  printf '%s\n' "${byte_rows[@]}"
  printf 'Command>'
} >"$scratch/outside-byte-output"
printf '%s\r\n' "${byte_terminal_rows[@]}" >"$scratch/outside-byte-terminal-rows"
expect_same "names outside ASCII: the rows expected at a terminal are the piped ones with a '?' for each byte from 0x80 up" \
  "$(LC_ALL=C tr '\200-\377' '?' <"$scratch/outside-byte-table")" "$(printf '%s\n' "${byte_terminal_rows[@]}")"

for locale in C POSIX "$missing_locale"; do
  (cd "$outside" && printf 'show\nexit\n' | LC_ALL="$locale" "$program") >"$scratch/outside-piped-$locale"
  expect_same_bytes "names outside ASCII, through a pipe in $locale: every byte of the names, padded by bytes" \
    "$scratch/outside-byte-output" "$scratch/outside-piped-$locale"
done

for locale in C POSIX "$missing_locale"; do
  table_session "outside-$locale" "$locale" "$outside/in.txt" "$(printf '%s\n' "${byte_terminal_rows[@]}")" \
    "$scratch/outside-byte-terminal-rows" "$scratch/outside-byte-table" \
    "names outside ASCII, at a terminal in $locale"
  expect_same "names outside ASCII, at a terminal in $locale: nothing but printable ASCII, CR and LF written to the terminal" \
    0 "$(LC_ALL=C tr -d '\r\n -~' <"$scratch/outside-$locale.wire" | wc -c | tr -d ' ')"
done

# A typed file name in an error line too (through a pipe, since the line
# editor of the C locale takes only ASCII): é in UTF-8, é in Latin-1, U+202E.
# shellcheck disable=SC2016  # expanded by the inner sh, on purpose
start_session outside-stdin-pipe "$outside" 50 sh -c \
  'printf "save\nn\nno/Jos\303\251\351\342\200\256such/x.txt\nexit\n" | LC_ALL=C "$1"' sh "$program"
wait_exit
expect_same "names outside ASCII, input from a pipe, output at a terminal in C: the typed name in the error line a '?' a byte from 0x80 up" \
  $'Loading...\nData Loaded.\nCommand>Saving...\nSave to default file (y/n)? Input file name: Error: Could not write no/Jos??????such/x.txt: No such file or directory\nCommand>[exit 0]' \
  "$(screen_text)"
tm kill-server

# In a UTF-8 locale the same names by their characters: é, í and 李 as they
# are (李 two columns), the Latin-1 byte, U+202E and U+009B a '?' a byte, the
# lone 0x9B one '?', the Hebrew name between FSI and PDI; aligned by columns.
# The table file holds every byte, aligned the same way.
utf8_outside_rows=(
  '          Martí        José  3  2  2'
  '          Latin        Jos? 16 17 19'
  '       Override      ???RLO  7  7  7'
  '         Monroe        C1?? 18 20 17'
  '           Byte        Raw? 14 14 13'
  "            $fsi"$'\xd7\x93\xd7\x95\xd7\x93'"$pdi       David 19 19 21"
  '       Xiaolong          李 13 13 18'
  "${sample_rows[@]}"
)
utf8_outside_table=(
  '          Martí        José  3  2  2'
  $'          Latin        Jos\xe9 16 17 19'
  "${byte_rows[@]:2:3}"
  $'            \xd7\x93\xd7\x95\xd7\x93       David 19 19 21'
  '       Xiaolong          李 13 13 18'
  "${sample_rows[@]}"
)
printf '%s\r\n' "${utf8_outside_rows[@]}" >"$scratch/outside-utf8-terminal-rows"
printf '%s\n' "${utf8_outside_table[@]}" >"$scratch/outside-utf8-table"
table_session outside-C.UTF-8 C.UTF-8 "$outside/in.txt" "$(printf '%s\n' "${utf8_outside_rows[@]}")" \
  "$scratch/outside-utf8-terminal-rows" "$scratch/outside-utf8-table" "names outside ASCII, at a terminal in C.UTF-8"

# In a locale of one byte a character, ISO-8859-8 (Debian's he_IL): a Hebrew
# name in its bytes is shown by its letters, as they are, and with no
# isolates, which that encoding cannot write; a C1 control there is still a
# '?'. A terminal in ISO-8859-8 shows דוד; tmux is UTF-8, and the three
# bytes are no UTF-8, which each tmux draws its own way: 3.3 drops them, 3.7
# draws one U+FFFD for them. So the bytes written to the terminal are what
# counts, checked byte for byte, and the screen is checked against what this
# tmux draws for the same bytes, followed by the blank that follows them in
# the row, printed by cat in a pane of its own.
[ "$(LC_ALL=he_IL locale charmap 2>/dev/null)" = ISO-8859-8 ] ||
  fail "the locale he_IL (ISO-8859-8) is missing (scripts/install-deps.sh locales-all)"
hebrew8="$scratch/hebrew8"
mkdir "$hebrew8"
{
  printf 'David \343\345\343 3 19 19 21 \n' # דוד in ISO-8859-8
  printf 'Raw\233 Byte 3 14 14 13 \n'       # 0x9B, the C1 CSI
  sed -n '3,$p' "$root/data/in.txt"
} >"$hebrew8/in.txt"
mapfile -t rest_rows < <(sed -n '3,42p' <<<"$table")  # the sample's rows 3 to 42
hebrew8_table=(
  $'            \xe3\xe5\xe3       David 19 19 21'
  $'           Byte        Raw\x9b 14 14 13'
  "${rest_rows[@]}"
)
hebrew8_terminal_rows=(
  "${hebrew8_table[0]}"
  '           Byte        Raw? 14 14 13'
  "${rest_rows[@]}"
)
printf '<\343\345\343 >\n' >"$scratch/hebrew8-name"
start_session hebrew8-drawn "$scratch" 5 cat "$scratch/hebrew8-name"
wait_exit
drawn="$(screen_text | sed -n '1s/^<\(.*\)>$/\1/p')"
tm kill-server
[ -n "$drawn" ] || fail "cat of the Hebrew name in ISO-8859-8 between < and > showed no such line"
pass "this tmux draws the Hebrew name in ISO-8859-8 and its blank as the bytes$(printf '%s' "$drawn" | od -An -tx1)"
hebrew8_screen_rows=(
  "            $drawn      David 19 19 21"
  "${hebrew8_terminal_rows[@]:1}"
)
printf '%s\n' "${hebrew8_table[@]}" >"$scratch/hebrew8-table"
printf '%s\r\n' "${hebrew8_terminal_rows[@]}" >"$scratch/hebrew8-terminal-rows"
table_session hebrew8-he_IL he_IL "$hebrew8/in.txt" "$(printf '%s\n' "${hebrew8_screen_rows[@]}")" \
  "$scratch/hebrew8-terminal-rows" "$scratch/hebrew8-table" "a Hebrew name in ISO-8859-8, at a terminal in he_IL"

echo "terminal test: all passed"
