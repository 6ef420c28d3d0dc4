// Fuzzes whole sessions inside the fuzzer's own process: the input is the
// session's standard input. std::cin reads it from memory, std::cout writes
// to nowhere, and the program runs from runSession() until it ends through
// exitProgram, which here throws back to the fuzzer. Each session starts from
// a fresh roster, in a scratch folder that holds the bundled sample "in.txt"
// and nothing else. A session must end (libFuzzer's -timeout catches one that
// does not) and leave "in.txt" either as it was or as a complete data file in
// the saved format, with no temporary file of an unfinished save behind it.
//
// The scratch folder is made once, on tmpfs where there is one (/dev/shm),
// so that the saves' syncs cost nothing. The save dialogue takes a typed file
// name, so a session can write where such a name points: run as root, the
// fuzzer first becomes the user "nobody", so that no session can overwrite
// anything of importance (scripts/fuzz.sh gives that user the folders the
// fuzzer writes its findings to).
//
// fuzz_session_process runs the real program instead, one process a
// session: slower by far, but it covers the program's start and exit.
#include <dirent.h>
#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <streambuf>
#include <string>

#include "program_exit.h"
#include "remove_tree.h"
#include "roster.h"
#include "session_checks.h"
#include "shell.h"

namespace {

std::string originalData;  // the sample in.txt every session starts with
std::string baseDir;       // the private folder of this run
std::string workDir;       // the sessions' folder, inside it

[[noreturn]] void finding(const std::string& what) {
  std::fprintf(stderr, "fuzz_session: %s\n", what.c_str());
  std::fflush(stderr);
  std::abort();
}

// How a session ended: exitProgram threw it.
struct SessionEnded {
  int status;
};

[[noreturn]] void endSession(int status) { throw SessionEnded{status}; }

// A stream buffer that reads a block of memory it does not own.
class MemoryInput : public std::streambuf {
 public:
  MemoryInput(const std::uint8_t* data, std::size_t size) {
    char* begin = const_cast<char*>(reinterpret_cast<const char*>(data));  // NOLINT: only read
    setg(begin, begin, begin + size);
  }
};

// A stream buffer that drops everything written to it: std::cout's while a
// session runs (and left failed, so that nothing even reaches it).
class Discard : public std::streambuf {
 protected:
  int_type overflow(int_type c) override { return traits_type::not_eof(c); }
};

void writeFile(const std::string& path, const std::string& data) {
  if (!writeWholeFile(path, data)) finding("cannot write " + path);
}

// Removes everything a session left in the folder but "in.txt", and gives
// "in.txt" the sample's bytes again.
void prepareFolder() {
  if (DIR* d = ::opendir(workDir.c_str())) {
    while (dirent* e = ::readdir(d)) {
      const std::string name = e->d_name;
      if (name == "." || name == ".." || name == "in.txt") continue;
      // Files (a table file under a typed name) are unlinked; a session
      // makes no folders, but a folder would be removed whole.
      const std::string path = workDir + "/" + name;
      if (::unlink(path.c_str()) != 0) removeTree(path);
    }
    ::closedir(d);
  }
  bool exists = false;
  if (readWholeFile(workDir + "/in.txt", &exists) != originalData || !exists) {
    ::unlink((workDir + "/in.txt").c_str());  // whatever it has become
    writeFile(workDir + "/in.txt", originalData);
  }
}

void becomeNobody() {
  const passwd* pw = ::getpwnam("nobody");
  if (pw == nullptr) finding("running as root, and there is no user nobody to run the sessions as");
  if (::setgroups(0, nullptr) != 0 || ::setgid(pw->pw_gid) != 0 || ::setuid(pw->pw_uid) != 0) {
    finding("cannot become the user nobody");
  }
}

}  // namespace

// AddressSanitizer tuned for many short sessions: a session allocates many
// small blocks (the lines it reads, the stream buffer of each load, the
// contents and names of each save), and with the default 256 MB quarantine of
// freed memory each allocation touches a fresh page, and the stack of each is
// kept 30 frames deep. Use after free is still caught within the last 16 MB freed, many
// sessions back, and reports show 5 frames of where memory was allocated.
extern "C" const char* __asan_default_options() { return "quarantine_size_mb=16:malloc_context_size=5"; }

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  bool exists = false;
  originalData = readWholeFile(QUORVEL_SOURCE_DIR "/data/in.txt", &exists);
  if (!exists) finding("cannot read the sample data file");
  if (::geteuid() == 0) becomeNobody();

  std::string pattern =
      std::string(::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") + "/quorvel-fuzz-session-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) finding("mkdtemp failed");
  baseDir = pattern;
  workDir = baseDir + "/work";
  if (::mkdir(workDir.c_str(), 0755) != 0 || ::chdir(workDir.c_str()) != 0) finding("cannot make " + workDir);
  writeFile(workDir + "/in.txt", originalData);
  std::atexit([] { removeTree(baseDir); });

  setExitHandler(endSession);
  std::ios::sync_with_stdio(false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  prepareFolder();
  resetRoster();
  MemoryInput input(data, size);
  Discard output;
  std::streambuf* in = std::cin.rdbuf(&input);
  std::streambuf* out = std::cout.rdbuf(&output);
  std::cin.clear();
  // Nothing on the screen is looked at: a failed std::cout formats nothing,
  // where the tables shown cost a long session most of its time. The same
  // rows are still formatted by every save, into the table file.
  std::cout.clear();
  std::cout.setstate(std::ios::badbit);
  int status = -1;
  try {
    runSession();
  } catch (const SessionEnded& end) {
    status = end.status;
  }
  std::cin.rdbuf(in);
  std::cout.rdbuf(out);
  // 0: an exit command or the end of input; 1: a missing in.txt, which
  // cannot happen here.
  if (status != 0) finding("exit status " + std::to_string(status));
  const std::string problem =
      problemAfterSession(workDir, originalData, std::string(reinterpret_cast<const char*>(data), size));
  if (!problem.empty()) finding(problem);
  return 0;
}
