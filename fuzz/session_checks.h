// What both session fuzzers share: reading and writing a whole file, and
// what a fuzzed session must leave behind: "in.txt" as it was or a complete
// data file in the saved format, and no temporary file of an unfinished save.
#ifndef QUORVEL_FUZZ_SESSION_CHECKS_H_
#define QUORVEL_FUZZ_SESSION_CHECKS_H_

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <sstream>
#include <string>

#include "roster.h"

// The bytes of the file at `path`, read straight from the system (a file
// stream's buffer would be one more allocation a session); `exists` tells
// whether it could be opened.
inline std::string readWholeFile(const std::string& path, bool* exists) {
  std::string data;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  *exists = fd >= 0;
  if (fd < 0) return data;
  char buf[4096];
  for (ssize_t n = 0; (n = ::read(fd, buf, sizeof buf)) > 0;) data.append(buf, static_cast<std::size_t>(n));
  ::close(fd);
  return data;
}

// Makes the file at `path` hold `data`; false when it could not.
inline bool writeWholeFile(const std::string& path, const std::string& data) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  const bool ok = fd >= 0 && ::write(fd, data.data(), data.size()) == static_cast<ssize_t>(data.size());
  if (fd >= 0) ::close(fd);
  return ok;
}

// Whether `name` has the form of a save's temporary file, ".quorvel-" and
// six letters or digits, and is not a name the session typed itself.
inline bool isTemporaryFile(const std::string& name, const std::string& typed) {
  if (name.size() != 15 || name.compare(0, 9, ".quorvel-") != 0) return false;
  for (std::size_t k = 9; k < name.size(); ++k) {
    if (std::isalnum(static_cast<unsigned char>(name[k])) == 0) return false;
  }
  return typed.find(name) == std::string::npos;
}

// What is wrong with the folder `dir` after a session that was given
// `typed` and started from "in.txt" holding `original`; empty when nothing.
// Reads the data file into the roster to check it.
inline std::string problemAfterSession(const std::string& dir, const std::string& original,
                                       const std::string& typed) {
  bool exists = false;
  const std::string data = readWholeFile(dir + "/in.txt", &exists);
  if (!exists) return "in.txt is gone";
  if (data != original) {
    resetRoster();
    std::istringstream in(data);
    const int firstDamaged = readRoster(in);
    if (firstDamaged == kBeyondRoster) return "in.txt holds more than the ranking";
    if (firstDamaged != 0) return "in.txt is damaged from record " + std::to_string(firstDamaged);
    std::ostringstream again;
    writeRoster(again);
    if (again.str() != data) return "in.txt is not in the saved format";
  }
  std::string stray;
  if (DIR* d = ::opendir(dir.c_str())) {
    while (const dirent* e = ::readdir(d)) {
      if (isTemporaryFile(e->d_name, typed)) stray = e->d_name;
    }
    ::closedir(d);
  }
  return stray.empty() ? "" : "a temporary file was left behind: " + stray;
}

#endif  // QUORVEL_FUZZ_SESSION_CHECKS_H_
