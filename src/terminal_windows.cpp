// The terminal on Windows: the console, which the program writes in UTF-16
// (line_editor_windows.cpp); a name is shown as its characters
// (name_encoding.h), passed to that writing as UTF-8.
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

namespace {

bool isControl(wchar_t unit) { return unit < 0x20 || (unit >= 0x7F && unit <= 0x9F); }

}  // namespace

std::string shownDecoded(const char* bytes, int length) {
  const UINT codePage = nameCodePage(bytes, length);
  const int longest = longestCharacter(codePage);
  std::string shown;
  int k = 0;
  while (k < length) {
    wchar_t units[2] = {};
    int count = 0;
    const int size = firstCharacter(codePage, longest, bytes + k, length - k, units, count);
    if (size == 0) {  // a byte that begins no character, or one the code page does not define
      shown += '?';
      ++k;
      continue;
    }
    if (count == 1 && isControl(units[0])) {
      shown.append(static_cast<std::size_t>(size), '?');
    } else {
      shown += utf16ToUtf8(units, count);
    }
    k += size;
  }
  return shown;
}
