# shellcheck shell=bash
# shellcheck disable=SC2034  # read by the script that sources it
# The names both terminal tests show (scripts/terminal_test.sh,
# scripts/windows_console_test.sh): characters a terminal cannot print,
# direction controls and names written right to left, beside characters that
# must stay as they are; sourced, not run. Each script adds an eighth record
# with emoji of its own (wine's console shows none beyond the first plane),
# and the sample's records from the ninth on.
#
#   direction_records  the first seven records, as printf's %b writes them
#   direction_rows     their rows as a terminal shows them
#   fsi, pdi           FIRST STRONG ISOLATE and POP DIRECTIONAL ISOLATE
#   hebrew_row         the sixth row (the two Hebrew names) without isolates
#   hebrew_laid_out    that row as a terminal that lays out right-to-left text
#                      shows it, with the isolates (fribidi --ltr)
#   hebrew_reordered   ... and without them
#
# No name is wider than William_Henry (13) or Eisenhower (10), so the columns
# stay 15 and 12 wide, as for the sample.
direction_records=(
  '\xef\xbb\xbfBom Zw\xe2\x80\x8bsp 3 3 2 2 '                   # a byte order mark before the first name; zero-width space
  'Line\xe2\x80\xa8Sep Un\xcd\xb8 3 16 17 19 '                  # U+2028 (line separator); U+0378 (unassigned)
  '\xe2\x80\xaeRLO Over\xe2\x80\xad 3 7 7 7 '                   # U+202E (right-to-left override); U+202D
  '\xe2\x81\xa6Iso\xe2\x81\xa9 \xe2\x80\xaaE\xe2\x80\xac 3 18 20 17 ' # U+2066, U+2069; U+202A, U+202C
  'Non\xef\xbf\xbe Par\xe2\x80\xa9 3 14 14 13 '                 # U+FFFE (a noncharacter); U+2029
  '\xd7\x91\xd7\x9f \xd7\x9b\xd7\x94\xd7\x9f 3 19 19 21 '       # Hebrew: first name and last name
  'Ab\xe2\x80\x8f Hy\xc2\xadphen 3 13 13 18 '                   # U+200F (right-to-left mark); soft hyphen
)
fsi=$'\xe2\x81\xa8' pdi=$'\xe2\x81\xa9'
# Aligned by hand: the last name right-aligned in 15 columns, the first name
# in 12, the scores in 3 each. What cannot be printed and every direction
# control is a '?' a byte, one column each; a right-to-left name stands
# between FSI and PDI, which take none; the rest is as it is (the byte order
# mark, zero-width space and the right-to-left mark take none, the soft
# hyphen one).
hebrew_row=$'            \xd7\x9b\xd7\x94\xd7\x9f          \xd7\x91\xd7\x9f 19 19 21'
direction_rows=(
  $'           Zw\xe2\x80\x8bsp         \xef\xbb\xbfBom  3  2  2'
  '           Un??  Line???Sep 16 17 19'
  '        Over???      ???RLO  7  7  7'
  '        ???E???   ???Iso??? 18 20 17'
  '         Par???      Non??? 14 14 13'
  "            $fsi"$'\xd7\x9b\xd7\x94\xd7\x9f'"$pdi          $fsi"$'\xd7\x91\xd7\x9f'"$pdi 19 19 21"
  $'        Hy\xc2\xadphen          '"${fsi}Ab"$'\xe2\x80\x8f'"$pdi 13 13 18"
)
# Each name in its column, its letters from right to left, the scores in order.
hebrew_laid_out="            "$'\xd7\x9f\xd7\x94\xd7\x9b'"          "$'\xd7\x9f\xd7\x91'" 19 19 21"
# The scores backwards after the names, and the names in each other's column.
hebrew_reordered="            21 19 19 "$'\xd7\x9f\xd7\x91'"          "$'\xd7\x9f\xd7\x94\xd7\x9b'
