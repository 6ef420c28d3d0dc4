// What a name's bytes are as characters: valid UTF-8 or not (every system),
// and on Windows the code page a name is read in, UTF-8 where valid, else the
// ANSI code page (1252 under wine here, as on a Western European Windows).
#include "name_encoding.h"

#include <gtest/gtest.h>
#ifdef _WIN32
#include <windows.h>
#endif

#include <string>

#ifdef _WIN32
#include "display_width.h"
#endif

namespace {

bool valid(const std::string& bytes) { return isValidUtf8(bytes.data(), static_cast<int>(bytes.size())); }

TEST(NameEncoding, TellsValidUtf8FromAnyOtherBytes) {
  const struct {
    const char* what;
    std::string bytes;
    bool valid;
  } cases[] = {
      {"the empty name", "", true},
      {"ASCII", "Washington", true},
      {"a zero byte", std::string("A\0B", 3), true},
      {"two bytes: é", "Jos\xc3\xa9", true},
      {"three bytes: CJK", "\xe6\x9d\x8e", true},
      {"four bytes: beyond the first plane", "\xf0\xa0\x80\x80", true},
      {"the last character, U+10FFFF", "\xf4\x8f\xbf\xbf", true},
      {"the last before the surrogates, U+D7FF", "\xed\x9f\xbf", true},
      {"a C1 control, U+0085", "\xc2\x85", true},
      {"a 1252 byte alone: é", "Jos\xe9", false},
      {"a continuation byte alone", "\x80", false},
      {"a lead byte cut short by the end", "Li\xe6\x9d", false},
      {"a lead byte followed by ASCII",
       "\xc3"
       "A",
       false},
      {"overlong two bytes (C0, C1)", "\xc0\xaf", false},
      {"overlong three bytes", "\xe0\x80\xaf", false},
      {"overlong four bytes", "\xf0\x80\x80\xaf", false},
      {"a surrogate, U+D800", "\xed\xa0\x80", false},
      {"beyond U+10FFFF", "\xf4\x90\x80\x80", false},
      {"F5 to FF never begin a character", "\xf5\x80\x80\x80", false},
      {"FF", "\xff", false},
      {"a third byte that is no continuation",
       "\xe6\x9d"
       "A",
       false},
  };
  for (const auto& c : cases) EXPECT_EQ(c.valid, valid(c.bytes)) << c.what;
}

// Only the bytes given are read.
TEST(NameEncoding, ReadsOnlyTheNamesBytes) {
  const std::string buffer = "\xe6\x9d\x8e";
  EXPECT_FALSE(isValidUtf8(buffer.data(), 2));
  EXPECT_TRUE(isValidUtf8(buffer.data(), 0));
}

#ifdef _WIN32
// One rule decides what a name is: its characters (to show it, and to name a
// file by it) and its columns.
TEST(NameEncoding, ANameIsUtf8WhereValidElseTheAnsiCodePage) {
  ASSERT_EQ(1252u, ::GetACP()) << "the cases below are written for code page 1252";
  const struct {
    const char* what;
    std::string bytes;
    unsigned codePage;
    std::wstring characters;
    int columns;
  } cases[] = {
      {"ASCII", "Adams", 65001, L"Adams", 5},
      {"valid UTF-8", "Jos\xc3\xa9 \xe6\x9d\x8e", 65001, L"Jos\u00e9 \u674e", 7},
      {"a combining accent in UTF-8", "Rene\xcc\x81", 65001, L"Rene\u0301", 4},
      {"1252 bytes", "J\xf6rg M\xfcller", 1252, L"J\u00f6rg M\u00fcller", 11},
      {"1252's euro sign and dash", "\x80\x96", 1252, L"\u20ac\u2013", 2},
      {"a byte 1252 does not define", "A\x81", 1252, L"A\u0081", 2},
      {"valid in both readings: read as UTF-8", "\xc3\xa9", 65001, L"\u00e9", 1},
      {"UTF-8 with one 1252 byte: all of it 1252", "\xc3\xa9\xe9", 1252, L"\u00c3\u00a9\u00e9", 3},
  };
  for (const auto& c : cases) {
    const int length = static_cast<int>(c.bytes.size());
    EXPECT_EQ(c.codePage, nameCodePage(c.bytes.data(), length)) << c.what;
    EXPECT_TRUE(c.characters == nameInUtf16(c.bytes.data(), length)) << c.what;
    EXPECT_EQ(c.columns, displayWidth(c.bytes.data(), length)) << c.what;
  }
}
#endif

}  // namespace
