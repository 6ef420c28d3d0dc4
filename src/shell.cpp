#include "shell.h"

#include <iostream>
#include <iterator>
#include <string>

#include "console.h"
#include "ordering.h"
#include "program_exit.h"
#include "roster.h"
#include "save.h"

static const char kMainPrompt[] = "Command>";

// The words that cmd() knows, where each stands in kMainCommands, in the
// order of its chain of comparisons. The chain compares where the line stands
// among these words, and nothing else, so a word is carried out exactly when
// it is in the list.
namespace {
enum MainCommand {
  kLoad,
  kSave,
  kAutosort,
  kExit,
  kQuit,
  kClose,
  kAbout,
  kQuestionMark,
  kHelp,
  kCmd,
  kMan,
  kOutput,
  kShow,
  kDisplay,
  kLs,
  kSort,
  kMainCommandCount
};
}  // namespace
static const char* const kMainCommands[] = {"load",  "save",    "autosort", "exit", "quit", "close",
                                            "about", "?",       "help",     "cmd",  "man",  "output",
                                            "show",  "display", "ls",       "sort", nullptr};
static_assert(std::size(kMainCommands) == kMainCommandCount + 1,
              "a word for each command, then the null pointer");

// Prompts are matched by their full text. A word added to cmd() must also go into kMainCommands,
// or it is not offered here.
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
  // A saved roster skips the question. load() clears isSaved, so a second load in a row asks
  // again.
  if (isSaved || askYesNo({"WARNING!  President ranking has not been saved!"},
                          "Are you sure you want to load (y/n)? ")) {
    load();
  }
}

void cmd() {
  std::cout << kMainPrompt;
  const int command = readCommand(kMainCommands);
  if (command == kLoad) {
    confirmAndLoad();
  } else if (command == kSave) {
    save();
  } else if (command == kAutosort) {
    autoSort();
  } else if (command == kExit || command == kQuit || command == kClose) {
    exitProgram(0);
  } else if (command == kAbout) {
    std::cout << "Quorvel v. 1.0" << std::endl;
    std::cout << "Keeps a ranking of 42 presidents, by hand or by average score." << std::endl;
    std::cout << "Written by the quorvel developers; free software under the MIT licence." << std::endl;
  } else if (command == kQuestionMark || command == kHelp || command == kCmd || command == kMan) {
    // The help line names no "sort": it lists what it always listed.
    std::cout << "Commands available:" << std::endl;
    std::cout << "load\tsave\toutput/show/display/ls\tautosort\texit/quit/close\tabout\t?/cmd/help/man"
              << std::endl;
  } else if (command == kOutput || command == kShow || command == kDisplay || command == kLs) {
    output(std::cout, 0, kRosterSize);
  } else if (command == kSort) {
    sort();
  } else {
    std::cout << "Sorry, I couldn't understand that." << std::endl;
  }
}
