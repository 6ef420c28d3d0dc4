// Hostile input: huge lines, zero bytes and bytes 128 to 255, numbers beyond
// the range of an int, huge data files, and input that ends in the middle of
// every dialogue. The built program runs on each; none may crash, hang or lose
// data, and its output is compared exactly wherever it is determined.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "dialogue_texts.h"
#include "run_program.h"
#include "scratch_dir.h"
#include "session.h"

namespace {

const std::size_t kFiftyMegabytes = 50u << 20;

// The sample data with line `n` (from 1) replaced.
std::string sampleDataWith(int n, const std::string& record) {
  std::vector<std::string> records = lines(sampleData());
  records[n - 1] = record;
  return join(records);
}

class HostileInput : public testing::Test {
 protected:
  void SetUp() override { dir.write("in.txt", sampleData()); }

  ScratchDir dir;
  // The lines typed most often, with what the program shows in answer on the
  // sample.
  Step sortStep{"sort", kSortPrompt};
  Step swapStep{"swap", numbered(sampleTable()) + kFirst};
  Step saveStep{"save", kSaving + kSaveQuestion};
};

// A huge line is compared with the program's answer like any other; the
// failure messages show only 200 bytes around a difference.
TEST_F(HostileInput, FiftyMegabyteLines) {
  const std::string letters(kFiftyMegabytes, 'x'), digits(kFiftyMegabytes, '9');
  const std::string data = sampleData();
  const std::string swappedData = exchanged(data, 3, 7);  // as the data file records it
  struct {
    std::vector<Step> steps;
    std::string data;  // "in.txt" afterwards
  } cases[] = {
      {{{letters, kSorry + kPrompt}, {"exit", ""}}, data},
      {{sortStep, {letters, kSorry + kSortPrompt}, {"done", kPrompt}, {"exit", ""}}, data},
      // After the answer only 100 characters are discarded; the rest is a command line.
      {{{"load", kLoadQuestion}, {"y" + letters, kStart + kPrompt + kSorry + kPrompt}, {"exit", ""}}, data},
      // One number far beyond an int: refused once.
      {{sortStep,
        swapStep,
        {digits, kRefused + kFirst},
        {"3", kSecond},
        {"7", kSortPrompt},
        {"done", kPrompt},
        saveStep,
        {"y", kSaved + kPrompt},
        {"exit", ""}},
       swappedData},
      // A name no file system takes: the table is not written, the data is.
      {{saveStep,
        {"n", kFileName},
        {letters, couldNotWrite(letters, "File name too long") + kPrompt},
        {"exit", ""}},
       data},
  };
  for (auto& c : cases) {
    dir.write("in.txt", data);
    expectTranscript(dir, {kStart + kPrompt, std::move(c.steps)});  // moved, not copied: 50 MB lines
    EXPECT_TRUE(dir.read("in.txt") == c.data) << "in.txt";
  }
  EXPECT_EQ("President Rankings.txt\nin.txt\n", dir.listing());  // no temporary file left behind
}

TEST_F(HostileInput, ZeroAndHighBytesInCommandLines) {
  const std::string z(1, '\0');
  std::string high;
  for (int c = 128; c < 256; ++c) high += static_cast<char>(c);
  const std::string data = sampleData(), table = sampleTable();
  const std::vector<Step> cases[] = {
      // A line is compared up to its first zero byte.
      {{"exit" + z + "junk", ""}},
      {{"sort" + z, kSortPrompt}, {"done" + z + high, kPrompt}, {"exit", ""}},
      {{z + "exit", kSorry + kPrompt}, {"exit", ""}},
      {{z, kSorry + kPrompt}, {"exit", ""}},
      {{high, kSorry + kPrompt}, {"exit", ""}},
      {{"show\xff", kSorry + kPrompt}, {"exit", ""}},
      {{"\xe9xit", kSorry + kPrompt}, {"exit", ""}},
      {sortStep,
       {high, kSorry + kSortPrompt},
       {z + "done", kSorry + kSortPrompt},
       {"done", kPrompt},
       {"exit", ""}},
      // Neither a zero byte nor a high byte is an answer or white space.
      {{"load", kLoadQuestion},
       {z, kInvalid + kLoadQuestion},
       {"\xff", kInvalid + kLoadQuestion},
       {"n", kPrompt},
       {"exit", ""}},
      {sortStep,
       swapStep,
       {z + "3", kRefused + kFirst},
       {std::string("\xff") + "3", kRefused + kFirst},
       {"3" + z, kSecond},
       {"3", kSortPrompt},
       {"done", kPrompt},
       {"exit", ""}},
      // A file name is used up to its first zero byte; one that starts with it is empty.
      {saveStep,
       {"n", kFileName},
       {z + "abc", kBadFileName + kFileName},
       {"ta" + z + "ble", kSaved + kPrompt},
       {"exit", ""}},
  };
  for (const std::vector<Step>& steps : cases) {
    expectTranscript(dir, {kStart + kPrompt, steps});
    EXPECT_TRUE(dir.read("in.txt") == data) << "in.txt";
  }
  EXPECT_EQ(table, dir.read("ta"));
  EXPECT_EQ("in.txt\nta\n", dir.listing());

  // A name of high bytes is a file name like any other. (On Windows, where
  // they are no UTF-8, they are read in the ANSI code page, and name another
  // file here: NamesOutsideAscii.ATypedFileNameNamesTheFileOfItsCharacters.)
  if (windowsProgram()) return;
  expectTranscript(dir,
                   {kStart + kPrompt, {saveStep, {"n", kFileName}, {high, kSaved + kPrompt}, {"exit", ""}}});
  EXPECT_TRUE(dir.read("in.txt") == data) << "in.txt";
  EXPECT_EQ(table, dir.read(high));
}

// A row of the ranking table with the sample's column widths.
// Each name is written up to its first zero byte, and padded by its bytes
// there (in the C locale), or for the first name by `firstColumns` columns.
std::string row(const std::string& lname, const std::string& fname, const std::string& scores,
                std::size_t firstColumns = std::string::npos) {
  const std::size_t shownLast = lname.find('\0') == std::string::npos ? lname.size() : lname.find('\0');
  const std::size_t shownFirst = fname.find('\0') == std::string::npos ? fname.size() : fname.find('\0');
  if (firstColumns == std::string::npos) firstColumns = shownFirst;
  return std::string(15 - shownLast, ' ') + lname.substr(0, shownLast) + std::string(12 - firstColumns, ' ') +
         fname.substr(0, shownFirst) + scores + "\n";
}

TEST_F(HostileInput, ZeroAndHighBytesInTheDataFile) {
  const std::string z(1, '\0');
  const struct {
    std::string fname, lname;
    bool firstIsUtf8 = false;  // on Windows a name of valid UTF-8 takes its characters' columns
  } cases[] = {
      {"Jos\xc3\xa9", "\xff\x80\xfe", true},  // the last name is no UTF-8: 1252's, a column a byte
      {"Ge" + z + "orge", "Wa" + z + z + "ton"},
      {z + "George", z},  // shown as empty names, kept in full
      {"\x01\x02\x1f\x7f", "\x80"},
  };
  for (const auto& c : cases) {
    const std::string data = sampleDataWith(1, c.fname + " " + c.lname + " 3 3 2 2 \n");
    dir.write("in.txt", data);
    std::vector<std::string> rows = lines(sampleTable());
    rows[0] = windowsProgram() && c.firstIsUtf8 ? row(c.lname, c.fname, "  3  2  2", 4)
                                                : row(c.lname, c.fname, "  3  2  2");
    const std::string table = join(rows);
    std::swap(rows[0], rows[1]);
    // Saved after an exchange there and back, the file must stay byte for byte.
    expectTranscript(dir, {kStart + kPrompt,
                           {{"show", table + kPrompt},
                            sortStep,
                            {"swap", numbered(table) + kFirst},
                            {"1", kSecond},
                            {"2", kSortPrompt},
                            {"swap", numbered(join(rows)) + kFirst},
                            {"2", kSecond},
                            {"1", kSortPrompt},
                            {"done", kPrompt},
                            saveStep,
                            {"y", kSaved + kPrompt},
                            {"load", kStart + kPrompt},
                            {"show", table + kPrompt},
                            {"exit", ""}}});
    EXPECT_TRUE(dir.read("in.txt") == data) << "in.txt";
  }
}

// Names that would be commands to a terminal: at a terminal each control
// character is shown as '?' (scripts/terminal_test.sh), but through a pipe,
// in the table file and in in.txt every byte stays, in any locale; a name
// with a zero byte is written up to it, and padded by what is written.
TEST_F(HostileInput, ControlCharactersInNamesKeepEveryByteOffTheTerminal) {
  const std::string z(1, '\0');
  const struct {
    std::string fname, lname;
    std::string row;  // with the sample's widths, 15 and 12
  } records[] = {
      {"X\x1b[2JY", "Clear", "          Clear      X\x1b[2JY  4  5\n"},
      {"Red", "\x1b[31mRed", "       \x1b[31mRed         Red  4  5\n"},
      {"Title", "\x1b]0;pwned\x07", "     \x1b]0;pwned\x07       Title  4  5\n"},
      {"Bell\x07", "Del\x7f", "           Del\x7f       Bell\x07  4  5\n"},
      // A C1 control, two bytes in UTF-8, and a byte that is no UTF-8: each
      // byte a column, as in the C locale (on Windows the last is 1252's).
      {"C1\xc2\x9b", "Bad\xff", "           Bad\xff        C1\xc2\x9b  4  5\n"},
      {"A" + z + "\xc3\xa9", "Zero", "           Zero           A  4  5\n"},
  };
  std::vector<std::string> data = lines(sampleData());
  std::vector<std::string> rows = lines(sampleTable());
  for (std::size_t k = 0; k < std::size(records); ++k) {
    data[k] = records[k].fname + " " + records[k].lname + " 2 4 5 \n";
    rows[k] = records[k].row;
  }
  const std::string table = join(rows);
  for (const char* locale : {"LC_ALL=C.UTF-8", "LC_ALL=C"}) {
    SCOPED_TRACE(locale);
    dir.write("in.txt", join(data));
    RunOptions options;
    options.environment = {locale};
    expectTranscript(dir,
                     {kStart + kPrompt,
                      {{"show", table + kPrompt},
                       sortStep,
                       {"swap", numbered(table) + kFirst},
                       {"1", kSecond},
                       {"6", kSortPrompt},
                       {"swap", numbered(exchanged(table, 1, 6)) + kFirst},
                       {"6", kSecond},
                       {"1", kSortPrompt},
                       {"done", kPrompt},
                       saveStep,
                       {"y", kSaved + kPrompt},
                       {"exit", ""}}},
                     options);
    EXPECT_TRUE(dir.read(kTableFile) == table) << visible(dir.read(kTableFile));
    EXPECT_TRUE(dir.read("in.txt") == join(data)) << visible(dir.read("in.txt"));
  }
}

TEST_F(HostileInput, TenMegabyteDataFiles) {
  const std::string digits(10u << 20, '7');
  const struct {
    std::string data;
    std::vector<Step> steps;
  } cases[] = {
      // One word of 10 MB: a first name, and nothing after it.
      {digits, {{"exit", ""}}},
      // A count of 10 MB of digits is refused: the record keeps its names only.
      {"A B " + digits + "\n",
       {{"show", "  B  A\n" + join(std::vector<std::string>(41, "      \n")) + kPrompt}, {"exit", ""}}},
      // A score of 10 MB of digits.
      {"A B 1 " + digits + "\n", {{"exit", ""}}},
  };
  for (const auto& c : cases) {
    dir.write("in.txt", c.data);
    expectTranscript(dir, {damagedFrom(1) + kPrompt, c.steps});
    EXPECT_TRUE(dir.read("in.txt") == c.data) << "in.txt";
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
    expectTranscript(dir, {damagedFrom(c.record) + kPrompt, {{"show", c.table + kPrompt}, {"exit", ""}}});
    EXPECT_TRUE(dir.read("in.txt") == data) << "in.txt";
  }

  // At the number prompts and at a question, such numbers are refused.
  dir.write("in.txt", sampleData());
  expectTranscript(dir, {kStart + kPrompt,
                         {sortStep,
                          swapStep,
                          {"2147483648", kRefused + kFirst},
                          {"99999999999", kRefused + kFirst},
                          {"-99999999999", kRefused + kFirst},
                          {"-2147483649", kRefused + kFirst},
                          {"4294967297", kRefused + kFirst},
                          {"1", kSecond},
                          {"2147483690", kRefused + kSecond},
                          {"1", kSortPrompt},
                          {"done", kPrompt},
                          {"load", kLoadQuestion},
                          {"2147483648", kInvalid + kLoadQuestion},
                          {"n", kPrompt},
                          {"exit", ""}}});
  EXPECT_TRUE(dir.read("in.txt") == sampleData()) << "in.txt";
}

// The end of input right at each prompt is in dialogue_test.cpp; here it
// comes after a refused answer, after blank lines, and inside a line.
TEST_F(HostileInput, EndOfInputInEveryDialogue) {
  const std::string data = sampleData();
  const struct {
    const char* where;
    std::vector<Step> steps;
  } cases[] = {
      {"load question", {{"load", kLoadQuestion}, kEndOfInput}},
      {"load question after blank lines", {{"load", kLoadQuestion}, {" ", ""}, {"\t", ""}, kEndOfInput}},
      {"load question after a refused answer",
       {{"load", kLoadQuestion}, {"x", kInvalid + kLoadQuestion + "\n", false}}},
      {"save question after a refused answer", {saveStep, {"q", kInvalid + kSaveQuestion}, kEndOfInput}},
      {"file name prompt after a refused name",
       {saveStep, {"n", kFileName}, {"PRESIDENT RANKINGS.TXT", kBadFileName + kFileName}, kEndOfInput}},
      {"sort prompt after a command",
       {sortStep, {"show", numbered(sampleTable()) + kSortPrompt + "\n", false}}},
      {"first number after a refused one", {sortStep, swapStep, {"0", kRefused + kFirst}, kEndOfInput}},
      {"first number inside a number", {sortStep, swapStep, {"  1", kSecond + "\n", false}}},
      {"second number after a refused one",
       {sortStep, swapStep, {"4", kSecond}, {"43", kRefused + kSecond}, kEndOfInput}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.where);
    expectTranscript(dir, {kStart + kPrompt, c.steps});
    EXPECT_TRUE(dir.read("in.txt") == data) << "in.txt";
    EXPECT_EQ("in.txt\n", dir.listing());
  }

  // A last line without its line end is still a line: the name is taken.
  expectTranscript(
      dir, {kStart + kPrompt, {saveStep, {"n", kFileName}, {"last", kSaved + kPrompt + "\n", false}}});
  EXPECT_TRUE(dir.read("in.txt") == data) << "in.txt";
  EXPECT_EQ(sampleTable(), dir.read("last"));
}

#ifdef QUORVEL_FAULT_SHIM
// A read error on standard input ends the session as the end of input does,
// at every prompt; at the number prompts it used to ask again for ever. The
// error comes from a library preloaded into the program: standard input
// gives the bytes of the steps up to the prompt, then fails.
TEST_F(HostileInput, ReadErrorEndsTheSessionAtEveryPrompt) {
  if (windowsProgram()) {
    GTEST_SKIP() << "the failing reads come from a library preloaded into a Linux program";
  }
#ifdef _LIBCPP_VERSION
  GTEST_SKIP()
      << "libc++ reads standard input through stdio, whose reads the preloaded library does not fail";
#endif
  // The line typed at the prompt: its read fails, and the program ends the
  // line and exits as at the end of input.
  const Step failedRead{"exit", "\n"};
  const struct {
    const char* where;
    std::vector<Step> steps;  // typed before the read that fails
  } cases[] = {
      {"main prompt", {}},
      {"load question", {{"load", kLoadQuestion}}},
      {"save question", {saveStep}},
      {"file name prompt", {saveStep, {"n", kFileName}}},
      {"sort prompt", {sortStep}},
      {"first number", {sortStep, swapStep}},
      {"second number", {sortStep, swapStep, {"3", kSecond}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.where);
    RunOptions failing =
        withFaultLibrary({"QUORVEL_FAULT_STDIN_BYTES=" + std::to_string(typedInput(c.steps).size())});
    failing.timeoutSeconds = 10;
    std::vector<Step> steps = c.steps;
    steps.push_back(failedRead);
    expectTranscript(dir, {kStart + kPrompt, steps}, failing);
    EXPECT_EQ(sampleData(), dir.read("in.txt"));
  }
}
#endif

}  // namespace
