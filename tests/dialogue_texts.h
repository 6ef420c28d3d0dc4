// The program's fixed texts, and helpers that build expected screens from the
// sample ranking, for the tests that run the whole program.
#ifndef QUORVEL_TESTS_DIALOGUE_TEXTS_H_
#define QUORVEL_TESTS_DIALOGUE_TEXTS_H_

#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "scratch_dir.h"

// The texts themselves are in dialogue_texts.cpp, so that a change of a
// message rebuilds that file alone. Each is a std::string below, made at
// start from its array there (constant, so ready before any test's tables
// are made from it).
namespace programText {
extern const char start[];
extern const char notFound[];
extern const char prompt[];
extern const char sortPrompt[];
extern const char sorry[];
extern const char help[];
extern const char sortHelp[];
extern const char about[];
extern const char loadQuestion[];
extern const char invalid[];
extern const char saving[];
extern const char saveQuestion[];
extern const char fileName[];
extern const char badFileName[];
extern const char first[];
extern const char second[];
extern const char refused[];
extern const char saved[];
extern const char tableFile[];
extern const char beyondRosterStart[];
extern const char changedQuestion[];
extern const char beyondRosterReason[];
}  // namespace programText

// NOLINTBEGIN(cppcoreguidelines-interfaces-global-init): each array is
// constant, so initialized before any string is made from it.
inline const std::string kStart = programText::start;
// Without "in.txt": the program waits for Enter, then ends with exit status 1.
inline const std::string kNotFound = programText::notFound;
inline const std::string kPrompt = programText::prompt;
inline const std::string kSortPrompt = programText::sortPrompt;
inline const std::string kSorry = programText::sorry;
inline const std::string kHelp = programText::help;
inline const std::string kSortHelp = programText::sortHelp;
inline const std::string kAbout = programText::about;
inline const std::string kLoadQuestion = programText::loadQuestion;
inline const std::string kInvalid = programText::invalid;
inline const std::string kSaving = programText::saving;
inline const std::string kSaveQuestion = programText::saveQuestion;
inline const std::string kFileName = programText::fileName;
inline const std::string kBadFileName = programText::badFileName;
inline const std::string kFirst = programText::first;
inline const std::string kSecond = programText::second;
inline const std::string kRefused = programText::refused;
inline const std::string kSaved = programText::saved;
inline const std::string kTableFile = programText::tableFile;

// The start with a damaged "in.txt": the load stops at `record` (from 1), warns
// and goes on.
std::string damagedFrom(int record);

// The start with an "in.txt" that holds more after its 42nd record.
inline const std::string kBeyondRosterStart = programText::beyondRosterStart;

// The question a save asks first when another program has changed in.txt.
inline const std::string kChangedQuestion = programText::changedQuestion;

// Why a save does not write in.txt after a load that could not read all of
// it: the record the load's warning named, or what follows the 42nd.
std::string damagedRecord(int record);
std::string namelessRecord(int record);
inline const std::string kBeyondRosterReason = programText::beyondRosterReason;
// NOLINTEND(cppcoreguidelines-interfaces-global-init)

// The line that reports a file the save could not write, and why.
std::string couldNotWrite(const std::string& name, const std::string& reason);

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
