// Runs the built quorvel in a scratch folder, as a user would: a given
// "in.txt" (or none), a given standard input, and the whole standard output,
// exit status and files read back for comparison. POSIX systems only; the
// program it runs may be the Windows build, through wine (QUORVEL_PROGRAM
// and QUORVEL_WRAPPER).
#ifndef QUORVEL_TESTS_RUN_PROGRAM_H_
#define QUORVEL_TESTS_RUN_PROGRAM_H_

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "scratch_dir.h"

// A user to run the program as.
struct User {
  uid_t uid;
  gid_t gid;
};

// Whether the tests run as root, who may write any file: a case about
// permissions then has to run the program as another user.
bool runningAsRoot();

// The user for cases about permissions: "nobody" when the tests run as root,
// else the user running them.
User unprivilegedUser();

// The line that stops the tests at once where the user nobody cannot reach
// the program they run as nobody, even through a copy of it in the scratch
// space (TMPDIR): its start, followed by the path and what to do.
extern const char kNobodyCannotReach[];

// In a child process that is to act as `user`: takes on its user and group,
// with no supplementary groups. False when it could not.
bool becomeUser(const User& user);

// Makes the folder `dir` and everything in it belong to `user` (only root
// can; for anyone else it is theirs already).
void giveTo(const ScratchDir& dir, const User& user);

struct RunResult {
  std::string out;  // standard output
  std::string err;  // standard error
  int status = -1;  // exit status, or 128 + signal number
  bool timedOut = false;
};

struct RunOptions {
  std::int64_t fileSizeLimit = -1;  // RLIMIT_FSIZE for the child, -1 for none
  int timeoutSeconds = 60;
  // Run as unprivilegedUser(). As root, where that user cannot reach the
  // program (or the fault library), a copy of it in the scratch space runs.
  bool unprivileged = false;
  int umask = 022;  // the child's file mode creation mask
  // "NAME=value" set in the child's environment. The locale variables (LANG,
  // LC_*) are never the test's own: only these, or LC_ALL=C where these set
  // none.
  std::vector<std::string> environment;
  std::string folder;                  // where it runs, inside the scratch folder ("": the folder itself)
  std::vector<std::string> arguments;  // given to the program after its name (no single quotes)
};

#ifdef QUORVEL_FAULT_SHIM
// Options that preload the fault library (tests/fault_shim.c) into the
// program, set as `settings` ("QUORVEL_FAULT_...=value") say.
RunOptions withFaultLibrary(std::vector<std::string> settings);
#endif

// Runs `command` through the shell: the system's own tools (setfacl, mount
// and the like). Returns what it wrote, standard error included; `ok` tells
// whether it succeeded.
std::string commandOutput(const std::string& command, bool* ok = nullptr);

// The same, for a command that must succeed: throws, with what it wrote,
// when it fails.
void runCommand(const std::string& command);

// `path` quoted for the shell (it must hold no single quote).
std::string quoted(const std::string& path);

// Runs the program in `dir` with `input` as its standard input.
RunResult runProgram(const ScratchDir& dir, const std::string& input, const RunOptions& options = {});

// The program started in `dir` with a pipe as its standard input, which the
// test writes as it goes; for dialogues that depend on when input arrives.
// Standard output and error go to a file. A program still running when this
// is destroyed is killed.
class RunningProgram {
 public:
  explicit RunningProgram(const ScratchDir& dir, const RunOptions& options = {});
  ~RunningProgram();
  RunningProgram(const RunningProgram&) = delete;
  RunningProgram& operator=(const RunningProgram&) = delete;

  void type(const std::string& text) const;  // writes to the program's standard input
  void endInput();                           // ends its standard input
  bool running();                            // it has not ended yet
  // Waits until it stops (SIGSTOP): true; false when it ends or does not
  // stop in time.
  bool waitUntilStopped();
  int wait();                  // its exit status; -1 when it did not end in time (killed)
  std::string output() const;  // what it wrote so far, standard error included

 private:
  // Starts it; under wine, waits until it has written something or ended,
  // and starts it again when wine never got as far as the program.
  void start(const ScratchDir& dir, const RunOptions& options, int attempt);

  pid_t pid_ = -1;
  int input_ = -1;  // the writing end of its standard input
  int status_ = -1;
  int timeoutSeconds_ = 60;
  std::string outPath_;
};

#endif  // QUORVEL_TESTS_RUN_PROGRAM_H_
