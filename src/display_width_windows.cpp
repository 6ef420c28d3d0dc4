// Display widths on Windows: a name's characters (UTF-8 where its bytes are
// valid UTF-8, else the ANSI code page: name_encoding.h), and the character
// types Windows gives them.
#include "display_width.h"
#include "name_encoding.h"
#include "windows_api.h"

void useLocaleEncoding() {}

namespace {

// The columns of one character, given as one or two UTF-16 units, made of
// `size` bytes.
int columnsOf(const wchar_t* units, int count, int size) {
  WORD kind[2] = {};
  WORD type[2] = {};
  if (::GetStringTypeW(CT_CTYPE1, units, count, kind) != 0 && (kind[0] & C1_CNTRL) != 0) return size;
  if (::GetStringTypeW(CT_CTYPE3, units, count, type) == 0) return 1;
  // A combining mark. Windows calls a letter that carries an accent (an ö)
  // nonspacing too, for sorting; such a letter takes its column.
  if ((type[0] & C3_NONSPACING) != 0 && (type[0] & C3_ALPHA) == 0) return 0;
  // Hiragana has no half-width form, and Windows marks it neither way.
  if ((type[0] & (C3_FULLWIDTH | C3_IDEOGRAPH | C3_HIRAGANA)) != 0) return 2;
  // Hangul syllables and leading consonants, which Windows gives no type
  // that tells their width; and beyond the first plane, where Windows types
  // neither half of a pair, the second and third planes, which hold
  // ideographs alone.
  const wchar_t first = units[0];
  if (count == 1 && ((first >= 0x1100 && first <= 0x115F) || (first >= 0xAC00 && first <= 0xD7A3))) return 2;
  if (count == 2 && first >= 0xD840 && first <= 0xD8BF) return 2;
  return 1;
}

}  // namespace

int displayWidthInCodePage(unsigned codePage, const char* bytes, int length) {
  if (length <= 0) return 0;
  const int longest = longestCharacter(codePage);
  if (longest <= 1) return length;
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
    width += columnsOf(units, count, size);
    k += size;
  }
  return width;
}

int decodedWidth(const char* bytes, int length) {
  return displayWidthInCodePage(nameCodePage(bytes, length), bytes, length);
}
