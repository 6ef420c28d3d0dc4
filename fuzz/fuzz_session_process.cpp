// Fuzzes whole sessions, one process a session: the input is the standard
// input of the real program
// (quorvel_session_child: the program built with the sanitizers and with edge
// counters that it hands back here), run in a fresh scratch folder that holds
// the bundled sample "in.txt". A session must end by itself, with exit status
// 0 or 1 and not by a signal (a sanitizer report ends it with status 86), and
// leave "in.txt" either as it was or as a complete data file in the saved
// format, with no temporary file of an unfinished save behind it.
//
// Far slower than fuzz_session, which runs sessions inside its own process,
// but it covers what that one cannot: the real program's start and exit. The
// smoke run of the fuzzers replays the seed sessions through it.
//
// The save dialogue takes a typed file name, so a session can write where such
// a name points. Each session runs in its own folder under a private folder in
// /tmp; run as root, it also drops to the user "nobody", so that it cannot
// overwrite the fuzzer's own files or anything else of importance.
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "remove_tree.h"
#include "roster.h"
#include "session_checks.h"

extern "C" void __sanitizer_cov_8bit_counters_init(std::uint8_t* begin, std::uint8_t* end);
extern "C" void __sanitizer_cov_pcs_init(const std::uintptr_t* begin, const std::uintptr_t* end);
extern char** environ;

namespace {

constexpr std::size_t kCoverageSize = 1 << 16;  // well above the program's edge count
constexpr int kTimeoutSeconds = 10;
constexpr int kSanitizerStatus = 86;

std::string originalData;  // the sample in.txt every session starts with
std::string baseDir;       // the private folder that holds the scratch folders
std::vector<std::string> envStrings;
std::vector<char*> childEnv;  // built once: the child may only call async-signal-safe functions
bool dropToNobody = false;
std::string childProgram = QUORVEL_SESSION_CHILD;  // what each session runs: the program, or a copy
uid_t nobodyUid = 0;
gid_t nobodyGid = 0;

[[noreturn]] void finding(const std::string& what) {
  std::fprintf(stderr, "fuzz_session_process: %s\n", what.c_str());
  std::fflush(stderr);
  std::abort();
}

void writeFile(const std::string& path, const std::string& data) {
  if (!writeWholeFile(path, data)) finding("cannot write " + path);
}

void prepareChildEnvironment(int coverageFd) {
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    if (entry.rfind("ASAN_OPTIONS=", 0) == 0 || entry.rfind("UBSAN_OPTIONS=", 0) == 0 ||
        entry.rfind("QUORVEL_", 0) == 0) {
      continue;
    }
    envStrings.push_back(entry);
  }
  const std::string status = std::to_string(kSanitizerStatus);
  envStrings.push_back("ASAN_OPTIONS=exitcode=" + status + ":detect_leaks=1:symbolize=1");
  envStrings.push_back("UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1:exitcode=" + status);
  envStrings.push_back("QUORVEL_COVERAGE_FD=" + std::to_string(coverageFd));
  envStrings.push_back("QUORVEL_COVERAGE_SIZE=" + std::to_string(kCoverageSize));
  for (std::string& s : envStrings) childEnv.push_back(&s[0]);
  childEnv.push_back(nullptr);
}

// Whether nobody can start the program at `path`: not from a checkout under a
// private folder (such as root's home).
bool nobodyCanStart(const std::string& path) {
  const pid_t pid = ::fork();
  if (pid < 0) finding("fork failed");
  if (pid == 0) {
    const bool ok = ::setgroups(0, nullptr) == 0 && ::setgid(nobodyGid) == 0 && ::setuid(nobodyUid) == 0 &&
                    ::access(path.c_str(), X_OK) == 0;
    ::_exit(ok ? 0 : 1);
  }
  int status = 0;
  return ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  bool exists = false;
  originalData = readWholeFile(QUORVEL_SOURCE_DIR "/data/in.txt", &exists);
  if (!exists) finding("cannot read the sample data file");

  // The child's edge counters come back through this memory, which the
  // fuzzer clears before and reads after each input like its own.
  const int coverageFd = ::memfd_create("quorvel-coverage", 0);
  if (coverageFd < 0 || ::ftruncate(coverageFd, kCoverageSize) != 0) finding("memfd_create failed");
  void* counters = ::mmap(nullptr, kCoverageSize, PROT_READ | PROT_WRITE, MAP_SHARED, coverageFd, 0);
  if (counters == MAP_FAILED) finding("mmap failed");
  auto* begin = static_cast<std::uint8_t*>(counters);
  __sanitizer_cov_8bit_counters_init(begin, begin + kCoverageSize);
  // The fuzzer wants a program counter for each counter; these stand for the
  // child's edges (pairs of an address and flags, none a function entry).
  static std::vector<std::uintptr_t> pcs(2 * kCoverageSize);
  for (std::size_t k = 0; k < kCoverageSize; ++k) pcs[2 * k] = k + 1;
  __sanitizer_cov_pcs_init(pcs.data(), pcs.data() + pcs.size());
  prepareChildEnvironment(coverageFd);

  char pattern[] = "/tmp/quorvel-fuzz-session-XXXXXX";
  if (::mkdtemp(pattern) == nullptr) finding("mkdtemp failed");
  baseDir = pattern;
  if (::geteuid() == 0) {
    if (const passwd* pw = ::getpwnam("nobody")) {
      nobodyUid = pw->pw_uid;
      nobodyGid = pw->pw_gid;
      if (::chmod(baseDir.c_str(), 0755) != 0) finding("chmod failed");
      dropToNobody = true;
      if (!nobodyCanStart(childProgram)) {
        // A checkout that nobody cannot reach: a copy of the program in the
        // private folder, which it can.
        bool exists = false;
        const std::string program = readWholeFile(childProgram, &exists);
        childProgram = baseDir + "/quorvel_session_child";
        if (!exists) finding("cannot read " + std::string(QUORVEL_SESSION_CHILD));
        writeFile(childProgram, program);
        if (::chmod(childProgram.c_str(), 0755) != 0 || !nobodyCanStart(childProgram)) {
          finding("the user nobody cannot start " + childProgram);
        }
      }
    }
  }
  std::atexit([] { removeTree(baseDir); });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string dir = baseDir + "/run-XXXXXX";
  if (::mkdtemp(&dir[0]) == nullptr) finding("mkdtemp failed");
  writeFile(dir + "/in.txt", originalData);
  if (dropToNobody && (::chown(dir.c_str(), nobodyUid, nobodyGid) != 0 ||
                       ::chown((dir + "/in.txt").c_str(), nobodyUid, nobodyGid) != 0)) {
    finding("chown failed");
  }

  const int input = ::memfd_create("quorvel-stdin", MFD_CLOEXEC);
  if (input < 0) finding("memfd_create failed");
  for (std::size_t done = 0; done < size;) {
    const ssize_t n = ::write(input, data + done, size - done);
    if (n <= 0) finding("cannot write the session's input");
    done += static_cast<std::size_t>(n);
  }
  ::lseek(input, 0, SEEK_SET);
  const int devNull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (devNull < 0) finding("cannot open /dev/null");

  const pid_t pid = ::fork();
  if (pid < 0) finding("fork failed");
  if (pid == 0) {
    // Only async-signal-safe calls from here on.
    if (::dup2(input, 0) < 0 || ::dup2(devNull, 1) < 0 || ::chdir(dir.c_str()) != 0) ::_exit(125);
    if (dropToNobody &&
        (::setgroups(0, nullptr) != 0 || ::setgid(nobodyGid) != 0 || ::setuid(nobodyUid) != 0)) {
      ::_exit(125);
    }
    const rlimit fileSize{64 << 20, 64 << 20};
    ::setrlimit(RLIMIT_FSIZE, &fileSize);
    char name[] = "quorvel";
    char* argv[] = {name, nullptr};
    ::execve(childProgram.c_str(), argv, childEnv.data());
    ::_exit(127);
  }
  ::close(input);
  ::close(devNull);

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kTimeoutSeconds);
  int status = 0;
  for (;;) {
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    if (done < 0) finding("waitpid failed");
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      finding("the session did not end within " + std::to_string(kTimeoutSeconds) + " seconds");
    }
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  if (WIFSIGNALED(status)) finding("the program died by signal " + std::to_string(WTERMSIG(status)));
  const int code = WEXITSTATUS(status);
  if (code == 125 || code == 127) finding("could not start " + childProgram);
  if (code == kSanitizerStatus) finding("a sanitizer reported an error in the program");
  if (code != 0 && code != 1) finding("exit status " + std::to_string(code));

  const std::string problem =
      problemAfterSession(dir, originalData, std::string(reinterpret_cast<const char*>(data), size));
  if (!problem.empty()) finding(problem);
  removeTree(dir);
  return 0;
}
