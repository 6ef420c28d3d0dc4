// The terminal the program's output is shown on, and how a name is written
// for a person to read.
//
// A name may hold any byte but white space, and a terminal takes some bytes
// as commands: an escape character begins a sequence that clears the screen,
// sets a colour, renames the window or writes the clipboard. So where
// standard output is a terminal (on Windows, a console), every control
// character of a name is shown as '?', one '?' a byte: C0 (0x00 to 0x1F, the
// zero byte among them), DEL (0x7F) and, where the encoding has characters of
// several bytes, the C1 characters U+0080 to U+009F; and so is every byte
// that is no character of the encoding. So are, where the encoding has
// characters of several bytes, the characters a terminal cannot print
// (unassigned, noncharacters, surrogates, the line and paragraph separators)
// and the direction controls (U+202A to U+202E, U+2066 to U+2069), which
// would reorder what follows them on a terminal that lays out right-to-left
// text, the scores of the row among it. The display width counts each such
// byte as one column, so the rows stay aligned. And a name that holds a
// letter written right to left is written between FIRST STRONG ISOLATE and
// POP DIRECTIONAL ISOLATE, which take no column, so that its row keeps its
// order around it. The C and POSIX locales (which a locale that is named but
// not installed leaves in place) say nothing of what bytes from 0x80 up
// stand for, while the terminal nearly always takes them as UTF-8, controls
// and direction controls among them: there every byte that is not printable
// ASCII is shown as '?', as `ls` shows names at a terminal. Everywhere else
// (a pipe, a file, the table file, in.txt) every byte stays, as `ls` writes
// names to a pipe.
#ifndef QUORVEL_TERMINAL_H_
#define QUORVEL_TERMINAL_H_

#include <iosfwd>
#include <string>

// Whether standard output is a terminal (on Windows, a console). Looked at
// once, the first time it is asked.
bool outputIsTerminal();

// Whether `out` is standard output and that is a terminal.
bool showsOnTerminal(const std::ostream& out);

// The bytes that show the `length` bytes of a name at the terminal, taking
// the columns that displayWidth counts for them: on POSIX systems the name
// with the replacements above, in the locale's encoding; on Windows its
// characters (name_encoding.h) in UTF-8, in which the console is written,
// with the same replacements. A name that holds a letter written right to
// left is between the two isolates.
std::string shownName(const char* bytes, int length);

// The system's part of shownName: the bytes that show `length` bytes that
// begin with one that is no printable ASCII (length > 0), without the
// isolates; `rightToLeft` tells whether they hold a letter written right to
// left.
std::string shownDecoded(const char* bytes, int length, bool& rightToLeft);

#ifdef _WIN32
// shownDecoded on Windows, for `length` bytes in the code page `codePage`
// (a name's is that of nameCodePage): their characters in UTF-8, with the
// replacements above, and a '?' for a byte that begins no character.
std::string shownInCodePage(unsigned codePage, const char* bytes, int length, bool& rightToLeft);
#endif

// The system's part of shownName: FIRST STRONG ISOLATE and POP DIRECTIONAL
// ISOLATE as the terminal takes them, around `shown`; `shown` as it is where
// the encoding has no such characters.
std::string isolated(const std::string& shown);

// Writes the `length` bytes of a name to `out`, right-aligned in `columns`
// display columns (a name wider than that is written whole). Where `out` is
// standard output at a terminal, all of them as shownName shows them;
// anywhere else the bytes up to the first zero byte, as they are, as a
// character string is written. A name of printable ASCII is written as it
// is, with no decoding.
void showName(std::ostream& out, const char* bytes, int length, int columns = 0);

#endif  // QUORVEL_TERMINAL_H_
