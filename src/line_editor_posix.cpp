// Line editing on POSIX systems, with libedit where the program was built
// with it; without it, lines are read plainly.
#include "line_editor.h"

#ifndef QUORVEL_LINE_EDITING

bool installLineEditing(CompletionWords /*words*/) { return false; }

#else

#include <histedit.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <streambuf>
#include <string>

namespace {

// What the editor needs to know about the line being read; the editor's
// client data.
struct Reading {
  std::string prompt;                  // shown before the line
  const char* const* words = nullptr;  // what Tab completes; null: nothing
};

Reading& readingOf(EditLine* el) {
  void* data = nullptr;
  el_get(el, EL_CLIENTDATA, &data);
  return *static_cast<Reading*>(data);
}

char* currentPrompt(EditLine* el) { return readingOf(el).prompt.data(); }

// Tab: completes the command word typed so far (a command is the whole line).
// One match is completed; several are completed as far as they agree, and
// listed when they agree no further; none rings the bell.
unsigned char completeCommand(EditLine* el, int /*key*/) {
  const Reading& reading = readingOf(el);
  if (reading.words == nullptr) return CC_ERROR;
  const LineInfo* line = el_line(el);
  const std::string typed(line->buffer, line->cursor);
  const Completion c = complete(reading.words, typed);
  if (c.matches.empty()) return CC_ERROR;
  if (c.line.size() > typed.size()) {
    el_insertstr(el, c.line.c_str() + typed.size());
    return CC_REFRESH;
  }
  if (c.matches.size() == 1) return CC_NORM;
  std::string listing;
  for (const std::string& match : c.matches) listing += (listing.empty() ? "" : "  ") + match;
  // A list that cannot be shown is no error: the line is redrawn all the same.
  static_cast<void>(std::fprintf(stdout, "\n%s\n", listing.c_str()));
  return CC_REDISPLAY;
}

// Ctrl-D: the end of input on an empty line, as without line editing (and
// without the "^D" the editor would otherwise echo); elsewhere it deletes the
// character under the cursor, as in a shell.
unsigned char endOrDelete(EditLine* el, int /*key*/) {
  const LineInfo* line = el_line(el);
  if (line->buffer == line->lastchar) return CC_EOF;
  if (line->cursor == line->lastchar) return CC_ERROR;
  el_cursor(el, 1);
  el_deletestr(el, 1);
  return CC_REFRESH;
}

// The editor and the history of the command lines typed in this run.
class Editor {
 public:
  explicit Editor(CompletionWords words)
      : el_(el_init("quorvel", stdin, stdout, stderr)), history_(history_init()), words_(words) {
    el_set(el_, EL_CLIENTDATA, &reading_);
    HistEvent event;
    history(history_, &event, H_SETSIZE, 1000);
    el_set(el_, EL_HIST, history, history_);
    el_set(el_, EL_EDITOR, "emacs");
    el_set(el_, EL_SIGNAL, 1);  // the terminal is restored on a signal
    el_set(el_, EL_PROMPT, currentPrompt);
    // The wide forms: el_set copies a function's name and help and never
    // frees the copies (a leak that LeakSanitizer reports at exit).
    el_wset(el_, EL_ADDFN, L"quorvel-complete", L"Complete a command word", completeCommand);
    el_set(el_, EL_BIND, "^I", "quorvel-complete", nullptr);
    el_wset(el_, EL_ADDFN, L"quorvel-end-or-delete", L"End of input, or delete a character", endOrDelete);
    el_set(el_, EL_BIND, "^D", "quorvel-end-or-delete", nullptr);
    el_set(el_, EL_BIND, "^W", "ed-delete-prev-word", nullptr);  // as in a shell
  }
  ~Editor() {
    history_end(history_);
    el_end(el_);
  }
  Editor(const Editor&) = delete;
  Editor& operator=(const Editor&) = delete;

  // Reads one line, with its line end, after showing `prompt`. Returns false
  // at the end of input. Non-empty command lines go into the history; the
  // answers to questions and the numbers are not worth bringing back.
  bool readLine(const std::string& prompt, std::string& line) {
    reading_.prompt = prompt;
    reading_.words = words_(prompt);
    int count = 0;
    const char* typed = el_gets(el_, &count);
    if (typed == nullptr || count <= 0) return false;
    // The line's bytes in the locale's encoding. The count is not their
    // number in every libedit: some count the characters.
    line.assign(typed);
    if (line.back() != '\n') line += '\n';
    if (reading_.words != nullptr && line != "\n") {
      HistEvent event;
      history(history_, &event, H_ENTER, line.substr(0, line.size() - 1).c_str());
    }
    return true;
  }

 private:
  EditLine* el_;
  History* history_;
  CompletionWords words_;  // the program's words for each prompt
  Reading reading_;        // the line being read, as the callbacks see it
};

// Under std::cout: passes every whole line on at once and holds back the
// unfinished last one, the prompt, until the editor takes it.
class PromptHoldingBuf : public std::streambuf {
 public:
  explicit PromptHoldingBuf(std::streambuf* out) : out_(out) {}
  PromptHoldingBuf(const PromptHoldingBuf&) = delete;
  PromptHoldingBuf& operator=(const PromptHoldingBuf&) = delete;
  // Whatever is still held is written when the program ends, and std::cout
  // gets its own buffer back for its last flush.
  ~PromptHoldingBuf() override {
    out_->sputn(held_.data(), static_cast<std::streamsize>(held_.size()));
    out_->pubsync();
    if (std::cout.rdbuf() == this) std::cout.rdbuf(out_);
  }

  // The text written since the last line end; it is no longer held.
  std::string takePrompt() {
    std::string prompt;
    prompt.swap(held_);
    return prompt;
  }

 protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    const char ch = traits_type::to_char_type(c);
    xsputn(&ch, 1);
    return c;
  }

  std::streamsize xsputn(const char* s, std::streamsize n) override {
    held_.append(s, static_cast<std::size_t>(n));
    const std::string::size_type end = held_.rfind('\n');
    if (end != std::string::npos) {
      out_->sputn(held_.data(), static_cast<std::streamsize>(end + 1));
      held_.erase(0, end + 1);
    }
    return n;
  }

  int sync() override { return out_->pubsync(); }

 private:
  std::streambuf* out_;  // the terminal
  std::string held_;     // the unfinished last line
};

// Under std::cin: each time it runs dry, one line from the editor, with the
// held-back prompt as the editor's prompt.
class EditedLineBuf : public std::streambuf {
 public:
  EditedLineBuf(PromptHoldingBuf& output, std::streambuf* original, CompletionWords words)
      : output_(output), original_(original), editor_(words) {}
  EditedLineBuf(const EditedLineBuf&) = delete;
  EditedLineBuf& operator=(const EditedLineBuf&) = delete;
  ~EditedLineBuf() override {
    if (std::cin.rdbuf() == this) std::cin.rdbuf(original_);
  }

 protected:
  int_type underflow() override {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    if (ended_) return traits_type::eof();
    std::cout.flush();
    if (!editor_.readLine(output_.takePrompt(), line_)) {  // Ctrl-D on an empty line
      ended_ = true;
      return traits_type::eof();
    }
    setg(line_.data(), line_.data(), line_.data() + line_.size());
    return traits_type::to_int_type(line_[0]);
  }

 private:
  PromptHoldingBuf& output_;
  std::streambuf* original_;  // std::cin's own buffer, unread while this one is in use
  Editor editor_;
  std::string line_;    // the line being read, with its line end
  bool ended_ = false;  // once the input has ended, it stays ended
};

}  // namespace

bool installLineEditing(CompletionWords words) {
  if (::isatty(STDIN_FILENO) == 0 || ::isatty(STDOUT_FILENO) == 0) return false;
  // Both live until the process ends; std::exit writes what is held.
  static PromptHoldingBuf output(std::cout.rdbuf());
  static EditedLineBuf input(output, std::cin.rdbuf(), words);
  std::cout.rdbuf(&output);
  std::cin.rdbuf(&input);
  return true;
}

#endif  // QUORVEL_LINE_EDITING
