// Display widths on POSIX systems: the locale's characters, and wcwidth.
#include <wchar.h>  // NOLINT(modernize-deprecated-headers): wcwidth is POSIX, declared here

#include <clocale>
#include <cstring>
#include <cwchar>
#include <cwctype>

#include "character_table.h"
#include "display_width.h"

void useLocaleEncoding() { static_cast<void>(std::setlocale(LC_CTYPE, "")); }

bool eachByteIsACharacter() {
  const char* name = std::setlocale(LC_CTYPE, nullptr);
  return name == nullptr || std::strcmp(name, "C") == 0 || std::strcmp(name, "POSIX") == 0;
}

LocaleCharacter firstLocaleCharacter(const char* bytes, int length, std::mbstate_t& state) {
  wchar_t ch = 0;
  const std::size_t n = std::mbrtowc(&ch, bytes, static_cast<std::size_t>(length), &state);
  if (n == static_cast<std::size_t>(-2)) return {length, false, 0};  // cut short by the end
  if (n == static_cast<std::size_t>(-1)) {                           // a byte that begins none
    state = std::mbstate_t{};
    return {1, false, 0};
  }
  if (n == 0) return {1, true, 0};  // the zero byte
  // What the C library decodes but no encoding of Unicode holds: glibc
  // takes five- and six-byte forms, and four-byte ones beyond U+10FFFF.
  const bool unicode = ch >= 0 && ch <= 0x10FFFF && (ch < 0xD800 || ch > 0xDFFF);
  return {static_cast<int>(n), unicode, ch};
}

int localeColumns(const LocaleCharacter& c) {
  if (!c.isCharacter || c.ch == 0) return -1;
  const auto code = static_cast<char32_t>(c.ch);  // a character of Unicode (isCharacter)
  const bool control = code < 0x20 || (code >= 0x7F && code <= 0x9F);
  if (control || std::iswprint(static_cast<std::wint_t>(code)) == 0 || isDirectionControl(code)) return -1;
  return ::wcwidth(c.ch);  // -1 too, where the C library gives the character no width
}

int decodedWidth(const char* bytes, int length) {
  if (eachByteIsACharacter()) return length;
  int width = 0;
  std::mbstate_t state{};
  for (int k = 0; k < length;) {
    const LocaleCharacter c = firstLocaleCharacter(bytes + k, length - k, state);
    const int columns = localeColumns(c);
    width += columns < 0 ? c.size : columns;
    k += c.size;
  }
  return width;
}
