#include "scratch_dir.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ios>
#include <sstream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

ScratchDir::ScratchDir() : ScratchDir(fs::temp_directory_path().string()) {}

ScratchDir::ScratchDir(const std::string& base) {
  auto seed = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  for (int tries = 0; tries < 100; ++tries) {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    const fs::path candidate = fs::path(base) / ("quorvel-test-" + std::to_string(seed >> 40));
    std::error_code error;
    if (fs::create_directory(candidate, error)) {
      path_ = candidate.string();
      return;
    }
  }
  throw std::runtime_error("cannot make a scratch folder in " + base);
}

ScratchDir::~ScratchDir() {
  std::error_code error;
  // The error_code form reports failure without throwing, as a destructor must not.
  fs::remove_all(path_, error);
}

void ScratchDir::write(const std::string& name, const std::string& contents) const {
  std::ofstream f(file(name), std::ios::binary);
  f << contents;
  // Flushing first brings out errors of buffered bytes; a failed open shows here too.
  if (!f.flush()) throw std::runtime_error("cannot write " + file(name));
}

std::string readPath(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return "<missing>";
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

unsigned modeOf(const std::string& path) {
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(path, error);
  if (error) throw std::runtime_error("cannot examine " + path + ": " + error.message());
  return static_cast<unsigned>(status.permissions()) & 07777u;
}

std::string ScratchDir::readBytes(const std::string& name) const { return readPath(file(name)); }

bool windowsProgram() {
  const char* program = std::getenv("QUORVEL_PROGRAM");
  const std::string name = program != nullptr ? program : "";
  return name.size() > 4 && name.compare(name.size() - 4, 4, ".exe") == 0;
}

std::string asText(const std::string& text) {
  if (!windowsProgram() || text.find("\r\n") == std::string::npos) return text;
  std::string lf;
  for (std::size_t k = 0; k < text.size(); ++k) {
    // "a\r\nb\n" is marked at its last byte, while "a\r\nb\r\n" gives "a\nb\n". A CR with no LF
    // after it is kept.
    if (text[k] == '\n' && (k == 0 || text[k - 1] != '\r')) return "<mixed line ends>" + text;
    if (text[k] == '\r' && k + 1 < text.size() && text[k + 1] == '\n') continue;
    lf += text[k];
  }
  return lf;
}

std::string ScratchDir::read(const std::string& name) const { return asText(readBytes(name)); }

bool ScratchDir::exists(const std::string& name) const {
  std::error_code error;
  // Looks at a link itself, so one whose target is gone still exists.
  return fs::symlink_status(file(name), error).type() != fs::file_type::not_found && !error;
}

std::string ScratchDir::listing() const {
  std::vector<std::string> names;
  std::error_code error;
  // If the folder cannot be opened, the loop runs zero times and the listing is empty.
  for (const fs::directory_entry& e : fs::directory_iterator(path_, error)) {
    names.push_back(e.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  std::string all;
  for (const std::string& n : names) all += n + "\n";
  return all;
}

std::string sourceFile(const std::string& relativePath) {
  return readPath(std::string(QUORVEL_SOURCE_DIR) + "/" + relativePath);
}

std::string sampleData() { return sourceFile("data/in.txt"); }
