// The columns a name takes on Windows, in the code page it is written in:
// UTF-8 (65001), single-byte code pages (1252; 1255, Hebrew, with its
// combining points), and Shift JIS (932), a double-byte one whose second bytes
// may be ASCII; each character measured by Unicode's tables. (POSIX systems:
// display_width_test.cpp.)
#include <gtest/gtest.h>

#include <string>

#include "display_width.h"
#include "unicode_text.h"

namespace {

int widthIn(unsigned codePage, const std::string& name) {
  return displayWidthInCodePage(codePage, name.data(), static_cast<int>(name.size()));
}

TEST(DisplayWidth, CountsColumnsInTheCodePage) {
  const struct {
    unsigned codePage;
    const char* what;
    std::string name;
    int columns;
  } cases[] = {
      {65001, "the empty name", "", 0},
      {65001, "ASCII", "Washington", 10},
      {65001, "precomposed accents", "J\xc3\xb6rg", 4},
      {65001, "a combining accent",
       "Rene\xcc\x81"
       "e",
       5},
      {65001, "CJK: two columns each", "\xe6\x9d\x8e\xe5\xb0\x8f\xe9\xbe\x8d", 6},
      {65001, "hiragana and Hangul: two columns each", "\xe3\x81\x82\xed\x95\x9c", 4},
      {65001, "an ideograph beyond the first plane: two columns", "\xf0\xa0\x80\x80", 2},
      {65001, "Thai: a vowel mark above takes no column", "\xe0\xb8\x81\xe0\xb8\xb1", 1},
      {65001, "fullwidth Latin letters", "\xef\xbc\xa1\xef\xbc\xa2", 4},
      {65001, "Cyrillic", "\xd0\x9f\xd1\x91\xd1\x82\xd1\x80", 4},
      {65001, "bytes that are no character: one column each",
       "\xff"
       "A\x80\xfe",
       4},
      {65001, "a character cut short by the end: its bytes", "\xe6\x9d\x8e\xe5\xb0", 4},
      {65001, "a control character: one column a byte", "\xc3\xa4\xc2\x85", 3},
      // From Unicode's own tables, as Windows Terminal measures.
      {65001, "an emoji joined by ZWJ: two and none and two", utf8(0x1F469) + utf8(0x200D) + utf8(0x1F52C),
       4},
      {65001, "an emoji presented as emoji, in the first plane", utf8(0x231A), 2},
      {65001, "a byte order mark: none", utf8(0xFEFF) + "A", 1},
      {65001, "zero-width space and RIGHT-TO-LEFT MARK: none", utf8(0x200B) + utf8(0x200F), 0},
      {65001, "soft hyphen: one", utf8(0xAD), 1},
      {65001, "Hangul vowels and a final consonant joined to a leading one: two in all",
       utf8(0x1100) + utf8(0x1161) + utf8(0x11A8), 2},
      {65001, "Hebrew letters: one each", utf8(0x5D3) + utf8(0x5D5) + utf8(0x5D3), 3},
      {65001, "private use: one", utf8(0xE000), 1},
      // Shown as '?', one a byte: a column a byte.
      {65001, "RIGHT-TO-LEFT OVERRIDE", kRlo + "1", 4},
      {65001, "an isolate a name holds", kLri, 3},
      {65001, "an unassigned code point", utf8(0x378), 2},
      {65001, "the line separator", utf8(0x2028), 3},
      {65001, "a noncharacter", utf8(0xFFFE), 3},
      {1252, "a byte 1252 does not define", "A\x81", 2},
      {1255, "a single-byte code page with combining marks: alef and sheva", "\xe0\xc0", 1},
      {1252, "a single-byte code page: one column a byte", "J\xf6rg", 4},
      {1252, "UTF-8 bytes there: one column each", "J\xc3\xb6rg", 5},
      {932, "Shift JIS: CJK, two columns each", "\x8f\xac\x97\xb4", 4},
      {932, "Shift JIS: fullwidth A, its second byte ASCII",
       "\x82\x60"
       "B",
       3},
      {932, "Shift JIS: halfwidth katakana, one column", "\xb1\xb2", 2},
      {932, "Shift JIS: hiragana, two columns", "\x82\xa0", 2},
      {932, "Shift JIS: a first byte cut short by the end", "\x97\x9b\x97", 3},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.columns, widthIn(c.codePage, c.name)) << c.codePage << ": " << c.what;
}

// Only the bytes given are read: a name is measured where it stands in a
// longer buffer, up to its length.
TEST(DisplayWidth, ReadsOnlyTheNamesBytes) {
  const std::string buffer = "\xe6\x9d\x8e\xe5\xb0\x8f";  // two CJK characters in UTF-8
  EXPECT_EQ(2, displayWidthInCodePage(65001, buffer.data(), 3));
  EXPECT_EQ(3, displayWidthInCodePage(65001, buffer.data(), 4));
  EXPECT_EQ(0, displayWidthInCodePage(65001, buffer.data(), 0));
}

}  // namespace
