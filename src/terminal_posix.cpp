// The terminal on POSIX systems: isatty, and the locale's characters.
#include <unistd.h>

#include <climits>
#include <cwchar>
#include <string>

#include "character_table.h"
#include "display_width.h"
#include "terminal.h"

// Tells whether standard output is a terminal, and turns raw bytes into text that can be shown
// there. Decoding follows the current locale: shownDecoded puts '?' for what cannot be shown and
// reports right-to-left characters, while isolated wraps a shown text in direction isolates that
// inLocale encodes.
bool outputIsTerminal() {
  static const bool terminal = ::isatty(STDOUT_FILENO) != 0;
  return terminal;
}

std::string shownDecoded(const char* bytes, int length, bool& rightToLeft) {
  std::string shown;
  shown.reserve(static_cast<std::size_t>(length));
  if (eachByteIsACharacter()) {
    for (int k = 0; k < length; ++k) {
      const auto byte = static_cast<unsigned char>(bytes[k]);
      shown += byte < 0x20 || byte >= 0x7F ? '?' : bytes[k];
    }
    return shown;
  }
  std::mbstate_t state{};
  for (int k = 0; k < length;) {
    const LocaleCharacter c = firstLocaleCharacter(bytes + k, length - k, state);
    if (localeColumns(c) < 0) {
      shown.append(static_cast<std::size_t>(c.size), '?');
    } else {
      shown.append(bytes + k, static_cast<std::size_t>(c.size));
      // Only ever raised, never cleared, so the caller sets it beforehand.
      rightToLeft = rightToLeft || isRightToLeft(static_cast<char32_t>(c.ch));
    }
    k += c.size;
  }
  return shown;
}

namespace {

// `ch` in the locale's encoding; empty where the encoding has no such
// character.
std::string inLocale(char32_t ch) {
  char bytes[MB_LEN_MAX];
  std::mbstate_t state{};
  const std::size_t n = std::wcrtomb(bytes, static_cast<wchar_t>(ch), &state);
  return n == static_cast<std::size_t>(-1) ? std::string() : std::string(bytes, n);
}

}  // namespace

std::string isolated(const std::string& shown) {
  const std::string first = inLocale(kFirstStrongIsolate);
  const std::string pop = inLocale(kPopDirectionalIsolate);
  // Both or neither: an isolate left open would reach into the text that follows.
  return first.empty() || pop.empty() ? shown : first + shown + pop;
}
