// The columns a name takes, in the locale's encoding: in a UTF-8 locale each
// character by its width, in the C locale each byte one column.
#include "display_width.h"

#include <gtest/gtest.h>

#include <string>

#include "character_locale.h"
#include "unicode_text.h"

namespace {

int widthOf(const std::string& name) { return displayWidth(name.data(), static_cast<int>(name.size())); }

TEST(DisplayWidth, CountsColumnsInUtf8AndBytesInTheCLocale) {
  const struct {
    const char* what;
    std::string name;
    int utf8;  // columns in C.UTF-8; in the C locale, its bytes
  } cases[] = {
      {"the empty name", "", 0},
      {"ASCII", "Washington", 10},
      {"precomposed accents", "J\xc3\xb6rg", 4},
      {"an accent at the end", "Mart\xc3\xad", 5},
      {"a combining accent",
       "Rene\xcc\x81"
       "e",
       5},
      {"CJK: two columns each", "\xe6\x9d\x8e\xe5\xb0\x8f\xe9\xbe\x8d", 6},
      {"fullwidth Latin letters", "\xef\xbc\xa1\xef\xbc\xa2", 4},
      {"Greek", "\xce\x91\xce\xbb\xce\xad\xce\xbe\xce\xb1\xce\xbd\xce\xb4\xcf\x81\xce\xbf\xcf\x82", 10},
      {"Cyrillic", "\xd0\x9f\xd1\x91\xd1\x82\xd1\x80", 4},
      {"bytes that are no character: one column each",
       "\xff"
       "A\x80\xfe",
       4},
      {"a character cut short by the end: its bytes", "\xe6\x9d\x8e\xe5\xb0", 4},
      {"a character cut short inside: its bytes",
       "\xe6\x9d"
       "A",
       3},
      {"a control character: one column a byte", "\xc3\xa4\xc2\x85", 3},
      {"ASCII control characters after a character", "\xc3\xa4\x01\x1f", 3},
      {"a zero byte after a character", std::string("\xc3\xa4\0b", 4), 3},
      // Shown as '?', one a byte: what cannot be printed, and direction controls.
      {"an unassigned code point: a column a byte", utf8(0x378), 2},
      {"the line separator: a column a byte", utf8(0x2028), 3},
      {"RIGHT-TO-LEFT OVERRIDE: a column a byte, not none", kRlo + "1", 4},
      {"an isolate a name holds: a column a byte", kLri, 3},
      // Shown as they are.
      {"a byte order mark: none", utf8(0xFEFF) + "A", 1},
      {"zero-width space and RIGHT-TO-LEFT MARK: none", utf8(0x200B) + utf8(0x200F), 0},
      {"Hebrew letters: one each", utf8(0x5D3) + utf8(0x5D5) + utf8(0x5D3), 3},
      {"an emoji sequence joined by ZWJ: two and two", utf8(0x1F469) + utf8(0x200D) + utf8(0x1F52C), 4},
      {"soft hyphen: one", utf8(0xAD), 1},
  };
  {
    CharacterLocale utf8("C.UTF-8");
    ASSERT_TRUE(utf8.ok()) << "no C.UTF-8 locale here";
    for (const auto& c : cases) EXPECT_EQ(c.utf8, widthOf(c.name)) << "C.UTF-8: " << c.what;
  }
  for (const char* locale : {"C", "POSIX"}) {
    CharacterLocale bytes(locale);
    ASSERT_TRUE(bytes.ok());
    for (const auto& c : cases)
      EXPECT_EQ(static_cast<int>(c.name.size()), widthOf(c.name)) << locale << ": " << c.what;
  }
}

// Only the bytes given are read: a name is measured where it stands in a
// longer buffer, up to its length.
TEST(DisplayWidth, ReadsOnlyTheNamesBytes) {
  CharacterLocale utf8("C.UTF-8");
  ASSERT_TRUE(utf8.ok()) << "no C.UTF-8 locale here";
  const std::string buffer = "\xe6\x9d\x8e\xe5\xb0\x8f";  // two CJK characters
  EXPECT_EQ(2, displayWidth(buffer.data(), 3));
  EXPECT_EQ(3, displayWidth(buffer.data(), 4));  // the second one cut short: one byte
  EXPECT_EQ(0, displayWidth(buffer.data(), 0));
}

}  // namespace
