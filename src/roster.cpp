#include "roster.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <sstream>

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

static std::string directoryOf(const std::string& path) {
  const std::string::size_type slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

static bool writeAll(int fd, const std::string& data) {
  const char* p = data.data();
  std::string::size_type left = data.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    left -= static_cast<std::string::size_type>(n);
  }
  return true;
}

// Makes the rename durable. Some file systems cannot sync a directory; the
// file itself is already on disk then, so that is not a failure.
static void syncDirectory(const std::string& dir) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

bool writeFileAtomically(const std::string& path, const std::string& data) {
  if (path.empty()) return false;
  const std::string dir = directoryOf(path);
  // A name of fixed length, so that a long target name cannot make it too long.
  std::string tmp = dir + "/.quorvel-XXXXXX";
  const int fd = ::mkstemp(tmp.data());
  if (fd < 0) return false;

  // mkstemp makes the file private; give it the target's mode, or the mode a
  // newly created file would have.
  struct stat old {};
  mode_t mode = 0;
  if (::stat(path.c_str(), &old) == 0) {
    mode = old.st_mode & 07777;
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  bool ok = ::fchmod(fd, mode) == 0 && writeAll(fd, data) && ::fsync(fd) == 0;
  ok = (::close(fd) == 0) && ok;
  ok = ok && std::rename(tmp.c_str(), path.c_str()) == 0;
  if (!ok) {
    ::unlink(tmp.c_str());
    return false;
  }
  syncDirectory(dir);
  return true;
}

// Whether `path` names the same existing file as the data file.
static bool isDataFile(const Text& path) {
  struct stat a {};
  struct stat b {};
  return ::stat(path.c_str(), &a) == 0 && ::stat(kDataFile, &b) == 0 && a.st_dev == b.st_dev &&
         a.st_ino == b.st_ino;
}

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

void save() {
  std::cout << "Saving..." << std::endl;
  Text name = kDefaultTableFile;
  if (!askYesNo({}, "Save to default file (y/n)? ")) name = askTableFileName();

  std::ostringstream table;
  output(table, 0, kRosterSize);
  std::ostringstream data;
  writeRoster(data);

  // A table file that is the data file would at once be replaced by the
  // data; writing it first could only leave the table in the data's place
  // should the data fail to be written.
  const bool tableWritten = isDataFile(name) || writeFileAtomically(name.c_str(), table.str());
  const bool dataWritten = writeFileAtomically(kDataFile, data.str());

  if (!tableWritten) std::cout << "Error: Could not write " << name << std::endl;
  if (!dataWritten) std::cout << "Error: Could not write " << kDataFile << std::endl;
  if (dataWritten) isSaved = true;
  if (tableWritten && dataWritten) std::cout << "Save complete." << std::endl;
}
