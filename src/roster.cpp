#include "roster.h"

#include <cstdlib>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <sstream>
#include <string>

#include "file_io.h"
#include "shell.h"

President prez[kRosterSize];
bool isSaved = false;
bool sortMode = false;
int manip1 = 0;
int manip2 = 0;

static const char kDataFile[] = "in.txt";
static const char kDefaultTableFile[] = "President Rankings.txt";

int max(int type) {
  auto nameLength = [type](const President& p) { return (type == 1 ? p.fname : p.lname).length(); };
  int longest = nameLength(prez[0]);
  for (const President& p : prez) {
    if (nameLength(p) > longest) longest = nameLength(p);
  }
  return longest + 2;
}

// ---------------------------------------------------------------------------
// The data file

int readRoster(std::istream& in) {
  int firstDamaged = 0;
  for (int x = 0; x < kRosterSize; ++x) {
    President& p = prez[x];
    in >> p.fname;
    in >> p.lname;
    in >> p.num;
    if (p.num < 0 || p.num > 3) {
      // Also where the count overflowed an int. The record holds three
      // scores; a count it cannot hold ends the reading here.
      p.num = 0;
      in.setstate(std::ios::failbit);
    }
    for (int s = 0; s < p.num; ++s) in >> p.score[s];
    for (int s = p.num; s < 3; ++s) p.score[s] = 0;
    if (!in && firstDamaged == 0) firstDamaged = x + 1;
  }
  return firstDamaged;
}

// A name is written whole, zero bytes included, unlike `<<`, which stops at
// the first: a name that starts with a zero byte would otherwise be written as
// nothing, and every later field of the file would shift.
static void writeName(std::ostream& out, const Text& name) { out.write(name.c_str(), name.length()); }

void writeRoster(std::ostream& out) {
  for (const President& p : prez) {
    writeName(out, p.fname);
    out << ' ';
    writeName(out, p.lname);
    out << ' ' << p.num << ' ';
    for (int s = 0; s < p.num; ++s) out << p.score[s] << ' ';
    out << std::endl;
  }
}

void load() {
  std::cout << "Loading..." << std::endl;
  isSaved = false;
  std::ifstream in(kDataFile);
  if (!in) {
    std::cout << "Error: File Not Found" << std::endl;
    waitForEnter();
    std::exit(1);  // a missing data file is a failure, not a normal end
  }
  const int firstDamaged = readRoster(in);
  in.close();
  manip1 = max(1);
  manip2 = max(2);
  if (firstDamaged != 0) {
    std::cout << "Warning: " << kDataFile << " is incomplete or damaged from record " << firstDamaged
              << " on." << std::endl;
  }
  std::cout << "Data Loaded." << std::endl;
}

// ---------------------------------------------------------------------------
// The ranking table

void output(std::ostream& out, int start, int stop) {
  for (int x = start; x < stop; ++x) {
    const President& p = prez[x];
    if (sortMode) out << std::setw(4) << x + 1;
    out << std::setw(manip1) << p.lname << std::setw(manip2) << p.fname;
    for (int s = 0; s < p.num; ++s) out << std::setw(3) << p.score[s];
    out << std::endl;
  }
}

// ---------------------------------------------------------------------------
// Saving

// Asks for the table file's name until one other than the default name
// (in any case) and the empty name is typed. Ends the session when the input
// ends first.
static Text askTableFileName() {
  Text name;
  for (;;) {
    std::cout << "Input file name: ";
    if (!readLine(name)) endOfInput();
    Text n = name;
    for (int k = 0; k < name.length(); ++k) {
      if (name[k] >= 'A' && name[k] <= 'Z') name[k] = static_cast<char>(name[k] - 'A' + 'a');
    }
    if (name != "president rankings.txt" && name != "") return n;
    std::cout << "Error: Invalid filename" << std::endl;
  }
}

// The position (1 to 42) of the first record without a first or a last name,
// or 0 when every record has both. Only a load that stopped at a damaged
// record leaves such records; the data file still holds what they were.
static int firstNamelessRecord() {
  for (int x = 0; x < kRosterSize; ++x) {
    if (prez[x].fname.length() == 0 || prez[x].lname.length() == 0) return x + 1;
  }
  return 0;
}

// Writes `contents` to the file `name`; returns the reason it failed, or the
// empty string.
static std::string writeOrSayWhy(const Text& name, const std::string& contents) {
  const FileError error = writeFile(name.c_str(), contents);
  return error.failed() ? error.reason() : "";
}

void save() {
  std::cout << "Saving..." << std::endl;
  Text name = kDefaultTableFile;
  if (!askYesNo({}, "Save to default file (y/n)? ")) name = askTableFileName();

  std::ostringstream table;
  output(table, 0, kRosterSize);
  std::ostringstream data;
  writeRoster(data);

  // Records without names were never read from the data file: writing them
  // would put empty fields in place of the records still there, and the
  // next load would read the fields shifted. The file stays for the user to
  // mend.
  const int nameless = firstNamelessRecord();
  // A table file that is the data file would at once be replaced by the
  // data; writing it first could only leave the table in the data's place
  // should the data fail to be written.
  const bool tableIsDataFile = sameFile(name.c_str(), kDataFile);
  const std::string tableFailure = tableIsDataFile ? "" : writeOrSayWhy(name, table.str());
  const std::string dataFailure = nameless != 0 ? "record " + std::to_string(nameless) + " has no name"
                                                : writeOrSayWhy(kDataFile, data.str());

  if (!tableFailure.empty())
    std::cout << "Error: Could not write " << name << ": " << tableFailure << std::endl;
  if (!dataFailure.empty())
    std::cout << "Error: Could not write " << kDataFile << ": " << dataFailure << std::endl;
  if (dataFailure.empty()) isSaved = true;
  if (tableFailure.empty() && dataFailure.empty()) std::cout << "Save complete." << std::endl;
}
