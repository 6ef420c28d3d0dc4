// How a name is shown at a terminal: every control character, every byte
// that is no character of the locale's encoding, every character that cannot
// be printed and every direction control as '?', one a byte, in as many
// columns as the name is measured in; a right-to-left name between the
// isolates; and anywhere else as it is. (Windows: terminal_windows_test.cpp.)
#include "terminal.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <sstream>
#include <string>

#include "character_locale.h"
#include "display_width.h"
#include "missing_here.h"
#include "unicode_text.h"

namespace {

std::string shown(const std::string& name) { return shownName(name.data(), static_cast<int>(name.size())); }
int widthOf(const std::string& name) { return displayWidth(name.data(), static_cast<int>(name.size())); }

// What a shown name takes on the screen: its columns, the isolates around a
// right-to-left name taking none.
int shownWidthOf(const std::string& shown) { return widthOf(withoutIsolates(shown)); }

// `n` question marks: what `n` bytes that cannot be shown are shown as.
std::string marks(std::size_t n) { return std::string(n, '?'); }

TEST(ShownName, ControlCharactersAndNonCharactersAreQuestionMarks) {
  const std::string zero(1, '\0');
  const std::string david = utf8(0x5D3) + utf8(0x5D5) + utf8(0x5D3);  // Hebrew, right to left
  const struct {
    const char* what;
    std::string name;
    std::string utf8;   // shown in C.UTF-8
    std::string bytes;  // shown in the C and POSIX locales: printable ASCII, else '?' a byte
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
      {"a zero byte: shown, as '?'", "A" + zero + "\xc3\xa9", "A?\xc3\xa9", "A???"},
      {"a name that begins with a zero byte", zero + "B", "?B", "?B"},
      {"accents and CJK pass", "Jos\xc3\xa9 \xe6\x9d\x8e", "Jos\xc3\xa9 \xe6\x9d\x8e", "Jos?? ???"},
      {"a Latin-1 accent is no UTF-8", "Jos\xe9", "Jos?", "Jos?"},
      {"a combining accent passes", "Rene\xcc\x81", "Rene\xcc\x81", "Rene??"},
      {"C1 controls: U+0080, U+009B (CSI), U+009F; a byte each", "\xc2\x80\xc2\x9b\xc2\x9f", "??????",
       "??????"},
      {"U+00A0, just past C1, passes", "\xc2\xa0", "\xc2\xa0", "??"},
      {"bytes that are no UTF-8 character",
       "\xff"
       "A\x80",
       "?A?", "?A?"},
      {"a character cut short by the end", "B\xe6\x9d", "B??", "B??"},
      {"a character cut short inside",
       "\xe6\x9d"
       "A",
       "??A", "??A"},
      {"beyond U+10FFFF, which the C library may decode", "\xf4\x90\x80\x80", "????", "????"},
      {"a five-byte form", "\xf8\x88\x80\x80\x80", "?????", "?????"},
      {"a lone 8-bit CSI byte",
       "\x9b"
       "2J",
       "?2J", "?2J"},
      // Characters a terminal cannot print: '?' a byte, as it is measured.
      {"an unassigned code point, U+0378", "A" + utf8(0x378), "A??", "A??"},
      {"the line separator, U+2028", "Line" + utf8(0x2028) + "Sep", "Line???Sep", "Line???Sep"},
      {"the paragraph separator, U+2029", utf8(0x2029) + "P", "???P", "???P"},
      {"a noncharacter, U+FFFE", "N" + utf8(0xFFFE), "N???", "N???"},
      // Direction controls: '?' a byte, so they reorder nothing.
      {"RIGHT-TO-LEFT OVERRIDE", kRlo + "Red", "???Red", "???Red"},
      {"LEFT-TO-RIGHT OVERRIDE and the embeddings", kLro + kLre + kRle + kPdf, marks(12), marks(12)},
      {"the isolates a name holds", kLri + kRli + kFsi + kPdi + "x", marks(12) + "x", marks(12) + "x"},
      // Right-to-left names: between the isolates, the rest as it is. Any
      // letter written right to left decides, not the last character: a name
      // that ends in a full stop or a digit is isolated too, or the scores
      // after it would join its run.
      {"Hebrew letters", david, betweenIsolates(david), marks(6)},
      {"a Hebrew name that ends in a full stop", david + ".", betweenIsolates(david + "."), marks(6) + "."},
      {"a Hebrew name that ends in a digit", david + "2", betweenIsolates(david + "2"), marks(6) + "2"},
      {"an Arabic name after ASCII", "Al-" + utf8(0x639) + utf8(0x644),
       betweenIsolates("Al-" + utf8(0x639) + utf8(0x644)), "Al-????"},
      {"a Hebrew name with an override in it: the override a '?' a byte, the name isolated",
       kRlo + utf8(0x5D0), betweenIsolates("???" + utf8(0x5D0)), marks(5)},
      {"Arabic-Indic digits are no letters: not isolated", utf8(0x660) + "1", utf8(0x660) + "1", "??1"},
      {"RIGHT-TO-LEFT MARK stays, and is a right-to-left character", "Ab" + utf8(0x200F),
       betweenIsolates("Ab" + utf8(0x200F)), "Ab???"},
      {"ARABIC LETTER MARK stays, and is a right-to-left character", "x" + utf8(0x61C),
       betweenIsolates("x" + utf8(0x61C)), "x??"},
      // What a name may hold and a terminal prints stays as it is.
      {"a byte order mark before a name", utf8(0xFEFF) + "George", utf8(0xFEFF) + "George", "???George"},
      {"zero-width space", "Ann" + utf8(0x200B) + "a", "Ann" + utf8(0x200B) + "a", "Ann???a"},
      {"LEFT-TO-RIGHT MARK", "x" + utf8(0x200E), "x" + utf8(0x200E), "x???"},
      {"an emoji sequence joined by ZWJ", utf8(0x1F469) + utf8(0x200D) + utf8(0x1F52C),
       utf8(0x1F469) + utf8(0x200D) + utf8(0x1F52C), marks(11)},
      {"soft hyphen", "Hyph" + utf8(0xAD) + "en", "Hyph" + utf8(0xAD) + "en", "Hyph??en"},
      {"private use, U+E000", utf8(0xE000), utf8(0xE000), "???"},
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
  // The C and POSIX locales say nothing of which characters bytes from 0x80
  // up stand for, so none is sent: the terminal (nearly always UTF-8) would
  // take them for characters, controls and direction controls among them.
  for (const char* locale : {"C", "POSIX"}) {
    CharacterLocale bytes(locale);
    ASSERT_TRUE(bytes.ok());
    for (const auto& c : cases) {
      EXPECT_EQ(c.bytes, shown(c.name)) << locale << ": " << c.what;
      EXPECT_EQ(widthOf(c.name), widthOf(shown(c.name))) << locale << ": " << c.what;
    }
  }
}

// In a locale of one byte a character, what is shown is decided by its
// characters: in ISO-8859-1 a byte 0x85 is a C1 control, and 0xE9 is 'é'. In
// ISO-8859-8, which has letters written right to left but no isolates, a
// Hebrew name is shown as its letters alone: the isolates cannot be written
// in the locale's encoding, and nothing else is written in their place.
TEST(ShownName, InALegacyLocaleAsItsCharacters) {
  const struct {
    const char* locale;
    std::string name;
    std::string shown;
  } cases[] = {
      {"en_US.ISO-8859-1", "Jos\xe9", "Jos\xe9"},
      {"en_US.ISO-8859-1",
       "A\x85\x9b"
       "B",
       "A??B"},
      {"he_IL.ISO-8859-8", "\xe3\xe5\xe3", "\xe3\xe5\xe3"},
      {"he_IL.ISO-8859-8", "\xe3\xe5\xe3.", "\xe3\xe5\xe3."},
      {"he_IL.ISO-8859-8", "\xe3\x9b\xe3", "\xe3?\xe3"},
  };
  for (const auto& c : cases) {
    CharacterLocale legacy(c.locale);
    if (!legacy.ok()) {
      missingHere(std::string(c.locale) + " is not installed (install locales-all)");
      return;
    }
    EXPECT_EQ(c.shown, shown(c.name)) << c.locale;
    EXPECT_EQ(widthOf(c.name), widthOf(shown(c.name))) << c.locale;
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
