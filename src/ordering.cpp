#include "ordering.h"

#include <iostream>
#include <utility>

#include "console.h"
#include "roster.h"
#include "text.h"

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

const char* const kOrderingCommands[] = {"exit",   "quit",   "close", "done",    "swap",
                                         "switch", "output", "show",  "display", "ls",
                                         "?",      "help",   "cmd",   "man",     nullptr};

void sort() {
  sortMode = true;
  Text cmd;
  for (;;) {
    std::cout << kOrderingPrompt;
    if (!readLine(cmd)) endOfInput();
    if (cmd == "exit" || cmd == "quit" || cmd == "close" || cmd == "done") {
      sortMode = false;
      return;
    }
    if (cmd == "swap" || cmd == "switch") {
      swapPositions();
    } else if (cmd == "output" || cmd == "show" || cmd == "display" || cmd == "ls") {
      output(std::cout, 0, kRosterSize);
    } else if (cmd == "?" || cmd == "help" || cmd == "cmd" || cmd == "man") {
      std::cout << "Commands available:" << std::endl;
      std::cout << "output/show/display/ls\texit/quit/close/done\t?/help/cmd/man\tswap/switch" << std::endl;
    } else {
      std::cout << "Sorry, I couldn't understand that." << std::endl;
    }
  }
}
