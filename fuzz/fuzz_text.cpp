// Fuzzes the text value class against the plain meaning of its operations.
//
// The input is read three ways as a stream (by lines, by words, and by a mix
// of both beside std::string doing the same), each through a string stream,
// through a stream buffer that hands out a few bytes at a time and through an
// unbuffered one; then the same bytes drive a series of assignments, appends,
// copies and reads on three texts, each mirrored by a std::string. After every
// step the texts must hold what their mirrors hold, keep their zero
// terminator, and have exactly the capacity that the growth rule gives.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iomanip>
#include <istream>
#include <sstream>
#include <streambuf>
#include <string>

#include "text.h"

namespace {

[[noreturn]] void fail(const char* what, const std::string& detail = "") {
  std::fprintf(stderr, "fuzz_text: %s %s\n", what, detail.c_str());
  std::abort();
}

std::string contents(const Text& t) { return std::string(t.c_str(), static_cast<std::size_t>(t.length())); }

bool isWhiteSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The capacity after growing from `capacity` to `length` characters one
// character at a time: an append that does not fit gives 2 * (new length + 1).
long long grownByChars(long long capacity, long long length) {
  for (long long n = capacity; n <= length; n = capacity) capacity = 2 * (n + 1);
  return capacity;
}

void checkShape(const Text& t) {
  if (t.capacity() < t.length() + 1) fail("capacity below length + 1");
  if (t.c_str()[t.length()] != '\0') fail("no zero after the last character");
}

// Hands out its bytes `chunk` at a time; with chunk 0 it has no get area at
// all, as an unbuffered stream buffer, and gives one character per call.
class ChunkedBuf : public std::streambuf {
 public:
  ChunkedBuf(const std::string& data, std::size_t chunk) : data_(data), chunk_(chunk) {}

 protected:
  int_type underflow() override {
    if (chunk_ == 0)
      return next_ < data_.size() ? traits_type::to_int_type(data_[next_]) : traits_type::eof();
    if (gptr() != nullptr && gptr() < egptr()) return traits_type::to_int_type(*gptr());
    if (next_ >= data_.size()) return traits_type::eof();
    const std::size_t n = std::min(chunk_, data_.size() - next_);
    char* begin = &data_[next_];
    setg(begin, begin, begin + n);
    next_ += n;
    return traits_type::to_int_type(*gptr());
  }
  int_type uflow() override {
    if (chunk_ != 0) return std::streambuf::uflow();
    if (next_ >= data_.size()) return traits_type::eof();
    return traits_type::to_int_type(data_[next_++]);
  }
  pos_type seekoff(off_type off, std::ios::seekdir dir, std::ios::openmode) override {
    if (off != 0 || dir != std::ios::cur) return pos_type(off_type(-1));
    return pos_type(static_cast<off_type>(next_ - static_cast<std::size_t>(egptr() - gptr())));
  }

 private:
  std::string data_;
  std::size_t next_ = 0;  // the first byte not yet handed to the get area
  std::size_t chunk_;
};

std::streamoff position(std::istream& is) { return is.rdbuf()->pubseekoff(0, std::ios::cur, std::ios::in); }

// getline, line after line: no line holds a line feed, the lines joined by
// line feeds are the input, and each line grows its buffer as one-character
// appends would.
void checkLines(std::istream& is, const std::string& input) {
  Text line;
  std::string rebuilt;
  for (;;) {
    const int before = line.capacity();
    getline(is, line);
    checkShape(line);
    if (line.capacity() != grownByChars(before, line.length())) fail("getline capacity");
    const std::string got = contents(line);
    if (got.find('\n') != std::string::npos) fail("a line holds a line feed");
    if (!is) {
      rebuilt += got;
      break;
    }
    rebuilt += got + '\n';
  }
  if (rebuilt != input) fail("the lines do not make up the input");
  getline(is, line);
  if (line.length() != 0 || is) fail("getline after the end gave a line");
}

// >>, word after word, against a plain split at the six white space bytes.
void checkWords(std::istream& is, const std::string& input) {
  std::size_t k = 0;
  Text word;
  for (;;) {
    while (k < input.size() && isWhiteSpace(input[k])) ++k;
    std::size_t end = k;
    while (end < input.size() && !isWhiteSpace(input[end])) ++end;
    const std::string want = input.substr(k, end - k);
    const int before = word.capacity();
    is >> word;
    checkShape(word);
    if (word.capacity() != grownByChars(before, word.length())) fail(">> capacity");
    if (contents(word) != want) fail(">> read", contents(word) + " for " + want);
    if (want.empty()) {
      if (is) fail(">> found no word but did not fail");
      return;
    }
    if (static_cast<bool>(is) != (end < input.size())) fail(">> stream state after", want);
    if (!is) return;
    k = end;
  }
}

// getline and >> in the order the bits of `ops` say, beside std::getline and
// std::string's >> on the same input: same characters, same position.
void checkMixed(std::istream& is, const std::string& input, unsigned ops) {
  std::istringstream ref(input);
  Text t;
  std::string s;
  for (int step = 0;; ++step) {
    const bool line = ((ops >> (step % 8)) & 1) != 0;
    s = "";
    if (line) {
      getline(is, t);
      std::getline(ref, s);
    } else {
      is >> t;
      ref >> s;
    }
    checkShape(t);
    if (!ref) {
      if (t.length() != 0 || is) fail("read past the end gave characters");
      return;
    }
    if (contents(t) != s)
      fail(line ? "getline differs from std::getline" : ">> differs from std::string's >>");
    if (static_cast<bool>(is) == ref.eof()) fail("stream state differs from the standard library's");
    if (!is) return;
    if (position(is) != position(ref)) fail("stream position differs from the standard library's");
  }
}

template <typename Check, typename... Args>
void throughEveryBuffer(const std::string& input, std::size_t chunk, Check check, Args... args) {
  {
    std::istringstream is(input);
    check(is, input, args...);
  }
  {
    ChunkedBuf buf(input, chunk);
    std::istream is(&buf);
    check(is, input, args...);
  }
  {
    ChunkedBuf buf(input, 0);
    std::istream is(&buf);
    check(is, input, args...);
  }
}

// Three texts and their mirrors, changed by operations that the input picks.
struct Mirrored {
  Text text[3];
  std::string want[3];
  long long capacity[3] = {1, 1, 1};
};

std::string upToZero(const std::string& s) { return s.substr(0, s.find('\0')); }

void assignCapacity(long long* capacity, std::size_t newLength) {
  if (*capacity < static_cast<long long>(newLength) + 1) *capacity = static_cast<long long>(newLength) + 1;
}

void appendCapacity(long long* capacity, std::size_t oldLength, std::size_t added) {
  const long long newLength = static_cast<long long>(oldLength + added);
  if (added == 0 || newLength < *capacity) return;
  *capacity = added == 1 ? 2 * (newLength + 1) : newLength + 1;
}

constexpr std::size_t kLongest = 1 << 16;

void runOperations(FuzzedDataProvider& in) {
  Mirrored m;
  while (in.remaining_bytes() > 0) {
    const int a = in.ConsumeIntegralInRange(0, 2);
    const int b = in.ConsumeIntegralInRange(0, 2);
    Text& t = m.text[a];
    std::string& w = m.want[a];
    long long& cap = m.capacity[a];
    switch (in.ConsumeIntegralInRange(0, 11)) {
      case 0: {  // append a text, perhaps itself
        const std::string added = m.want[b];
        if (w.size() + added.size() > kLongest) break;  // appending to itself doubles
        appendCapacity(&cap, w.size(), added.size());
        t += m.text[b];
        w += added;
        break;
      }
      case 1: {
        const char c = in.ConsumeIntegral<char>();
        appendCapacity(&cap, w.size(), 1);
        t += c;
        w += c;
        break;
      }
      case 2:  // assignment to itself changes nothing, not even the capacity
        if (a != b) assignCapacity(&cap, m.want[b].size());
        t = m.text[b];
        w = m.want[b];
        break;
      case 3: {
        const std::string s = upToZero(in.ConsumeRandomLengthString(64));
        assignCapacity(&cap, s.size());
        t = s.c_str();
        w = s;
        break;
      }
      case 4: {
        const char c = in.ConsumeIntegral<char>();
        assignCapacity(&cap, 1);
        t = c;
        w = std::string(1, c);
        break;
      }
      case 5: {  // a copy is exactly as large as it needs to be
        const Text copy(m.text[b]);
        checkShape(copy);
        if (copy.capacity() != copy.length() + 1 || contents(copy) != m.want[b]) fail("copy");
        assignCapacity(&cap, m.want[b].size());
        t = copy;
        w = m.want[b];
        break;
      }
      case 6: {  // a line from a short stream
        const std::string s = in.ConsumeRandomLengthString(64);
        std::istringstream is(s);
        getline(is, t);
        w = s.substr(0, s.find('\n'));
        cap = grownByChars(cap, static_cast<long long>(w.size()));
        break;
      }
      case 7: {  // a word from a short stream
        const std::string s = in.ConsumeRandomLengthString(64);
        std::istringstream is(s);
        is >> t;
        std::size_t k = 0;
        while (k < s.size() && isWhiteSpace(s[k])) ++k;
        std::size_t end = k;
        while (end < s.size() && !isWhiteSpace(s[end])) ++end;
        w = s.substr(k, end - k);
        cap = grownByChars(cap, static_cast<long long>(w.size()));
        break;
      }
      case 8:
        if (!w.empty()) {
          const int n = in.ConsumeIntegralInRange(0, t.length());
          t.truncate(n);
          w.resize(static_cast<std::size_t>(n));
        }
        break;
      case 9:
        if (!w.empty()) {
          const int k = in.ConsumeIntegralInRange(0, t.length() - 1);
          const char c = in.ConsumeIntegral<char>();
          t[k] = c;
          w[static_cast<std::size_t>(k)] = c;
        }
        break;
      case 10: {  // comparing and writing go up to the first zero byte
        const bool same = upToZero(w) == upToZero(m.want[b]);
        if ((t == m.text[b]) != same || (t != m.text[b]) == same) fail("comparison");
        const int width = in.ConsumeIntegralInRange(0, 40);
        std::ostringstream os;
        os << std::setw(width) << t << '|';
        std::string shown = upToZero(w);
        if (shown.size() < static_cast<std::size_t>(width)) shown.insert(0, width - shown.size(), ' ');
        if (os.str() != shown + "|") fail("<< wrote", os.str());
        break;
      }
      case 11: {  // assignment from a pointer into the text's own buffer
        const std::string s = upToZero(w);
        const std::size_t from = s.empty() ? 0 : in.ConsumeIntegralInRange<std::size_t>(0, s.size());
        t = t.c_str() + from;
        w = s.substr(from);
        break;
      }
    }
    for (int k = 0; k < 3; ++k) {
      checkShape(m.text[k]);
      if (contents(m.text[k]) != m.want[k]) fail("text differs from its mirror", contents(m.text[k]));
      if (m.text[k].capacity() != m.capacity[k]) {
        fail("capacity",
             std::to_string(m.text[k].capacity()) + " instead of " + std::to_string(m.capacity[k]));
      }
    }
  }
}

// The closed form of the growth rule, anywhere in the range of an int.
void checkCapacityFormula(FuzzedDataProvider& in) {
  const int capacity = in.ConsumeIntegralInRange(1, Text::kMaxLength + 1);
  const int length = in.ConsumeIntegralInRange(0, Text::kMaxLength);
  long long want = grownByChars(capacity, length);
  if (want > Text::kMaxLength + 1LL) want = Text::kMaxLength + 1LL;
  const int got = Text::capacityAfterCharAppends(capacity, length);
  if (got != want || got < length + 1LL || got < capacity) fail("capacityAfterCharAppends");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const std::size_t chunk = size > 0 ? 1 + data[0] % 7 : 1;
  const unsigned ops = size > 1 ? data[1] : 0x5a;
  throughEveryBuffer(input, chunk, checkLines);
  throughEveryBuffer(input, chunk, checkWords);
  throughEveryBuffer(input, chunk, checkMixed, ops);

  FuzzedDataProvider in(data, size);
  checkCapacityFormula(in);
  runOperations(in);
  return 0;
}
