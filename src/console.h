// The console helpers that every dialogue of the program shares: reading a
// line, discarding the rest of one, the yes/no question, the end of input
// and the pause before an error ends the program. All read standard input
// and write standard output.
#ifndef QUORVEL_CONSOLE_H_
#define QUORVEL_CONSOLE_H_

#include <initializer_list>

#include "text.h"

// Reads one line from standard input into `line`, without its line end and
// without a carriage return right before it. Returns false at the end of
// input, when the read gave nothing; a last line without a line end is still
// a line.
bool readLine(Text& line);

// Reads one command line (as readLine reads it) and finds it among `words`,
// which end in a null pointer, each compared with the whole line, exactly,
// in their order: returns where the first equal one stands, or -1 for a line
// that is none of them. Ends the session at the end of input.
int readCommand(const char* const* words);

// Discards the rest of the current input line: up to and including the next
// line end, at most 100 characters in all.
void discardLine();

// Asks a yes/no question until it is answered: writes each of `linesAhead`
// as a line, then `question`, and takes the first character typed other than
// white space ('y'/'Y' yes, 'n'/'N' no; anything else gives "Error: Invalid"
// and the question again). The rest of the reply line is discarded. Ends the
// session when the input ends before an answer.
bool askYesNo(std::initializer_list<const char*> linesAhead, const char* question);

// Ends the session because standard input has ended: writes a line end, so
// the terminal is left on a new line, and exits with status 0.
[[noreturn]] void endOfInput();

// Writes "Press Enter to continue . . . " and waits for a line end or the end
// of input; at the end of input it writes a line end, as endOfInput does.
void waitForEnter();

#endif  // QUORVEL_CONSOLE_H_
