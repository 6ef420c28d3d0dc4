#include "text.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <iomanip>
#include <istream>
#include <sstream>
#include <stdexcept>
#include <streambuf>
#include <string>
#include <utility>

namespace {

std::string str(const Text& t) { return std::string(t.c_str(), t.length()); }

TEST(TextCapacity, EmptyTextHasOneByte) {
  Text t;
  EXPECT_EQ(0, t.length());
  EXPECT_EQ(1, t.capacity());
  EXPECT_STREQ("", t.c_str());
}

TEST(TextCapacity, OneCharacterAppendsFollowTheDoublingSequence) {
  Text t;
  std::string reallocatedAt;
  for (int n = 1; n <= 200; ++n) {
    const int before = t.capacity();
    t += 'x';
    if (t.capacity() != before)
      reallocatedAt += std::to_string(n) + "->" + std::to_string(t.capacity()) + " ";
    ASSERT_GE(t.capacity(), t.length() + 1);
  }
  EXPECT_EQ("1->4 4->10 10->22 22->46 46->94 94->190 190->382 ", reallocatedAt);
  EXPECT_EQ(std::string(200, 'x'), str(t));
}

TEST(TextCapacity, AppendingTextsGrowsExactlyExceptForOneCharacter) {
  Text ab("ab");
  ab += Text("cde");  // 2 characters, capacity 3: exactly the new length + 1
  EXPECT_EQ(6, ab.capacity());
  Text cd("cd");
  cd += 'e';
  EXPECT_EQ(8, cd.capacity());
  Text ef("ef");
  ef += Text("g");  // a one-character text doubles like a character
  EXPECT_EQ(8, ef.capacity());
  EXPECT_EQ("efg", str(ef));
}

TEST(TextCapacity, AppendingTheEmptyTextToAFullBufferKeepsIt) {
  Text t("abc");
  const char* before = t.c_str();
  t += Text();
  EXPECT_EQ(4, t.capacity());
  EXPECT_EQ(before, t.c_str());
  EXPECT_EQ("abc", str(t));
}

TEST(TextCapacity, CopiesAreExactAndAssignmentNeverShrinks) {
  Text big;
  for (int k = 0; k < 5; ++k) big += 'a';  // capacity 10
  ASSERT_EQ(10, big.capacity());
  Text copy(big);
  EXPECT_EQ(6, copy.capacity());
  EXPECT_EQ("aaaaa", str(copy));

  big = "xyz";
  EXPECT_EQ(10, big.capacity());
  EXPECT_EQ("xyz", str(big));
  big = Text("twenty characters...");
  EXPECT_EQ(21, big.capacity());

  Text empty;
  empty = 'q';
  EXPECT_EQ(2, empty.capacity());
  EXPECT_EQ("q", str(empty));
}

// A buffer exactly one byte too small for the new text and its zero is
// replaced by one that fits; kept, it would be written one byte past its end
// (AddressSanitizer and valgrind see that; the capacity shows it here).
TEST(TextCapacity, AssignmentIntoABufferOneByteTooSmall) {
  Text t;
  t = "abc";  // capacity 4
  ASSERT_EQ(4, t.capacity());
  t = "abcd";
  EXPECT_EQ(5, t.capacity());
  EXPECT_EQ("abcd", str(t));
  Text u("abc");
  u = Text("abcd");
  EXPECT_EQ(5, u.capacity());
  EXPECT_EQ("abcd", str(u));
  Text one;  // capacity 1
  one = 'x';
  EXPECT_EQ(2, one.capacity());
}

TEST(TextCapacity, ClosedFormMatchesOneAtATimeAndStaysInRange) {
  EXPECT_EQ(1, Text::capacityAfterCharAppends(1, 0));
  EXPECT_EQ(4, Text::capacityAfterCharAppends(1, 1));
  EXPECT_EQ(190, Text::capacityAfterCharAppends(1, 94));
  EXPECT_EQ(94, Text::capacityAfterCharAppends(1, 93));
  EXPECT_EQ(8, Text::capacityAfterCharAppends(3, 3));
  // Past the range of an int the capacity stops at the largest that fits.
  EXPECT_EQ(Text::kMaxLength + 1, Text::capacityAfterCharAppends(1610612734, 1610612734));
  EXPECT_EQ(Text::kMaxLength + 1, Text::capacityAfterCharAppends(1, Text::kMaxLength));
}

TEST(TextValue, SelfAssignmentAndSelfAppend) {
  Text t("ab");
  const char* before = t.c_str();
  const Text& same = t;  // (through a reference: clang warns of a plain t = t)
  t = same;
  EXPECT_EQ("ab", str(t));
  EXPECT_EQ(before, t.c_str());
  EXPECT_EQ(3, t.capacity());
  t += t;
  EXPECT_EQ("abab", str(t));
  EXPECT_EQ(5, t.capacity());
  Text one("z");
  one += one;  // a one-character text appended to itself doubles
  EXPECT_EQ("zz", str(one));
  EXPECT_EQ(6, one.capacity());
}

TEST(TextValue, AssignmentFromItsOwnCharacters) {
  Text t("xabcdef");
  t = t.c_str() + 1;  // the source overlaps the target
  EXPECT_EQ("abcdef", str(t));
  EXPECT_EQ(8, t.capacity());
  t = t.c_str() + 6;
  EXPECT_EQ("", str(t));
}

TEST(TextValue, CopiesAreIndependent) {
  Text a("Mara");
  Text b(a);
  b[0] = 'K';
  Text c;
  c = a;
  c += '!';
  EXPECT_EQ("Mara", str(a));
  EXPECT_EQ("Kara", str(b));
  EXPECT_EQ("Mara!", str(c));
}

// An exchange trades the buffers themselves: each text takes the other's
// characters at the other's address, with its capacity and every byte its
// length counts (a zero byte included); nothing is copied or allocated.
TEST(TextValue, ExchangeTradesTheBuffersWhole) {
  std::istringstream in(std::string("ab\0cd\n", 6));
  Text zeroInside;
  getline(in, zeroInside);  // length 5, capacity 10
  Text grown("Mara");
  grown += 'h';  // length 5, capacity 12
  const char* zeroBuffer = zeroInside.c_str();
  const char* grownBuffer = grown.c_str();

  grown.swap(zeroInside);
  EXPECT_EQ(std::string("ab\0cd", 5), str(grown));
  EXPECT_EQ(10, grown.capacity());
  EXPECT_EQ(zeroBuffer, grown.c_str());
  EXPECT_EQ("Marah", str(zeroInside));
  EXPECT_EQ(12, zeroInside.capacity());
  EXPECT_EQ(grownBuffer, zeroInside.c_str());

  // The free function is the one found for texts (std::swap would copy
  // through a third text, and the buffers would stay where they were).
  using std::swap;
  swap(grown, zeroInside);
  EXPECT_EQ("Marah", str(grown));
  EXPECT_EQ(grownBuffer, grown.c_str());
  EXPECT_EQ(12, grown.capacity());
  EXPECT_EQ(zeroBuffer, zeroInside.c_str());

  grown.swap(grown);
  EXPECT_EQ("Marah", str(grown));
  EXPECT_EQ(grownBuffer, grown.c_str());
  EXPECT_EQ(12, grown.capacity());
}

TEST(TextValue, TruncateKeepsTheBuffer) {
  Text t("show\r");
  t.truncate(4);
  EXPECT_EQ("show", str(t));
  EXPECT_EQ(6, t.capacity());
  EXPECT_TRUE(t == "show");
}

TEST(TextCompare, IsExactAndCaseSensitive) {
  const struct {
    const char* a;
    const char* b;
    bool equal;
  } cases[] = {
      {"exit", "exit", true}, {"exit", "Exit", false}, {"exit", "exit ", false},
      {"", "", true},         {"", " ", false},        {"save", "sav", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.a + "\" vs \"" + c.b + '"');
    EXPECT_EQ(c.equal, Text(c.a) == Text(c.b));
    EXPECT_EQ(!c.equal, Text(c.a) != Text(c.b));
    // With a character string on either side, as the command loops compare.
    EXPECT_EQ(c.equal, Text(c.a) == c.b);
    EXPECT_EQ(!c.equal, Text(c.a) != c.b);
    EXPECT_EQ(c.equal, c.a == Text(c.b));
    EXPECT_EQ(!c.equal, c.a != Text(c.b));
  }
}

TEST(TextOutput, FieldWidthPadsTheWholeText) {
  std::ostringstream out;
  out << std::setw(8) << Text("Quell") << '|' << Text("xy") << '|' << std::setw(2) << Text("longer");
  EXPECT_EQ("   Quell|xy|longer", out.str());
}

TEST(TextIndexDeathTest, OutOfRangeWritesTheErrorAndExitsWithOne) {
  Text t("abc");
  EXPECT_EXIT(t[3], testing::ExitedWithCode(1), "^index out of range: 3 string: abc\n$");
  EXPECT_EXIT(t[-1], testing::ExitedWithCode(1), "^index out of range: -1 string: abc\n$");
  EXPECT_EQ('c', t[2]);
}

// Reading words and lines.

TEST(TextRead, WordsLeaveTheWhiteSpaceAfterThemInTheStream) {
  std::istringstream in("  first second\nnext");
  Text word;
  in >> word;
  EXPECT_EQ("first", str(word));
  EXPECT_EQ(' ', in.peek());
  in >> word;
  EXPECT_EQ("second", str(word));
  EXPECT_EQ('\n', in.peek());
  Text line;
  getline(in, line);  // the line end that the word left behind
  EXPECT_EQ("", str(line));
  EXPECT_TRUE(in.good());
  getline(in, line);
  EXPECT_EQ("next", str(line));
}

TEST(TextRead, EndOfInput) {
  const struct {
    const char* input;
    bool byWord;
    const char* want;
    bool failed;
  } cases[] = {
      {" \t\n \r\n", true, "", true},   // only white space: nothing, failed
      {"last", true, "last", true},     // a word at the very end is kept, stream failed
      {"last\n", true, "last", false},  //
      {"tail", false, "tail", true},    // a last line without a line end
      {"", false, "", true},            //
      {"\n", false, "", false},         // an empty line
  };
  for (const auto& c : cases) {
    std::istringstream in(c.input);
    Text t("previous");
    if (c.byWord) {
      in >> t;
    } else {
      getline(in, t);
    }
    EXPECT_EQ(c.want, str(t)) << '"' << c.input << '"';
    EXPECT_EQ(c.failed, in.fail()) << '"' << c.input << '"';
  }
}

TEST(TextRead, LinesKeepBlanksAndCarriageReturns) {
  std::istringstream in("  exit \t\nsave\r\n");
  Text line;
  getline(in, line);
  EXPECT_EQ("  exit \t", str(line));
  EXPECT_FALSE(line == "exit");
  getline(in, line);
  EXPECT_EQ("save\r", str(line));
  getline(in, line);
  EXPECT_EQ("", str(line));
  EXPECT_TRUE(in.fail());
  getline(in, line);  // once failed, always the empty text
  EXPECT_EQ("", str(line));
}

TEST(TextRead, OnlyTheSixWhiteSpaceCharactersSeparateWords) {
  const std::string input =
      std::string("a\vb\fc\rd\te f\n") + "\x80\xff\xa0" + std::string(1, '\0') + "z end";
  std::istringstream in(input);
  std::string words;
  Text w;
  do {
    in >> w;
    if (w.length() > 0) words += "[" + str(w) + "]";
  } while (in);
  EXPECT_EQ(std::string("[a][b][c][d][e][f][\x80\xff\xa0") + std::string(1, '\0') + "z][end]", words);
}

TEST(TextRead, ZeroBytesAreStoredButEndTheTextForComparison) {
  std::istringstream in(std::string("ab\0cd\n", 6));
  Text line;
  getline(in, line);
  EXPECT_EQ(5, line.length());
  EXPECT_TRUE(line == "ab");
  EXPECT_TRUE("ab" == line);
  EXPECT_TRUE(line == Text("ab"));
  EXPECT_FALSE(line != "ab");
}

TEST(TextRead, ReadingKeepsTheCapacityOfOneAtATime) {
  // Lines are stored a block at a time; the capacity must be what appending
  // the characters one by one gives.
  for (int n : {0, 1, 3, 4, 9, 10, 21, 22, 5000, 100000}) {
    std::istringstream in(std::string(n, 'w') + "\nrest");
    Text line;
    getline(in, line);
    Text byChar;
    for (int k = 0; k < n; ++k) byChar += 'w';
    EXPECT_EQ(n, line.length());
    EXPECT_EQ(byChar.capacity(), line.capacity()) << n;
    if (n == 0) continue;
    std::istringstream words(" " + std::string(n, 'w') + " rest");
    Text word;
    words >> word;
    EXPECT_EQ(byChar.capacity(), word.capacity()) << n;
  }
}

TEST(TextRead, ReusedTextKeepsItsBuffer) {
  std::istringstream in(std::string(50, 'a') + "\nb\n");
  Text line;
  getline(in, line);
  const int capacity = line.capacity();
  getline(in, line);
  EXPECT_EQ("b", str(line));
  EXPECT_EQ(capacity, line.capacity());
}

// A stream buffer without a get area, like an unbuffered console: the readers
// must work a character at a time there too.
class OneAtATime : public std::streambuf {
 public:
  explicit OneAtATime(std::string s) : s_(std::move(s)) {}

 protected:
  int_type underflow() override {
    return pos_ < s_.size() ? traits_type::to_int_type(s_[pos_]) : traits_type::eof();
  }
  int_type uflow() override {
    return pos_ < s_.size() ? traits_type::to_int_type(s_[pos_++]) : traits_type::eof();
  }

 private:
  std::string s_;
  std::size_t pos_ = 0;
};

// A stream buffer whose reads fail, as a file stream's do on a folder.
class Broken : public std::streambuf {
 protected:
  int_type underflow() override { throw std::runtime_error("read error"); }
};

TEST(TextRead, ReadErrorMarksTheStreamBad) {
  Broken buf;
  std::istream in(&buf);
  Text t("old");
  getline(in, t);
  EXPECT_TRUE(in.bad());
  EXPECT_EQ("", str(t));
  std::istream in2(&buf);
  in2 >> t;
  EXPECT_TRUE(in2.bad());
}

TEST(TextRead, WorksOnUnbufferedStreams) {
  OneAtATime buf("  word rest of line\nlast");
  std::istream in(&buf);
  Text t;
  in >> t;
  EXPECT_EQ("word", str(t));
  getline(in, t);
  EXPECT_EQ(" rest of line", str(t));
  getline(in, t);
  EXPECT_EQ("last", str(t));
  EXPECT_TRUE(in.eof());
}

}  // namespace
