// Display widths on POSIX systems: the locale's characters, and wcwidth.
#include <wchar.h>  // NOLINT(modernize-deprecated-headers): wcwidth is POSIX, declared here

#include <clocale>
#include <cstring>
#include <cwchar>

#include "display_width.h"

void useLocaleEncoding() { static_cast<void>(std::setlocale(LC_CTYPE, "")); }

bool eachByteIsACharacter() {
  const char* name = std::setlocale(LC_CTYPE, nullptr);
  return name == nullptr || std::strcmp(name, "C") == 0 || std::strcmp(name, "POSIX") == 0;
}

int decodedWidth(const char* bytes, int length) {
  if (eachByteIsACharacter()) return length;
  int width = 0;
  int k = 0;
  std::mbstate_t state{};
  while (k < length) {
    wchar_t ch = 0;
    const std::size_t n = std::mbrtowc(&ch, bytes + k, static_cast<std::size_t>(length - k), &state);
    if (n == static_cast<std::size_t>(-2)) {  // a character cut short by the end: its bytes
      width += length - k;
      break;
    }
    if (n == static_cast<std::size_t>(-1)) {  // a byte that begins no character
      ++width;
      ++k;
      state = std::mbstate_t{};
      continue;
    }
    const int size = n == 0 ? 1 : static_cast<int>(n);  // 0: the zero byte
    const int columns = n == 0 ? -1 : ::wcwidth(ch);
    width += columns < 0 ? size : columns;
    k += size;
  }
  return width;
}
