// The whole program beside a minimal C++ program. quorvel starts, loads the
// sample ranking, shows the table and exits (standard input "show\nexit\n");
// baseline_reader reads the same in.txt word by word and prints it. Both are
// started the same way, in the same folder, with standard output to /dev/null,
// and timed by the wall clock from start to exit. The names end in the
// program measured; scripts/bench.sh prints the ratio.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>

extern char** environ;  // NOLINT(readability-redundant-declaration): POSIX leaves it undeclared

namespace {

// A scratch folder holding a copy of the sample ranking and the input file.
class Scratch {
 public:
  Scratch() {
    const char* tmp = std::getenv("TMPDIR");
    dir_ = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/quorvel-bench-XXXXXX";
    if (::mkdtemp(dir_.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    std::ifstream sample(QUORVEL_SOURCE_DIR "/data/in.txt", std::ios::binary);
    std::ofstream data(dir_ + "/in.txt", std::ios::binary);
    std::ofstream input(inputPath(), std::ios::binary);
    if (!(data << sample.rdbuf()) || !(input << "show\nexit\n") || !data.flush() || !input.flush()) {
      throw std::runtime_error("cannot fill " + dir_);
    }
  }
  ~Scratch() {
    ::unlink((dir_ + "/in.txt").c_str());
    ::unlink(inputPath().c_str());
    ::rmdir(dir_.c_str());
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;

  const std::string& dir() const { return dir_; }
  std::string inputPath() const { return dir_ + "/input"; }

 private:
  std::string dir_;
};

const Scratch& scratch() {
  static const Scratch s;
  return s;
}

// Runs `binary` in the scratch folder, standard input from the input file and
// standard output to /dev/null. Returns its exit status, or -1 when it could
// not be started or was ended by a signal. posix_spawn, unlike fork, costs the
// same however much memory this process holds.
int runOnce(const char* binary) {
  const Scratch& s = scratch();
  const std::string input = s.inputPath();
  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  ::posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDONLY, 0);
  ::posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  ::posix_spawn_file_actions_addchdir_np(&actions, s.dir().c_str());
  std::string program = binary;  // posix_spawn takes its arguments as non-const
  char* argv[] = {program.data(), nullptr};
  pid_t pid = 0;
  const int started = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
  ::posix_spawn_file_actions_destroy(&actions);
  if (started != 0) return -1;
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void runProgram(benchmark::State& state, const char* binary) {
  for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the loop's idiom
    if (runOnce(binary) != 0) {
      state.SkipWithError("the program failed");
      break;
    }
  }
}

const bool registered = [] {
  benchmark::RegisterBenchmark("show_table_and_exit/quorvel", runProgram, QUORVEL_BINARY)
      ->UseRealTime()
      ->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("show_table_and_exit/baseline_reader", runProgram, BASELINE_BINARY)
      ->UseRealTime()
      ->Unit(benchmark::kMicrosecond);
  return true;
}();

}  // namespace
