// The roster: the table of 42 presidents in ranking order and the values that
// describe its state, the data file "in.txt" that keeps it between runs, and
// the ranking table printer.
//
// The data file holds 42 records, one a line, in ranking order:
//   first-name blank last-name blank count blank (score blank)* line-end
// where count (0 to 3) says how many scores follow. Reading is by words, so
// where lines end does not matter.
#ifndef QUORVEL_ROSTER_H_
#define QUORVEL_ROSTER_H_

#include <iosfwd>
#include <string>
#include <utility>

#include "text.h"

constexpr int kRosterSize = 42;  // presidents in the table, always all of them
constexpr int kScoreSlots = 3;   // rank numbers a president can hold

// One president: two one-word names and up to three rank numbers.
struct President {
  Text lname;                          // last name
  Text fname;                          // first name
  int score[kScoreSlots] = {0, 0, 0};  // rank numbers; only the first num are in use
  int num = 0;                         // how many scores are in use, 0 to kScoreSlots
};

// Exchanges two records whole, every field. The names change places by their
// buffers, so nothing is copied or allocated: what the orderings do at each
// exchange.
inline void swap(President& a, President& b) noexcept {
  swap(a.lname, b.lname);
  swap(a.fname, b.fname);
  std::swap(a.score, b.score);
  std::swap(a.num, b.num);
}

extern President prez[kRosterSize];  // index i is ranking position i + 1
extern bool isSaved;                 // saved, and not reloaded or auto-ordered since
extern bool sortMode;                // in the ordering sub-shell: rows show their position
extern int manip1;                   // width of the last-name column: widest first name + 2
extern int manip2;                   // width of the first-name column: widest last name + 2

extern const char kDataFile[];  // "in.txt", in the current folder

// Puts the roster back as it is before the program starts: 42 records with
// empty names and zero numbers, both flags false, both widths 0, nothing
// noted of "in.txt" and nothing left unread in it.
void resetRoster();

// The display width (display_width.h) of the widest first name (type 1) or
// last name (any other type) over the whole table, plus 2.
int max(int type);

// Reads the 42 records of a data file from `in` into prez. Once a read fails,
// every later read fails too: later names become empty, later counts and
// scores keep the values they had, and unused scores are set to 0. A count
// outside 0 to 3 stops the reading the same way; that record keeps its names
// and gets count 0. Returns 0 when all 42 records were read in full and only
// white space follows them; else the position of the first record that was
// not read in full: 1 to 42, or kBeyondRoster when something more follows
// the 42nd (a 43rd record, or a score beyond its record's count).
int readRoster(std::istream& in);
constexpr int kBeyondRoster = kRosterSize + 1;

// Writes prez in the data file format. Names are written with every byte they
// hold, so that whatever readRoster read in full reads back the same.
void writeRoster(std::ostream& out);

// Loads "in.txt" into prez, clears isSaved and sets the column widths, with
// the messages of the load. When the file cannot be opened, waits for the
// user and ends the program with exit status 1. Notes what the file was
// (rememberDataFile) before reading it, and what of it the load could not
// read (unreadDataFile).
void load();

// Why the ranking must not be written over "in.txt": the last load could not
// read all of it, and what it never read is still there. "record N has no
// name" or "record N is incomplete or damaged", N being the record that the
// load's warning named, or "it holds more than 42 records"; empty when the
// last load read all 42 records in full and nothing more.
const std::string& unreadDataFile();

// Notes what "in.txt" is now (which file, its size and when it was last
// written), as the program reads or writes it.
void rememberDataFile();

// Whether "in.txt" exists and is not what rememberDataFile last noted:
// another program has written it since the program last read or wrote it.
// False when it is missing or cannot be examined.
bool dataFileChangedElsewhere();

// Writes the ranking table rows for the positions start to stop - 1: each
// row is the position (only in sortMode), the last name, the first name and
// the scores in use, right-aligned in widths 4, manip1, manip2 and 3; the
// names by the columns they take on the screen (display_width.h), and at a
// terminal as they are shown there (terminal.h).
void output(std::ostream& out, int start, int stop);

#endif  // QUORVEL_ROSTER_H_
