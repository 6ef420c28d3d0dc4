// How a name is shown in the Windows console: its characters (UTF-8 where
// its bytes are valid UTF-8, else the ANSI code page, 1252 under wine here),
// passed to the console's writing as UTF-8, with every control character as
// '?', one a byte. (POSIX systems: terminal_test.cpp.)
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "display_width.h"
#include "terminal.h"

namespace {

std::string shown(const std::string& name) { return shownName(name.data(), static_cast<int>(name.size())); }
int widthOf(const std::string& name) { return displayWidth(name.data(), static_cast<int>(name.size())); }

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
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.shown, shown(c.name)) << c.what;
    // What is shown takes the name's columns; it is UTF-8 (or ASCII), and
    // measured as that.
    EXPECT_EQ(widthOf(c.name), widthOf(shown(c.name))) << c.what;
  }
}

}  // namespace
