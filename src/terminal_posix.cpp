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
  std::mbstate_t state{};
  for (int k = 0; k < length;) {
    const LocaleCharacter c = firstLocaleCharacter(bytes + k, length - k, state);
    if (!c.isCharacter || isControl(static_cast<std::wint_t>(c.ch))) {
      shown.append(static_cast<std::size_t>(c.size), '?');
    } else {
      shown.append(bytes + k, static_cast<std::size_t>(c.size));
    }
    k += c.size;
  }
  return shown;
}
