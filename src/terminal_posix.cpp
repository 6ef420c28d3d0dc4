// The terminal on POSIX systems: isatty, and the locale's characters.
#include <unistd.h>

#include <cwchar>

#include "display_width.h"
#include "terminal.h"

bool outputIsTerminal() {
  static const bool terminal = ::isatty(STDOUT_FILENO) != 0;
  return terminal;
}

namespace {

bool isControl(std::wint_t ch) { return ch < 0x20 || (ch >= 0x7F && ch <= 0x9F); }

// What the C library decodes but no encoding of Unicode holds (glibc takes
// five- and six-byte forms, and four-byte ones beyond U+10FFFF): bytes that
// are no character.
bool isNoCharacter(std::wint_t ch) { return ch > 0x10FFFF || (ch >= 0xD800 && ch <= 0xDFFF); }

}  // namespace

std::string shownDecoded(const char* bytes, int length) {
  std::string shown;
  shown.reserve(static_cast<std::size_t>(length));
  if (eachByteIsACharacter()) {
    for (int k = 0; k < length; ++k) {
      const auto byte = static_cast<unsigned char>(bytes[k]);
      shown += byte < 0x20 || byte == 0x7F ? '?' : bytes[k];
    }
    return shown;
  }
  int k = 0;
  std::mbstate_t state{};
  while (k < length) {
    wchar_t ch = 0;
    const std::size_t n = std::mbrtowc(&ch, bytes + k, static_cast<std::size_t>(length - k), &state);
    if (n == static_cast<std::size_t>(-2)) {  // a character cut short by the end: no character
      shown.append(static_cast<std::size_t>(length - k), '?');
      break;
    }
    if (n == static_cast<std::size_t>(-1) || n == 0) {  // a byte that begins no character, or the zero byte
      shown += '?';
      ++k;
      state = std::mbstate_t{};
      continue;
    }
    if (isControl(static_cast<std::wint_t>(ch)) || isNoCharacter(static_cast<std::wint_t>(ch))) {
      shown.append(n, '?');
    } else {
      shown.append(bytes + k, n);
    }
    k += static_cast<int>(n);
  }
  return shown;
}
