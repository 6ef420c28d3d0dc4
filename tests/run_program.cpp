#include "run_program.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>  // NOLINT(modernize-deprecated-headers): kill() is POSIX, declared here
#include <stdio.h>   // NOLINT(modernize-deprecated-headers): popen() is POSIX, declared here
#include <stdlib.h>  // NOLINT(modernize-deprecated-headers): WIFEXITED() and the like are POSIX, defined here too
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "scratch_dir.h"

const char kNobodyCannotReach[] =
    "quorvel tests: no case that runs the program as the user nobody can run, as nobody cannot reach ";

bool runningAsRoot() { return ::geteuid() == 0; }

User unprivilegedUser() {
  if (runningAsRoot()) {
    if (const passwd* pw = ::getpwnam("nobody")) return {pw->pw_uid, pw->pw_gid};
    throw std::runtime_error("running as root, and there is no user nobody to run the program as");
  }
  return {::geteuid(), ::getegid()};
}

static void chownTree(const std::string& path, const User& user) {
  if (::lchown(path.c_str(), user.uid, user.gid) != 0) throw std::runtime_error("cannot chown " + path);
  struct stat st = {};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return;
  if (DIR* d = ::opendir(path.c_str())) {
    while (dirent* e = ::readdir(d)) {
      const std::string name = e->d_name;
      if (name != "." && name != "..") chownTree(path + "/" + name, user);
    }
    ::closedir(d);
  }
}

bool becomeUser(const User& user) {
  return ::setgroups(0, nullptr) == 0 && ::setgid(user.gid) == 0 && ::setuid(user.uid) == 0;
}

void giveTo(const ScratchDir& dir, const User& user) {
  if (runningAsRoot()) chownTree(dir.path(), user);
}

namespace {

// Whether `user` may open `path` as `access` asks (X_OK, R_OK): every folder
// on its way searchable, the file itself readable or runnable. Asked of the
// system by a child that has become the user.
bool userReaches(const User& user, const std::string& path, int access) {
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) ::_exit(becomeUser(user) && ::access(path.c_str(), access) == 0 ? 0 : 1);
  int status = 0;
  return ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A folder of copies that the user nobody can reach, made once in the
// scratch space and removed when the tests end.
class ReachableCopies {
 public:
  ReachableCopies() = default;
  ReachableCopies(const ReachableCopies&) = delete;
  ReachableCopies& operator=(const ReachableCopies&) = delete;
  ~ReachableCopies() {
    if (folder_.empty()) return;
    std::error_code error;
    std::filesystem::remove_all(folder_, error);
  }

  // A copy of the file `path`, readable and runnable by everyone.
  std::string copyOf(const std::string& path) {
    if (folder_.empty()) {
      std::string pattern = (std::filesystem::temp_directory_path() / "quorvel-reachable-XXXXXX").string();
      if (::mkdtemp(pattern.data()) == nullptr || ::chmod(pattern.c_str(), 0755) != 0) {
        throw std::runtime_error("cannot make a folder for copies in " + pattern);
      }
      folder_ = pattern;
    }
    std::string copy = folder_ + "/" + std::filesystem::path(path).filename().string();
    std::error_code error;
    if (!std::filesystem::exists(copy, error)) {
      std::filesystem::copy_file(path, copy, error);
      if (error || ::chmod(copy.c_str(), 0755) != 0)
        throw std::runtime_error("cannot copy " + path + " to " + copy);
    }
    return copy;
  }

 private:
  std::string folder_;
};

// `path`, a file the program is started from or loads (the program, the
// fault library), as `user` can reach it: itself, or where a folder on its
// way is closed to that user (a checkout in root's home, mode 0700), a copy.
// Where `user` cannot reach even the copy, nothing run as that user could
// start: the tests stop at once, saying why and what to do, rather than each
// case failing with the status of a program that was never started.
std::string reachableBy(const User& user, const std::string& path, int access) {
  static ReachableCopies copies;
  if (userReaches(user, path, access)) return path;
  std::string copy = copies.copyOf(path);
  if (userReaches(user, copy, access)) return copy;
  std::cerr << kNobodyCannotReach << copy
            << ": set TMPDIR to a folder that every user may search (such as /tmp), or clone into one"
            << std::endl;
  std::exit(2);
}

// A tool such as valgrind, or wine, that runs the program, from
// QUORVEL_WRAPPER: "TOOL ARGS...", to which the program's path is added.
std::string wrapper() {
  const char* text = std::getenv("QUORVEL_WRAPPER");
  return text != nullptr ? text : "";
}

// The program to run: QUORVEL_PROGRAM (such as the Windows build), else the
// one built with the tests.
std::string program() {
  const char* text = std::getenv("QUORVEL_PROGRAM");
  return text != nullptr && *text != '\0' ? text : QUORVEL_BINARY;
}

// Everything a child needs to start the program, made before the fork: a
// test may have threads, and the child may then only make async-signal-safe
// calls.
class Launch {
 public:
  explicit Launch(const RunOptions& options)
      : options_(options),
        user_(options.unprivileged ? unprivilegedUser() : User{::geteuid(), ::getegid()}),
        dropPrivileges_(options.unprivileged && runningAsRoot()) {
    if (dropPrivileges_) {
      program_ = reachableBy(user_, program_, X_OK);
    }
    if (!wrapper().empty()) {
      command_ = wrapper() + " " + program_;
      for (const std::string& argument : options.arguments) command_ += " " + quoted(argument);
    }
    args_.emplace_back("quorvel");
    args_.insert(args_.end(), options.arguments.begin(), options.arguments.end());
    for (std::string& a : args_) argv_.push_back(a.data());
    argv_.push_back(nullptr);
    // The options' settings replace the test's own of the same names. The
    // locale is the options' alone: the C locale unless they set one, so that
    // what a name's characters are does not depend on who runs the tests.
    auto nameOf = [](const std::string& entry) { return entry.substr(0, entry.find('=') + 1); };
    auto isLocale = [](const std::string& name) { return name.rfind("LC_", 0) == 0 || name == "LANG="; };
    for (char** e = environ; *e != nullptr; ++e) {
      const std::string name = nameOf(*e);
      if (!isLocale(name) && std::none_of(options.environment.begin(), options.environment.end(),
                                          [&](const std::string& set) { return nameOf(set) == name; })) {
        env_.emplace_back(*e);
      }
    }
    if (std::none_of(options.environment.begin(), options.environment.end(),
                     [&](const std::string& set) { return isLocale(nameOf(set)); })) {
      env_.emplace_back("LC_ALL=C");
    }
    for (const std::string& set : options.environment) {
      // A library preloaded into a program run as another user is one that
      // user can reach.
      const std::string preload = "LD_PRELOAD=";
      const bool preloads = dropPrivileges_ && set.rfind(preload, 0) == 0;
      if (!preloads) {
        env_.push_back(set);
        continue;
      }
      env_.push_back(preload + reachableBy(user_, set.substr(preload.size()), R_OK));
    }
    envp_.reserve(env_.size() + 1);
    for (std::string& e : env_) envp_.push_back(e.data());
    envp_.push_back(nullptr);
  }

  // Seconds to wait for the program: a wrapping tool makes it many times slower.
  int timeoutSeconds() const { return options_.timeoutSeconds * (command_.empty() ? 1 : 10); }

  // Starts the program in `dir` with the given standard streams; each
  // descriptor is closed in the parent. Returns the child's process id.
  pid_t start(const ScratchDir& dir, int in, int out, int err, const std::vector<int>& closeInChild) const {
    const std::string folder = options_.folder.empty() ? dir.path() : dir.file(options_.folder);
    const pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
      if (::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0 || ::chdir(folder.c_str()) != 0) {
        ::_exit(126);
      }
      for (const int fd : closeInChild) ::close(fd);
      if (options_.fileSizeLimit >= 0) {
        const rlimit limit{static_cast<rlim_t>(options_.fileSizeLimit),
                           static_cast<rlim_t>(options_.fileSizeLimit)};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(126);
        // A write past the limit then fails with EFBIG.
        if (::signal(SIGXFSZ, SIG_IGN) == SIG_ERR) ::_exit(126);
      }
      if (options_.umask >= 0) ::umask(static_cast<mode_t>(options_.umask));
      if (dropPrivileges_ && !becomeUser(user_)) ::_exit(126);
      if (!command_.empty()) {
        ::execle("/bin/sh", "sh", "-c", command_.c_str(), static_cast<char*>(nullptr), envp_.data());
      } else {
        ::execve(program_.c_str(), argv_.data(), envp_.data());
      }
      ::_exit(127);
    }
    ::close(in);
    ::close(out);
    if (err != out) ::close(err);
    return pid;
  }

 private:
  const RunOptions& options_;
  User user_;            // who runs the program
  bool dropPrivileges_;  // root runs it as another user
  std::string program_ = program();
  std::string command_;            // through the wrapper; empty: the program itself
  std::vector<std::string> args_;  // its name and arguments
  std::vector<char*> argv_;
  std::vector<std::string> env_;
  std::vector<char*> envp_;
};

int exitStatus(int waitStatus) {
  return WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : 128 + WTERMSIG(waitStatus);
}

}  // namespace

#ifdef QUORVEL_FAULT_SHIM
RunOptions withFaultLibrary(std::vector<std::string> settings) {
  RunOptions options;
  options.environment = std::move(settings);
  options.environment.emplace_back("LD_PRELOAD=" QUORVEL_FAULT_SHIM);
  // A sanitizer's runtime wants to come first; the library must, to be seen.
  const char* asan = std::getenv("ASAN_OPTIONS");
  options.environment.push_back(std::string("ASAN_OPTIONS=") + (asan != nullptr ? asan : "") +
                                ":verify_asan_link_order=0");
  return options;
}
#endif

std::string commandOutput(const std::string& command, bool* ok) {
  std::string out;
  // NOLINTNEXTLINE(cert-env33-c): the system's own tools, with commands the tests build themselves
  FILE* p = ::popen((command + " 2>&1").c_str(), "r");
  if (p != nullptr) {
    char buf[4096];
    for (std::size_t n = 0; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  }
  const bool succeeded = p != nullptr && ::pclose(p) == 0;
  if (ok != nullptr) *ok = succeeded;
  return out;
}

void runCommand(const std::string& command) {
  bool ok = false;
  const std::string out = commandOutput(command, &ok);
  if (!ok) throw std::runtime_error(command + " failed: " + out);
}

std::string quoted(const std::string& path) { return "'" + path + "'"; }

namespace {

// Under wine a run now and then ends at once with a failing status, having
// written nothing at all: wine did not get as far as the program, whose first
// act is to write "Loading...". Such a run has done nothing, so it is made
// again, at most this many times in all. A program that truly writes nothing
// does so every time, and the last run's result is then the one checked.
constexpr int kWineAttempts = 3;

// The tool's own name (of its first word, without the folders) begins with "wine".
bool underWine() {
  const std::string tool = wrapper().substr(0, wrapper().find(' '));
  return tool.compare(tool.rfind('/') + 1, 4, "wine") == 0;
}

bool wineStartedNothing(int status, const std::string& written) {
  return underWine() && status != 0 && written.empty();
}

void noteWineRunAgain(int status) {
  std::cerr << "note: " << wrapper() << " ended with status " << status
            << " before the program wrote anything; run again\n";
}

RunResult runOnce(const ScratchDir& dir, const std::string& input, const RunOptions& options) {
  // Standard input comes from a file, so that any amount can be given without
  // blocking; standard output and error go through pipes, which a file size
  // limit set on the child does not touch.
  const Launch launch(options);
  const std::string inPath = dir.path() + ".stdin";
  {
    std::ofstream f(inPath, std::ios::binary);
    f << input;
  }
  int outPipe[2], errPipe[2];
  if (::pipe(outPipe) != 0 || ::pipe(errPipe) != 0) throw std::runtime_error("pipe failed");
  const int in = ::open(inPath.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) throw std::runtime_error("cannot open " + inPath);
  const pid_t pid = launch.start(dir, in, outPipe[1], errPipe[1], {outPipe[0], errPipe[0]});

  RunResult result;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(launch.timeoutSeconds());
  pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int open = 2;
  int status = 0;
  bool ended = false;  // the program has ended: what is left in the pipes is read without waiting
  while (open > 0) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      ::kill(pid, SIGKILL);
      result.timedOut = true;
      break;
    }
    // Now and then the program is looked at: a process it left behind (wine
    // keeps background processes) may hold the pipes open after it ended.
    const int ready = ::poll(fds, 2, ended ? 0 : static_cast<int>(std::min<std::int64_t>(left.count(), 100)));
    if (ready < 0 && errno != EINTR) break;
    if (ready == 0) {
      if (ended) break;
      ended = ::waitpid(pid, &status, WNOHANG) == pid;
      continue;
    }
    for (int k = 0; k < 2; ++k) {
      if (fds[k].fd < 0 || fds[k].revents == 0) continue;
      char buf[65536];
      const ssize_t n = ::read(fds[k].fd, buf, sizeof buf);
      if (n > 0) {
        sinks[k]->append(buf, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        ::close(fds[k].fd);
        fds[k].fd = -1;
        --open;
      }
    }
  }
  for (const pollfd& p : fds) {
    if (p.fd >= 0) ::close(p.fd);
  }
  if (!ended) ::waitpid(pid, &status, 0);
  result.status = exitStatus(status);
  ::unlink(inPath.c_str());
  return result;
}

}  // namespace

RunResult runProgram(const ScratchDir& dir, const std::string& input, const RunOptions& options) {
  for (int attempt = 1;; ++attempt) {
    RunResult r = runOnce(dir, input, options);
    if (attempt == kWineAttempts || r.timedOut || !wineStartedNothing(r.status, r.out + r.err)) return r;
    noteWineRunAgain(r.status);
  }
}

RunningProgram::RunningProgram(const ScratchDir& dir, const RunOptions& options) { start(dir, options, 1); }

void RunningProgram::start(const ScratchDir& dir, const RunOptions& options, int attempt) {
  const Launch launch(options);
  timeoutSeconds_ = launch.timeoutSeconds();
  outPath_ = dir.path() + ".stdout";
  int inPipe[2];
  if (::pipe(inPipe) != 0) throw std::runtime_error("pipe failed");
  const int out = ::open(outPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (out < 0) throw std::runtime_error("cannot open " + outPath_);
  input_ = inPipe[1];
  pid_ = launch.start(dir, inPipe[0], out, out, {inPipe[1]});
  if (!underWine()) return;
  // Nothing is typed before the program has written something, or ended.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds_);
  while (output().empty() && running() && std::chrono::steady_clock::now() < deadline) ::usleep(2000);
  if (attempt < kWineAttempts && !running() && wineStartedNothing(status_, output())) {
    noteWineRunAgain(status_);
    endInput();
    start(dir, options, attempt + 1);
  }
}

RunningProgram::~RunningProgram() {
  endInput();
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  ::unlink(outPath_.c_str());
}

void RunningProgram::type(const std::string& text) const {
  if (::write(input_, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
    throw std::runtime_error("cannot write to the program");
  }
}

void RunningProgram::endInput() {
  if (input_ >= 0) ::close(input_);
  input_ = -1;
}

bool RunningProgram::running() {
  if (pid_ <= 0) return false;
  int status = 0;
  if (::waitpid(pid_, &status, WNOHANG) == 0) return true;
  status_ = exitStatus(status);
  pid_ = -1;
  return false;
}

bool RunningProgram::waitUntilStopped() {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds_);
  while (pid_ > 0 && std::chrono::steady_clock::now() < deadline) {
    int status = 0;
    const pid_t got = ::waitpid(pid_, &status, WUNTRACED | WNOHANG);
    if (got == pid_ && WIFSTOPPED(status)) return true;
    if (got == pid_) {
      status_ = exitStatus(status);
      pid_ = -1;
      return false;
    }
    ::usleep(2000);
  }
  return false;
}

int RunningProgram::wait() {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds_);
  while (running()) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
      pid_ = -1;
      return -1;
    }
    ::usleep(10000);
  }
  return status_;
}

std::string RunningProgram::output() const { return readPath(outPath_); }
