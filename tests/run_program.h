// Runs the built quorvel in a scratch folder, as a user would: a given
// "in.txt" (or none), a given standard input, and the whole standard output,
// exit status and files read back for comparison.
#ifndef QUORVEL_TESTS_RUN_PROGRAM_H_
#define QUORVEL_TESTS_RUN_PROGRAM_H_

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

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

// A fresh temporary folder, removed with everything in it on destruction.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  void write(const std::string& name, const std::string& contents) const;
  // The file's bytes; "<missing>" when it does not exist.
  std::string read(const std::string& name) const;
  bool exists(const std::string& name) const;
  // The names of the files in the folder, sorted, one per line.
  std::string listing() const;
  // Makes the folder and everything in it belong to `user`.
  void giveTo(const User& user) const;

 private:
  std::string path_;
};

struct RunResult {
  std::string out;  // standard output
  std::string err;  // standard error
  int status = -1;  // exit status, or 128 + signal number
  bool timedOut = false;
};

struct RunOptions {
  std::int64_t fileSizeLimit = -1;  // RLIMIT_FSIZE for the child, -1 for none
  int timeoutSeconds = 60;
  bool unprivileged = false;             // run as unprivilegedUser()
  int umask = 022;                       // the child's file mode creation mask
  std::vector<std::string> environment;  // "NAME=value" set in the child's environment
};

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
  bool running();                            // it has not ended yet
  int wait();                                // its exit status; -1 when it did not end in time (killed)
  std::string output() const;                // what it wrote so far, standard error included

 private:
  pid_t pid_ = -1;
  int input_ = -1;  // the writing end of its standard input
  int status_ = -1;
  int timeoutSeconds_ = 60;
  std::string outPath_;
};

// The bytes of the file at `path`; "<missing>" when it does not exist.
std::string readPath(const std::string& path);

// The bundled sample ranking.
std::string sampleData();

// Reads a file of the source tree, such as "tests/golden/sample_table.txt".
std::string sourceFile(const std::string& relativePath);

#endif  // QUORVEL_TESTS_RUN_PROGRAM_H_
