// How many columns a name takes on the screen: what the ranking table aligns
// its names by. The character encoding is the user's: on POSIX systems the
// locale's (LC_CTYPE), on Windows the name's own (UTF-8 where valid, else
// the ANSI code page: name_encoding.h). The bytes are only measured, never
// changed.
//
// The width of a character is what the system says it is (on Windows, what
// Unicode's tables say: character_table.h): a combining mark takes no
// column, an East Asian wide character two, others one. A byte that is no
// part of a valid character takes one column, and so does each byte of a
// character that is shown as '?' at a terminal (terminal.h): a control
// character, one that cannot be printed, a direction control. Where a byte
// is a character (the C and POSIX locales, a code page of one byte a
// character without combining marks) the width is the length in bytes, and so
// it is everywhere for a name of ASCII bytes.
#ifndef QUORVEL_DISPLAY_WIDTH_H_
#define QUORVEL_DISPLAY_WIDTH_H_

#ifndef _WIN32
#include <cwchar>
#endif

// Takes the character encoding from the environment, as POSIX programs do:
// LC_ALL, else LC_CTYPE, else LANG. Nothing else of the locale is taken, so
// messages and numbers stay as they are. On Windows it does nothing: each
// name says what its characters are.
void useLocaleEncoding();

// The columns that the `length` bytes at `bytes` take; 0 to 2 * length.
// Reads no byte beyond them.
int displayWidth(const char* bytes, int length);

// The system's part of displayWidth: the columns of `length` bytes that
// begin with one outside ASCII (length > 0).
int decodedWidth(const char* bytes, int length);

#ifndef _WIN32
// Whether the locale makes each byte a character of its own: the C and POSIX
// locales.
bool eachByteIsACharacter();

// The first character of some bytes in the locale's encoding.
struct LocaleCharacter {
  int size;          // the bytes it takes
  bool isCharacter;  // false: bytes that are no character of Unicode in the locale's encoding
  wchar_t ch;        // the character, where it is one (the zero byte: 0)
};

// The first character of the `length` bytes at `bytes` (length > 0), decoded
// on from `state`: a byte that begins no character is one byte of no
// character (and `state` begins anew); a character cut short by the end is
// all `length` of them.
LocaleCharacter firstLocaleCharacter(const char* bytes, int length, std::mbstate_t& state);

// The columns `c` takes where it is shown as it is; -1 where it is shown as
// '?', one a byte, and takes a column a byte: bytes that are no character,
// the zero byte, a control character, a character the C library cannot print
// (iswprint: unassigned, a noncharacter, a surrogate, the line and paragraph
// separators) and a direction control (character_table.h).
int localeColumns(const LocaleCharacter& c);
#else
// The columns that `length` bytes in the Windows code page `codePage` take.
int displayWidthInCodePage(unsigned codePage, const char* bytes, int length);

// The columns the character `ch` takes where it is shown as it is; -1 where
// it is shown as '?', one a byte, and takes a column a byte: what Unicode's
// table says cannot be printed (control characters among it) and a direction
// control (character_table.h).
int shownColumns(char32_t ch);
#endif

#endif  // QUORVEL_DISPLAY_WIDTH_H_
