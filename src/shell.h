// The command shell: the session from start to end, the main command loop at
// "Command>" and its command words.
#ifndef QUORVEL_SHELL_H_
#define QUORVEL_SHELL_H_

#include <string>

// A whole session: loads "in.txt", then carries out commands until an exit
// command or the end of input ends the program (through exitProgram).
[[noreturn]] void runSession();

// One command: writes "Command>", reads one line and carries out the command
// it names. Ends the program on an exit command or at the end of input.
void cmd();

// The command words of the prompt `prompt` ("Command>" or the ordering
// sub-shell's), ending in a null pointer, for Tab completion; null for a
// prompt that reads no command (a question, a number, a file name).
const char* const* commandWords(const std::string& prompt);

#endif  // QUORVEL_SHELL_H_
