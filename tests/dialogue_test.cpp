// Whole dialogues, as a user sees them: the built program is started in a
// scratch folder with a given "in.txt", and each line typed is set beside what
// the program shows in answer; its whole output, its exit status and the
// files it leaves are compared.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "dialogue_texts.h"
#include "run_program.h"
#include "scratch_dir.h"
#include "session.h"

namespace {

class Dialogue : public testing::Test {
 protected:
  void SetUp() override { dir.write("in.txt", sampleData()); }

  // Runs `input`, for the checks that look at some of the output only.
  RunResult run(const std::string& input, const RunOptions& options = {}) {
    RunResult r = runProgram(dir, input, options);
    EXPECT_FALSE(r.timedOut) << "input: " << input.substr(0, 200);
    EXPECT_EQ("", r.err);
    r.out = screenText(r.out);
    return r;
  }

  ScratchDir dir;
};

// The steps `middle`, with the steps `before` typed first and `after` last.
std::vector<Step> between(std::vector<Step> before, const std::vector<Step>& middle,
                          const std::vector<Step>& after) {
  before.insert(before.end(), middle.begin(), middle.end());
  before.insert(before.end(), after.begin(), after.end());
  return before;
}

// ---------------------------------------------------------------------------
// The main prompt

TEST_F(Dialogue, StartsLoadedAndEndsOnEachExitWord) {
  const Step cases[] = {
      {"exit", ""},
      {"quit", ""},
      {"close", ""},
      // A last line without its line end.
      {"exit", "", false},
  };
  for (const Step& word : cases) expectTranscript(dir, {kStart + kPrompt, {word}});
  EXPECT_EQ(sampleData(), dir.read("in.txt"));
  EXPECT_EQ("in.txt\n", dir.listing());
}

TEST_F(Dialogue, EachCommandWordGivesItsOutput) {
  const Step cases[] = {
      {"about", kAbout + kPrompt},
      {"?", kHelp + kPrompt},
      {"help", kHelp + kPrompt},
      {"cmd", kHelp + kPrompt},
      {"man", kHelp + kPrompt},
      {"output", sampleTable() + kPrompt},
      {"show", sampleTable() + kPrompt},
      {"display", sampleTable() + kPrompt},
      {"ls", sampleTable() + kPrompt},
      {"show\r", sampleTable() + kPrompt},  // a line typed with a carriage return before its line end
      {"", kSorry + kPrompt},
      {"   ", kSorry + kPrompt},
      {"Load", kSorry + kPrompt},
      {"LOAD", kSorry + kPrompt},
      {" load", kSorry + kPrompt},
      {"load ", kSorry + kPrompt},
      {"load now", kSorry + kPrompt},
      {"exit\t", kSorry + kPrompt},
      {"Show", kSorry + kPrompt},
      {"done", kSorry + kPrompt},
      {"swap", kSorry + kPrompt},
      // Two carriage returns: one is dropped, the other stays. Windows reads
      // text with CR LF as the line end, so there the last one goes too.
      {"show\r\r", windowsProgram() ? sampleTable() + kPrompt : kSorry + kPrompt},
  };
  for (const Step& command : cases) expectTranscript(dir, {kStart + kPrompt, {command, {"exit", ""}}});
}

TEST_F(Dialogue, EndOfInputEndsOnANewLine) {
  expectTranscript(dir, {kStart + kPrompt, {kEndOfInput}});
  expectTranscript(dir, {kStart + kPrompt, {{"about", kAbout + kPrompt}, kEndOfInput}});
  // A last line without its line end.
  expectTranscript(dir, {kStart + kPrompt, {{"about", kAbout + kPrompt + "\n", false}}});
}

// ---------------------------------------------------------------------------
// Loading

TEST_F(Dialogue, LoadAsksUntilAnsweredAndNoLeavesTheRoster) {
  expectTranscript(dir, {kStart + kPrompt,
                         {{"load", kLoadQuestion},
                          {"ok", kInvalid + kLoadQuestion},
                          {"no", kPrompt},
                          {"show", sampleTable() + kPrompt},
                          {"exit", ""}}});
}

TEST_F(Dialogue, LoadReplies) {
  const std::string loaded = kStart + kPrompt;
  const std::string refused = kInvalid + kLoadQuestion;
  const std::vector<Step> cases[] = {
      {{"y", loaded}},
      {{"Y", loaded}},
      {{"yes", loaded}},
      {{"  \t y", loaded}},
      // Empty reply lines are passed over without a new question.
      {{"", ""}, {"", ""}, {"  ", ""}, {"y", loaded}},
      {{"n", kPrompt}},
      {{"N", kPrompt}},
      {{"no", kPrompt}},
      {{"x", refused}, {"maybe", refused}, {"1", refused}, {"n", kPrompt}},
      {{"ny", kPrompt}},  // only the first character counts
  };
  for (const std::vector<Step>& replies : cases) {
    expectTranscript(dir, {kStart + kPrompt, between({{"load", kLoadQuestion}}, replies, {{"exit", ""}})});
  }
}

TEST_F(Dialogue, AtMostOneHundredCharactersAfterAnAnswerAreDiscarded) {
  const std::string a99(99, 'a'), a100(100, 'a');
  // 99 more characters and the line end: all discarded.
  expectTranscript(dir, {kStart + kPrompt, {{"load", kLoadQuestion}, {"n" + a99, kPrompt}, {"exit", ""}}});
  // 100 more: the line end is left, an empty command line.
  expectTranscript(dir, {kStart + kPrompt,
                         {{"load", kLoadQuestion}, {"n" + a100, kPrompt + kSorry + kPrompt}, {"exit", ""}}});
  // After a refused answer, the question takes its answer from what is left
  // of the line: the "y" after the 100 characters.
  expectTranscript(dir, {kStart + kPrompt,
                         {{"load", kLoadQuestion},
                          {"x" + a100 + "y", kInvalid + kLoadQuestion + kStart + kPrompt},
                          {"exit", ""}}});
}

TEST_F(Dialogue, LoadRereadsTheFile) {
  expectTranscript(dir, {kStart + kPrompt,
                         {{"autosort", kPrompt},
                          {"load", kLoadQuestion},
                          {"y", kStart + kPrompt},
                          {"show", sampleTable() + kPrompt},
                          {"exit", ""}}});
}

TEST_F(Dialogue, MissingDataFileWaitsAndFails) {
  ScratchDir empty;
  const Step cases[] = {
      {"", ""},      // Enter
      {"exit", ""},  // any line
      kEndOfInput,   // at the end of input, a line end
  };
  for (const Step& pause : cases) {
    expectTranscript(empty, {kNotFound, {pause}, 1});
    EXPECT_EQ("", empty.listing());
  }
  // A reload that finds in.txt gone stops the same way: the ranking in
  // memory is lost, and the status says the program failed.
  expectLiveTranscript(
      dir, {kStart + kPrompt,
            {{"autosort", kPrompt},
             {"load", kLoadQuestion},
             {"y", kNotFound, true, [this] { ASSERT_EQ(0, std::remove(dir.file("in.txt").c_str())); }},
             {"", ""}},
            1});
  EXPECT_EQ("", dir.listing());
}

// An in.txt that is there but may not be read (mode 000, its owner the
// unprivileged user: root reads anything) cannot be opened either.
TEST_F(Dialogue, UnreadableDataFileWaitsAndFails) {
  if (windowsProgram()) GTEST_SKIP() << "permission bits are POSIX's";
  ASSERT_EQ(0, ::chmod(dir.file("in.txt").c_str(), 0));
  giveTo(dir, unprivilegedUser());
  RunOptions asUser;
  asUser.unprivileged = true;
  expectTranscript(dir, {kNotFound, {{"", ""}}, 1}, asUser);
  EXPECT_EQ("in.txt\n", dir.listing());
  EXPECT_EQ(0u, modeOf(dir.file("in.txt")));
}

// Arguments are looked at by nobody: `quorvel --help x` is the session that
// `quorvel` is, files included.
TEST_F(Dialogue, ArgumentsAreIgnored) {
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{}, {"--help", "x"}, {"-h"}, {"in.txt", "--version"}}) {
    ScratchDir d;
    d.write("in.txt", sampleData());
    RunOptions options;
    options.arguments = arguments;
    expectTranscript(d,
                     {kStart + kPrompt,
                      {{"show", sampleTable() + kPrompt},
                       {"about", kAbout + kPrompt},
                       {"autosort", kPrompt},
                       {"save", kSaving + kSaveQuestion},
                       {"y", kSaved + kPrompt},
                       {"exit", ""}}},
                     options);
    EXPECT_EQ("President Rankings.txt\nin.txt\n", d.listing());
    EXPECT_EQ("Abraham Lincoln 3 1 1 1 \n", lines(d.read("in.txt"))[0]);
  }
}

// The pause really waits: with standard input open and nothing typed, the
// program is still there half a second later; a line end ends it.
TEST(Pause, WaitsForALineEnd) {
  ScratchDir empty;
  RunningProgram program(empty);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_TRUE(program.running());
  EXPECT_EQ(kNotFound, screenText(program.output()));
  program.type("\n");
  EXPECT_EQ(1, program.wait());
  EXPECT_EQ(kNotFound, screenText(program.output()));
}

TEST_F(Dialogue, DamagedDataFileIsLoadedWithAWarning) {
  const std::vector<std::string> records = lines(sampleData());
  const struct {
    std::string data;
    std::string start;
  } cases[] = {
      {"", damagedFrom(1)},
      {join(std::vector<std::string>(records.begin(), records.begin() + 40)), damagedFrom(41)},
      {sampleData() + "Extra Person 1 1\n", kBeyondRosterStart},
  };
  for (const auto& c : cases) {
    dir.write("in.txt", c.data);
    expectTranscript(dir, {c.start + kPrompt, {{"exit", ""}}});
  }
}

TEST_F(Dialogue, EmptyDataFileShowsBlankRows) {
  dir.write("in.txt", "");
  std::string rows;
  for (int x = 0; x < 42; ++x) rows += "    \n";  // two empty names in columns of width 2
  expectTranscript(dir, {damagedFrom(1) + kPrompt, {{"show", rows + kPrompt}, {"exit", ""}}});
}

// ---------------------------------------------------------------------------
// Automatic ordering

// The ordered table is checked at its telling rows only: the output is split
// into its rows here instead of being compared whole.
TEST_F(Dialogue, AutosortIsSilentAndOrdersByAverage) {
  const RunResult r = run("autosort\nshow\nexit\n");
  EXPECT_EQ(0, r.status);
  const std::string before = kStart + kPrompt + kPrompt;
  ASSERT_GT(r.out.size(), before.size() + kPrompt.size());
  EXPECT_EQ(before, r.out.substr(0, before.size()));
  EXPECT_EQ(kPrompt, r.out.substr(r.out.size() - kPrompt.size()));
  const std::vector<std::string> rows =
      lines(r.out.substr(before.size(), r.out.size() - before.size() - kPrompt.size()));
  ASSERT_EQ(42u, rows.size());
  EXPECT_EQ("        Lincoln     Abraham  1  1  1\n", rows[0]);
  EXPECT_EQ("     Washington      George  3  2  2\n", rows[1]);
  EXPECT_EQ("      Roosevelt    Franklin  2  3  3\n", rows[2]);
  EXPECT_EQ("           Bush   George_W. 36 33\n", rows[33]);  // two scores, average 34.5
  EXPECT_EQ("       Buchanan       James 41 42 43\n", rows[41]);
}

// ---------------------------------------------------------------------------
// The ordering sub-shell

TEST_F(Dialogue, WholeExchangeWithARefusedNumber) {
  const std::string after = exchanged(sampleTable(), 3, 7);
  expectTranscript(dir, {kStart + kPrompt,
                         {{"sort", kSortPrompt},
                          {"swap", numbered(sampleTable()) + kFirst},
                          {"0", kRefused + kFirst},
                          {"3", kSecond},
                          {"7", kSortPrompt},
                          {"show", numbered(after) + kSortPrompt},
                          {"exit", kPrompt},
                          {"show", after + kPrompt},
                          {"exit", ""}}});
}

TEST_F(Dialogue, NumberPrompts) {
  const std::string a100(100, 'a');
  const std::string first = kRefused + kFirst, second = kRefused + kSecond;  // after a refused number
  const struct {
    std::vector<Step> numbers;  // typed after "swap"
    int a, b;                   // the positions exchanged
  } cases[] = {
      {{{"1", kSecond}, {"42", kSortPrompt}}, 1, 42},
      {{{"43", first}, {"-1", first}, {"0", first}, {"2", kSecond}, {"2", kSortPrompt}}, 2, 2},
      {{{"5", kSecond}, {"43", second}, {"-2147483648", second}, {"9", kSortPrompt}}, 5, 9},
      {{{"5 7", kSecond}, {"9", kSortPrompt}}, 5, 9},  // the rest of the line is discarded
      // Empty lines are passed over.
      {{{"12abc", kSecond}, {"", ""}, {" ", ""}, {"13", kSortPrompt}}, 12, 13},
      {{{"abc", first}, {"2", kSecond}, {"2", kSortPrompt}}, 2, 2},           // not a number
      {{{"2", kSecond}, {"99999999999", second}, {"3", kSortPrompt}}, 2, 3},  // beyond an int
      // Only 100 characters after a number are discarded: the 7 after them on
      // the same line is the second number.
      {{{"2" + a100 + "7", kSecond + kSortPrompt}}, 2, 7},
      {{{"3", kSecond}, {"3", kSortPrompt}}, 3, 3},
  };
  const std::vector<Step> startSwap = {{"sort", kSortPrompt}, {"swap", numbered(sampleTable()) + kFirst}};
  for (const auto& c : cases) {
    const std::string after = exchanged(sampleTable(), c.a, c.b);
    const std::vector<Step> showAndLeave = {
        {"show", numbered(after) + kSortPrompt}, {"done", kPrompt}, kEndOfInput};
    expectTranscript(dir, {kStart + kPrompt, between(startSwap, c.numbers, showAndLeave)});
  }
}

TEST_F(Dialogue, SubShellCommands) {
  const Step cases[] = {
      {"?", kSortHelp + kSortPrompt},
      {"help", kSortHelp + kSortPrompt},
      {"cmd", kSortHelp + kSortPrompt},
      {"man", kSortHelp + kSortPrompt},
      {"ls", numbered(sampleTable()) + kSortPrompt},
      {"display", numbered(sampleTable()) + kSortPrompt},
      {"output", numbered(sampleTable()) + kSortPrompt},
      {"show\r", numbered(sampleTable()) + kSortPrompt},
      {"", kSorry + kSortPrompt},
      {"load", kSorry + kSortPrompt},
      {"sort", kSorry + kSortPrompt},
      {"autosort", kSorry + kSortPrompt},
      {"about", kSorry + kSortPrompt},
      {"Show", kSorry + kSortPrompt},
      {" show", kSorry + kSortPrompt},
  };
  for (const Step& command : cases) {
    expectTranscript(dir,
                     {kStart + kPrompt, {{"sort", kSortPrompt}, command, {"exit", kPrompt}, {"exit", ""}}});
  }
}

TEST_F(Dialogue, EachLeavingWordReturnsToTheMainPrompt) {
  for (const char* word : {"exit", "quit", "close", "done"}) {
    expectTranscript(dir, {kStart + kPrompt,
                           {{"sort", kSortPrompt},
                            {word, kPrompt},
                            {"show", sampleTable() + kPrompt},
                            {"sort", kSortPrompt},
                            {"switch", numbered(sampleTable()) + kFirst},
                            {"1", kSecond},
                            {"2", kSortPrompt},
                            {"done", kPrompt},
                            {"exit", ""}}});
  }
}

TEST_F(Dialogue, EndOfInputInTheSubShellExchangesNothing) {
  const Step sortStep{"sort", kSortPrompt};
  const Step swapStep{"swap", numbered(sampleTable()) + kFirst};
  const std::vector<Step> cases[] = {
      {sortStep, kEndOfInput},
      {sortStep, swapStep, kEndOfInput},
      {sortStep, swapStep, {"4", kSecond}, kEndOfInput},
      {sortStep, swapStep, {"4", kSecond}, {"  ", ""}, kEndOfInput},
      {sortStep, swapStep, {"4", kSecond}, {"-", "\n", false}},
  };
  for (const std::vector<Step>& steps : cases) {
    expectTranscript(dir, {kStart + kPrompt, steps});
    EXPECT_EQ(sampleData(), dir.read("in.txt"));
  }
}

// ---------------------------------------------------------------------------
// Saving

TEST_F(Dialogue, SaveToTheDefaultFile) {
  expectTranscript(
      dir, {kStart + kPrompt, {{"save", kSaving + kSaveQuestion}, {"y", kSaved + kPrompt}, {"exit", ""}}});
  EXPECT_EQ(sampleTable(), dir.read(kTableFile));
  EXPECT_EQ(sampleData(), dir.read("in.txt"));
  EXPECT_EQ("President Rankings.txt\nin.txt\n", dir.listing());
}

TEST_F(Dialogue, SaveAnswers) {
  const std::vector<Step> cases[] = {
      {{"yes", kSaved + kPrompt}},
      {{"", ""}, {" ", ""}, {"Y", kSaved + kPrompt}},
      {{"maybe", kInvalid + kSaveQuestion}, {"y", kSaved + kPrompt}},
  };
  for (const std::vector<Step>& replies : cases) {
    expectTranscript(
        dir, {kStart + kPrompt, between({{"save", kSaving + kSaveQuestion}}, replies, {{"exit", ""}})});
    EXPECT_EQ(sampleTable(), dir.read(kTableFile));
  }
}

TEST_F(Dialogue, SaveKeepsTheOrderForTheNextStart) {
  const std::string sortedTable = exchanged(sampleTable(), 1, 16);
  expectTranscript(dir, {kStart + kPrompt,
                         {{"sort", kSortPrompt},
                          {"swap", numbered(sampleTable()) + kFirst},
                          {"1", kSecond},
                          {"16", kSortPrompt},
                          {"exit", kPrompt},
                          {"save", kSaving + kSaveQuestion},
                          {"y", kSaved + kPrompt},
                          {"exit", ""}}});
  EXPECT_EQ(exchanged(sampleData(), 1, 16), dir.read("in.txt"));
  EXPECT_EQ(sortedTable, dir.read(kTableFile));
  expectTranscript(dir, {kStart + kPrompt, {{"show", sortedTable + kPrompt}, {"exit", ""}}});
}

TEST_F(Dialogue, SavingTwiceWritesTheSameFiles) {
  expectTranscript(
      dir,
      {kStart + kPrompt,
       {{"autosort", kPrompt}, {"save", kSaving + kSaveQuestion}, {"y", kSaved + kPrompt}, {"exit", ""}}});
  const std::string table = dir.read(kTableFile), data = dir.read("in.txt");
  EXPECT_NE(sampleData(), data);
  expectTranscript(dir, {kStart + kPrompt,
                         {{"save", kSaving + kSaveQuestion},
                          {"y", kSaved + kPrompt},
                          {"save", kSaving + kSaveQuestion},
                          {"y", kSaved + kPrompt},
                          {"exit", ""}}});
  EXPECT_EQ(table, dir.read(kTableFile));
  EXPECT_EQ(data, dir.read("in.txt"));
}

TEST_F(Dialogue, SaveUnderATypedName) {
  const std::string refused = kBadFileName + kFileName;
  expectTranscript(dir, {kStart + kPrompt,
                         {{"save", kSaving + kSaveQuestion},
                          {"n", kFileName},
                          {"", refused},
                          {"President Rankings.txt", refused},
                          {"PRESIDENT rankings.TXT", refused},
                          {"My Table 2.TXT", kSaved + kPrompt},
                          {"exit", ""}}});
  EXPECT_EQ(sampleTable(), dir.read("My Table 2.TXT"));
  EXPECT_EQ("My Table 2.TXT\nin.txt\n", dir.listing());

  expectTranscript(dir, {kStart + kPrompt,
                         {{"save", kSaving + kSaveQuestion},
                          {"n", kFileName},
                          {"windows.txt\r", kSaved + kPrompt},
                          {"exit", ""}}});
  EXPECT_TRUE(dir.exists("windows.txt"));

  // Blanks around the name are the name's, as typed (Windows itself drops
  // those at its end from any file name).
  ScratchDir blanks;
  blanks.write("in.txt", sampleData());
  expectTranscript(blanks, {kStart + kPrompt,
                            {{"save", kSaving + kSaveQuestion},
                             {"n", kFileName},
                             {"  Blank Ends.txt  ", kSaved + kPrompt},
                             {"exit", ""}}});
  const std::string named = windowsProgram() ? "  Blank Ends.txt" : "  Blank Ends.txt  ";
  EXPECT_EQ(named + "\nin.txt\n", blanks.listing());
  EXPECT_EQ(sampleTable(), blanks.read(named));

  // A name of blanks only is not the empty name: it is taken as typed, and
  // makes a file of that name; on Windows, which drops them all, nothing is
  // left to name a file, and the table file is reported not written.
  ScratchDir onlyBlanks;
  onlyBlanks.write("in.txt", sampleData());
  expectTranscript(onlyBlanks,
                   {kStart + kPrompt,
                    {{"save", kSaving + kSaveQuestion},
                     {"n", kFileName},
                     {"   ", (windowsProgram() ? couldNotWrite("   ", "REASON") : kSaved) + kPrompt},
                     {"exit", ""}}});
  EXPECT_EQ(windowsProgram() ? "in.txt\n" : "   \nin.txt\n", onlyBlanks.listing());
  if (!windowsProgram()) EXPECT_EQ(sampleTable(), onlyBlanks.read("   "));
  EXPECT_EQ(sampleData(), onlyBlanks.read("in.txt"));
}

TEST_F(Dialogue, TableFileNamedLikeTheDataFileEndsWithTheData) {
  expectTranscript(dir, {kStart + kPrompt,
                         {{"autosort", kPrompt},
                          {"save", kSaving + kSaveQuestion},
                          {"n", kFileName},
                          {"in.txt", kSaved + kPrompt},
                          {"exit", ""}}});
  EXPECT_EQ("in.txt\n", dir.listing());
  const std::string data = dir.read("in.txt");
  EXPECT_EQ(42u, lines(data).size());
  EXPECT_EQ("Abraham Lincoln 3 1 1 1 \n", lines(data)[0]);
}

TEST_F(Dialogue, SavedMarkDecidesWhetherLoadAsks) {
  const Step save{"save", kSaving + kSaveQuestion};
  const Step yes{"y", kSaved + kPrompt};
  // Saved: load at once. An exchange in the sub-shell keeps the mark.
  expectTranscript(dir, {kStart + kPrompt,
                         {save,
                          yes,
                          {"sort", kSortPrompt},
                          {"swap", numbered(sampleTable()) + kFirst},
                          {"1", kSecond},
                          {"2", kSortPrompt},
                          {"exit", kPrompt},
                          {"load", kStart + kPrompt},
                          {"exit", ""}}});
  // An automatic ordering clears it, and so does a load.
  expectTranscript(
      dir, {kStart + kPrompt,
            {save, yes, {"autosort", kPrompt}, {"load", kLoadQuestion}, {"n", kPrompt}, {"exit", ""}}});
  expectTranscript(
      dir, {kStart + kPrompt,
            {save, yes, {"load", kStart + kPrompt}, {"load", kLoadQuestion}, {"n", kPrompt}, {"exit", ""}}});
}

TEST_F(Dialogue, SaveKeepsThePermissionsOfTheDataFile) {
  if (windowsProgram()) GTEST_SKIP() << "permission bits are POSIX's";
  ASSERT_EQ(0, ::chmod(dir.file("in.txt").c_str(), 0604));
  expectTranscript(
      dir,
      {kStart + kPrompt,
       {{"autosort", kPrompt}, {"save", kSaving + kSaveQuestion}, {"y", kSaved + kPrompt}, {"exit", ""}}});
  struct stat st = {};
  ASSERT_EQ(0, ::stat(dir.file("in.txt").c_str(), &st));
  EXPECT_EQ(0604u, st.st_mode & 07777);
}

TEST_F(Dialogue, TableFileThatCannotBeWrittenIsReportedAndTheDataStillSaved) {
  expectTranscript(
      dir, {kStart + kPrompt,
            {{"autosort", kPrompt},
             {"save", kSaving + kSaveQuestion},
             {"n", kFileName},
             {"nowhere/table.txt", couldNotWrite("nowhere/table.txt", "No such file or directory") + kPrompt},
             {"load", kStart + kPrompt},
             {"exit", ""}}});
  EXPECT_EQ("Abraham Lincoln 3 1 1 1 \n", lines(dir.read("in.txt"))[0]);
  EXPECT_EQ("in.txt\n", dir.listing());
}

TEST_F(Dialogue, FullDiskLeavesTheDataFileAsItWas) {
  // A file size limit below the size of either file: every write fails.
  RunOptions small;
  small.fileSizeLimit = 100;
  expectTranscript(dir,
                   {kStart + kPrompt,
                    {{"autosort", kPrompt},
                     {"save", kSaving + kSaveQuestion},
                     {"y", couldNotWrite(kTableFile, "File too large") +
                               couldNotWrite("in.txt", "File too large") + kPrompt},
                     {"load", kLoadQuestion},
                     {"n", kPrompt},
                     {"exit", ""}}},
                   small);
  EXPECT_EQ(sampleData(), dir.read("in.txt"));
  EXPECT_EQ("in.txt\n", dir.listing());  // no temporary file left behind
}

// A folder in the data file's place, or a link to one, is no data file: the
// load finds no in.txt, at start and at a reload, and the program ends as
// when in.txt is missing. The folder stays.
TEST_F(Dialogue, AFolderNamedInTxtIsNoDataFile) {
  std::vector<std::function<void(const ScratchDir&)>> folders = {
      [](const ScratchDir& d) { ASSERT_EQ(0, ::mkdir(d.file("in.txt").c_str(), 0755)); }};
  if (!windowsProgram()) {
    folders.emplace_back([](const ScratchDir& d) {
      ASSERT_EQ(0, ::mkdir(d.file("folder").c_str(), 0755));
      ASSERT_EQ(0, ::symlink("folder", d.file("in.txt").c_str()));
    });
  }
  for (const auto& makeFolder : folders) {
    ScratchDir odd;
    makeFolder(odd);
    const std::string listing = odd.listing();
    expectTranscript(odd, {kNotFound, {{"", ""}}, 1});
    EXPECT_EQ(listing, odd.listing());

    // Saved, then in.txt replaced by a folder: the reload does not put empty
    // names over the ranking in memory.
    ScratchDir saved;
    saved.write("in.txt", sampleData());
    expectLiveTranscript(saved, {kStart + kPrompt,
                                 {{"save", kSaving + kSaveQuestion},
                                  {"y", kSaved + kPrompt},
                                  {"load", kNotFound, true,
                                   [&] {
                                     ASSERT_EQ(0, std::remove(saved.file("in.txt").c_str()));
                                     makeFolder(saved);
                                   }},
                                  {"", ""}},
                                 1});
    EXPECT_EQ(sampleTable(), saved.read(kTableFile));
    EXPECT_EQ(kTableFile + "\n" + listing, saved.listing());
  }
}

TEST_F(Dialogue, EndOfInputAbandonsTheSave) {
  const Step save{"save", kSaving + kSaveQuestion};
  const std::vector<Step> cases[] = {
      {save, kEndOfInput},
      {save, {"", ""}, {"  ", ""}, kEndOfInput},
      {save, {"n", kFileName}, kEndOfInput},
      {save, {"n", kFileName}, {"", kBadFileName + kFileName}, kEndOfInput},
      // A carriage return alone is the line end of a DOS line: an empty name.
      {save, {"n", kFileName}, {"\r", kBadFileName + kFileName}, kEndOfInput},
  };
  for (const std::vector<Step>& steps : cases) {
    expectTranscript(dir, {kStart + kPrompt, steps});
    EXPECT_EQ("in.txt\n", dir.listing());
    EXPECT_EQ(sampleData(), dir.read("in.txt"));
  }
}

}  // namespace
