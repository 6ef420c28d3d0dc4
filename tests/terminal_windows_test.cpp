// How a name is shown in the Windows console: its characters (UTF-8 where
// its bytes are valid UTF-8, else the ANSI code page, 1252 under wine here),
// passed to the console's writing as UTF-8, with every control character as
// '?', one a byte. (POSIX systems: terminal_test.cpp.)
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "display_width.h"
#include "terminal.h"
#include "unicode_text.h"

namespace {

std::string shown(const std::string& name) { return shownName(name.data(), static_cast<int>(name.size())); }
int widthOf(const std::string& name) { return displayWidth(name.data(), static_cast<int>(name.size())); }

// What a shown name takes on the screen: its columns, the isolates around a
// right-to-left name taking none.
int shownWidthOf(const std::string& shown) { return widthOf(withoutIsolates(shown)); }

TEST(ShownName, AreTheCharactersInUtf8WithControlsAsQuestionMarks) {
  ASSERT_EQ(1252u, ::GetACP()) << "the cases below are written for code page 1252";
  const std::string zero(1, '\0');
  const struct {
    const char* what;
    std::string name;
    std::string shown;
  } cases[] = {
      {"printable ASCII", "Washington", "Washington"},
      {"an escape sequence", "\x1b[2J", "?[2J"},
      {"BEL and DEL", "A\x07\x7f", "A??"},
      {"a zero byte, in a UTF-8 name", "A" + zero + "\xc3\xa9", "A?\xc3\xa9"},
      {"UTF-8 passes as it is", "Jos\xc3\xa9 \xe6\x9d\x8e", "Jos\xc3\xa9 \xe6\x9d\x8e"},
      {"a C1 control in UTF-8: a '?' a byte", "A\xc2\x9b", "A??"},
      {"1252 bytes, as UTF-8", "J\xf6rg", "J\xc3\xb6rg"},
      {"1252's euro sign", "\x80", "\xe2\x82\xac"},
      {"a byte 1252 does not define", "A\x81", "A?"},
      {"1252 with an escape", "\x1b\xe9", "?\xc3\xa9"},
      {"1252 bytes with one 1252 does not define, between others", "\xe9\x81\xe9", "\xc3\xa9?\xc3\xa9"},
      // What cannot be printed, and direction controls: a '?' a byte.
      {"an unassigned code point", "A" + utf8(0x378), "A??"},
      {"the line separator", "Line" + utf8(0x2028) + "Sep", "Line???Sep"},
      {"a noncharacter", "N" + utf8(0xFFFE), "N???"},
      {"RIGHT-TO-LEFT OVERRIDE", kRlo + "Red", "???Red"},
      {"an isolate a name holds", kLri + "x", "???x"},
      // Right-to-left names between the isolates.
      {"Hebrew letters", utf8(0x5D1) + utf8(0x5DF), betweenIsolates(utf8(0x5D1) + utf8(0x5DF))},
      // Any letter written right to left decides, not the last character.
      {"a Hebrew name that ends in a full stop", utf8(0x5D3) + utf8(0x5D5) + utf8(0x5D3) + ".",
       betweenIsolates(utf8(0x5D3) + utf8(0x5D5) + utf8(0x5D3) + ".")},
      {"a Hebrew name that ends in a digit", utf8(0x5D3) + utf8(0x5D5) + utf8(0x5D3) + "2",
       betweenIsolates(utf8(0x5D3) + utf8(0x5D5) + utf8(0x5D3) + "2")},
      {"RIGHT-TO-LEFT MARK", "Ab" + utf8(0x200F), betweenIsolates("Ab" + utf8(0x200F))},
      // What stays.
      {"a byte order mark before a name", utf8(0xFEFF) + "Bom", utf8(0xFEFF) + "Bom"},
      {"zero-width space and LEFT-TO-RIGHT MARK", "Zw" + utf8(0x200B) + utf8(0x200E),
       "Zw" + utf8(0x200B) + utf8(0x200E)},
      {"an emoji joined by ZWJ", utf8(0x1F469) + utf8(0x200D) + utf8(0x1F52C),
       utf8(0x1F469) + utf8(0x200D) + utf8(0x1F52C)},
      {"soft hyphen", "Hy" + utf8(0xAD) + "phen", "Hy" + utf8(0xAD) + "phen"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.shown, shown(c.name)) << c.what;
    // What is shown takes the name's columns; it is UTF-8 (or ASCII), and
    // measured as that.
    EXPECT_EQ(widthOf(c.name), shownWidthOf(shown(c.name))) << c.what;
  }
}

// In a code page of two bytes a character (an ANSI code page of East Asia),
// a byte that begins no character, or one cut short by the end, is a '?'.
TEST(ShownName, InACodePageOfTwoBytesACharacter) {
  const struct {
    std::string bytes;
    std::string shown;
  } cases[] = {
      {"\x8f\xac\x97\xb4", "\xe5\xb0\x8f\xe9\xbe\x8d"},  // two CJK characters
      {"A\x97", "A?"},                                   // a first byte cut short by the end
      {"\x82\x60"
       "B",
       "\xef\xbc\xa1"
       "B"},  // fullwidth A, its second byte ASCII
  };
  for (const auto& c : cases) {
    bool rightToLeft = false;
    EXPECT_EQ(c.shown, shownInCodePage(932, c.bytes.data(), static_cast<int>(c.bytes.size()), rightToLeft));
    EXPECT_FALSE(rightToLeft);
  }
}

}  // namespace
