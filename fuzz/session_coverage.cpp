// Linked into the program that fuzz_session runs (quorvel_session_child). The
// compiler gives each edge of the program's code an 8-bit counter and
// announces the counters here at start-up. When the environment names a
// shared memory file descriptor (QUORVEL_COVERAGE_FD), the counters are copied
// into it as the process exits, so that the fuzzer, which maps the same memory
// as one of its own counter regions, sees which edges the session reached. A
// session that dies by a signal hands back nothing: that is a finding anyway.
#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

const std::uint8_t* countersBegin = nullptr;
const std::uint8_t* countersEnd = nullptr;

void handCountersBack() {
  const char* fdText = std::getenv("QUORVEL_COVERAGE_FD");
  const char* sizeText = std::getenv("QUORVEL_COVERAGE_SIZE");
  if (fdText == nullptr || sizeText == nullptr || countersBegin == nullptr) return;
  const int fd = std::atoi(fdText);
  const std::size_t size = std::strtoul(sizeText, nullptr, 10);
  void* shared = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (shared == MAP_FAILED) return;
  std::size_t n = static_cast<std::size_t>(countersEnd - countersBegin);
  if (n > size) n = size;
  std::memcpy(shared, countersBegin, n);
  ::munmap(shared, size);
}

}  // namespace

extern "C" void __sanitizer_cov_8bit_counters_init(std::uint8_t* begin, std::uint8_t* end) {
  // One module: the program is linked statically.
  countersBegin = begin;
  countersEnd = end;
  std::atexit(handCountersBack);
}
