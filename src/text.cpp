#include "text.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <new>
#include <stdexcept>
#include <streambuf>
#include <string>
#include <utility>

#include "program_exit.h"

// Buffers come from malloc, so that growing one can use realloc, which moves a
// large buffer without copying it: a long line read from a file a block at a
// time then costs no more than with std::string.
static char* allocateBuffer(int capacity) {
  void* buffer = std::malloc(static_cast<std::size_t>(capacity));
  if (buffer == nullptr) throw std::bad_alloc();
  return static_cast<char*>(buffer);
}

Text::Text() : myLength(0), myCapacity(1), myCstring(allocateBuffer(1)) { myCstring[0] = '\0'; }

Text::Text(const char* s) {
  assert(s != nullptr);
  myLength = static_cast<int>(std::strlen(s));
  myCapacity = myLength + 1;
  myCstring = allocateBuffer(myCapacity);
  std::memcpy(myCstring, s, myCapacity);
}

Text::Text(const Text& str)
    : myLength(str.myLength), myCapacity(str.myLength + 1), myCstring(allocateBuffer(myCapacity)) {
  std::memcpy(myCstring, str.myCstring, myCapacity);
}

Text::~Text() { std::free(myCstring); }

// NOLINTBEGIN(misc-unconventional-assign-operator): the class's given interface
const Text& Text::operator=(const Text& rhs) {
  if (this == &rhs) return *this;
  if (myCapacity < rhs.myLength + 1) {
    char* buffer = allocateBuffer(rhs.myLength + 1);  // first: should it fail, the text is unchanged
    std::free(myCstring);
    myCstring = buffer;
    myCapacity = rhs.myLength + 1;
  }
  myLength = rhs.myLength;
  std::memcpy(myCstring, rhs.myCstring, myLength + 1);
  return *this;
}

const Text& Text::operator=(const char* s) {
  assert(s != nullptr);
  const int n = static_cast<int>(std::strlen(s));
  if (myCapacity < n + 1) {
    char* buffer = allocateBuffer(n + 1);  // first: should it fail, the text is unchanged
    std::free(myCstring);
    myCstring = buffer;
    myCapacity = n + 1;
  }
  myLength = n;
  // memmove: `s` may point into this text's own buffer (t = t.c_str() + 1),
  // which is then large enough and kept.
  std::memmove(myCstring, s, n + 1);
  return *this;
}

const Text& Text::operator=(char ch) {
  if (myCapacity < 2) {
    char* buffer = allocateBuffer(2);  // first: should it fail, the text is unchanged
    std::free(myCstring);
    myCstring = buffer;
    myCapacity = 2;
  }
  myLength = 1;
  myCstring[0] = ch;
  myCstring[1] = '\0';
  return *this;
}
// NOLINTEND(misc-unconventional-assign-operator)

char& Text::operator[](int k) {
  if (k < 0 || k >= myLength) {
    std::cerr << "index out of range: " << k << " string: " << myCstring << std::endl;
    exitProgram(1);
  }
  return myCstring[k];
}

void Text::reallocate(int capacity) {
  void* buffer = std::realloc(myCstring, static_cast<std::size_t>(capacity));
  if (buffer == nullptr) throw std::bad_alloc();  // the old buffer is still there
  myCstring = static_cast<char*>(buffer);
  myCapacity = capacity;
}

int Text::capacityAfterCharAppends(int capacity, int length) {
  std::int64_t grown = capacity;
  while (grown <= length) grown = 2 * grown + 2;
  // Past the range of an int the last step stops at the largest capacity;
  // length <= kMaxLength keeps that enough for the text and its zero.
  return grown > kMaxLength + 1 ? kMaxLength + 1 : static_cast<int>(grown);
}

static int checkedNewLength(int length, int added) {
  if (added > Text::kMaxLength - length) throw std::length_error("Text: too long");
  return length + added;
}

const Text& Text::operator+=(const Text& str) {
  const int added = str.myLength;
  const int newLength = checkedNewLength(myLength, added);
  if (newLength >= myCapacity) {
    reallocate(added == 1 ? capacityAfterCharAppends(myCapacity, newLength) : newLength + 1);
  }
  // When str is this text, the characters to copy are still the first
  // `added` of the (possibly new) buffer, and they do not overlap the target.
  std::memcpy(myCstring + myLength, str.myCstring, added);
  myLength = newLength;
  myCstring[myLength] = '\0';
  return *this;
}

void Text::growForOneMore() {
  reallocate(capacityAfterCharAppends(myCapacity, checkedNewLength(myLength, 1)));
}

void Text::storeRead(const char* s, int n) {
  n = std::min(n, kMaxLength - myLength);
  if (n == 0) return;
  const int newLength = myLength + n;
  if (newLength >= myCapacity) reallocate(capacityAfterCharAppends(myCapacity, newLength));
  std::memcpy(myCstring + myLength, s, n);
  myLength = newLength;
  myCstring[myLength] = '\0';
}

void Text::swap(Text& other) noexcept {
  std::swap(myLength, other.myLength);
  std::swap(myCapacity, other.myCapacity);
  std::swap(myCstring, other.myCstring);
}

void Text::truncate(int n) {
  assert(n >= 0 && n <= myLength);
  myLength = n;
  myCstring[n] = '\0';
}

bool operator==(const Text& lhs, const Text& rhs) { return std::strcmp(lhs.c_str(), rhs.c_str()) == 0; }

bool operator!=(const Text& lhs, const Text& rhs) { return !(lhs == rhs); }

bool operator==(const Text& lhs, const char* rhs) {
  assert(rhs != nullptr);
  return std::strcmp(lhs.c_str(), rhs) == 0;
}

bool operator!=(const Text& lhs, const char* rhs) { return !(lhs == rhs); }

bool operator==(const char* lhs, const Text& rhs) { return rhs == lhs; }

bool operator!=(const char* lhs, const Text& rhs) { return !(rhs == lhs); }

std::ostream& operator<<(std::ostream& os, const Text& str) { return os << str.c_str(); }

namespace {

// Opens a stream buffer's get area to the readers below, so that they can scan
// and store a block of characters at a time, as the standard library's own
// string readers do, instead of paying a call per character. Naming the
// protected members through this derived class is what makes the member
// pointers legal; no object of this class is ever made.
class GetArea : public std::streambuf {
 public:
  static const char* begin(std::streambuf* sb) { return (sb->*&GetArea::gptr)(); }
  static const char* end(std::streambuf* sb) { return (sb->*&GetArea::egptr)(); }
  static void consume(std::streambuf* sb, int n) { (sb->*&GetArea::gbump)(n); }
};

bool isWhiteSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The stops of the readers: each returns the first character of [p, e) that
// ends the run being read, or e when none does.
const char* findWhiteSpace(const char* p, const char* e) {
  while (p != e && !isWhiteSpace(*p)) ++p;
  return p;
}
const char* findNonWhiteSpace(const char* p, const char* e) {
  while (p != e && isWhiteSpace(*p)) ++p;
  return p;
}
const char* findLineFeed(const char* p, const char* e) {
  const void* lineFeed = std::memchr(p, '\n', static_cast<std::size_t>(e - p));
  return lineFeed != nullptr ? static_cast<const char*>(lineFeed) : e;
}

}  // namespace

int Text::copyUntil(std::streambuf* sb, Text* out, const char* (*findStop)(const char*, const char*)) {
  for (;;) {
    const char* p = GetArea::begin(sb);
    const char* e = GetArea::end(sb);
    if (p == e) {
      const int c = sb->sgetc();  // refills the get area, if the buffer has one
      if (c == std::char_traits<char>::eof()) return c;
      if (GetArea::begin(sb) != GetArea::end(sb)) continue;
      // An unbuffered stream: one character at a time.
      const char ch = static_cast<char>(c);
      if (findStop(&ch, &ch + 1) == &ch) return c;
      if (out != nullptr) out->storeRead(&ch, 1);
      sb->sbumpc();
      continue;
    }
    const char* stop = findStop(p, e);
    const int n = static_cast<int>(stop - p);
    if (out != nullptr) out->storeRead(p, n);
    GetArea::consume(sb, n);
    if (stop != e) return static_cast<unsigned char>(*stop);
  }
}

// The readers below take characters from the stream buffer directly. A
// buffer may throw on a read error (a file stream reading a folder does);
// like the standard readers, they then mark the stream bad instead.
template <typename Read>
static std::istream& readGuarded(std::istream& is, Text& str, Read read) {
  str = "";
  const std::istream::sentry ok(is, true);  // flushes the tied stream; no skipping
  if (!ok) return is;
  std::ios::iostate state = std::ios::goodbit;
  try {
    state = read(is.rdbuf());
  } catch (...) {
    state = std::ios::badbit;
  }
  if (state != std::ios::goodbit) is.setstate(state);
  return is;
}

std::istream& operator>>(std::istream& is, Text& str) {
  return readGuarded(is, str, [&str](std::streambuf* sb) {
    const int eof = std::char_traits<char>::eof();
    if (Text::copyUntil(sb, nullptr, findNonWhiteSpace) == eof ||
        Text::copyUntil(sb, &str, findWhiteSpace) == eof) {
      return std::ios::eofbit | std::ios::failbit;
    }
    return std::ios::goodbit;  // the white space after the word stays in the stream
  });
}

std::istream& getline(std::istream& is, Text& str) {
  return readGuarded(is, str, [&str](std::streambuf* sb) {
    if (Text::copyUntil(sb, &str, findLineFeed) == std::char_traits<char>::eof()) {
      return std::ios::eofbit | std::ios::failbit;
    }
    sb->sbumpc();  // the line feed
    return std::ios::goodbit;
  });
}
