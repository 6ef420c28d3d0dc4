// Hostile input: huge lines, zero bytes and bytes 128 to 255, numbers beyond
// the range of an int, huge data files, and input that ends in the middle of
// every dialogue. The built program runs on each; none may crash, hang or lose
// data, and its output is compared exactly wherever it is determined.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "dialogue_texts.h"
#include "roster.h"
#include "run_program.h"

namespace {

const std::size_t kFiftyMegabytes = 50u << 20;

// The sample data with line `n` (from 1) replaced.
std::string sampleDataWith(int n, const std::string& record) {
  std::vector<std::string> records = lines(sampleData());
  records[n - 1] = record;
  return join(records);
}

std::string damagedFrom(int record) {
  return "Loading...\nWarning: in.txt is incomplete or damaged from record " + std::to_string(record) +
         " on.\nData Loaded.\n";
}

// Up to 200 bytes of `s` from `from` on, with zero bytes and bytes above 127
// shown as escapes, for failure messages.
std::string visible(const std::string& s, std::size_t from = 0) {
  std::string v;
  for (const unsigned char c : s.substr(std::min(from, s.size()), 200)) {
    if (c == 0 || c >= 128) {
      v += "\\x" + std::string(1, "0123456789abcdef"[c >> 4]) + "0123456789abcdef"[c & 15];
    } else {
      v += static_cast<char>(c);
    }
  }
  return v;
}

class HostileInput : public testing::Test {
 protected:
  void SetUp() override { dir.write("in.txt", sampleData()); }

  // Runs `input`; expects the whole output, exit status 0, nothing on
  // standard error and "in.txt" holding `data` afterwards.
  void expectSession(const std::string& input, const std::string& output, const std::string& data) {
    const RunResult r = runProgram(dir, input);
    const std::string shown = visible(input);
    EXPECT_FALSE(r.timedOut) << shown;
    EXPECT_EQ(0, r.status) << shown;
    EXPECT_EQ("", r.err) << shown;
    std::size_t differ = 0;
    while (differ < r.out.size() && differ < output.size() && r.out[differ] == output[differ]) ++differ;
    EXPECT_TRUE(r.out == output) << shown << "\ngot " << r.out.size() << " bytes, want " << output.size()
                                 << "; they differ from byte " << differ
                                 << " on:\ngot:  " << visible(r.out, differ)
                                 << "\nwant: " << visible(output, differ);
    EXPECT_TRUE(dir.read("in.txt") == data) << shown;
  }

  ScratchDir dir;
};

TEST_F(HostileInput, FiftyMegabyteLines) {
  const std::string letters(kFiftyMegabytes, 'x'), digits(kFiftyMegabytes, '9');
  const std::string table = sampleTable(), data = sampleData();
  const std::string swappedData = exchanged(data, 3, 7);  // as the data file records it
  const struct {
    std::string input, output, data;
  } cases[] = {
      {letters + "\nexit\n", kStart + kPrompt + kSorry + kPrompt, data},
      {"sort\n" + letters + "\ndone\nexit\n", kStart + kPrompt + kSortPrompt + kSorry + kSortPrompt + kPrompt,
       data},
      // After the answer only 100 characters are discarded; the rest is a command line.
      {"load\ny" + letters + "\nexit\n",
       kStart + kPrompt + kLoadQuestion + kStart + kPrompt + kSorry + kPrompt, data},
      // One number far beyond an int: refused once.
      {"sort\nswap\n" + digits + "\n3\n7\ndone\nsave\ny\nexit\n",
       kStart + kPrompt + kSortPrompt + numbered(table) + kFirst + kRefused + kFirst + kSecond + kSortPrompt +
           kPrompt + "Saving...\n" + kSaveQuestion + kSaved + kPrompt,
       swappedData},
      // A name no file system takes: the table is not written, the data is.
      {"save\nn\n" + letters + "\nexit\n",
       kStart + kPrompt + "Saving...\n" + kSaveQuestion + kFileName + "Error: Could not write " + letters +
           ": File name too long\n" + kPrompt,
       data},
  };
  for (const auto& c : cases) {
    dir.write("in.txt", data);
    expectSession(c.input, c.output, c.data);
  }
  EXPECT_EQ("President Rankings.txt\nin.txt\n", dir.listing());  // no temporary file left behind
}

TEST_F(HostileInput, ZeroAndHighBytesInCommandLines) {
  const std::string z(1, '\0');
  std::string high;
  for (int c = 128; c < 256; ++c) high += static_cast<char>(c);
  const std::string data = sampleData(), table = sampleTable();
  const struct {
    std::string input, output;
  } cases[] = {
      // A line is compared up to its first zero byte.
      {"exit" + z + "junk\n", kStart + kPrompt},
      {"sort" + z + "\ndone" + z + high + "\nexit\n", kStart + kPrompt + kSortPrompt + kPrompt},
      {z + "exit\nexit\n", kStart + kPrompt + kSorry + kPrompt},
      {z + "\nexit\n", kStart + kPrompt + kSorry + kPrompt},
      {high + "\nexit\n", kStart + kPrompt + kSorry + kPrompt},
      {"show\xff\nexit\n", kStart + kPrompt + kSorry + kPrompt},
      {"\xe9xit\nexit\n", kStart + kPrompt + kSorry + kPrompt},
      {"sort\n" + high + "\n" + z + "done\ndone\nexit\n",
       kStart + kPrompt + kSortPrompt + kSorry + kSortPrompt + kSorry + kSortPrompt + kPrompt},
      // Neither a zero byte nor a high byte is an answer or white space.
      {"load\n" + z + "\n\xff\nn\nexit\n", kStart + kPrompt + kLoadQuestion + "Error: Invalid\n" +
                                               kLoadQuestion + "Error: Invalid\n" + kLoadQuestion + kPrompt},
      {"sort\nswap\n" + z +
           "3\n\xff"
           "3\n3" +
           z + "\n3\ndone\nexit\n",
       kStart + kPrompt + kSortPrompt + numbered(table) + kFirst + kRefused + kFirst + kRefused + kFirst +
           kSecond + kSortPrompt + kPrompt},
      // A file name is used up to its first zero byte; one that starts with it is empty.
      {"save\nn\n" + z + "abc\nta" + z + "ble\nexit\n", kStart + kPrompt + "Saving...\n" + kSaveQuestion +
                                                            kFileName + "Error: Invalid filename\n" +
                                                            kFileName + kSaved + kPrompt},
  };
  for (const auto& c : cases) expectSession(c.input, c.output, data);
  EXPECT_EQ(table, dir.read("ta"));
  EXPECT_EQ("in.txt\nta\n", dir.listing());

  // A name of high bytes is a file name like any other.
  expectSession("save\nn\n" + high + "\nexit\n",
                kStart + kPrompt + "Saving...\n" + kSaveQuestion + kFileName + kSaved + kPrompt, data);
  EXPECT_EQ(table, dir.read(high));
}

// A row of the ranking table with the sample's column widths.
std::string row(const std::string& lname, const std::string& fname, const std::string& scores) {
  const std::size_t shownLast = lname.find('\0') == std::string::npos ? lname.size() : lname.find('\0');
  const std::size_t shownFirst = fname.find('\0') == std::string::npos ? fname.size() : fname.find('\0');
  return std::string(15 - shownLast, ' ') + lname.substr(0, shownLast) + std::string(12 - shownFirst, ' ') +
         fname.substr(0, shownFirst) + scores + "\n";
}

TEST_F(HostileInput, ZeroAndHighBytesInTheDataFile) {
  const std::string z(1, '\0');
  const struct {
    std::string fname, lname;
  } cases[] = {
      {"Jos\xc3\xa9", "\xff\x80\xfe"},
      {"Ge" + z + "orge", "Wa" + z + z + "ton"},
      {z + "George", z},  // shown as empty names, kept in full
      {"\x01\x02\x1f\x7f", "\x80"},
  };
  for (const auto& c : cases) {
    const std::string data = sampleDataWith(1, c.fname + " " + c.lname + " 3 3 2 2 \n");
    dir.write("in.txt", data);
    std::vector<std::string> rows = lines(sampleTable());
    rows[0] = row(c.lname, c.fname, "  3  2  2");
    const std::string table = join(rows);
    std::swap(rows[0], rows[1]);
    // Saved after an exchange there and back, the file must stay byte for byte.
    expectSession("show\nsort\nswap\n1\n2\nswap\n2\n1\ndone\nsave\ny\nload\nshow\nexit\n",
                  kStart + kPrompt + table + kPrompt + kSortPrompt + numbered(table) + kFirst + kSecond +
                      kSortPrompt + numbered(join(rows)) + kFirst + kSecond + kSortPrompt + kPrompt +
                      "Saving...\n" + kSaveQuestion + kSaved + kPrompt + kStart + kPrompt + table + kPrompt,
                  data);
  }
}

TEST_F(HostileInput, TenMegabyteDataFiles) {
  const std::string digits(10u << 20, '7');
  const struct {
    std::string data, input, output;
  } cases[] = {
      // One word of 10 MB: a first name, and nothing after it.
      {digits, "exit\n", damagedFrom(1) + kPrompt},
      // A count of 10 MB of digits is refused: the record keeps its names only.
      {"A B " + digits + "\n", "show\nexit\n",
       damagedFrom(1) + kPrompt + "  B  A\n" + join(std::vector<std::string>(41, "      \n")) + kPrompt},
      // A score of 10 MB of digits.
      {"A B 1 " + digits + "\n", "exit\n", damagedFrom(1) + kPrompt},
  };
  for (const auto& c : cases) {
    dir.write("in.txt", c.data);
    expectSession(c.input, c.output, c.data);
  }
}

TEST_F(HostileInput, CountsAndScoresBeyondAnInt) {
  const std::vector<std::string> table = lines(sampleTable());
  const std::string allButLast = join(std::vector<std::string>(table.begin(), table.end() - 1));
  const std::string lastNames = table.back().substr(0, 27);  // the last row without its scores
  const std::string firstOnly =
      "Washington      George\n" + join(std::vector<std::string>(41, std::string(20, ' ') + "\n"));
  const struct {
    int record;
    std::string text, table;
  } cases[] = {
      // A count that is no count of 0 to 3 ends the reading; its record keeps its names.
      {1, "George Washington 2147483648 3 2 2 \n", firstOnly},
      {1, "George Washington 99999999999 3 2 2 \n", firstOnly},
      {1, "George Washington -99999999999 3 2 2 \n", firstOnly},
      {1, "George Washington -2147483649 3 2 2 \n", firstOnly},
      {42, "George_W. Bush 4294967298 36 33 \n", allButLast + lastNames + "\n"},
      // A score beyond an int reads as the nearest int, and ends the reading.
      {42, "George_W. Bush 2 2147483648 33 \n", allButLast + lastNames + "2147483647  0\n"},
      {42, "George_W. Bush 2 -99999999999 33 \n", allButLast + lastNames + "-2147483648  0\n"},
  };
  for (const auto& c : cases) {
    const std::string data = sampleDataWith(c.record, c.text);
    dir.write("in.txt", data);
    expectSession("show\nexit\n", damagedFrom(c.record) + kPrompt + c.table + kPrompt, data);
  }

  // At the number prompts and at a question, such numbers are refused.
  dir.write("in.txt", sampleData());
  expectSession(
      "sort\nswap\n2147483648\n99999999999\n-99999999999\n-2147483649\n4294967297\n1\n2147483690\n1\n"
      "done\nload\n2147483648\nn\nexit\n",
      kStart + kPrompt + kSortPrompt + numbered(sampleTable()) + kFirst + kRefused + kFirst + kRefused +
          kFirst + kRefused + kFirst + kRefused + kFirst + kRefused + kFirst + kSecond + kRefused + kSecond +
          kSortPrompt + kPrompt + kLoadQuestion + "Error: Invalid\n" + kLoadQuestion + kPrompt,
      sampleData());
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
  for (const char* name : {"finding_name_starting_with_zero_bytes"}) {
    SCOPED_TRACE(name);
    const std::string data = sourceFile(std::string("fuzz/corpus/data_file/") + name);
    ASSERT_NE("<missing>", data);
    for (President& p : prez) p = President();
    std::istringstream in(data);
    ASSERT_EQ(0, readRoster(in));
    const std::vector<std::string> names = allNames();
    std::ostringstream saved;
    writeRoster(saved);
    for (President& p : prez) p = President();
    std::istringstream back(saved.str());
    EXPECT_EQ(0, readRoster(back));
    EXPECT_EQ(names, allNames());
    std::ostringstream again;
    writeRoster(again);
    EXPECT_TRUE(again.str() == saved.str());
  }
}

// The end of input right at each prompt is in dialogue_test.cpp; here it
// comes after a refused answer, after blank lines, and inside a line.
TEST_F(HostileInput, EndOfInputInEveryDialogue) {
  const std::string data = sampleData();
  const std::string saving = kStart + kPrompt + "Saving...\n" + kSaveQuestion;
  const std::string swapping = kStart + kPrompt + kSortPrompt + numbered(sampleTable()) + kFirst;
  const struct {
    const char* where;
    std::string input, output;
  } cases[] = {
      {"load question", "load\n", kStart + kPrompt + kLoadQuestion + "\n"},
      {"load question after blank lines", "load\n \n\t\n", kStart + kPrompt + kLoadQuestion + "\n"},
      {"load question after a refused answer", "load\nx",
       kStart + kPrompt + kLoadQuestion + "Error: Invalid\n" + kLoadQuestion + "\n"},
      {"save question after a refused answer", "save\nq\n",
       saving + "Error: Invalid\n" + kSaveQuestion + "\n"},
      {"file name prompt after a refused name", "save\nn\nPRESIDENT RANKINGS.TXT\n",
       saving + kFileName + "Error: Invalid filename\n" + kFileName + "\n"},
      {"sort prompt after a command", "sort\nshow",
       kStart + kPrompt + kSortPrompt + numbered(sampleTable()) + kSortPrompt + "\n"},
      {"first number after a refused one", "sort\nswap\n0\n", swapping + kRefused + kFirst + "\n"},
      {"first number inside a number", "sort\nswap\n  1", swapping + kSecond + "\n"},
      {"second number after a refused one", "sort\nswap\n4\n43\n",
       swapping + kSecond + kRefused + kSecond + "\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.where);
    expectSession(c.input, c.output, data);
    EXPECT_EQ("in.txt\n", dir.listing());
  }

  // A last line without its line end is still a line: the name is taken.
  expectSession("save\nn\nlast", saving + kFileName + kSaved + kPrompt + "\n", data);
  EXPECT_EQ(sampleTable(), dir.read("last"));
}

#ifdef QUORVEL_FAULT_SHIM
// A read error on standard input ends the session as the end of input does,
// at every prompt; at the number prompts it used to ask again for ever. The
// error comes from a library preloaded into the program: standard input
// gives the bytes up to the prompt, then fails.
TEST_F(HostileInput, ReadErrorEndsTheSessionAtEveryPrompt) {
  const std::string saving = kStart + kPrompt + kSaving + kSaveQuestion;
  const std::string swapping = kStart + kPrompt + kSortPrompt + numbered(sampleTable()) + kFirst;
  const struct {
    const char* where;
    std::string input, output;
  } cases[] = {
      {"main prompt", "", kStart + kPrompt + "\n"},
      {"load question", "load\n", kStart + kPrompt + kLoadQuestion + "\n"},
      {"save question", "save\n", saving + "\n"},
      {"file name prompt", "save\nn\n", saving + kFileName + "\n"},
      {"sort prompt", "sort\n", kStart + kPrompt + kSortPrompt + "\n"},
      {"first number", "sort\nswap\n", swapping + "\n"},
      {"second number", "sort\nswap\n3\n", swapping + kSecond + "\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.where);
    RunOptions failing;
    failing.timeoutSeconds = 10;
    failing.environment = {"LD_PRELOAD=" QUORVEL_FAULT_SHIM,
                           "QUORVEL_FAULT_STDIN_BYTES=" + std::to_string(c.input.size())};
    // The sanitizer's runtime wants to come first; the library must, to be seen.
    const char* asan = std::getenv("ASAN_OPTIONS");
    failing.environment.push_back(std::string("ASAN_OPTIONS=") + (asan != nullptr ? asan : "") +
                                  ":verify_asan_link_order=0");
    const RunResult r = runProgram(dir, c.input + "exit\n", failing);
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(0, r.status);
    EXPECT_EQ(c.output, r.out.substr(0, 2000));
    EXPECT_EQ(sampleData(), dir.read("in.txt"));
  }
}
#endif

}  // namespace
