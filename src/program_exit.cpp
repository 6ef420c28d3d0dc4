/*
 * Flushes standard output first, then ends through the stored handler, or std::exit without one.
 */
#include "program_exit.h"

#include <cstdlib>
#include <iostream>

static ExitHandler exitHandler = nullptr;

void setExitHandler(ExitHandler handler) { exitHandler = handler; }

void exitProgram(int status) {
  std::cout.flush();
  if (exitHandler != nullptr) exitHandler(status);
  std::exit(status);
}
