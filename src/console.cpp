#include "console.h"

#include <initializer_list>
#include <iostream>
#include <limits>

#include "program_exit.h"
#include "text.h"

bool readLine(Text& line) {
  getline(std::cin, line);
  if (!std::cin && line.length() == 0) return false;
  // A terminal or file with DOS line ends sends a carriage return before each.
  if (line.length() > 0 && line.c_str()[line.length() - 1] == '\r') line.truncate(line.length() - 1);
  return true;
}

int readCommand(const char* const* words) {
  Text cmd;
  if (!readLine(cmd)) endOfInput();
  for (int k = 0; words[k] != nullptr; ++k) {
    if (cmd == words[k]) return k;
  }
  return -1;
}

void discardLine() { std::cin.ignore(100, '\n'); }

bool askYesNo(std::initializer_list<const char*> linesAhead, const char* question) {
  for (;;) {
    for (const char* line : linesAhead) std::cout << line << std::endl;
    std::cout << question;
    char choice = 0;
    if (!(std::cin >> choice)) endOfInput();
    discardLine();
    if (choice == 'y' || choice == 'Y') return true;
    if (choice == 'n' || choice == 'N') return false;
    std::cout << "Error: Invalid" << std::endl;
  }
}

void endOfInput() {
  std::cout << std::endl;
  exitProgram(0);
}

void waitForEnter() {
  std::cout << "Press Enter to continue . . . ";
  std::cin.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
  // No line end came: leave the terminal on a new line, as at every prompt.
  if (!std::cin.good()) std::cout << std::endl;
}
