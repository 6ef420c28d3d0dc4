#include "run_program.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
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

static std::string readWhole(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return "<missing>";
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

std::string ScratchDir::read(const std::string& name) const { return readWhole(file(name)); }

bool ScratchDir::exists(const std::string& name) const {
  struct stat st {};
  return ::lstat(file(name).c_str(), &st) == 0;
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
    const char* wrapper = std::getenv("QUORVEL_WRAPPER");
    if (wrapper != nullptr && *wrapper != '\0') {
      // A tool such as valgrind that runs the program: "TOOL ARGS... PROGRAM".
      const std::string command = std::string(wrapper) + " " + QUORVEL_BINARY;
      ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    } else {
      ::execl(QUORVEL_BINARY, "quorvel", static_cast<char*>(nullptr));
    }
    ::_exit(127);
  }
  ::close(outPipe[1]);
  ::close(errPipe[1]);
  // A wrapping tool such as valgrind makes the program many times slower.
  const char* wrapped = std::getenv("QUORVEL_WRAPPER");
  const int timeout = options.timeoutSeconds * (wrapped != nullptr && *wrapped != '\0' ? 10 : 1);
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
  return readWhole(std::string(QUORVEL_SOURCE_DIR) + "/" + relativePath);
}

std::string sampleData() { return sourceFile("data/in.txt"); }
