#include "shell.h"

#include <iostream>
#include <string>

#include "console.h"
#include "ordering.h"
#include "program_exit.h"
#include "roster.h"
#include "save.h"
#include "text.h"

static const char kMainPrompt[] = "Command>";

// The words that cmd() knows, in the order of its chain of comparisons.
static const char* const kMainCommands[] = {"load",  "save",    "autosort", "exit", "quit", "close",
                                            "about", "?",       "help",     "cmd",  "man",  "output",
                                            "show",  "display", "ls",       "sort", nullptr};

const char* const* commandWords(const std::string& prompt) {
  if (prompt == kMainPrompt) return kMainCommands;
  if (prompt == kOrderingPrompt) return kOrderingCommands;
  return nullptr;
}

void runSession() {
  isSaved = false;
  load();
  for (;;) cmd();
}

static void confirmAndLoad() {
  if (isSaved || askYesNo({"WARNING!  President ranking has not been saved!"},
                          "Are you sure you want to load (y/n)? ")) {
    load();
  }
}

void cmd() {
  std::cout << kMainPrompt;
  Text cmd;
  if (!readLine(cmd)) endOfInput();
  if (cmd == "load") {
    confirmAndLoad();
  } else if (cmd == "save") {
    save();
  } else if (cmd == "autosort") {
    autoSort();
  } else if (cmd == "exit" || cmd == "quit" || cmd == "close") {
    exitProgram(0);
  } else if (cmd == "about") {
    std::cout << "Quorvel v. 1.0" << std::endl;
    std::cout << "Keeps a ranking of 42 presidents, by hand or by average score." << std::endl;
    std::cout << "Written by the quorvel developers; free software under the MIT licence." << std::endl;
  } else if (cmd == "?" || cmd == "help" || cmd == "cmd" || cmd == "man") {
    // The help line names no "sort": it lists what it always listed.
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
