// Text beside std::string, on the work that the program gives its text class:
// reading one long line with getline, reading many words with >>, and building
// a text one character at a time. Each case does the same work on the same
// input for both classes, so that the two times can be compared; each name
// ends in the class measured ("/Text" or "/string"), and scripts/bench.sh
// prints the ratios.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>

#include "text.h"

namespace {

constexpr std::size_t kInputBytes = std::size_t{50} << 20;

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

// The sample ranking repeated to 50 MB: words of 1 to 11 characters between
// blanks and line feeds, as in a data file.
const std::string& manyWords() {
  static const std::string words = [] {
    const std::string sample = readFile(QUORVEL_SOURCE_DIR "/data/in.txt");
    std::string all;
    all.reserve(kInputBytes + sample.size());
    while (all.size() < kInputBytes) all += sample;
    return all;
  }();
  return words;
}

// The same characters as one line: every line feed but the last made a blank.
const std::string& longLine() {
  static const std::string line = [] {
    std::string all = manyWords();
    for (char& c : all) {
      if (c == '\n') c = ' ';
    }
    all.back() = '\n';
    return all;
  }();
  return line;
}

std::size_t countWords(const std::string& s) {
  std::size_t words = 0;
  bool inWord = false;
  for (const char c : s) {
    const bool blank = c == ' ' || (c >= '\t' && c <= '\r');
    if (!blank && !inWord) ++words;
    inWord = !blank;
  }
  return words;
}

// A file holding `data`, removed when the object goes.
class TempFile {
 public:
  explicit TempFile(const std::string& data) {
    const char* tmp = std::getenv("TMPDIR");
    path_ = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/quorvel-bench-XXXXXX";
    const int fd = ::mkstemp(path_.data());
    if (fd < 0) throw std::runtime_error("mkstemp failed");
    ::close(fd);
    std::ofstream out(path_, std::ios::binary);
    if (!out.write(data.data(), static_cast<std::streamsize>(data.size())).flush()) {
      throw std::runtime_error("cannot write " + path_);
    }
  }
  ~TempFile() { ::unlink(path_.c_str()); }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

enum class Source { kStringStream, kFile };

// A stream over `data`: a string stream holding a copy, or a file stream over
// `file`, a file holding the same characters.
std::unique_ptr<std::istream> openInput(Source source, const std::string& data, const TempFile& file) {
  if (source == Source::kFile) return std::make_unique<std::ifstream>(file.path(), std::ios::binary);
  return std::make_unique<std::istringstream>(data);
}

const TempFile& longLineFile() {
  static const TempFile file(longLine());
  return file;
}

const TempFile& manyWordsFile() {
  static const TempFile file(manyWords());
  return file;
}

void readLine(std::istream& in, Text& line) { getline(in, line); }
void readLine(std::istream& in, std::string& line) { std::getline(in, line); }

std::size_t lengthOf(const Text& s) { return static_cast<std::size_t>(s.length()); }
std::size_t lengthOf(const std::string& s) { return s.size(); }

void appendChar(Text& s, char c) { s += c; }
void appendChar(std::string& s, char c) { s.push_back(c); }

// getline of one 50 MB line into a fresh text.
template <class String>
void getlineLongLine(benchmark::State& state, Source source) {
  const std::string& data = longLine();
  const TempFile& file = longLineFile();
  for (auto _ : state) {
    state.PauseTiming();
    const std::unique_ptr<std::istream> in = openInput(source, data, file);
    state.ResumeTiming();
    String line;
    readLine(*in, line);
    benchmark::DoNotOptimize(line);
    if (lengthOf(line) + 1 != data.size()) {
      state.SkipWithError("the line read has the wrong length");
      break;
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
}

// >> of every word of 50 MB into one text, as a reading loop does.
template <class String>
void readManyWords(benchmark::State& state, Source source) {
  const std::string& data = manyWords();
  const TempFile& file = manyWordsFile();
  static const std::size_t expected = countWords(data);
  for (auto _ : state) {
    state.PauseTiming();
    const std::unique_ptr<std::istream> in = openInput(source, data, file);
    state.ResumeTiming();
    String word;
    std::size_t words = 0;
    while (*in >> word) ++words;
    benchmark::DoNotOptimize(words);
    if (words != expected) {
      state.SkipWithError("the word count is wrong");
      break;
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
}

// A fresh text built to `length` characters, one += at a time.
template <class String>
void buildByChar(benchmark::State& state, std::int64_t length) {
  for (auto _ : state) {
    String s;
    for (std::int64_t i = 0; i < length; ++i) appendChar(s, static_cast<char>('a' + (i & 15)));
    benchmark::DoNotOptimize(s);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * length);
}

const bool registered = [] {
  for (const Source source : {Source::kStringStream, Source::kFile}) {
    const std::string from = source == Source::kFile ? "ifstream" : "istringstream";
    benchmark::RegisterBenchmark(("getline_50MB_line/" + from + "/Text").c_str(), getlineLongLine<Text>,
                                 source)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("getline_50MB_line/" + from + "/string").c_str(),
                                 getlineLongLine<std::string>, source)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("read_50MB_of_words/" + from + "/Text").c_str(), readManyWords<Text>,
                                 source)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("read_50MB_of_words/" + from + "/string").c_str(),
                                 readManyWords<std::string>, source)
        ->Unit(benchmark::kMillisecond);
  }
  for (const std::int64_t length : {64, 1 << 20}) {
    const std::string name = "append_char/" + std::to_string(length) + "_chars";
    benchmark::RegisterBenchmark((name + "/Text").c_str(), buildByChar<Text>, length);
    benchmark::RegisterBenchmark((name + "/string").c_str(), buildByChar<std::string>, length);
  }
  return true;
}();

}  // namespace
