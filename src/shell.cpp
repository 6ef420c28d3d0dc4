#include "shell.h"

#include <cstdlib>
#include <iostream>
#include <limits>

#include "ordering.h"
#include "roster.h"

bool readLine(Text& line) {
  getline(std::cin, line);
  if (!std::cin && line.length() == 0) return false;
  // A terminal or file with DOS line ends sends a carriage return before each.
  if (line.length() > 0 && line.c_str()[line.length() - 1] == '\r') line.truncate(line.length() - 1);
  return true;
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
  std::exit(0);
}

void waitForEnter() {
  std::cout << "Press Enter to continue . . . ";
  std::cin.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
  // No line end came: leave the terminal on a new line, as at every prompt.
  if (!std::cin.good()) std::cout << std::endl;
}

static void confirmAndLoad() {
  if (isSaved || askYesNo({"WARNING!  President ranking has not been saved!"},
                          "Are you sure you want to load (y/n)? ")) {
    load();
  }
}

void cmd() {
  std::cout << "Command>";
  Text cmd;
  if (!readLine(cmd)) endOfInput();
  if (cmd == "load") {
    confirmAndLoad();
  } else if (cmd == "save") {
    save();
  } else if (cmd == "autosort") {
    autoSort();
  } else if (cmd == "exit" || cmd == "quit" || cmd == "close") {
    std::exit(0);
  } else if (cmd == "about") {
    std::cout << "Quorvel v. 1.0" << std::endl;
    std::cout << "Keeps a ranking of 42 presidents, by hand or by average score." << std::endl;
    std::cout << "Written by the quorvel developers; free software under the MIT licence." << std::endl;
  } else if (cmd == "?" || cmd == "help" || cmd == "cmd" || cmd == "man") {
    std::cout << "Commands available:" << std::endl;
    std::cout << "load\tsave\toutput/show/display/ls\tautosort\texit/quit/close\tabout\t?/cmd/help/man"
              << std::endl;
  } else if (cmd == "output" || cmd == "show" || cmd == "display" || cmd == "ls") {
    output(std::cout, 0, kRosterSize);
  } else if (cmd == "sort") {
    sort();
  } else {
    std::cout << "Sorry, I couldn't understand that." << std::endl;
  }
}
