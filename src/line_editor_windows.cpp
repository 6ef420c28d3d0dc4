// Line editing on Windows: the console's own, read and written in UTF-16.
//
// A console reads a whole line with its editing keys (arrows, Home and End,
// the history with the up and down arrows and F7) before the program sees
// it. The program takes the line with ReadConsoleW, as UTF-16, and passes it
// on as UTF-8, so that a typed name is whole whatever the console's code
// page; and it writes to the console with WriteConsoleW, from UTF-8: the
// names as shownName gives them (terminal.h), every other text of the
// program in ASCII. Tab wakes a read up with the line typed so far (through
// a CONSOLE_READCONSOLE_CONTROL), which is completed with the words of the
// prompt and given back as the next read's first characters, as cmd.exe
// completes file names. The console's code pages are never changed.
#include <algorithm>
#include <iostream>
#include <streambuf>
#include <string>

#include "line_editor.h"
#include "name_encoding.h"
#include "windows_api.h"

bool inputFromConsoleLine(const std::wstring& line, std::string& input) {
  // Ctrl-Z then Enter: the end of input, as the C runtime reads a console.
  if (line.empty() || line[0] == L'\x1a') return false;
  std::wstring::size_type end = line.size();
  if (line[end - 1] == L'\n') --end;
  if (end > 0 && line[end - 1] == L'\r') --end;
  input = utf16ToUtf8(line.data(), static_cast<int>(end));
  input += '\n';
  return true;
}

std::size_t unfinishedTail(const char* bytes, std::size_t size) {
  for (std::size_t back = 1; back <= 3 && back <= size; ++back) {
    const auto byte = static_cast<unsigned char>(bytes[size - back]);
    if (byte < 0x80) return 0;
    if (byte >= 0xC0) {  // a lead byte: how many bytes its character takes
      const std::size_t needed = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : 2;
      return needed > back ? back : 0;
    }
  }
  return 0;
}

namespace {

bool isConsole(HANDLE h) {
  DWORD mode = 0;
  return ::GetConsoleMode(h, &mode) != 0;
}

// Writes UTF-16 to the console. False when the console takes it not.
bool writeConsole(HANDLE console, const std::wstring& text) {
  std::wstring::size_type done = 0;
  while (done < text.size()) {
    // Older consoles take no more than some 64 KiB in one call.
    const DWORD chunk = text.size() - done > 8192 ? 8192 : static_cast<DWORD>(text.size() - done);
    DWORD written = 0;
    if (::WriteConsoleW(console, text.data() + done, chunk, &written, nullptr) == 0 || written == 0) {
      return false;
    }
    done += written;
  }
  return true;
}

// The characters of the screen buffer `screen` from (x, y) on, `count` of
// them (fewer where the buffer ends).
std::wstring screenText(HANDLE screen, SHORT x, SHORT y, std::wstring::size_type count) {
  std::wstring text(count, L'\0');
  DWORD got = 0;
  if (count == 0 ||
      ::ReadConsoleOutputCharacterW(screen, &text[0], static_cast<DWORD>(count), COORD{x, y}, &got) == 0) {
    return std::wstring();
  }
  text.resize(got);
  return text;
}

// Where a line that began at `start`, right after `prompt`, begins now. The
// console scrolls its buffer up a row whenever the cursor goes below its last
// row, as what is typed or what a completion writes wraps there, and the line
// moves up with it. So it is looked for from `start` upward: the first row
// whose cells before start.X hold the end of the prompt and whose cells from
// start.X on begin as `line` does (as far as it is ASCII, one character a
// cell). `start` itself where no row does.
COORD lineStartNow(HANDLE screen, COORD start, const std::wstring& prompt, const std::wstring& line) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (::GetConsoleScreenBufferInfo(screen, &info) == 0) return start;
  const auto before = static_cast<std::wstring::size_type>(start.X) < prompt.size()
                          ? static_cast<std::wstring::size_type>(start.X)
                          : prompt.size();
  const std::wstring promptEnd = prompt.substr(prompt.size() - before);
  std::wstring::size_type ascii = 0;
  const auto rest = static_cast<std::wstring::size_type>(info.dwSize.X - start.X);
  while (ascii < line.size() && ascii < rest && line[ascii] >= 0x20 && line[ascii] < 0x7F) ++ascii;
  const std::wstring lineStart = line.substr(0, ascii);
  for (SHORT y = start.Y; y >= 0; --y) {
    if (screenText(screen, static_cast<SHORT>(start.X - before), y, before) == promptEnd &&
        screenText(screen, start.X, y, ascii) == lineStart) {
      return COORD{start.X, y};
    }
  }
  return start;
}

// UTF-8 as UTF-16, each line end as CR LF; a byte that is no UTF-8 becomes
// U+FFFD.
std::wstring forConsole(const std::string& bytes) {
  std::wstring wide;
  if (bytes.empty()) return wide;
  const int n = ::MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  std::wstring units(static_cast<std::size_t>(n > 0 ? n : 0), L'\0');
  if (n > 0) ::MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), &units[0], n);
  wide.reserve(units.size() + units.size() / 16);
  for (const wchar_t unit : units) {
    if (unit == L'\n') wide += L'\r';
    wide += unit;
  }
  return wide;
}

// Under std::cout when standard output is a console: the program's UTF-8, in
// a buffer of 8 KiB, written as UTF-16 whenever it is full and at every
// flush. A character that a full buffer cuts in two is held back until its
// other bytes come. It notes the text written since the last line end, the
// prompt, which a completion writes again under a list.
class ConsoleOutputBuf : public std::streambuf {
 public:
  ConsoleOutputBuf(HANDLE console, std::streambuf* original) : console_(console), original_(original) {
    setp(buffer_, buffer_ + sizeof buffer_);
  }
  ConsoleOutputBuf(const ConsoleOutputBuf&) = delete;
  ConsoleOutputBuf& operator=(const ConsoleOutputBuf&) = delete;
  // What is still pending is written when the program ends, a character cut
  // short too, and std::cout gets its own buffer back for its last flush.
  ~ConsoleOutputBuf() override {
    writePending(true);
    if (std::cout.rdbuf() == this) std::cout.rdbuf(original_);
  }

  HANDLE console() const { return console_; }

  // The text written since the last line end; it is forgotten, as the line
  // read after it ends that line on the screen.
  std::string takePrompt() {
    std::string prompt;
    prompt.swap(prompt_);
    return prompt;
  }

 protected:
  int_type overflow(int_type c) override {
    if (!writePending(false)) return traits_type::eof();
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
    return c;
  }

  int sync() override { return writePending(false) ? 0 : -1; }

 private:
  // Writes what is in the buffer to the console, but for the bytes of a
  // character not complete yet (unless `all`), which move to its start.
  // False when the console takes it not.
  bool writePending(bool all) {
    const auto size = static_cast<std::size_t>(pptr() - pbase());
    const std::size_t whole = all ? size : size - unfinishedTail(pbase(), size);
    const std::string text(pbase(), whole);
    const std::size_t tail = size - whole;
    std::copy(pbase() + whole, pptr(), buffer_);
    setp(buffer_, buffer_ + sizeof buffer_);
    pbump(static_cast<int>(tail));
    const std::string::size_type end = text.rfind('\n');
    prompt_ = end == std::string::npos ? prompt_ + text : text.substr(end + 1);
    return writeConsole(console_, forConsole(text));
  }

  HANDLE console_;
  std::streambuf* original_;  // std::cout's own buffer, unused while this one is in use
  char buffer_[8192];         // written, not yet flushed
  std::string prompt_;        // flushed since the last line end
};

// Under std::cin when standard input is a console: each time it runs dry,
// one line read with ReadConsoleW, as UTF-8 with its line end.
class ConsoleInputBuf : public std::streambuf {
 public:
  ConsoleInputBuf(HANDLE console, ConsoleOutputBuf* output, std::streambuf* original, CompletionWords words)
      : console_(console), output_(output), original_(original), words_(words) {}
  ConsoleInputBuf(const ConsoleInputBuf&) = delete;
  ConsoleInputBuf& operator=(const ConsoleInputBuf&) = delete;
  ~ConsoleInputBuf() override {
    if (std::cin.rdbuf() == this) std::cin.rdbuf(original_);
  }

 protected:
  int_type underflow() override {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    if (ended_) return traits_type::eof();
    std::cout.flush();
    std::wstring line;
    if (!readLine(line) || !inputFromConsoleLine(line, line_)) {
      ended_ = true;
      return traits_type::eof();
    }
    setg(&line_[0], &line_[0], &line_[0] + line_.size());
    return traits_type::to_int_type(line_[0]);
  }

 private:
  // Reads one line as the console gives it, with its CR LF, completing the
  // command word at each Tab. False when the console gives nothing.
  bool readLine(std::wstring& line) {
    // Completion needs the prompt, to write it again under a list, and the
    // screen, to write the completed line where the typed one stood.
    const std::string prompt = output_ != nullptr ? output_->takePrompt() : std::string();
    const char* const* words = output_ != nullptr ? words_(prompt) : nullptr;
    CONSOLE_SCREEN_BUFFER_INFO screen{};
    const bool completing =
        words != nullptr && ::GetConsoleScreenBufferInfo(output_->console(), &screen) != 0;
    COORD start = screen.dwCursorPosition;  // where the line begins on the screen
    std::wstring typed;                     // given back to the console as already typed
    line.clear();
    for (;;) {
      std::wstring buffer = typed;
      buffer.resize(typed.size() + 4096);
      CONSOLE_READCONSOLE_CONTROL control{};
      control.nLength = sizeof control;
      control.nInitialChars = static_cast<ULONG>(typed.size());
      control.dwCtrlWakeupMask = completing ? 1u << L'\t' : 0;
      DWORD got = 0;
      if (::ReadConsoleW(console_, &buffer[0], static_cast<DWORD>(buffer.size()), &got, &control) == 0) {
        return !line.empty();
      }
      buffer.resize(got);
      typed.clear();
      const std::wstring::size_type tab = buffer.find(L'\t');
      if (completing && tab != std::wstring::npos && (buffer.empty() || buffer.back() != L'\n')) {
        typed = completeAtTab(buffer.substr(0, tab), buffer.substr(tab + 1), prompt, words, start);
        continue;
      }
      // A line longer than the buffer comes in parts, the line end with the last.
      line += buffer;
      if (got == 0 || line.back() == L'\n') return !line.empty();
    }
  }

  // Tab, after `before` and before `after`: the line with the command word
  // completed as far as the words that match it agree, written over the
  // typed one; several that agree no further are listed under it, and the
  // prompt and the line written again below them.
  std::wstring completeAtTab(const std::wstring& before, const std::wstring& after, const std::string& prompt,
                             const char* const* words, COORD& start) {
    const std::string typed = utf16ToUtf8(before.data(), static_cast<int>(before.size()));
    const Completion c = complete(words, typed);
    const std::wstring completed = forConsole(c.line) + after;
    const HANDLE screen = output_->console();
    start = lineStartNow(screen, start, forConsole(prompt), before + after);
    ::SetConsoleCursorPosition(screen, start);
    if (c.matches.size() > 1 && c.line.size() == typed.size()) {
      std::string listing;
      for (const std::string& match : c.matches) listing += (listing.empty() ? "" : "  ") + match;
      writeConsole(screen, completed + forConsole("\n" + listing + "\n" + prompt));
      CONSOLE_SCREEN_BUFFER_INFO info{};
      if (::GetConsoleScreenBufferInfo(screen, &info) != 0) start = info.dwCursorPosition;
    }
    writeConsole(screen, completed);
    return completed;
  }

  HANDLE console_;
  ConsoleOutputBuf* output_;  // the console's output, when standard output is one; else null
  std::streambuf* original_;  // std::cin's own buffer, unread while this one is in use
  CompletionWords words_;
  std::string line_;    // the line being read, with its line end
  bool ended_ = false;  // once the input has ended, it stays ended
};

}  // namespace

bool installLineEditing(CompletionWords words) {
  const HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
  const HANDLE in = ::GetStdHandle(STD_INPUT_HANDLE);
  ConsoleOutputBuf* console = nullptr;
  if (isConsole(out)) {
    // Lives until the process ends; its destructor writes what is pending.
    static ConsoleOutputBuf output(out, std::cout.rdbuf());
    std::cout.rdbuf(&output);
    console = &output;
  }
  if (isConsole(in)) {
    static ConsoleInputBuf input(in, console, std::cin.rdbuf(), words);
    std::cin.rdbuf(&input);
  }
  return console != nullptr || isConsole(in);
}
