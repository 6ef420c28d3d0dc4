// Line editing for a person typing at a terminal: arrow keys, Home and End,
// Backspace and Delete, the shell's Ctrl keys, a history of the command lines
// typed in this run (up and down arrows), and Tab completion of the command
// words of the prompt on the screen.
//
// It sits under std::cin as a stream buffer that asks the line editor for one
// whole line (with its line end) each time it runs dry, so every reader of
// std::cin keeps its exact meaning. The prompt the program has written but
// not yet ended (the text after the last line end) is held back and given to
// the editor as its prompt, so that it appears once and the editor knows how
// wide it is when it redraws the line.
#ifndef QUORVEL_LINE_EDITOR_H_
#define QUORVEL_LINE_EDITOR_H_

#include <cstddef>
#include <string>
#include <vector>

// Gives the words that Tab completes after `prompt` (the text the program
// wrote before the line), ending in a null pointer; null where nothing is
// completed. The program's shell supplies it: the editor knows no command.
using CompletionWords = const char* const* (*)(const std::string& prompt);

// Puts line editing under std::cin and std::cout when both standard input
// and standard output are terminals and the program was built with it. On
// Windows, where the console edits lines itself, it puts the console's own
// reading and writing in UTF-16 under each of the two that is a console.
// Returns whether it did; otherwise nothing changes. Call before any other
// use of the standard streams.
bool installLineEditing(CompletionWords words);

#ifdef _WIN32
// The program's input from a line as the console gives it (UTF-16, with its
// CR LF): `input` becomes its UTF-8 with a line end. False for the end of
// input: a line that starts with Ctrl-Z (typed then Enter), or nothing.
bool inputFromConsoleLine(const std::wstring& line, std::string& input);

// How many of the `size` bytes at `bytes` begin, at their end, a UTF-8
// character that is not complete yet: the console's writer holds them back
// until the rest comes, so that a full buffer never cuts a character in two.
std::size_t unfinishedTail(const char* bytes, std::size_t size);
#endif

// What Tab does to the line `typed`, given the words of its prompt: the line
// completed as far as the matching words agree, and the matching words (when
// there are several and they agree no further, the editor lists them).
struct Completion {
  std::string line;
  std::vector<std::string> matches;
};
Completion complete(const char* const* words, const std::string& typed);

#endif  // QUORVEL_LINE_EDITOR_H_
