// What Unicode says of a character, where the program needs it to show a
// name: how many columns it takes on a screen, whether it can be printed at
// all, whether it is written from right to left, and whether it steers the
// direction of the text around it. From the Unicode Character Database
// (character_table_ranges.h, made from its files by
// scripts/make_character_table.py), in the version kUnicodeVersion.
//
// On Windows the columns and whether a character can be printed come from
// here, as Windows Terminal measures them; POSIX systems ask the C library
// (wcwidth, iswprint), which the terminals there follow. Which characters are
// written right to left comes from here on every system: the C library does
// not tell.
#ifndef QUORVEL_CHARACTER_TABLE_H_
#define QUORVEL_CHARACTER_TABLE_H_

// The columns the character `ch` takes: 2 for East Asian wide and fullwidth
// characters and emoji presented as emoji; 0 for nonspacing and enclosing
// marks, invisible format characters (not the soft hyphen) and the Hangul
// vowels and final consonants that join a syllable; 1 for any other that can
// be printed. -1 for what cannot be printed: control characters, surrogates,
// noncharacters, the line and paragraph separators, and code points that are
// not assigned (or beyond U+10FFFF).
int unicodeColumns(char32_t ch);

// Whether `ch` is a letter written from right to left (bidi class R or AL:
// Hebrew, Arabic, Syriac, Thaana, N'Ko ...).
bool isRightToLeft(char32_t ch);

// Whether `ch` sets the direction of the text after it: the embeddings and
// overrides U+202A to U+202E and the isolates U+2066 to U+2069. (The marks
// U+200E, U+200F and U+061C, which only stand for a letter of a direction,
// are not among them.)
bool isDirectionControl(char32_t ch);

// FIRST STRONG ISOLATE and POP DIRECTIONAL ISOLATE: written around a name
// whose direction may be right to left, so that it cannot reorder the text
// around it. Neither takes a column.
constexpr char32_t kFirstStrongIsolate = 0x2068;
constexpr char32_t kPopDirectionalIsolate = 0x2069;

#endif  // QUORVEL_CHARACTER_TABLE_H_
