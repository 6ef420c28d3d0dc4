#include "roster.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <optional>
#include <string>
#include <system_error>

#include "console.h"
#include "display_width.h"
#include "file_io.h"
#include "program_exit.h"
#include "terminal.h"
#include "text.h"

President prez[kRosterSize];
bool isSaved = false;
bool sortMode = false;
int manip1 = 0;
int manip2 = 0;

const char kDataFile[] = "in.txt";

// What "in.txt" was when the program last read or wrote it; nothing before
// the first load, or where it could not be examined then.
static std::optional<FileStamp> dataFileStamp;

// What the last load could not read of "in.txt" (unreadDataFile).
static std::string dataFileUnread;

void resetRoster() {
  for (President& p : prez) p = President();
  isSaved = false;
  sortMode = false;
  manip1 = 0;
  manip2 = 0;
  dataFileStamp.reset();
  dataFileUnread.clear();
}

// The columns a name takes: every byte it holds, zero bytes included, as the
// table is sized.
static int columnsOf(const Text& name) { return displayWidth(name.c_str(), name.length()); }

int max(int type) {
  auto nameWidth = [type](const President& p) { return columnsOf(type == 1 ? p.fname : p.lname); };
  int widest = nameWidth(prez[0]);
  for (const President& p : prez) {
    const int width = nameWidth(p);  // measured once: a name may need decoding
    widest = std::max(widest, width);
  }
  return widest + 2;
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
    if (p.num < 0 || p.num > kScoreSlots) {
      // Also where the count overflowed an int. The record holds three
      // scores; a count it cannot hold ends the reading here.
      p.num = 0;
      in.setstate(std::ios::failbit);
    }
    for (int s = 0; s < p.num; ++s) in >> p.score[s];
    for (int s = p.num; s < kScoreSlots; ++s) p.score[s] = 0;
    if (!in && firstDamaged == 0) firstDamaged = x + 1;
  }
  if (firstDamaged != 0) return firstDamaged;
  // Whatever follows the 42nd record was never read into the table: a save
  // would drop it. The next word is read as a name is, so white space of
  // any kind and amount, carriage returns among it, is no word.
  Text next;
  in >> next;
  return next.length() > 0 ? kBeyondRoster : 0;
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

const std::string& unreadDataFile() { return dataFileUnread; }

void rememberDataFile() {
  FileStamp now;
  dataFileStamp = stampFile(kDataFile, now) ? std::optional<FileStamp>(now) : std::nullopt;
}

bool dataFileChangedElsewhere() {
  FileStamp now;
  return stampFile(kDataFile, now) && (!dataFileStamp || *dataFileStamp != now);
}

void load() {
  std::cout << "Loading..." << std::endl;
  isSaved = false;
  // Before reading: a change made while the file is read is then noticed at
  // the next save, not taken for what was read.
  rememberDataFile();
  // A folder named in.txt holds no records: POSIX systems open it and read
  // nothing from it (Windows does not open it at all), and 42 empty records
  // would then stand in for the ranking. It is no data file, as a missing or
  // unreadable one is none.
  std::error_code notExamined;
  std::ifstream in;
  if (!std::filesystem::is_directory(kDataFile, notExamined)) in.open(kDataFile);
  if (!in.is_open()) {
    std::cout << "Error: File Not Found" << std::endl;
    waitForEnter();
    exitProgram(1);  // a missing data file is a failure, not a normal end
  }
  const int firstDamaged = readRoster(in);
  in.close();
  dataFileUnread.clear();
  if (firstDamaged == kBeyondRoster) {
    dataFileUnread = "it holds more than " + std::to_string(kRosterSize) + " records";
  } else if (firstDamaged != 0) {
    const President& p = prez[firstDamaged - 1];
    dataFileUnread =
        "record " + std::to_string(firstDamaged) +
        (p.fname.length() == 0 || p.lname.length() == 0 ? " has no name" : " is incomplete or damaged");
  }
  manip1 = max(1);
  manip2 = max(2);
  if (firstDamaged == kBeyondRoster) {
    std::cout << "Warning: " << kDataFile << " holds more than " << kRosterSize << " records; only the first "
              << kRosterSize << " are read." << std::endl;
  } else if (firstDamaged != 0) {
    std::cout << "Warning: " << kDataFile << " is incomplete or damaged from record " << firstDamaged
              << " on." << std::endl;
  }
  std::cout << "Data Loaded." << std::endl;
}

// ---------------------------------------------------------------------------
// The ranking table

void output(std::ostream& out, int start, int stop) {
  // A stream that has failed (a closed or broken standard output) takes
  // nothing: the 42 rows are not formatted for it. A table shown after each
  // exchange would otherwise cost a long session most of its time.
  if (!out) return;
  for (int x = start; x < stop; ++x) {
    const President& p = prez[x];
    if (sortMode) out << std::setw(4) << x + 1;
    showName(out, p.lname.c_str(), p.lname.length(), manip1);
    showName(out, p.fname.c_str(), p.fname.length(), manip2);
    for (int s = 0; s < p.num; ++s) out << std::setw(3) << p.score[s];
    out << std::endl;
  }
}
