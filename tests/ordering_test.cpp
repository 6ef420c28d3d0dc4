#include "ordering.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "roster.h"

namespace {

President record(const char* lname, const std::vector<int>& scores) {
  President p;
  p.lname = lname;
  p.fname = "F";
  p.num = static_cast<int>(scores.size());
  for (std::size_t s = 0; s < scores.size(); ++s) p.score[s] = scores[s];
  return p;
}

class AutoSortTest : public testing::Test {
 protected:
  // Puts `first` at the top of the table and fills the rest with records whose
  // averages are higher than any used here, in ascending order.
  static void setTable(const std::vector<President>& first) {
    for (int x = 0; x < kRosterSize; ++x) prez[x] = record(("R" + std::to_string(x)).c_str(), {100 + x});
    for (std::size_t x = 0; x < first.size(); ++x) prez[x] = first[x];
  }

  static std::string topNames(int n) {
    std::string s;
    for (int x = 0; x < n; ++x) s += std::string(prez[x].lname.c_str()) + " ";
    return s;
  }
};

TEST(AvgRank, AveragesTheScoresInUse) {
  EXPECT_EQ(5.0, avgRank(record("A", {5})));
  President slotsBeyond = record("B", {5, 9, 9});
  slotsBeyond.num = 1;
  EXPECT_EQ(5.0, avgRank(slotsBeyond));
  EXPECT_EQ(1.5, avgRank(record("C", {1, 2})));
  EXPECT_EQ(avgRank(record("D", {2})), avgRank(record("E", {1, 3})));
  EXPECT_EQ(-2.0, avgRank(record("F", {-3, -1})));
  EXPECT_EQ(2147483647.0, avgRank(record("G", {2147483647, 2147483647, 2147483647})));
}

TEST(AvgRank, NoScoresIsAQuietNaN) {
  const double none = avgRank(record("A", {}));
  EXPECT_TRUE(std::isnan(none));
  EXPECT_FALSE(none > 1.0);
  EXPECT_FALSE(1.0 > none);
}

TEST_F(AutoSortTest, OrdersByAverageExactlyAsTheExchangeSortDoes) {
  const struct {
    const char* what;
    std::vector<President> top;
    const char* want;
  } cases[] = {
      {"already ordered", {record("a", {1}), record("b", {1, 3}), record("c", {3, 3, 3})}, "a b c "},
      // Strictly greater: equal averages with nothing lower after them stay.
      {"equal averages are not exchanged", {record("first", {2}), record("second", {1, 3})}, "first second "},
      {"equal averages change places through a third",
       {record("first2", {2}), record("second2", {1, 3}), record("one", {1})},
       "one second2 first2 "},
      {"a record without scores stays where it is",
       {record("three", {3}), record("none", {}), record("one", {1}), record("two", {2})},
       "one none two three "},
      {"fewer scores do not weigh less",
       {record("two", {2}), record("onehalf", {1, 2}), record("one", {1, 1, 1})},
       "one onehalf two "},
      {"negative averages first", {record("p", {5}), record("m", {-5})}, "m p "},
  };
  for (const auto& c : cases) {
    setTable(c.top);
    isSaved = true;
    autoSort();
    EXPECT_EQ(c.want, topNames(static_cast<int>(c.top.size()))) << c.what;
    EXPECT_EQ("R41", std::string(prez[41].lname.c_str())) << c.what;
    EXPECT_FALSE(isSaved) << c.what;
  }
}

// The ordering against the plain exchange sort that averages both records at
// every comparison, on tables with equal averages and records without scores.
TEST_F(AutoSortTest, MatchesTheExchangeSortThatAveragesAtEachComparison) {
  std::mt19937 random(17);  // NOLINT(cert-msc32-c,cert-msc51-cpp): the same tables every run
  for (int round = 0; round < 200; ++round) {
    std::vector<President> expected(kRosterSize);
    for (int x = 0; x < kRosterSize; ++x) {
      std::vector<int> scores(random() % (kScoreSlots + 1));
      for (int& s : scores) s = static_cast<int>(random() % 5);  // few values: many equal averages
      expected[x] = record(("P" + std::to_string(x)).c_str(), scores);
      prez[x] = expected[x];
    }
    for (int i = 0; i < kRosterSize; ++i) {
      for (int j = i + 1; j < kRosterSize; ++j) {
        if (avgRank(expected[i]) > avgRank(expected[j])) std::swap(expected[i], expected[j]);
      }
    }
    autoSort();
    for (int x = 0; x < kRosterSize; ++x) {
      ASSERT_EQ(std::string(expected[x].lname.c_str()), std::string(prez[x].lname.c_str()))
          << "round " << round << ", position " << x + 1;
    }
  }
}

TEST_F(AutoSortTest, WholeRecordsMove) {
  setTable({record("late", {9, 8, 7}), record("early", {1})});
  prez[1].score[2] = 55;  // a slot not in use moves with its record
  prez[1].fname = "Early";
  autoSort();
  EXPECT_EQ("early", std::string(prez[0].lname.c_str()));
  EXPECT_EQ("Early", std::string(prez[0].fname.c_str()));
  EXPECT_EQ(55, prez[0].score[2]);
  EXPECT_EQ(1, prez[0].num);
  EXPECT_EQ(3, prez[1].num);
  EXPECT_EQ(7, prez[1].score[2]);
}

// The ordering exchanges records by their buffers: each name ends where its
// record ends, in the buffer it had, so nothing was copied or allocated.
TEST_F(AutoSortTest, NamesMoveWithTheirBuffers) {
  for (int x = 0; x < kRosterSize; ++x) {
    prez[x] = record(("L" + std::to_string(x)).c_str(), {kRosterSize - x, x % 5});
    prez[x].fname = ("F" + std::to_string(x)).c_str();
  }
  std::map<std::string, const char*> bufferOf;
  for (const President& p : prez) {
    bufferOf[p.lname.c_str()] = p.lname.c_str();
    bufferOf[p.fname.c_str()] = p.fname.c_str();
  }
  autoSort();
  ASSERT_NE("L0", std::string(prez[0].lname.c_str()));  // the table was reordered
  for (int x = 0; x < kRosterSize; ++x) {
    const President& p = prez[x];
    EXPECT_EQ(std::string(p.lname.c_str()).substr(1), std::string(p.fname.c_str()).substr(1)) << x;
    EXPECT_EQ(bufferOf[p.lname.c_str()], p.lname.c_str()) << x;
    EXPECT_EQ(bufferOf[p.fname.c_str()], p.fname.c_str()) << x;
  }
}

TEST_F(AutoSortTest, NothingMovesWhenNoRecordHasScores) {
  for (int x = 0; x < kRosterSize; ++x) prez[x] = record(("N" + std::to_string(x)).c_str(), {});
  autoSort();
  for (int x = 0; x < kRosterSize; ++x)
    EXPECT_EQ("N" + std::to_string(x), std::string(prez[x].lname.c_str()));
}

TEST_F(AutoSortTest, ReversedTableEndsAscending) {
  for (int x = 0; x < kRosterSize; ++x) prez[x] = record(std::to_string(x).c_str(), {kRosterSize - x});
  autoSort();
  for (int x = 0; x < kRosterSize; ++x) EXPECT_EQ(x + 1, prez[x].score[0]);
}

}  // namespace
