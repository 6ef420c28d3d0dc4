#include "ordering.h"

#include <iostream>
#include <iterator>
#include <utility>

#include "console.h"
#include "roster.h"

double avgRank(const President& p) {
  double sum = 0.0;
  // A count beyond the three slots can never reach the table (the loader
  // refuses it); even so, no slot past the third is read.
  for (int x = 0; x < p.num && x < kScoreSlots; ++x) sum += static_cast<double>(p.score[x]);
  return sum / static_cast<double>(p.num);  // 0.0 / 0.0: NaN, which never compares greater
}

void autoSort() {
  // Each record's average, taken once and moved with its record: the 861
  // comparisons read them instead of averaging two records each time.
  double average[kRosterSize];
  for (int x = 0; x < kRosterSize; ++x) average[x] = avgRank(prez[x]);
  for (int i = 0; i < kRosterSize; ++i) {
    for (int j = i + 1; j < kRosterSize; ++j) {
      if (average[i] > average[j]) {
        swap(prez[i], prez[j]);
        std::swap(average[i], average[j]);
      }
    }
  }
  isSaved = false;
}

// Asks for a ranking position (1 to 42) until one is typed; returns it as a
// table index. The rest of each reply line is discarded.
static int askPosition(const char* prompt) {
  for (;;) {
    std::cout << prompt;
    int number = 0;
    std::cin >> number;
    const bool gotNumber = !std::cin.fail();
    if (!gotNumber) {
      // The end of input, or a read error: no number can come any more.
      if (std::cin.eof() || std::cin.bad()) endOfInput();
      std::cin.clear();  // not a number, or beyond an int: refused like 0
    }
    discardLine();
    if (gotNumber && number >= 1 && number <= kRosterSize) return number - 1;
    std::cout << "Error: Invalid!" << std::endl;
  }
}

static void swapPositions() {
  output(std::cout, 0, kRosterSize);
  const int i = askPosition("President #1's Number: ");
  const int j = askPosition("President #2's Number: ");
  swap(prez[i], prez[j]);
}

const char kOrderingPrompt[] = "Command\\sort>";

// The words that sort() knows, where each stands in kOrderingCommands, in the
// order of its chain of comparisons, which compares where the line stands
// among them and nothing else.
namespace {
enum OrderingCommand {
  kExit,
  kQuit,
  kClose,
  kDone,
  kSwap,
  kSwitch,
  kOutput,
  kShow,
  kDisplay,
  kLs,
  kQuestionMark,
  kHelp,
  kCmd,
  kMan,
  kOrderingCommandCount
};
}  // namespace
const char* const kOrderingCommands[] = {"exit",   "quit",   "close", "done",    "swap",
                                         "switch", "output", "show",  "display", "ls",
                                         "?",      "help",   "cmd",   "man",     nullptr};
static_assert(std::size(kOrderingCommands) == kOrderingCommandCount + 1,
              "a word for each command, then the null pointer");

void sort() {
  sortMode = true;
  for (;;) {
    std::cout << kOrderingPrompt;
    const int command = readCommand(kOrderingCommands);
    if (command == kExit || command == kQuit || command == kClose || command == kDone) {
      sortMode = false;
      return;
    }
    if (command == kSwap || command == kSwitch) {
      swapPositions();
    } else if (command == kOutput || command == kShow || command == kDisplay || command == kLs) {
      output(std::cout, 0, kRosterSize);
    } else if (command == kQuestionMark || command == kHelp || command == kCmd || command == kMan) {
      std::cout << "Commands available:" << std::endl;
      std::cout << "output/show/display/ls\texit/quit/close/done\t?/help/cmd/man\tswap/switch" << std::endl;
    } else {
      std::cout << "Sorry, I couldn't understand that." << std::endl;
    }
  }
}
