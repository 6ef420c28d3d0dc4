// A line as the Windows console gives it (UTF-16, with its CR LF) turned into
// the program's input (UTF-8, with a line end), and the end of input: a line
// that starts with Ctrl-Z. Wine's console gives a program no Ctrl-Z, so this
// is where that is pinned.
#include <gtest/gtest.h>

#include <string>

#include "line_editor.h"

namespace {

TEST(ConsoleLine, BecomesUtf8InputOrTheEndOfInput) {
  const struct {
    const char* what;
    std::wstring line;
    bool isInput;       // else the end of input
    std::string input;  // what the program reads
  } cases[] = {
      {"a command", L"about\r\n", true, "about\n"},
      {"an empty line", L"\r\n", true, "\n"},
      {"blanks kept", L" show \r\n", true, " show \n"},
      {"a name beyond the console's code page", L"Pr\u00e4sidenten-\u674e.txt\r\n", true,
       "Pr\xc3\xa4sidenten-\xe6\x9d\x8e.txt\n"},
      {"a character beyond the first plane", L"\U00020000\r\n", true, "\xf0\xa0\x80\x80\n"},
      {"a line the console ended with a line feed alone", L"done\n", true, "done\n"},
      {"a last line without its line end", L"exit", true, "exit\n"},
      {"Ctrl-Z then Enter", L"\x1a\r\n", false, ""},
      {"Ctrl-Z before more",
       L"\x1a"
       L"abc\r\n",
       false, ""},
      {"Ctrl-Z inside a line is a character", L"ab\x1a\r\n", true, "ab\x1a\n"},
      {"nothing at all", L"", false, ""},
  };
  for (const auto& c : cases) {
    std::string input = "before";
    EXPECT_EQ(c.isInput, inputFromConsoleLine(c.line, input)) << c.what;
    if (c.isInput) {
      EXPECT_EQ(c.input, input) << c.what;
    }
  }
}

}  // namespace
