// How a name is shown at a terminal: every control character, every byte
// that is no character of the locale's encoding, every character that cannot
// be printed and every direction control as '?', one a byte, in as many
// columns as the name is measured in; a right-to-left name between the
// isolates; and anywhere else as it is. (Windows: terminal_windows_test.cpp.)
#include "terminal.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "character_locale.h"
#include "display_width.h"
#include "unicode_text.h"

namespace {

std::string shown(const std::string& name) { return shownName(name.data(), static_cast<int>(name.size())); }
int widthOf(const std::string& name) { return displayWidth(name.data(), static_cast<int>(name.size())); }

// What a shown name takes on the screen: its columns, the isolates around a
// right-to-left name taking none.
int shownWidthOf(const std::string& shown) { return widthOf(withoutIsolates(shown)); }

TEST(ShownName, ControlCharactersAndNonCharactersAreQuestionMarks) {
  const std::string zero(1, '\0');
  const struct {
    const char* what;
    std::string name;
    std::string utf8;   // shown in C.UTF-8
    std::string bytes;  // shown in the C and POSIX locales
  } cases[] = {
      {"printable ASCII", "Washington", "Washington", "Washington"},
      {"the empty name", "", "", ""},
      {"an escape sequence that clears the screen", "\x1b[2J", "?[2J", "?[2J"},
      {"one that sets the window title", "\x1b]0;pwned\x07", "?]0;pwned?", "?]0;pwned?"},
      {"the first and last C0 controls, and DEL",
       "\x01"
       "A\x1f\x7f",
       "?A??", "?A??"},
      {"a tab and a carriage return", "A\tB\r", "A?B?", "A?B?"},
      {"a zero byte: shown, as '?'", "A" + zero + "\xc3\xa9", "A?\xc3\xa9", "A?\xc3\xa9"},
      {"a name that begins with a zero byte", zero + "B", "?B", "?B"},
      {"accents and CJK pass", "Jos\xc3\xa9 \xe6\x9d\x8e", "Jos\xc3\xa9 \xe6\x9d\x8e",
       "Jos\xc3\xa9 \xe6\x9d\x8e"},
      {"a combining accent passes", "Rene\xcc\x81", "Rene\xcc\x81", "Rene\xcc\x81"},
      {"C1 controls: U+0080, U+009B (CSI), U+009F; a byte each", "\xc2\x80\xc2\x9b\xc2\x9f", "??????",
       "\xc2\x80\xc2\x9b\xc2\x9f"},
      {"U+00A0, just past C1, passes", "\xc2\xa0", "\xc2\xa0", "\xc2\xa0"},
      {"bytes that are no UTF-8 character",
       "\xff"
       "A\x80",
       "?A?",
       "\xff"
       "A\x80"},
      {"a character cut short by the end", "B\xe6\x9d", "B??", "B\xe6\x9d"},
      {"a character cut short inside",
       "\xe6\x9d"
       "A",
       "??A",
       "\xe6\x9d"
       "A"},
      {"beyond U+10FFFF, which the C library may decode", "\xf4\x90\x80\x80", "????", "\xf4\x90\x80\x80"},
      {"a five-byte form", "\xf8\x88\x80\x80\x80", "?????", "\xf8\x88\x80\x80\x80"},
      {"a lone 8-bit CSI byte",
       "\x9b"
       "2J",
       "?2J",
       "\x9b"
       "2J"},
      // Characters a terminal cannot print: '?' a byte, as it is measured.
      {"an unassigned code point, U+0378", "A" + utf8(0x378), "A??", "A" + utf8(0x378)},
      {"the line separator, U+2028", "Line" + utf8(0x2028) + "Sep", "Line???Sep",
       "Line" + utf8(0x2028) + "Sep"},
      {"the paragraph separator, U+2029", utf8(0x2029) + "P", "???P", utf8(0x2029) + "P"},
      {"a noncharacter, U+FFFE", "N" + utf8(0xFFFE), "N???", "N" + utf8(0xFFFE)},
      // Direction controls: '?' a byte, so they reorder nothing.
      {"RIGHT-TO-LEFT OVERRIDE", kRlo + "Red", "???Red", kRlo + "Red"},
      {"LEFT-TO-RIGHT OVERRIDE and the embeddings", kLro + kLre + kRle + kPdf, "????????????",
       kLro + kLre + kRle + kPdf},
      {"the isolates a name holds", kLri + kRli + kFsi + kPdi + "x", "????????????x",
       kLri + kRli + kFsi + kPdi + "x"},
      // Right-to-left names: between the isolates, the rest as it is.
      {"Hebrew letters", utf8(0x5D3) + utf8(0x5D5) + utf8(0x5D3),
       betweenIsolates(utf8(0x5D3) + utf8(0x5D5) + utf8(0x5D3)), utf8(0x5D3) + utf8(0x5D5) + utf8(0x5D3)},
      {"an Arabic name after ASCII", "Al-" + utf8(0x639) + utf8(0x644),
       betweenIsolates("Al-" + utf8(0x639) + utf8(0x644)), "Al-" + utf8(0x639) + utf8(0x644)},
      {"a Hebrew name with an override in it: the override a '?' a byte, the name isolated",
       kRlo + utf8(0x5D0), betweenIsolates("???" + utf8(0x5D0)), kRlo + utf8(0x5D0)},
      {"Arabic-Indic digits are no letters: not isolated", utf8(0x660) + "1", utf8(0x660) + "1",
       utf8(0x660) + "1"},
      {"RIGHT-TO-LEFT MARK stays, and is a right-to-left character", "Ab" + utf8(0x200F),
       betweenIsolates("Ab" + utf8(0x200F)), "Ab" + utf8(0x200F)},
      {"ARABIC LETTER MARK stays, and is a right-to-left character", "x" + utf8(0x61C),
       betweenIsolates("x" + utf8(0x61C)), "x" + utf8(0x61C)},
      // What a name may hold and a terminal prints stays as it is.
      {"a byte order mark before a name", utf8(0xFEFF) + "George", utf8(0xFEFF) + "George",
       utf8(0xFEFF) + "George"},
      {"zero-width space", "Ann" + utf8(0x200B) + "a", "Ann" + utf8(0x200B) + "a",
       "Ann" + utf8(0x200B) + "a"},
      {"LEFT-TO-RIGHT MARK", "x" + utf8(0x200E), "x" + utf8(0x200E), "x" + utf8(0x200E)},
      {"an emoji sequence joined by ZWJ", utf8(0x1F469) + utf8(0x200D) + utf8(0x1F52C),
       utf8(0x1F469) + utf8(0x200D) + utf8(0x1F52C), utf8(0x1F469) + utf8(0x200D) + utf8(0x1F52C)},
      {"soft hyphen", "Hyph" + utf8(0xAD) + "en", "Hyph" + utf8(0xAD) + "en", "Hyph" + utf8(0xAD) + "en"},
      {"private use, U+E000", utf8(0xE000), utf8(0xE000), utf8(0xE000)},
  };
  {
    CharacterLocale utf8("C.UTF-8");
    ASSERT_TRUE(utf8.ok()) << "no C.UTF-8 locale here";
    for (const auto& c : cases) {
      EXPECT_EQ(c.utf8, shown(c.name)) << "C.UTF-8: " << c.what;
      // The rows line up: what is shown takes the columns the name is measured in.
      EXPECT_EQ(widthOf(c.name), shownWidthOf(shown(c.name))) << "C.UTF-8: " << c.what;
    }
  }
  for (const char* locale : {"C", "POSIX"}) {
    CharacterLocale bytes(locale);
    ASSERT_TRUE(bytes.ok());
    for (const auto& c : cases) {
      EXPECT_EQ(c.bytes, shown(c.name)) << locale << ": " << c.what;
      EXPECT_EQ(widthOf(c.name), widthOf(shown(c.name))) << locale << ": " << c.what;
    }
  }
}

// Only the bytes given are read.
TEST(ShownName, ReadsOnlyTheNamesBytes) {
  CharacterLocale utf8("C.UTF-8");
  ASSERT_TRUE(utf8.ok()) << "no C.UTF-8 locale here";
  const std::string buffer = "A\x1b\xe6\x9d\x8e";
  EXPECT_EQ("A", shownName(buffer.data(), 1));
  EXPECT_EQ("A?", shownName(buffer.data(), 2));
  EXPECT_EQ("A???", shownName(buffer.data(), 4));  // the CJK character cut short
  EXPECT_EQ("", shownName(buffer.data(), 0));
}

// Anywhere but standard output at a terminal a name is written as it is, up
// to its first zero byte, and padded by the columns of what is written.
TEST(ShowName, ElsewhereKeepsTheBytesUpToAZeroByte) {
  CharacterLocale utf8("C.UTF-8");
  ASSERT_TRUE(utf8.ok()) << "no C.UTF-8 locale here";
  const struct {
    std::string name;
    int columns;
    std::string written;
  } cases[] = {
      {"Adams", 8, "   Adams"},
      {"\x1b[31mRed", 10, "  \x1b[31mRed"},
      {std::string("A\0\xc3\xa9", 4), 4, "   A"},
      {"\xe6\x9d\x8e", 4, "  \xe6\x9d\x8e"},
      {"Washington", 4, "Washington"},  // wider than its column: whole
      {"Bell\x07", 0, "Bell\x07"},
  };
  for (const auto& c : cases) {
    std::ostringstream out;
    showName(out, c.name.data(), static_cast<int>(c.name.size()), c.columns);
    EXPECT_EQ(c.written, out.str());
  }
}

}  // namespace
