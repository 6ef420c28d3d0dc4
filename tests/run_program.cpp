#include "run_program.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>  // NOLINT(modernize-deprecated-headers): kill() is POSIX, declared here
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "remove_tree.h"

bool runningAsRoot() { return ::geteuid() == 0; }

User unprivilegedUser() {
  if (runningAsRoot()) {
    if (const passwd* pw = ::getpwnam("nobody")) return {pw->pw_uid, pw->pw_gid};
    throw std::runtime_error("running as root, and there is no user nobody to run the program as");
  }
  return {::geteuid(), ::getegid()};
}

ScratchDir::ScratchDir() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/quorvel-test-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

ScratchDir::~ScratchDir() { removeTree(path_); }

void ScratchDir::write(const std::string& name, const std::string& contents) const {
  std::ofstream f(file(name), std::ios::binary);
  f << contents;
  if (!f.flush()) throw std::runtime_error("cannot write " + file(name));
}

std::string readPath(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return "<missing>";
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

std::string ScratchDir::read(const std::string& name) const { return readPath(file(name)); }

bool ScratchDir::exists(const std::string& name) const {
  struct stat st {};
  return ::lstat(file(name).c_str(), &st) == 0;
}

static void chownTree(const std::string& path, const User& user) {
  if (::lchown(path.c_str(), user.uid, user.gid) != 0) throw std::runtime_error("cannot chown " + path);
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return;
  if (DIR* d = ::opendir(path.c_str())) {
    while (dirent* e = ::readdir(d)) {
      const std::string name = e->d_name;
      if (name != "." && name != "..") chownTree(path + "/" + name, user);
    }
    ::closedir(d);
  }
}

void ScratchDir::giveTo(const User& user) const {
  if (runningAsRoot()) chownTree(path_, user);
}

std::string ScratchDir::listing() const {
  std::vector<std::string> names;
  if (DIR* d = ::opendir(path_.c_str())) {
    while (dirent* e = ::readdir(d)) {
      const std::string name = e->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(d);
  }
  std::sort(names.begin(), names.end());
  std::string all;
  for (const std::string& n : names) all += n + "\n";
  return all;
}

RunResult runProgram(const ScratchDir& dir, const std::string& input, const RunOptions& options) {
  // Standard input comes from a file, so that any amount can be given without
  // blocking; standard output and error go through pipes, which a file size
  // limit set on the child does not touch.
  const std::string inPath = dir.path() + ".stdin";
  {
    std::ofstream f(inPath, std::ios::binary);
    f << input;
  }
  // Everything the child needs is made before the fork: a test may have
  // threads, and the child may then only make async-signal-safe calls.
  const char* wrapper = std::getenv("QUORVEL_WRAPPER");
  const bool wrapped = wrapper != nullptr && *wrapper != '\0';
  // A tool such as valgrind that runs the program: "TOOL ARGS... PROGRAM".
  const std::string command = wrapped ? std::string(wrapper) + " " + QUORVEL_BINARY : "";
  std::vector<std::string> envStrings;
  // The options' settings replace the test's own of the same names.
  auto nameOf = [](const std::string& entry) { return entry.substr(0, entry.find('=') + 1); };
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string name = nameOf(*e);
    if (std::none_of(options.environment.begin(), options.environment.end(),
                     [&](const std::string& set) { return nameOf(set) == name; })) {
      envStrings.emplace_back(*e);
    }
  }
  envStrings.insert(envStrings.end(), options.environment.begin(), options.environment.end());
  std::vector<char*> envp;
  envp.reserve(envStrings.size() + 1);
  for (std::string& e : envStrings) envp.push_back(e.data());
  envp.push_back(nullptr);
  const User user = options.unprivileged ? unprivilegedUser() : User{::geteuid(), ::getegid()};
  const bool dropPrivileges = options.unprivileged && runningAsRoot();

  int outPipe[2], errPipe[2];
  if (::pipe(outPipe) != 0 || ::pipe(errPipe) != 0) throw std::runtime_error("pipe failed");
  RunResult result;
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    const int in = ::open(inPath.c_str(), O_RDONLY);
    if (in < 0 || ::dup2(in, 0) < 0 || ::dup2(outPipe[1], 1) < 0 || ::dup2(errPipe[1], 2) < 0 ||
        ::chdir(dir.path().c_str()) != 0) {
      ::_exit(126);
    }
    ::close(outPipe[0]);
    ::close(errPipe[0]);
    if (options.fileSizeLimit >= 0) {
      const rlimit limit{static_cast<rlim_t>(options.fileSizeLimit),
                         static_cast<rlim_t>(options.fileSizeLimit)};
      if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(126);
      // A write past the limit then fails with EFBIG.
      if (::signal(SIGXFSZ, SIG_IGN) == SIG_ERR) ::_exit(126);
    }
    if (options.umask >= 0) ::umask(static_cast<mode_t>(options.umask));
    if (dropPrivileges &&
        (::setgroups(0, nullptr) != 0 || ::setgid(user.gid) != 0 || ::setuid(user.uid) != 0)) {
      ::_exit(126);
    }
    if (wrapped) {
      ::execle("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr), envp.data());
    } else {
      ::execle(QUORVEL_BINARY, "quorvel", static_cast<char*>(nullptr), envp.data());
    }
    ::_exit(127);
  }
  ::close(outPipe[1]);
  ::close(errPipe[1]);
  // A wrapping tool such as valgrind makes the program many times slower.
  const int timeout = options.timeoutSeconds * (wrapped ? 10 : 1);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout);
  pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int open = 2;
  while (open > 0) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      ::kill(pid, SIGKILL);
      result.timedOut = true;
      break;
    }
    if (::poll(fds, 2, static_cast<int>(left.count())) < 0 && errno != EINTR) break;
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
  int status = 0;
  ::waitpid(pid, &status, 0);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  ::unlink(inPath.c_str());
  return result;
}

std::string sourceFile(const std::string& relativePath) {
  return readPath(std::string(QUORVEL_SOURCE_DIR) + "/" + relativePath);
}

std::string sampleData() { return sourceFile("data/in.txt"); }
