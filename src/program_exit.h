// The one way the program ends: the exit commands, the end of input, a
// missing data file and the text class's range error all end it here.
//
// A test or a fuzzer that runs whole sessions inside its own process sets a
// handler that throws instead, and catches what it threw where the session
// began.
#ifndef QUORVEL_PROGRAM_EXIT_H_
#define QUORVEL_PROGRAM_EXIT_H_

// Flushes standard output and ends the program with `status`: through the
// handler when one is set, else through std::exit.
[[noreturn]] void exitProgram(int status);

// Called by exitProgram in place of std::exit. It must not return (it throws
// to end a session); should it return, std::exit ends the program anyway.
// Null: std::exit.
using ExitHandler = void (*)(int status);
void setExitHandler(ExitHandler handler);

#endif  // QUORVEL_PROGRAM_EXIT_H_
