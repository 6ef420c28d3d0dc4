#include "roster.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <sstream>
#include <string>
#include <vector>

#include "scratch_dir.h"
#include "text.h"

namespace {

// A fresh roster, as at program start.
class RosterTest : public testing::Test {
 protected:
  void SetUp() override { resetRoster(); }

  static int read(const std::string& data) {
    std::istringstream in(data);
    return readRoster(in);
  }

  static std::string written() {
    std::ostringstream out;
    writeRoster(out);
    return out.str();
  }

  static std::string rows(int start, int stop) {
    std::ostringstream out;
    output(out, start, stop);
    return out.str();
  }
};

// `n` records "F<k> L<k> 1 <k> ", one a line.
std::string records(int n, const char* separator = "\n") {
  std::string s;
  for (int k = 1; k <= n; ++k) {
    s += "F" + std::to_string(k) + " L" + std::to_string(k) + " 1 " + std::to_string(k) + " " + separator;
  }
  return s;
}

std::string name(const Text& t) { return t.c_str(); }

// The record of the examples: Mara Quell, ranked 4, 2 and 19.
President maraQuell() {
  President p;
  p.fname = "Mara";
  p.lname = "Quell";
  p.num = 3;
  p.score[0] = 4;
  p.score[1] = 2;
  p.score[2] = 19;
  return p;
}

// ---------------------------------------------------------------------------
// The record and the column widths

TEST_F(RosterTest, RecordCopiesAreDeepAndComplete) {
  President a = maraQuell();
  a.num = 1;
  a.score[1] = 7;  // not in use, copied all the same
  a.score[2] = 9;
  President b = a;
  b.lname += 'x';
  EXPECT_EQ("Quell", name(a.lname));
  EXPECT_EQ("Quellx", name(b.lname));
  EXPECT_EQ(7, b.score[1]);
  EXPECT_EQ(9, b.score[2]);
  President& self = a;
  a = self;
  EXPECT_EQ("Mara", name(a.fname));
  EXPECT_EQ(1, a.num);
}

// An exchange moves every field, the slots not in use too, and the names by
// their buffers: nothing is copied.
TEST_F(RosterTest, ExchangeMovesWholeRecordsWithTheirNameBuffers) {
  President a = maraQuell();
  a.num = 1;
  a.score[2] = 9;  // not in use
  President b;
  b.fname = "Al";
  b.lname = "Ng";
  b.num = 2;
  b.score[0] = -3;
  b.score[1] = 41;
  b.score[2] = 7;
  const char* maraBuffer = a.fname.c_str();
  const char* quellBuffer = a.lname.c_str();
  const char* alBuffer = b.fname.c_str();
  const char* ngBuffer = b.lname.c_str();

  swap(a, b);
  auto fields = [](const President& p) {
    return name(p.fname) + " " + name(p.lname) + " " + std::to_string(p.num) + ": " +
           std::to_string(p.score[0]) + " " + std::to_string(p.score[1]) + " " + std::to_string(p.score[2]);
  };
  EXPECT_EQ("Al Ng 2: -3 41 7", fields(a));
  EXPECT_EQ("Mara Quell 1: 4 2 9", fields(b));
  EXPECT_EQ(alBuffer, a.fname.c_str());
  EXPECT_EQ(ngBuffer, a.lname.c_str());
  EXPECT_EQ(maraBuffer, b.fname.c_str());
  EXPECT_EQ(quellBuffer, b.lname.c_str());
}

TEST_F(RosterTest, EachNameColumnIsSizedByTheOtherName) {
  prez[3].fname = "Elevenchars";
  prez[40].lname = "Tencharsxx";
  prez[41].lname = "Nine_char";
  EXPECT_EQ(13, max(1));
  EXPECT_EQ(12, max(2));
  EXPECT_EQ(12, max(0));
  EXPECT_EQ(12, max(-1));
  prez[40].lname = "";
  EXPECT_EQ(11, max(2));
}

TEST_F(RosterTest, EmptyNamesGiveWidthTwo) {
  EXPECT_EQ(2, max(1));
  EXPECT_EQ(2, max(2));
}

// ---------------------------------------------------------------------------
// The data file

TEST_F(RosterTest, LayoutOfWhiteSpaceDoesNotMatter) {
  const std::string lines = records(42);
  ASSERT_EQ(0, read(lines));
  const std::string want = written();
  std::string oneWordALine = lines;
  for (char& c : oneWordALine) {
    if (c == ' ') c = '\n';
  }
  const std::string layouts[] = {records(42, ""), oneWordALine, records(42, "\t  \r\n\n"),
                                 lines.substr(0, lines.size() - 1)};  // no line end at the end
  for (const std::string& data : layouts) {
    SetUp();
    EXPECT_EQ(0, read(data)) << data;
    EXPECT_EQ(want, written()) << data;
  }
}

TEST_F(RosterTest, CountSaysHowManyScoresFollow) {
  prez[0].score[2] = 5;  // left from before: cleared, as not in use
  ASSERT_EQ(0, read("Mara Quell 2 4 2 Tobin Askew 0 Ida Lorn 3 1 -2 +3 " + records(39)));
  EXPECT_EQ("Mara", name(prez[0].fname));
  EXPECT_EQ("Quell", name(prez[0].lname));
  EXPECT_EQ(2, prez[0].num);
  EXPECT_EQ(4, prez[0].score[0]);
  EXPECT_EQ(2, prez[0].score[1]);
  EXPECT_EQ(0, prez[0].score[2]);
  EXPECT_EQ("Tobin", name(prez[1].fname));
  EXPECT_EQ(0, prez[1].num);
  EXPECT_EQ(-2, prez[2].score[1]);
  EXPECT_EQ(3, prez[2].score[2]);
  EXPECT_EQ("F39", name(prez[41].fname));
}

// What follows the 42nd record is not read into the table, and is reported:
// a save would drop it. White space of any kind is nothing.
TEST_F(RosterTest, WhatFollowsTheLastRecordIsReportedNotRead) {
  const struct {
    std::string data;
    int firstDamaged;
  } cases[] = {
      {records(42) + "Extra Person 3 1 2 3\ngarbage", kBeyondRoster},
      {records(42, "\r\n") + "Extra Person 1 7 \r\n", kBeyondRoster},
      {records(42) + "stray", kBeyondRoster},               // one word, no line end
      {records(41) + "F42 L42 1 42 33 \n", kBeyondRoster},  // a score beyond its count
      {records(42) + std::string(1, '\0'), kBeyondRoster},  // a zero byte is no white space
      {records(42) + "\n\n  \t \n\t", 0},
      {records(42, "\r\n") + "\r\n\r\n", 0},
      {records(42) + "\v\f\r", 0},
      {records(41) + "F42 L42 1 42", 0},  // the file ends right after the last score
  };
  for (const auto& c : cases) {
    SetUp();
    EXPECT_EQ(c.firstDamaged, read(c.data)) << c.data;
    EXPECT_EQ("F42", name(prez[41].fname));
    EXPECT_EQ(42, prez[41].score[0]);
    EXPECT_EQ(1, prez[41].num);
  }
}

TEST_F(RosterTest, FirstDamagedRecordIsReported) {
  const struct {
    std::string data;
    int firstDamaged;
  } cases[] = {
      {"", 1},
      {records(40), 41},
      {records(41) + "F42 L42 2 7", 42},                      // a score missing at the very end
      {records(41) + "F42", 42},                              //
      {records(2) + "Two Words Last 1 5 " + records(39), 3},  // a count that is not a number
      {records(5) + "F6 L6 1 x " + records(36), 6},           // a score that is not a number
      {records(7) + "F8 L8 4 1 2 3 4 " + records(34), 8},     // counts the record cannot hold
      {records(7) + "F8 L8 -1 " + records(34), 8},
      {records(7) + "F8 L8 2147483647 1 " + records(34), 8},
      {records(7) + "F8 L8 99999999999 1 " + records(34), 8},
      {records(7) + "F8 L8 -99999999999 1 " + records(34), 8},
      {records(9) + "F10 L10 1 99999999999 " + records(32), 10},  // a score beyond an int
  };
  for (const auto& c : cases) {
    SetUp();
    EXPECT_EQ(c.firstDamaged, read(c.data)) << c.data;
  }
}

TEST_F(RosterTest, AfterAFailedReadLaterNamesAreEmptyAndNumbersKept) {
  // As at a reload: the table holds a full ranking before.
  ASSERT_EQ(0, read(records(42)));
  ASSERT_EQ(41, read(records(40)));
  EXPECT_EQ("F40", name(prez[39].fname));
  for (int x : {40, 41}) {
    EXPECT_EQ("", name(prez[x].fname));
    EXPECT_EQ("", name(prez[x].lname));
    EXPECT_EQ(1, prez[x].num);
    EXPECT_EQ(x + 1, prez[x].score[0]);
  }
}

TEST_F(RosterTest, CountOutOfRangeKeepsTheNamesAndStopsTheLoad) {
  for (const char* count : {"4", "-1", "2147483647", "99999999999", "-2147483648"}) {
    SetUp();
    prez[9].num = 2;  // later counts are kept as they were
    prez[9].score[0] = 6;
    EXPECT_EQ(8, read(records(7) + "Ida Lorn " + count + " 1 2 3 4 " + records(34))) << count;
    EXPECT_EQ("Ida", name(prez[7].fname));
    EXPECT_EQ("Lorn", name(prez[7].lname));
    EXPECT_EQ(0, prez[7].num);
    EXPECT_EQ(0, prez[7].score[0] | prez[7].score[1] | prez[7].score[2]);
    EXPECT_EQ("", name(prez[8].fname));
    EXPECT_EQ(2, prez[9].num);
    EXPECT_EQ(6, prez[9].score[0]);
    EXPECT_EQ(0, prez[9].score[2]);
  }
}

TEST_F(RosterTest, WritesOneRecordALineEachEndingInABlank) {
  prez[0] = maraQuell();
  prez[1].fname = "Tobin";
  prez[1].lname = "Askew";
  prez[1].score[0] = 8;  // not in use: not written
  std::string want = "Mara Quell 3 4 2 19 \nTobin Askew 0 \n";
  for (int x = 2; x < kRosterSize; ++x) want += "  0 \n";
  EXPECT_EQ(want, written());
}

TEST_F(RosterTest, WrittenDataReadsBackTheSameTable) {
  ASSERT_EQ(0, read(sampleData()));
  const std::string first = written();
  EXPECT_EQ(sampleData(), first);
  SetUp();
  ASSERT_EQ(0, read(first));
  EXPECT_EQ(first, written());
}

// Every name of the roster, every byte of it, first and last name by turns.
std::vector<std::string> allNames() {
  std::vector<std::string> names;
  for (const President& p : prez) {
    names.emplace_back(p.fname.c_str(), static_cast<std::size_t>(p.fname.length()));
    names.emplace_back(p.lname.c_str(), static_cast<std::size_t>(p.lname.length()));
  }
  return names;
}

// Inputs on which fuzz_data_file failed, kept in its seed corpus. Each reads
// in full; written and read back, it must give the same records, with every
// byte of their names, and the same file again.
TEST(FuzzFindings, DataFilesReadBackTheSame) {
  // Five zero bytes before a first name: the name was written as nothing,
  // which shifted every later field of the saved file.
  for (const char* finding : {"finding_name_starting_with_zero_bytes"}) {
    SCOPED_TRACE(finding);
    const std::string data = sourceFile(std::string("fuzz/corpus/data_file/") + finding);
    ASSERT_NE("<missing>", data);
    resetRoster();
    std::istringstream in(data);
    ASSERT_EQ(0, readRoster(in));
    const std::vector<std::string> names = allNames();
    std::ostringstream saved;
    writeRoster(saved);
    resetRoster();
    std::istringstream back(saved.str());
    EXPECT_EQ(0, readRoster(back));
    EXPECT_EQ(names, allNames());
    std::ostringstream again;
    writeRoster(again);
    EXPECT_TRUE(again.str() == saved.str());
  }
}

// ---------------------------------------------------------------------------
// The ranking table

TEST_F(RosterTest, RowsAreRightAlignedInTheirColumns) {
  prez[4] = maraQuell();
  manip1 = 10;
  manip2 = 12;
  sortMode = true;
  EXPECT_EQ("   5     Quell        Mara  4  2 19\n", rows(4, 5));
  sortMode = false;
  EXPECT_EQ("     Quell        Mara  4  2 19\n", rows(4, 5));
  EXPECT_EQ("", rows(4, 4));
}

TEST_F(RosterTest, RowEdgeCases) {
  manip1 = 6;
  manip2 = 5;
  prez[0].lname = "Ng";  // count 0: the row ends after the first name
  prez[0].fname = "Al";
  prez[1].lname = "Longname";  // longer than its column: pushes the row right
  prez[1].fname = "Bo";
  prez[1].num = 2;
  prez[1].score[0] = 4;
  prez[1].score[1] = 100;
  prez[2].num = 3;  // empty names: blanks only
  prez[2].score[0] = -5;
  prez[2].score[1] = 1234;
  prez[2].score[2] = -17;
  EXPECT_EQ(
      "    Ng   Al\n"
      "Longname   Bo  4100\n"
      "            -51234-17\n",
      rows(0, 3));
  sortMode = true;
  prez[41].lname = "Z";
  EXPECT_EQ("  42     Z     \n", rows(41, 42));
}

TEST_F(RosterTest, SampleTableMatchesTheGoldenFile) {
  ASSERT_EQ(0, read(sampleData()));
  manip1 = max(1);
  manip2 = max(2);
  EXPECT_EQ(sourceFile("tests/golden/sample_table.txt"), rows(0, kRosterSize));
}

}  // namespace
