// The program's fixed texts, and helpers that build expected screens from the
// sample ranking, for the tests that run the whole program.
#ifndef QUORVEL_TESTS_DIALOGUE_TEXTS_H_
#define QUORVEL_TESTS_DIALOGUE_TEXTS_H_

#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "scratch_dir.h"

inline const std::string kStart = "Loading...\nData Loaded.\n";
// Without "in.txt": the program waits for Enter, then ends with exit status 1.
inline const std::string kNotFound = "Loading...\nError: File Not Found\nPress Enter to continue . . . ";
inline const std::string kPrompt = "Command>";
inline const std::string kSortPrompt = "Command\\sort>";
inline const std::string kSorry = "Sorry, I couldn't understand that.\n";
inline const std::string kHelp =
    "Commands available:\n"
    "load\tsave\toutput/show/display/ls\tautosort\texit/quit/close\tabout\t?/cmd/help/man\n";
inline const std::string kSortHelp =
    "Commands available:\n"
    "output/show/display/ls\texit/quit/close/done\t?/help/cmd/man\tswap/switch\n";
inline const std::string kAbout =
    "Quorvel v. 1.0\n"
    "Keeps a ranking of 42 presidents, by hand or by average score.\n"
    "Written by the quorvel developers; free software under the MIT licence.\n";
inline const std::string kLoadQuestion =
    "WARNING!  President ranking has not been saved!\nAre you sure you want to load (y/n)? ";
inline const std::string kInvalid = "Error: Invalid\n";
inline const std::string kSaving = "Saving...\n";
inline const std::string kSaveQuestion = "Save to default file (y/n)? ";
inline const std::string kFileName = "Input file name: ";
inline const std::string kBadFileName = "Error: Invalid filename\n";
inline const std::string kFirst = "President #1's Number: ";
inline const std::string kSecond = "President #2's Number: ";
inline const std::string kRefused = "Error: Invalid!\n";
inline const std::string kSaved = "Save complete.\n";
inline const std::string kTableFile = "President Rankings.txt";

// The start with a damaged "in.txt": the load stops at `record` (from 1), warns
// and goes on.
inline std::string damagedFrom(int record) {
  return "Loading...\nWarning: in.txt is incomplete or damaged from record " + std::to_string(record) +
         " on.\nData Loaded.\n";
}

// The start with an "in.txt" that holds more after its 42nd record.
inline const std::string kBeyondRosterStart =
    "Loading...\nWarning: in.txt holds more than 42 records; only the first 42 are read.\nData Loaded.\n";

// The question a save asks first when another program has changed in.txt.
inline const std::string kChangedQuestion =
    "WARNING!  in.txt has been changed by another program!\nAre you sure you want to overwrite it (y/n)? ";

// Why a save does not write in.txt after a load that could not read all of
// it: the record the load's warning named, or what follows the 42nd.
inline std::string damagedRecord(int record) {
  return "record " + std::to_string(record) + " is incomplete or damaged";
}
inline std::string namelessRecord(int record) { return "record " + std::to_string(record) + " has no name"; }
inline const std::string kBeyondRosterReason = "it holds more than 42 records";

// The line that reports a file the save could not write, and why.
inline std::string couldNotWrite(const std::string& name, const std::string& reason) {
  return "Error: Could not write " + name + ": " + reason + "\n";
}

// The lines of `s`, each with its line end.
inline std::vector<std::string> lines(const std::string& s) {
  std::vector<std::string> all;
  std::istringstream in(s);
  for (std::string line; std::getline(in, line);) all.push_back(line + "\n");
  return all;
}

inline std::string join(const std::vector<std::string>& rows) {
  std::string s;
  for (const std::string& r : rows) s += r;
  return s;
}

// The sample ranking's table, checked by hand once and kept as a file.
inline std::string sampleTable() { return sourceFile("tests/golden/sample_table.txt"); }

// The same table as the sub-shell shows it: each row after its position.
inline std::string numbered(const std::string& table) {
  std::string s;
  int position = 0;
  for (const std::string& row : lines(table)) {
    const std::string number = std::to_string(++position);
    s += std::string(4 - number.size(), ' ') + number + row;
  }
  return s;
}

// `text` with its lines at positions a and b (from 1) exchanged: a table's
// rows, or a data file's records.
inline std::string exchanged(const std::string& text, int a, int b) {
  std::vector<std::string> rows = lines(text);
  std::swap(rows[a - 1], rows[b - 1]);
  return join(rows);
}

// The save that the tests of saving run: the first two presidents exchanged
// in the sub-shell, then saved to the default table file.
inline const std::string kExchangeAndSave = "sort\nswap\n1\n2\ndone\nsave\ny\nexit\n";

// What that session shows before the save's result (its error lines, or
// "Save complete."), and after it the next prompt.
inline std::string beforeSaveResult() {
  return kStart + kPrompt + kSortPrompt + numbered(sampleTable()) + kFirst + kSecond + kSortPrompt + kPrompt +
         kSaving + kSaveQuestion;
}

// The sample, and its table, after that exchange.
inline std::string exchangedData() { return exchanged(sampleData(), 1, 2); }
inline std::string exchangedTable() { return exchanged(sampleTable(), 1, 2); }

// A table file that was there before the save.
inline const std::string kOldTable = "the table of an earlier save\n";

#endif  // QUORVEL_TESTS_DIALOGUE_TEXTS_H_
