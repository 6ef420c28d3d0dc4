// The files of one save of the sample ranking, as the save command writes
// them: the table file, then in.txt, each replacing the file of the last
// save under its name (a new file, synced, renamed over it, the folder
// synced). Both files are written in a scratch folder on tmpfs where there is
// one (/dev/shm), as the session fuzzer writes them, so that a sync costs
// nothing and what is timed is the work of the calls themselves. Timed by
// the wall clock: nearly all of it is in the system.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "file_io.h"
#include "roster.h"

namespace {

// A scratch folder, removed with what the saves left in it.
class SaveFolder {
 public:
  SaveFolder() {
    const char* tmp = std::getenv("TMPDIR");
    const std::string base =
        ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : (tmp != nullptr && *tmp != '\0' ? tmp : "/tmp");
    dir_ = base + "/quorvel-bench-save-XXXXXX";
    if (::mkdtemp(dir_.data()) == nullptr) throw std::runtime_error("mkdtemp failed in " + base);
  }
  ~SaveFolder() {
    ::unlink(table().c_str());
    ::unlink(data().c_str());
    ::rmdir(dir_.c_str());
  }
  SaveFolder(const SaveFolder&) = delete;
  SaveFolder& operator=(const SaveFolder&) = delete;

  std::string table() const { return dir_ + "/President Rankings.txt"; }
  std::string data() const { return dir_ + "/in.txt"; }

 private:
  std::string dir_;
};

void saveSample(benchmark::State& state) {
  std::ifstream in(QUORVEL_SOURCE_DIR "/data/in.txt");
  if (readRoster(in) != 0) throw std::runtime_error("the sample ranking did not load");
  std::ostringstream tableOut;
  output(tableOut, 0, kRosterSize);
  std::ostringstream dataOut;
  writeRoster(dataOut);
  const std::string table = tableOut.str();
  const std::string data = dataOut.str();
  const SaveFolder folder;
  const auto saveBoth = [&] {
    return !writeFile(folder.table(), table).failed() && !writeFile(folder.data(), data).failed();
  };
  // The first save creates both files; every save timed replaces them.
  if (!saveBoth()) state.SkipWithError("the first save failed");
  for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the loop's idiom
    if (!saveBoth()) {
      state.SkipWithError("a save failed");
      break;
    }
  }
}

const bool registered = [] {
  benchmark::RegisterBenchmark("save_sample", saveSample)->UseRealTime()->Unit(benchmark::kMicrosecond);
  return true;
}();

}  // namespace
