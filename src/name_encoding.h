// What the bytes of a name are as characters on Windows. A name is kept as
// the bytes it was read as, and nothing converts them; but to show it, to
// measure it and to name a file by it, its characters are needed. On POSIX
// systems the locale says what they are (display_width.h, terminal.h). On
// Windows a name's bytes are UTF-8 where all of them are valid UTF-8, and
// otherwise the system's ANSI code page: decided for each name, since one
// in.txt may hold both, an old name from an editor that saved "ANSI" and a
// new one from Notepad, which saves UTF-8.
#ifndef QUORVEL_NAME_ENCODING_H_
#define QUORVEL_NAME_ENCODING_H_

#include <string>

// Whether the `length` bytes at `bytes` are valid UTF-8 throughout: every
// character in its shortest form, none a surrogate or beyond U+10FFFF, none
// cut short. The empty name and ASCII are.
bool isValidUtf8(const char* bytes, int length);

#ifdef _WIN32
// The code page a name's bytes are in: UTF-8 (65001) where they are valid
// UTF-8, else the ANSI code page (GetACP).
unsigned nameCodePage(const char* bytes, int length);

// A name's characters in UTF-16, as Windows' wide calls take them. A byte the
// ANSI code page does not define becomes what Windows makes of it.
std::wstring nameInUtf16(const char* bytes, int length);

// The most bytes a character of the code page `codePage` takes (1 where it
// cannot be told).
int longestCharacter(unsigned codePage);

// The first character of the `length` bytes at `bytes` in the code page
// `codePage`, whose characters take at most `longest` bytes: the shortest
// run of them that is one whole character. Sets its UTF-16 units (one, or
// two for a pair) and their count, and returns the bytes it takes; 0 where
// the first byte begins no character.
int firstCharacter(unsigned codePage, int longest, const char* bytes, int length, wchar_t units[2],
                   int& count);

// UTF-16 as UTF-8 bytes; a lone surrogate becomes U+FFFD.
std::string utf16ToUtf8(const wchar_t* units, int count);

// The code point of one character as firstCharacter gives it: one UTF-16
// unit, or a pair of surrogates.
char32_t codePointOf(const wchar_t units[2], int count);
#endif

#endif  // QUORVEL_NAME_ENCODING_H_
