#!/usr/bin/env bash
# The Windows program at a real Windows console: quorvel.exe runs under wine
# in a tmux pane, so that wine gives it a console (the program reads and
# writes it with the console calls, as at a Windows console), and a session is
# typed into it as a person would, waiting before each line for the prompt on
# the screen with the cursor right behind it. Then it checks what the screen
# shows and the files the session saved:
#  - names shown as their characters (UTF-8 where all of a name's bytes are,
#    else the ANSI code page 1252), the table aligned by display columns;
#  - control characters in names shown as '?', one a byte: the screen is not
#    cleared, coloured or retitled by a name;
#  - a table file named with characters outside ASCII, and what it holds;
#  - the history (up arrow), Tab completion at both prompts (after a list
#    too, where it scrolls the console and where it does not), and exit.
#
# Usage: scripts/windows_console_test.sh [path/to/quorvel.exe]
#        (default: build-windows/quorvel.exe)
# Environment:
#   WINEPREFIX             the wine prefix to use, already made (as
#                          scripts/windows_test.sh makes it); when unset,
#                          wine-console beside quorvel.exe, made or updated here
#   TERMINAL_TEST_TIMEOUT  seconds to wait for each prompt or screen (default
#                          10; the first prompt gets 60, as wine may start
#                          slowly)
#   TERMINAL_TEST_KEEP=1   keep the scratch folder, and say where it is
#   CI=true                a missing wine or tmux fails the test instead of
#                          skipping it
set -euo pipefail
# A UTF-8 locale, as on every current desktop: tmux, wine's console (which
# then starts in code page 437, with the ANSI code page 1252) and this script
# (which measures the screen in characters) take it alike.
export LANG=C.UTF-8 LC_ALL=C.UTF-8
export WINEDEBUG=-all

root="$(cd "$(dirname "$0")/.." && pwd)"
timeout="${TERMINAL_TEST_TIMEOUT:-10}"
first_timeout=60  # the first start of a fresh wine prefix takes some 20 s

missing=()
for tool in wine wineboot wineserver tmux; do
  command -v "$tool" >/dev/null || missing+=("$tool")
done
if [ "${#missing[@]}" -gt 0 ]; then
  why="${missing[*]}"
  why="${why// /, } missing (scripts/install-deps.sh wine wine64 tmux)"
  if [ "${CI:-}" = true ]; then
    echo "windows console test: failed (CI=true), as it cannot run: $why" >&2
    exit 1
  fi
  echo "windows console test: skipped, as it cannot run: $why"
  exit 0
fi

given="${1:-$root/build-windows/quorvel.exe}"
[ -f "$given" ] || { echo "windows console test: no program at $given (build it first)" >&2; exit 1; }
program="$(realpath "$given")"

if [ -z "${WINEPREFIX:-}" ]; then
  # A prefix of its own, kept beside the program: made the first time (some
  # seconds), updated after that. Every process of that is waited for, as a
  # program started meanwhile can fail.
  export WINEPREFIX
  WINEPREFIX="$(dirname "$program")/wine-console"
  mkdir -p "$WINEPREFIX"
  wineboot -i >/dev/null 2>&1 || true
  wineserver -w
fi

scratch="$(mktemp -d "${TMPDIR:-/tmp}/quorvel-windows-console-XXXXXX")"
work="$scratch/work"  # the program's folder: in.txt, then what the session saves
mkdir "$work"
socket="$scratch/tmux.sock"  # a private tmux server, so no other session is touched

cleanup() {
  kill_tmux_servers
  if [ "${TERMINAL_TEST_KEEP:-0}" = 1 ]; then
    echo "windows console test: scratch folder kept at $scratch"
  else
    rm -rf "$scratch"
  fi
}
trap cleanup EXIT

# Typing and reading the screen (scripts/tmux_session.sh)
# shellcheck source=scripts/tmux_session.sh
. "$root/scripts/tmux_session.sh"
status_file="$scratch/status"  # where the shell around the program leaves its exit status
typed_at=-1  # cursor_abs when the last line was typed; a prompt must come after it

# ---------------------------------------------------------------------------
# The ranking: the sample's, with its first 17 records but the ninth
# (William_Henry Harrison: the widest first name, 13 columns) replaced by
# names outside ASCII (1 to 8) and names with control characters (10 to 17).
# No name is wider than 13 columns (first) or 10 (last), so the columns stay
# 15 and 12 wide, as for the sample. Each record as printf's %b writes it.
records=(
  'Jos\xc3\xa9 Mart\xc3\xad 3 3 2 2 '                                     # José Martí, UTF-8
  'J\xf6rg M\xfcller 1 5 '                                                # Jörg Müller, in 1252
  '\xe5\xb0\x8f\xe9\xbe\x8d \xe6\x9d\x8e 2 7 8 '                          # 小龍 李
  'Rene\xcc\x81e Dupont 1 9 '                                             # Renée: e and a combining acute
  '\xce\x95\xce\xbb\xce\xad\xce\xbd\xce\xb7 \xce\xa0\xce\xb1\xcf\x80\xcf\x80\xce\xac 2 4 6 ' # Ελένη Παππά
  '\xd0\x98\xd0\xb2\xd0\xb0\xd0\xbd \xd0\x9f\xd0\xb5\xd1\x82\xd1\x80\xd0\xbe\xd0\xb2 3 10 20 30 ' # Иван Петров
  'Ry\xc5\x8dtar\xc5\x8d \xe5\x8f\xb8\xe9\xa6\xac\xe9\x81\xbc\xe5\xa4\xaa\xe9\x83\x8e 0 '  # Ryōtarō 司馬遼太郎: 10 columns, no score
  'Fran\xe7ois-Ren\xe9 Ch\xe2teau 1 8 '                                   # François-René Château, in 1252: 13 columns
  'William_Henry Harrison 3 37 39 38 '
  'Erase\x1b[2J Screen 1 1 '                                              # ESC [2J: clears the screen
  'Rosa Red\x1b[31m 1 2 '                                                 # ESC [31m: red
  'Tim \x1b]0;pwned\x07 1 3 '                                             # ESC ]0;...BEL: the window title
  'Bel\x07la Del\x7f 1 4 '                                                # BEL, DEL
  'Csi\xc2\x9b2J Zo\xc3\xab\xc2\x85 1 5 '                                 # C1 CSI and NEL, in UTF-8
  'A\x00\xc3\xa9 Nul 1 6 '                                                # a zero byte in a UTF-8 name
  'Back\x08\x08 Ctl\x01\x1f 1 7 '                                         # backspaces, other C0
  '\x80uro\xff Zw\x81x 1 8 '                                              # 1252: 0x80 is €, 0xff ÿ, 0x81 undefined (U+0081)
)
mapfile -t sample_records < <(sed -n '18,$p' "$root/data/in.txt")
mapfile -t sample_rows < <(sed -n '18,$p' "$root/tests/golden/sample_table.txt")
if [ "${#sample_records[@]}" -ne 25 ] || [ "${#sample_rows[@]}" -ne 25 ]; then
  fail "data/in.txt and tests/golden/sample_table.txt should have 42 lines each (25 used, from line 18 on)"
fi
records+=("${sample_records[@]}")

# The table on the screen, worked out by hand: each row is the last name
# right-aligned in 15 columns, the first name in 12, each score in 3. A
# control character is a '?' a byte (so a C1 character in UTF-8 is two), as
# wide as one column; a combining accent takes no column, a CJK character two.
rows=(
  '          Martí        José  3  2  2'
  '         Müller        Jörg  5'
  '             李        小龍  7  8'
  $'         Dupont       Rene\xcc\x81e  9'
  '          Παππά       Ελένη  4  6'
  '         Петров        Иван 10 20 30'
  '     司馬遼太郎     Ryōtarō'
  '        ChâteauFrançois-René  8'
  '       HarrisonWilliam_Henry 37 39 38'
  '         Screen   Erase?[2J  1'
  '       Red?[31m        Rosa  2'
  '     ?]0;pwned?         Tim  3'
  '           Del?      Bel?la  4'
  '          Zoë??     Csi??2J  5'
  '            Nul         A?é  6'
  '          Ctl??      Back??  7'
  '           Zw?x       €uroÿ  8'
)
rows+=("${sample_rows[@]}")

# The same table in the table file (as printf's %b writes it): every byte of
# the names as read, aligned as on the screen, but for the name with a zero
# byte, which the table file has up to that byte, padded by what is written
# (as through a pipe: tests/hostile_input_test.cpp); in.txt keeps it whole.
file_rows=(
  '          Mart\xc3\xad        Jos\xc3\xa9  3  2  2'
  '         M\xfcller        J\xf6rg  5'
  '             \xe6\x9d\x8e        \xe5\xb0\x8f\xe9\xbe\x8d  7  8'
  '         Dupont       Rene\xcc\x81e  9'
  '          \xce\xa0\xce\xb1\xcf\x80\xcf\x80\xce\xac       \xce\x95\xce\xbb\xce\xad\xce\xbd\xce\xb7  4  6'
  '         \xd0\x9f\xd0\xb5\xd1\x82\xd1\x80\xd0\xbe\xd0\xb2        \xd0\x98\xd0\xb2\xd0\xb0\xd0\xbd 10 20 30'
  '     \xe5\x8f\xb8\xe9\xa6\xac\xe9\x81\xbc\xe5\xa4\xaa\xe9\x83\x8e     Ry\xc5\x8dtar\xc5\x8d'
  '        Ch\xe2teauFran\xe7ois-Ren\xe9  8'
  '       HarrisonWilliam_Henry 37 39 38'
  '         Screen   Erase\x1b[2J  1'
  '       Red\x1b[31m        Rosa  2'
  '     \x1b]0;pwned\x07         Tim  3'
  '           Del\x7f      Bel\x07la  4'
  '          Zo\xc3\xab\xc2\x85     Csi\xc2\x9b2J  5'
  '            Nul           A  6'
  '          Ctl\x01\x1f      Back\x08\x08  7'
  '           Zw\x81x       \x80uro\xff  8'
)
file_rows+=("${sample_rows[@]}")
if [ "${#records[@]}" -ne 42 ] || [ "${#rows[@]}" -ne 42 ] || [ "${#file_rows[@]}" -ne 42 ]; then
  fail "the script's ranking should have 42 records, rows and file rows"
fi

# The session exchanges positions 1 and 10 (José Martí and the name that
# would clear the screen): `order` is the ranking after that, as saved.
order=(9 1 2 3 4 5 6 7 8 0)
for ((k = 10; k < 42; k++)); do order+=("$k"); done

# Written with printf into the files directly: a shell variable cannot hold
# the zero byte.
for record in "${records[@]}"; do printf '%b\n' "$record"; done >"$work/in.txt"
expected="$scratch/expected"
mkdir "$expected"
for k in "${order[@]}"; do printf '%b\r\n' "${records[k]}"; done >"$expected/in.txt"
for k in "${order[@]}"; do printf '%b\r\n' "${file_rows[k]}"; done >"$expected/table.txt"

table="$(printf '%s\n' "${rows[@]}")"
numbered="$(for k in "${!rows[@]}"; do printf '%4d%s\n' "$((k + 1))" "${rows[k]}"; done)"
table_name="Präsidenten-李.txt"

# ---------------------------------------------------------------------------
# The session

printf 'set -g remain-on-exit on\nset -g history-limit 50000\nset -g status off\n' >"$scratch/tmux.conf"
# The shell around the program stands for the user's shell: it writes its
# "prompt" right where the program left the cursor, and keeps the status.
# shellcheck disable=SC2016  # expanded by the inner sh, on purpose
tm -f "$scratch/tmux.conf" new-session -d -x 120 -y 50 -c "$work" \
  sh -c 'wine "$1"; status=$?; printf "[exit %s]\n" "$status"; echo "$status" >"$2.new"; mv "$2.new" "$2"' \
  sh "$program" "$scratch/status"

wait_for "Command>" "$first_timeout"
expect_screen "start: the load messages, then the prompt" \
  $'Loading...\nData Loaded.\nCommand>' screen_text
title="$(tm display-message -p '#{pane_title}')"

type_line "show"
wait_for "Command>"
# The whole screen: the load messages still on top (nothing cleared it), the
# rows, and nothing else.
expect_screen "show: names as their characters, control characters as '?', aligned by columns" \
  $'Loading...\nData Loaded.\nCommand>show\n'"$table"$'\nCommand>' screen_text
expect_same "show: nothing cleared the screen: the load messages are still its first lines" \
  $'Loading...\nData Loaded.' "$(screen_text | sed -n 1,2p)"
expect_plain_screen "show: no colour or other attribute on the screen"
expect_same "show: the pane's title as it was" "$title" "$(tm display-message -p '#{pane_title}')"

# The history: the up arrow brings the last command back, and Enter runs it.
about=$'Quorvel v. 1.0\nKeeps a ranking of 42 presidents, by hand or by average score.\nWritten by the quorvel developers; free software under the MIT licence.\nCommand>'
type_line "about"
wait_for "Command>"
expect_screen "about: the about text, then the prompt" "$about" block_after "Command>about" 1 4
send_keys Up
wait_cursor_line '^Command>about$' "the up arrow to bring back 'about'"
expect_same "up arrow: 'about' on the prompt line, nothing after the cursor" "Command>about" "$cursor_line"
press_enter
wait_for "Command>"
expect_screen "up arrow, Enter: 'about' runs again" "$about" block_after "Command>about" 2 4
expect_same "up arrow, Enter: no command misunderstood" 0 "$(screen_text | grep -c "^Sorry, I couldn't understand that\.$" || true)"

# Tab completion: one match completes the word, several are listed.
send_keys -l "abo"
send_keys Tab
wait_cursor_line '^Command>about$' "Tab to complete 'abo'"
expect_same "Tab after 'abo': 'about' on the prompt line, nothing after the cursor" "Command>about" "$cursor_line"
press_enter
wait_for "Command>"
expect_screen "Tab after 'abo', Enter: 'about' runs" "$about" block_after "Command>about" 3 4

send_keys -l "s"
send_keys Tab
wait_cursor_line '^Command>s$' "Tab after 's' to write the prompt and 's' again under the list"
expect_screen "Tab after 's': save, show and sort listed on a line of their own, the prompt and 's' again below" \
  $'Command>s\nsave  show  sort\nCommand>s' screen_tail 3
expect_same "Tab after 's': nothing after the cursor" "Command>s" "$cursor_line"
send_keys -l "how"
press_enter
wait_for "Command>"
expect_screen "Tab after 's', then 'how': the table" \
  $'Command>s\nsave  show  sort\nCommand>show\n'"$table"$'\nCommand>' screen_tail 46

# At `Command\sort>`, right after `sort`: 'sw' and Tab lists swap and switch,
# and writes the prompt and 'sw' again under the list; 'i' and Tab then
# completes the line where it now stands, under the list, with the rows above
# it as they were (`sort`, the typed line, the list) and the cursor right
# behind it. The line is left as it is, not entered. `where` names the case.
tab_after_list() {
  local where="$1" completed_line='Command\sort>switch' completed_row
  send_keys -l "sw"
  send_keys Tab
  wait_cursor_line '^Command\\sort>sw$' "Tab after 'sw' ($where) to write the prompt and 'sw' again under the list"
  expect_screen "Tab after 'sw' in the sub-shell ($where): swap and switch listed, the prompt and 'sw' again below" \
    $'Command\\sort>sw\nswap  switch\nCommand\\sort>sw' screen_tail 3
  send_keys -l "i"
  send_keys Tab
  wait_cursor_line '^Command\\sort>switch$' "Tab to complete 'swi' in the sub-shell ($where)"
  expect_same "Tab after 'swi' ($where): 'switch' on the prompt line, nothing after the cursor" \
    "$completed_line" "$cursor_line"
  expect_screen "Tab after 'swi' ($where): completed on the line under the list, the rows above it unchanged" \
    $'Command>sort\nCommand\\sort>sw\nswap  switch\n'"$completed_line" screen_tail 4
  completed_row=$(($(pane_text | wc -l) - 1))
  expect_screen "Tab after 'swi' ($where): the cursor at the end of the completed line, the pane's last (column, row)" \
    "${#completed_line} $completed_row" cursor_place
}

type_line "sort"
wait_for 'Command\sort>'
tab_after_list "where the list scrolls the console"
press_enter
wait_for "President #1's Number: "
expect_screen "switch: the numbered table, aligned, then the question" \
  "$numbered"$'\n'"President #1's Number:" block_after 'Command\sort>switch' 1 43
type_line "10"
wait_for "President #2's Number: "
type_line "1"
wait_for 'Command\sort>'
type_line "done"
wait_for "Command>"
expect_screen "switch 10 and 1, done: the answers, then the prompts" \
  $'President #1\'s Number: 10\nPresident #2\'s Number: 1\nCommand\\sort>done\nCommand>' screen_tail 4

# A table file named with ä and 李: exactly that file, holding the table.
type_line "save"
wait_for "Save to default file (y/n)? "
type_line "n"
wait_for "Input file name: "
type_line "$table_name"
wait_for "Command>"
expect_screen "save to a name with ä and 李: the dialogue" \
  $'Saving...\nSave to default file (y/n)? n\nInput file name: '"$table_name"$'\nSave complete.\nCommand>' \
  block_after "Command>save" 1 5
expect_same "save to a name with ä and 李: the folder holds that file and in.txt, nothing else" \
  "$table_name"$'\nin.txt' "$(find "$work" -mindepth 1 -maxdepth 1 -printf '%f\n' | LC_ALL=C sort)"
expect_same_bytes "save: the table file holds the table, positions 1 and 10 exchanged, every name's bytes as read, CR LF" \
  "$expected/table.txt" "$work/$table_name"
expect_same_bytes "save: in.txt holds the 42 records, positions 1 and 10 exchanged, every byte kept, CR LF" \
  "$expected/in.txt" "$work/in.txt"

type_line "exit"
wait_exit
expect_same "exit: the program ends with status 0" 0 "$exit_status"
expect_screen "exit: the shell's line right under it" $'Command>exit\n[exit 0]' screen_tail 2
expect_same "the whole session: no command misunderstood" 0 \
  "$(screen_text | grep -c "^Sorry, I couldn't understand that\.$" || true)"
expect_plain_screen "the whole session: no colour or other attribute on the screen"
final_title="$(tm display-message -p '#{pane_title}')"
expect_same "the whole session: the pane's title as it was" "$title" "$final_title"
[[ "$final_title" != *pwned* ]] || fail "the pane's title holds 'pwned': '$final_title'"

# ---------------------------------------------------------------------------
# A second, short session: started from cmd.exe between two chcp, as a user
# starts it from a console, with a line longer than one read of the console
# takes (a long paste) typed at the prompt.

tm kill-server
socket="$scratch/cmd.sock"
status_file="$scratch/cmd.status"
typed_at=-1
windows_program="$(winepath -w "$program")"
# shellcheck disable=SC2016  # expanded by the inner sh, on purpose
tm -f "$scratch/tmux.conf" new-session -d -x 120 -y 50 -c "$work" \
  sh -c 'wine cmd /c "chcp & $1 & chcp"; status=$?; echo "$status" >"$2.new"; mv "$2.new" "$2"' \
  sh "$windows_program" "$status_file"
wait_for "Command>" "$first_timeout"
long_line="$(printf 'x%.0s' $(seq 5000))"
type_line "$long_line"
wait_for "Command>"
type_line "exit"
wait_exit
expect_screen "a line of 5000 characters: one command, not understood, then the prompt" \
  $'Sorry, I couldn\'t understand that.\nCommand>exit\nActive code page: 437' screen_tail 3
# Read in parts and not put together, it would be two commands, each not
# understood.
expect_same "a line of 5000 characters: read whole, as one command" 1 \
  "$(screen_text | grep -c "^Sorry, I couldn't understand that\.$" || true)"
expect_same "cmd.exe's code page before the program, and after it: as it was (437)" \
  $'Active code page: 437\nLoading...' "$(screen_text | sed -n 1,2p)"
tm kill-server

# Starts a session of its own, `name`, in the folder `folder`, with a pane of
# `width` columns and `height` lines, running the shell command `command`
# (its $1 is quorvel.exe), and makes it the session in use.
start_console_session() {
  local name="$1" folder="$2" width="$3" height="$4" command="$5"
  socket="$scratch/$name.sock"
  status_file="$scratch/$name.status"
  typed_at=-1
  # shellcheck disable=SC2016  # expanded by the inner sh, on purpose
  tm -f "$scratch/tmux.conf" new-session -d -x "$width" -y "$height" -c "$folder" \
    sh -c "$command"'; status=$?; printf "[exit %s]\n" "$status"; echo "$status" >"$2.new"; mv "$2.new" "$2"' \
    sh "$program" "$status_file"
}

# ---------------------------------------------------------------------------
# Names a console cannot print, with direction controls, and written right to
# left, beside names whose characters must stay as they are; the first name
# starts with a byte order mark (as Notepad's "UTF-8 with BOM" saves it)
# (scripts/direction_names.sh). The eighth holds two emoji of the first plane
# (wine's console shows none beyond it), which Unicode's table gives two
# columns each (GetStringTypeW gave one), and U+E000.
# shellcheck source=scripts/direction_names.sh
. "$root/scripts/direction_names.sh"
bidi="$scratch/bidi"
mkdir "$bidi"
{
  for record in "${direction_records[@]}" '\xe2\x8c\x9a\xe2\x8c\x9b \xee\x80\x80Priv 3 30 31 34 '; do
    printf '%b\r\n' "$record"
  done
  sed -n '9,$p' "$root/data/in.txt"
} >"$bidi/in.txt"
mapfile -t bidi_sample_rows < <(sed -n '9,$p' "$root/tests/golden/sample_table.txt")
bidi_rows=(
  "${direction_rows[@]}"
  $'          \xee\x80\x80Priv        \xe2\x8c\x9a\xe2\x8c\x9b 30 31 34'
  "${bidi_sample_rows[@]}"
)
# shellcheck disable=SC2016  # expanded by the inner sh, on purpose
start_console_session bidi "$bidi" 120 50 'wine "$1"'
wait_for "Command>" "$first_timeout"
type_line "show"
wait_for "Command>"
expect_screen "right to left: '?' for what cannot be printed and for direction controls, right-to-left names isolated, the byte order mark and the rest as they are, aligned" \
  $'Loading...\nData Loaded.\nCommand>show\n'"$(printf '%s\n' "${bidi_rows[@]}")"$'\nCommand>' screen_text
expect_same "right to left: no embedding, override or isolate of the names' own on the screen" 0 \
  "$(screen_text | LC_ALL=C grep -c -P '\xe2\x80[\xaa-\xae]|\xe2\x81[\xa6\xa7]' || true)"
# A terminal that lays out right-to-left text (Windows Terminal runs the
# bidi algorithm too) keeps the Hebrew row's scores in order, each name in
# its column.
expect_same "right to left, the Hebrew row laid out by fribidi: the scores in order, each name in its column" \
  "$hebrew_laid_out" "$(screen_text | sed -n 9p | fribidi --ltr --nopad --nobreak --clean)"
type_line "exit"
wait_exit
tm kill-server

# ---------------------------------------------------------------------------
# Input from a pipe, the console as output, in French (wine gives Windows'
# messages in the locale's language, in the ANSI code page, 1252): typed
# file names with a control character and with 5,000 characters of two bytes
# each in an error line, and the system's reason with its accents. The long
# name's error line is longer than the console writer's buffer of 8 KiB,
# which cuts it inside an é: the character must come out whole. So must a
# character of three bytes (李) that the buffer cuts after its first two
# bytes, or after its first one. (Characters of four bytes, which wine's
# console cannot show: tests/line_editor_windows_test.cpp.)

french="$scratch/french"
mkdir "$french"
cp "$root/data/in.txt" "$french/in.txt"
chmod 444 "$french/in.txt"  # read-only: Windows refuses it, also to an administrator
long_name="$(printf '\xc3\xa9%.0s' $(seq 5000))"
# The buffer fills from the error line's start, "Error: Could not write "
# (23 bytes): after one ASCII letter, its 8,192nd byte is the second of the
# 2,723rd 李; after two, the first.
cjk_names=()
for letters in a ab; do
  cjk_names+=("$letters$(printf '\xe6\x9d\x8e%.0s' $(seq 2730))")
done
printf 'save\nn\nno\001such\\x.txt\nsave\nn\n%s\\x.txt\nsave\ny\n' "$long_name" >"$scratch/french-input"
printf 'save\nn\n%s\\x.txt\n' "${cjk_names[@]}" >>"$scratch/french-input"
printf 'exit\n' >>"$scratch/french-input"
start_console_session french "$french" 120 50 "LC_ALL=fr_FR.UTF-8 LANG=fr_FR.UTF-8 wine \"\$1\" <$(printf %q "$scratch/french-input")"
wait_exit
refused=$'Error: Could not write in.txt: Acc\xc3\xa8s refus\xc3\xa9.'
expect_same "French: the reason of each in.txt that could not be written, as its characters" 5 \
  "$(screen_text | grep -o -F "$refused" | wc -l)"
control_line="$(screen_text | grep -F 'Error: Could not write no' || true)"
[[ "$control_line" == *'Error: Could not write no?such\x.txt: '?* ]] ||
  fail "French: a typed file name with a control character, in its error line: '$control_line'"
pass "French: a typed file name with a control character is shown with '?' in its error line"
# (wine's console writes a long line a row at a time: tmux does not know the
# rows as one line, and the screen is taken as one string here.)
expect_same "French: the long name's error line, whole: 5,000 é, none cut in two" 1 \
  "$(screen_text | tr -d '\n' | grep -c -F "Error: Could not write $long_name\\x.txt: " || true)"
for k in 0 1; do
  expect_same "French: a long name's error line, whole: 2,730 李, none cut in two (cut $((2 - k)) of 3 bytes in)" 1 \
    "$(screen_text | tr -d '\n' | grep -c -F "Error: Could not write ${cjk_names[k]}\\x.txt: " || true)"
done
expect_same "French: no replacement character anywhere on the screen" 0 \
  "$(screen_text | grep -c $'\xef\xbf\xbd' || true)"
expect_same "French: no control character anywhere on the screen" 0 \
  "$(screen_text | LC_ALL=C grep -c -P '[\x00-\x08\x0b-\x1f\x7f]' || true)"
tm kill-server

# ---------------------------------------------------------------------------
# Tab after a list high on the screen, where the list and the line below it
# scroll nothing: the line has moved down, and the second Tab must find it
# there, not on the row where it stood before the list (at the bottom of the
# screen, as in the first session, the scroll brings the two rows together).

high="$scratch/high"
mkdir "$high"
cp "$root/data/in.txt" "$high/in.txt"
# shellcheck disable=SC2016  # expanded by the inner sh, on purpose
start_console_session high "$high" 120 10 'wine "$1"'
wait_for "Command>" "$first_timeout"
type_line "sort"
wait_for 'Command\sort>'
tab_after_list "high on the screen, where nothing scrolls"
expect_same "Tab after a list high on the screen: the whole screen, nothing scrolled" \
  $'Loading...\nData Loaded.\nCommand>sort\nCommand\\sort>sw\nswap  switch\nCommand\\sort>switch' "$(pane_text)"
for _ in $(seq 6); do send_keys BSpace; done
wait_cursor_line '^Command\\sort>$' "Backspace over 'switch'"
type_line "done"
wait_for "Command>"
type_line "exit"
wait_exit
tm kill-server

# ---------------------------------------------------------------------------
# Tab at the bottom of the screen buffer: a narrow console (30 columns, 8
# lines) whose prompt is on its last line. Where the typed line or the
# completed one wraps there, the console scrolls, and the line with it; a
# second Tab on the same line must write over the line where it now stands.

narrow="$scratch/narrow"
mkdir "$narrow"
cp "$root/data/in.txt" "$narrow/in.txt"
# shellcheck disable=SC2016  # expanded by the inner sh, on purpose
start_console_session narrow "$narrow" 30 8 'wine "$1"'
wait_for "Command>" "$first_timeout"
# The prompt down to the last line.
while [ "$(tm display-message -p '#{cursor_y}')" -lt 7 ]; do
  type_line "about"
  wait_for "Command>"
done
expect_same "narrow console: the prompt on the window's last line" 7 "$(tm display-message -p '#{cursor_y}')"

# The typed line wraps (and scrolls) before the Tab: 'aut', then 20 x's with
# the cursor moved back before them.
send_keys -l "aut$(printf 'x%.0s' $(seq 20))"
for _ in $(seq 20); do send_keys Left; done
send_keys Tab
wait_whole_cursor_line "^x{6}$" "Tab after 'aut' on a wrapped line: the rest of the completed line"
# (wine's console writes a wrapped line a row at a time: tmux shows rows.)
completed_rows=$'Command>autosort'"$(printf 'x%.0s' $(seq 14))"$'\n'"$(printf 'x%.0s' $(seq 6))"
expect_screen "Tab on a line wrapped at the bottom: completed over the typed line" \
  $'IT licence.\n'"$completed_rows" screen_tail 3
send_keys Tab
sleep 0.5
expect_screen "a second Tab on that line: written where the line now stands, nothing else on the screen changed" \
  $'IT licence.\n'"$completed_rows" screen_tail 3
press_enter
wait_for "Command>"
expect_screen "Enter: the line is one command, not understood" \
  "$completed_rows"$'\nSorry, I couldn\'t understand t\nhat.\nCommand>' screen_tail 5

# The typed line fits; the completed one wraps at the bottom (and scrolls).
send_keys -l "aut$(printf 'x%.0s' $(seq 18))"
for _ in $(seq 18); do send_keys Left; done
send_keys Tab
wait_whole_cursor_line "^x{4}$" "Tab after 'aut': the completed line wrapped at the bottom"
for _ in $(seq 18); do send_keys BSpace; done
wait_cursor_line "^Command>autosort$" "Backspace over the 18 x's"
send_keys Tab
sleep 0.5
expect_screen "a second Tab after the completed line scrolled: written where the line now stands" \
  $'hat.\nCommand>autosort' screen_tail 2
press_enter
wait_for "Command>"
expect_screen "Enter: autosort runs, silently" $'Command>autosort\nCommand>' screen_tail 2

# The typed line wraps (and scrolls) at the bottom, and its second row
# begins as its own row does: the prompt, and the line's first letter (a
# pasted 'Command>' at the row's start, then 'a'). The line is found by all
# it begins with, 'aut' and the x's, not by its first letter: the completion
# is written over the typed line's own row, one above, and no row shows the
# typed 'aut' any more.
typed_rows=$'Command>aut'"$(printf 'x%.0s' $(seq 19))"$'\nCommand>ax'
send_keys -l "aut$(printf 'x%.0s' $(seq 19))Command>ax"
wait_screen_line '^Command>ax$' "the typed line's second row, 'Command>ax'"
expect_screen "a typed line whose second row shows the prompt and its first letter" \
  $'Command>autosort\n'"$typed_rows" screen_tail 3
for _ in $(seq 29); do send_keys Left; done
send_keys Tab
wait_whole_cursor_line "^x{5}Command>ax$" "Tab after 'aut': the rest of the completed line"
completed_rows=$'Command>autosort'"$(printf 'x%.0s' $(seq 14))"$'\n'"$(printf 'x%.0s' $(seq 5))"$'Command>ax'
expect_screen "Tab after 'aut' on that line: completed over the typed line's own row, not over its second" \
  $'Command>autosort\n'"$completed_rows" screen_tail 3
press_enter
wait_for "Command>"
expect_screen "Enter: the line is one command, not understood" \
  "$completed_rows"$'\nSorry, I couldn\'t understand t\nhat.\nCommand>' screen_tail 5

type_line "exit"
wait_exit

echo "windows console test: all passed"
