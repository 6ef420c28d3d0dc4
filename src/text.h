// Text: the program's text value, a growable, zero-terminated string of
// single-byte characters. Each Text owns its buffer alone; copies are deep.
//
// Capacity rule, which callers and tests may rely on:
//  - a copy (copy construction, or assignment into a buffer that is too small)
//    allocates exactly length + 1 bytes;
//  - assignment and clearing never shrink a buffer;
//  - an append that does not fit reallocates: appending exactly one character
//    (or a one-character Text) gives capacity 2 * (new length + 1), so a text
//    built one character at a time passes through 1, 4, 10, 22, 46, 94, 190 ...;
//    any longer append gives exactly new length + 1;
//  - an exchange (swap) trades the two buffers whole: each text takes the
//    other's characters with the other's capacity, and nothing is allocated.
//
// A zero byte read from a stream is stored like any other character and counted
// by length(), but writing and comparing treat the text as ending at it.
#ifndef QUORVEL_TEXT_H_
#define QUORVEL_TEXT_H_

#include <iosfwd>
#include <limits>

class Text {
 public:
  // The most characters a text can hold: its length and its capacity (one
  // more, for the terminating zero) are ints.
  static constexpr int kMaxLength = std::numeric_limits<int>::max() - 1;

  Text();
  Text(const char* s);  // NOLINT(google-explicit-constructor): literals stand for texts
  Text(const Text& str);
  ~Text();

  // Assignment returns a const reference: the class's given interface.
  // NOLINTBEGIN(misc-unconventional-assign-operator)
  const Text& operator=(const Text& rhs);
  const Text& operator=(const char* s);  // REQUIRES: s != nullptr
  const Text& operator=(char ch);
  // NOLINTEND(misc-unconventional-assign-operator)

  int length() const { return myLength; }
  const char* c_str() const { return myCstring; }

  // The character at position k. A k outside 0 .. length() - 1 writes
  // "index out of range: K string: TEXT" to standard error and ends the
  // process with exit status 1.
  char& operator[](int k);

  // Throws std::length_error when the result would hold more than kMaxLength
  // characters.
  const Text& operator+=(const Text& str);
  const Text& operator+=(char ch) {
    // Inline: appending one character is the inner loop of building a text.
    if (myLength + 1 >= myCapacity) growForOneMore();
    myCstring[myLength] = ch;
    myCstring[++myLength] = '\0';
    return *this;
  }

  // Drops the characters from position n on, keeping the buffer.
  // REQUIRES: 0 <= n <= length()
  void truncate(int n);

  int capacity() const { return myCapacity; }

  // Exchanges the contents of the two texts by exchanging their buffers:
  // nothing is copied or allocated, and each capacity goes with its text.
  void swap(Text& other) noexcept;

  // The capacity that appending one character at a time, from `capacity` until
  // the text holds `length` characters, ends with. The one-character growth
  // rule in closed form, so that a block of characters read from a stream can
  // be stored with one allocation and the same capacity as one at a time.
  static int capacityAfterCharAppends(int capacity, int length);

 private:
  friend std::istream& operator>>(std::istream& is, Text& str);
  friend std::istream& getline(std::istream& is, Text& str);

  // Moves characters from `sb` into `out` (none are stored when it is null)
  // up to the first one that `findStop` stops at, which is left unread.
  // `findStop` returns the first stop in [begin, end), or end when there is
  // none; it is called once a block. Returns the stop character, or EOF at
  // the end of input.
  static int copyUntil(std::streambuf* sb, Text* out,
                       const char* (*findStop)(const char* begin, const char* end));

  // Makes room for one more character by the one-character growth rule.
  // Throws std::length_error when the text already holds kMaxLength.
  void growForOneMore();

  // Appends characters read from a stream: a block at a time, but growing to
  // the capacity that appending them one at a time would give. Characters
  // beyond kMaxLength are dropped. REQUIRES: s is not inside this buffer.
  void storeRead(const char* s, int n);

  // Replaces the buffer by one of `capacity` bytes holding the current text.
  // REQUIRES: capacity > length(). Throws std::bad_alloc, leaving the text
  // as it was, when the memory is not there.
  void reallocate(int capacity);

  int myLength;     // characters in the text, the terminating zero not counted
  int myCapacity;   // bytes in myCstring, the terminating zero included
  char* myCstring;  // buffer from malloc, zero at position myLength
};

// The same as a.swap(b); found by argument-dependent lookup, as std::swap's
// overloads are.
inline void swap(Text& a, Text& b) noexcept { a.swap(b); }

// Texts compare up to their first zero byte, as character strings. The
// overloads with a character string compare without making a text of it: the
// command loops compare each line with a dozen words. REQUIRES: no null
// pointer.
bool operator==(const Text& lhs, const Text& rhs);
bool operator!=(const Text& lhs, const Text& rhs);
bool operator==(const Text& lhs, const char* rhs);
bool operator!=(const Text& lhs, const char* rhs);
bool operator==(const char* lhs, const Text& rhs);
bool operator!=(const char* lhs, const Text& rhs);

// Writes the characters up to the first zero byte; the stream's field width
// pads the text as a whole, as for a character string.
std::ostream& operator<<(std::ostream& os, const Text& str);

// Reads one word: skips white space (blank, tab, line feed, vertical tab, form
// feed, carriage return; no other byte), then stores characters up to the next
// white space character, which stays in the stream. Fails, leaving `str` empty,
// when only white space is left; a word that ends at the end of input is stored
// in full and the stream is left failed.
std::istream& operator>>(std::istream& is, Text& str);

// Reads one line: every character up to the next line feed, which is consumed
// and not stored. A last line without a line feed is stored and the stream is
// left failed; a stream that has already failed or ended gives the empty text.
// Characters beyond kMaxLength are consumed and dropped.
std::istream& getline(std::istream& is, Text& str);

#endif  // QUORVEL_TEXT_H_
