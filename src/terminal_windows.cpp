// The terminal on Windows: the console, which the program writes in UTF-16
// (line_editor_windows.cpp); a name is shown as its characters
// (name_encoding.h), passed to that writing as UTF-8.
#include "character_table.h"
#include "display_width.h"
#include "name_encoding.h"
#include "terminal.h"
#include "windows_api.h"

bool outputIsTerminal() {
  static const bool console = [] {
    DWORD mode = 0;
    return ::GetConsoleMode(::GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
  }();
  return console;
}

std::string shownDecoded(const char* bytes, int length, bool& rightToLeft) {
  return shownInCodePage(nameCodePage(bytes, length), bytes, length, rightToLeft);
}

std::string shownInCodePage(unsigned codePage, const char* bytes, int length, bool& rightToLeft) {
  const int longest = longestCharacter(codePage);
  std::string shown;
  int k = 0;
  while (k < length) {
    wchar_t units[2] = {};
    int count = 0;
    const int size = firstCharacter(codePage, longest, bytes + k, length - k, units, count);
    if (size == 0) {  // a byte that begins no character
      shown += '?';
      ++k;
      continue;
    }
    // A control character (a byte the code page does not define among
    // them: Windows makes it a C1 control), one that cannot be printed, a
    // direction control: a '?' a byte.
    const char32_t ch = codePointOf(units, count);
    if (shownColumns(ch) < 0) {
      shown.append(static_cast<std::size_t>(size), '?');
    } else {
      shown += utf16ToUtf8(units, count);
      rightToLeft = rightToLeft || isRightToLeft(ch);
    }
    k += size;
  }
  return shown;
}

std::string isolated(const std::string& shown) {
  const wchar_t first = kFirstStrongIsolate;
  const wchar_t pop = kPopDirectionalIsolate;
  return utf16ToUtf8(&first, 1) + shown + utf16ToUtf8(&pop, 1);
}
