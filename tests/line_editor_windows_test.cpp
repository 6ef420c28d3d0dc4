// A line as the Windows console gives it (UTF-16, with its CR LF) turned into
// the program's input (UTF-8, with a line end), and the end of input: a line
// that starts with Ctrl-Z. Wine's console gives a program no Ctrl-Z, so this
// is where that is pinned. And what the console's writer holds back at the
// end of a full buffer: wine's console shows no character beyond the first
// plane (it writes U+FFFD for each half of it), so characters of four bytes
// are pinned here, those of two and three bytes also at the console
// (scripts/windows_console_test.sh).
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

// The console's writer writes its buffer of 8 KiB when it is full, and a
// full buffer can end inside a character of up to four bytes: those bytes
// are held back, and only those, until the rest of the character comes.
TEST(ConsoleWriter, HoldsBackTheBytesOfACharacterCutShortAtTheEnd) {
  const struct {
    const char* what;
    std::string character;
  } characters[] = {
      {"ASCII", "A"},
      {"two bytes", "\xc3\xa9"},           // é
      {"three bytes", "\xe6\x9d\x8e"},     // 李
      {"four bytes", "\xf0\x9f\x98\x80"},  // an emoji beyond the first plane
  };
  // What the buffer holds before the character: nothing, ASCII, or whole
  // characters of every length.
  const std::string befores[] = {"", "ab", "\xc3\xa9\xe6\x9d\x8e\xf0\x9f\x98\x80"};
  for (const auto& c : characters) {
    for (const std::string& before : befores) {
      for (std::size_t cut = 0; cut <= c.character.size(); ++cut) {
        const std::string buffer = before + c.character.substr(0, cut);
        const std::size_t held = cut < c.character.size() ? cut : 0;
        EXPECT_EQ(held, unfinishedTail(buffer.data(), buffer.size()))
            << c.what << ", " << cut << " of its bytes at the end, after " << before.size() << " bytes";
      }
    }
  }
}

// Bytes that begin no character wait for nothing: they are written (each
// as U+FFFD), and the buffer goes on.
TEST(ConsoleWriter, HoldsBackNoBytesThatBeginNoCharacter) {
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"a continuation byte alone", "a\x80"},
      {"three continuation bytes", "\x80\x80\x80"},
      {"more continuation bytes than any character has", "\xf0\x9f\x98\x80\x80"},
      {"a lead byte of three followed by ASCII", "\xe6z"},
      {"a character of two bytes with one too many", "\xc3\xa9\xa9"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(0u, unfinishedTail(c.bytes.data(), c.bytes.size())) << c.what;
  }
}

}  // namespace
