#include "save.h"

#include <cstring>
#include <iostream>
#include <sstream>
#include <string>

#include "console.h"
#include "file_io.h"
#include "roster.h"
#include "terminal.h"
#include "text.h"

static const char kDefaultTableFile[] = "President Rankings.txt";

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

// Writes `contents` to the file `name`; returns the reason it failed, or the
// empty string.
static std::string writeOrSayWhy(const Text& name, const std::string& contents) {
  const FileError error = writeFile(name.c_str(), contents);
  return error.failed() ? error.reason() : "";
}

// "Error: Could not write NAME: REASON". The name is the user's, typed, and
// shown as every name is; so is the system's reason, which on Windows is in
// the ANSI code page.
static void reportFailure(const char* name, int length, const std::string& reason) {
  std::cout << "Error: Could not write ";
  showName(std::cout, name, length);
  std::cout << ": ";
  showName(std::cout, reason.data(), static_cast<int>(reason.size()));
  std::cout << std::endl;
}

void save() {
  std::cout << "Saving..." << std::endl;
  // Another program's work is not overwritten without a word: an editor, a
  // script, or a second session in the same folder.
  if (dataFileChangedElsewhere() && !askYesNo({"WARNING!  in.txt has been changed by another program!"},
                                              "Are you sure you want to overwrite it (y/n)? ")) {
    return;
  }
  Text name = kDefaultTableFile;
  if (!askYesNo({}, "Save to default file (y/n)? ")) name = askTableFileName();

  std::ostringstream table;
  output(table, 0, kRosterSize);
  std::ostringstream data;
  writeRoster(data);

  // What the last load could not read is still in the data file: writing
  // the roster would put empty names and stale or zero numbers in place of
  // those records, and drop the part of the damaged one that was never read,
  // or whatever follows the 42nd record. The file stays for the user to
  // mend, until a load reads it in full.
  const std::string& unread = unreadDataFile();
  // A table file that is the data file would at once be replaced by the
  // data; writing it first could only leave the table in the data's place
  // should the data fail to be written. The table is written first: where
  // the two names become one file only as the save makes it ("in.txt" gone,
  // and typed as the table's name), the data comes last and stays.
  const bool tableIsDataFile = sameFile(name.c_str(), kDataFile);
  const std::string tableFailure = tableIsDataFile ? "" : writeOrSayWhy(name, table.str());
  const std::string dataFailure = !unread.empty() ? unread : writeOrSayWhy(kDataFile, data.str());
  // What the program wrote, or tried to write, is no other program's change.
  rememberDataFile();

  if (!tableFailure.empty()) reportFailure(name.c_str(), name.length(), tableFailure);
  if (!dataFailure.empty()) reportFailure(kDataFile, static_cast<int>(std::strlen(kDataFile)), dataFailure);
  if (dataFailure.empty()) isSaved = true;
  if (tableFailure.empty() && dataFailure.empty()) std::cout << "Save complete." << std::endl;
}
