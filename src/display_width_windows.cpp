// Display widths on Windows: a name's characters (UTF-8 where its bytes are
// valid UTF-8, else the ANSI code page: name_encoding.h), measured by
// Unicode's own tables (character_table.h), as Windows Terminal measures them.
#include "character_table.h"
#include "display_width.h"
#include "name_encoding.h"
#include "windows_api.h"

void useLocaleEncoding() {}

int shownColumns(char32_t ch) { return isDirectionControl(ch) ? -1 : unicodeColumns(ch); }

int displayWidthInCodePage(unsigned codePage, const char* bytes, int length) {
  if (length <= 0) return 0;
  const int longest = longestCharacter(codePage);
  int width = 0;
  int k = 0;
  while (k < length) {
    wchar_t units[2] = {};
    int count = 0;
    const int size = firstCharacter(codePage, longest, bytes + k, length - k, units, count);
    if (size == 0) {  // a byte that begins no character
      ++width;
      ++k;
      continue;
    }
    const int columns = shownColumns(codePointOf(units, count));
    width += columns < 0 ? size : columns;
    k += size;
  }
  return width;
}

int decodedWidth(const char* bytes, int length) {
  return displayWidthInCodePage(nameCodePage(bytes, length), bytes, length);
}
