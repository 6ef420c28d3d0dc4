// Whole dialogues, as a user sees them: the built program is started in a
// scratch folder with a given "in.txt" and standard input, and its whole
// standard output, its exit status and the files it leaves are compared.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <sstream>
#include <string>
#include <vector>

#include "dialogue_texts.h"
#include "run_program.h"
#include "shell.h"

namespace {

class Dialogue : public testing::Test {
 protected:
  void SetUp() override { dir.write("in.txt", sampleData()); }

  RunResult run(const std::string& input, const RunOptions& options = {}) {
    RunResult r = runProgram(dir, input, options);
    EXPECT_FALSE(r.timedOut) << "input: " << input.substr(0, 200);
    EXPECT_EQ("", r.err);
    return r;
  }

  // Runs `input` and expects the whole output and exit status 0.
  void expectSession(const std::string& input, const std::string& output) {
    const RunResult r = run(input);
    EXPECT_EQ(output, r.out) << "input: " << input.substr(0, 200);
    EXPECT_EQ(0, r.status) << "input: " << input.substr(0, 200);
  }

  ScratchDir dir;
};

// ---------------------------------------------------------------------------
// The main prompt

TEST_F(Dialogue, StartsLoadedAndEndsOnEachExitWord) {
  for (const char* word : {"exit\n", "quit\n", "close\n", "exit"}) {
    expectSession(word, kStart + kPrompt);
  }
  EXPECT_EQ(sampleData(), dir.read("in.txt"));
  EXPECT_EQ("in.txt\n", dir.listing());
}

TEST_F(Dialogue, EachCommandWordGivesItsOutput) {
  const struct {
    const char* line;
    std::string output;
  } cases[] = {
      {"about", kAbout},
      {"?", kHelp},
      {"help", kHelp},
      {"cmd", kHelp},
      {"man", kHelp},
      {"output", sampleTable()},
      {"show", sampleTable()},
      {"display", sampleTable()},
      {"ls", sampleTable()},
      {"show\r", sampleTable()},  // a line typed with a carriage return before its line end
      {"", kSorry},
      {"   ", kSorry},
      {"Load", kSorry},
      {"LOAD", kSorry},
      {" load", kSorry},
      {"load ", kSorry},
      {"load now", kSorry},
      {"exit\t", kSorry},
      {"Show", kSorry},
      {"done", kSorry},
      {"swap", kSorry},
      {"show\r\r", kSorry},
  };
  for (const auto& c : cases) {
    expectSession(std::string(c.line) + "\nexit\n", kStart + kPrompt + c.output + kPrompt);
  }
}

TEST_F(Dialogue, EndOfInputEndsOnANewLine) {
  expectSession("", kStart + kPrompt + "\n");
  expectSession("about\n", kStart + kPrompt + kAbout + kPrompt + "\n");
  expectSession("about", kStart + kPrompt + kAbout + kPrompt + "\n");  // a last line without its line end
}

// ---------------------------------------------------------------------------
// Loading

TEST_F(Dialogue, LoadAsksUntilAnsweredAndNoLeavesTheRoster) {
  expectSession("load\nok\nno\nshow\nexit\n", kStart + kPrompt + kLoadQuestion + "Error: Invalid\n" +
                                                  kLoadQuestion + kPrompt + sampleTable() + kPrompt);
}

TEST_F(Dialogue, LoadReplies) {
  const std::string loaded = kLoadQuestion + kStart;
  const std::string refused = kLoadQuestion + "Error: Invalid\n";
  const struct {
    const char* replies;
    std::string output;
  } cases[] = {
      {"y\n", loaded},         {"Y\n", loaded},
      {"yes\n", loaded},       {"  \t y\n", loaded},
      {"\n\n  \ny\n", loaded},  // empty reply lines are passed over without a new question
      {"n\n", kLoadQuestion},  {"N\n", kLoadQuestion},
      {"no\n", kLoadQuestion}, {"x\nmaybe\n1\nn\n", refused + refused + refused + kLoadQuestion},
      {"ny\n", kLoadQuestion},  // only the first character counts
  };
  for (const auto& c : cases) {
    expectSession(std::string("load\n") + c.replies + "exit\n", kStart + kPrompt + c.output + kPrompt);
  }
}

TEST_F(Dialogue, AtMostOneHundredCharactersAfterAnAnswerAreDiscarded) {
  const std::string a99(99, 'a'), a100(100, 'a');
  // 99 more characters and the line end: all discarded.
  expectSession("load\nn" + a99 + "\nexit\n", kStart + kPrompt + kLoadQuestion + kPrompt);
  // 100 more: the line end is left, an empty command line.
  expectSession("load\nn" + a100 + "\nexit\n", kStart + kPrompt + kLoadQuestion + kPrompt + kSorry + kPrompt);
  // After a refused answer, the question takes its answer from what is left.
  expectSession("load\nx" + a100 + "y\nexit\n",
                kStart + kPrompt + kLoadQuestion + "Error: Invalid\n" + kLoadQuestion + kStart + kPrompt);
}

TEST_F(Dialogue, LoadRereadsTheFile) {
  expectSession("autosort\nload\ny\nshow\nexit\n",
                kStart + kPrompt + kPrompt + kLoadQuestion + kStart + kPrompt + sampleTable() + kPrompt);
}

TEST_F(Dialogue, MissingDataFileWaitsAndFails) {
  ScratchDir empty;
  const struct {
    const char* input;
    const char* after;                                   // what follows the pause
  } cases[] = {{"\n", ""}, {"exit\n", ""}, {"", "\n"}};  // at the end of input, a line end
  for (const auto& c : cases) {
    const char* input = c.input;
    const RunResult r = runProgram(empty, input);
    EXPECT_EQ(std::string("Loading...\nError: File Not Found\nPress Enter to continue . . . ") + c.after,
              r.out)
        << input;
    EXPECT_EQ(1, r.status) << input;
    EXPECT_EQ("", empty.listing());
  }
}

TEST_F(Dialogue, DamagedDataFileIsLoadedWithAWarning) {
  const std::vector<std::string> records = lines(sampleData());
  const struct {
    std::string data;
    std::string warning;
  } cases[] = {
      {"", "Warning: in.txt is incomplete or damaged from record 1 on.\n"},
      {join(std::vector<std::string>(records.begin(), records.begin() + 40)),
       "Warning: in.txt is incomplete or damaged from record 41 on.\n"},
      {sampleData() + "Extra Person 1 1\n", ""},
  };
  for (const auto& c : cases) {
    dir.write("in.txt", c.data);
    expectSession("exit\n", "Loading...\n" + c.warning + "Data Loaded.\n" + kPrompt);
  }
}

TEST_F(Dialogue, EmptyDataFileShowsBlankRows) {
  dir.write("in.txt", "");
  const RunResult r = run("show\nexit\n");
  std::string rows;
  for (int x = 0; x < 42; ++x) rows += "    \n";  // two empty names in columns of width 2
  EXPECT_EQ("Loading...\nWarning: in.txt is incomplete or damaged from record 1 on.\nData Loaded.\n" +
                kPrompt + rows + kPrompt,
            r.out);
}

// ---------------------------------------------------------------------------
// Automatic ordering

TEST_F(Dialogue, AutosortIsSilentAndOrdersByAverage) {
  const RunResult r = run("autosort\nshow\nexit\n");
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
  expectSession("sort\nswap\n0\n3\n7\nshow\nexit\nshow\nexit\n",
                kStart + kPrompt + kSortPrompt + numbered(sampleTable()) + kFirst + "Error: Invalid!\n" +
                    kFirst + kSecond + kSortPrompt + numbered(after) + kSortPrompt + kPrompt + after +
                    kPrompt);
}

TEST_F(Dialogue, NumberPrompts) {
  const std::string a100(100, 'a');
  const std::string bad = "Error: Invalid!\n";
  const struct {
    std::string typed;  // after "swap"
    std::string prompts;
    int a, b;  // the positions exchanged
  } cases[] = {
      {"1\n42\n", kFirst + kSecond, 1, 42},
      {"43\n-1\n0\n2\n2\n", kFirst + bad + kFirst + bad + kFirst + bad + kFirst + kSecond, 2, 2},
      {"5\n43\n-2147483648\n9\n", kFirst + kSecond + bad + kSecond + bad + kSecond, 5, 9},
      {"5 7\n9\n", kFirst + kSecond, 5, 9},                             // the rest of the line is discarded
      {"12abc\n\n \n13\n", kFirst + kSecond, 12, 13},                   // empty lines are passed over
      {"abc\n2\n2\n", kFirst + bad + kFirst + kSecond, 2, 2},           // not a number
      {"2\n99999999999\n3\n", kFirst + kSecond + bad + kSecond, 2, 3},  // beyond an int
      {"2" + a100 + "7\n", kFirst + kSecond, 2, 7},                     // only 100 characters are discarded
      {"3\n3\n", kFirst + kSecond, 3, 3},
  };
  for (const auto& c : cases) {
    const std::string after = exchanged(sampleTable(), c.a, c.b);
    expectSession("sort\nswap\n" + c.typed + "show\ndone\n",
                  kStart + kPrompt + kSortPrompt + numbered(sampleTable()) + c.prompts + kSortPrompt +
                      numbered(after) + kSortPrompt + kPrompt + "\n");
  }
}

TEST_F(Dialogue, SubShellCommands) {
  const struct {
    const char* line;
    std::string output;
  } cases[] = {
      {"?", kSortHelp},
      {"help", kSortHelp},
      {"cmd", kSortHelp},
      {"man", kSortHelp},
      {"ls", numbered(sampleTable())},
      {"display", numbered(sampleTable())},
      {"output", numbered(sampleTable())},
      {"show\r", numbered(sampleTable())},
      {"", kSorry},
      {"load", kSorry},
      {"sort", kSorry},
      {"autosort", kSorry},
      {"about", kSorry},
      {"Show", kSorry},
      {" show", kSorry},
  };
  for (const auto& c : cases) {
    expectSession(std::string("sort\n") + c.line + "\nexit\nexit\n",
                  kStart + kPrompt + kSortPrompt + c.output + kSortPrompt + kPrompt);
  }
}

TEST_F(Dialogue, EachLeavingWordReturnsToTheMainPrompt) {
  for (const char* word : {"exit", "quit", "close", "done"}) {
    expectSession(std::string("sort\n") + word + "\nshow\nsort\nswitch\n1\n2\ndone\nexit\n",
                  kStart + kPrompt + kSortPrompt + kPrompt + sampleTable() + kPrompt + kSortPrompt +
                      numbered(sampleTable()) + kFirst + kSecond + kSortPrompt + kPrompt);
  }
}

TEST_F(Dialogue, EndOfInputInTheSubShellExchangesNothing) {
  const std::string start = kStart + kPrompt + kSortPrompt;
  const std::string shown = start + numbered(sampleTable());
  const struct {
    const char* input;
    std::string output;
  } cases[] = {
      {"sort\n", start + "\n"},
      {"sort\nswap\n", shown + kFirst + "\n"},
      {"sort\nswap\n4\n", shown + kFirst + kSecond + "\n"},
      {"sort\nswap\n4\n  \n", shown + kFirst + kSecond + "\n"},
      {"sort\nswap\n4\n-", shown + kFirst + kSecond + "\n"},
  };
  for (const auto& c : cases) {
    expectSession(std::string(c.input), c.output);
    EXPECT_EQ(sampleData(), dir.read("in.txt"));
  }
}

// ---------------------------------------------------------------------------
// Saving

TEST_F(Dialogue, SaveToTheDefaultFile) {
  expectSession("save\ny\nexit\n",
                kStart + kPrompt + "Saving...\n" + kSaveQuestion + "Save complete.\n" + kPrompt);
  EXPECT_EQ(sampleTable(), dir.read(kTableFile));
  EXPECT_EQ(sampleData(), dir.read("in.txt"));
  EXPECT_EQ("President Rankings.txt\nin.txt\n", dir.listing());
}

TEST_F(Dialogue, SaveAnswers) {
  const std::string saved = "Saving...\n" + kSaveQuestion;
  const struct {
    const char* replies;
    std::string output;
  } cases[] = {
      {"yes\n", saved + "Save complete.\n"},
      {"\n \nY\n", saved + "Save complete.\n"},
      {"maybe\ny\n", saved + "Error: Invalid\n" + kSaveQuestion + "Save complete.\n"},
  };
  for (const auto& c : cases) {
    expectSession(std::string("save\n") + c.replies + "exit\n", kStart + kPrompt + c.output + kPrompt);
    EXPECT_EQ(sampleTable(), dir.read(kTableFile));
  }
}

TEST_F(Dialogue, SaveKeepsTheOrderForTheNextStart) {
  const std::string sortedTable = exchanged(sampleTable(), 1, 16);
  expectSession("sort\nswap\n1\n16\nexit\nsave\ny\nexit\n",
                kStart + kPrompt + kSortPrompt + numbered(sampleTable()) + kFirst + kSecond + kSortPrompt +
                    kPrompt + "Saving...\n" + kSaveQuestion + "Save complete.\n" + kPrompt);
  EXPECT_EQ(exchanged(sampleData(), 1, 16), dir.read("in.txt"));
  EXPECT_EQ(sortedTable, dir.read(kTableFile));
  expectSession("show\nexit\n", kStart + kPrompt + sortedTable + kPrompt);
}

TEST_F(Dialogue, SavingTwiceWritesTheSameFiles) {
  expectSession("autosort\nsave\ny\nexit\n",
                kStart + kPrompt + kPrompt + "Saving...\n" + kSaveQuestion + "Save complete.\n" + kPrompt);
  const std::string table = dir.read(kTableFile), data = dir.read("in.txt");
  EXPECT_NE(sampleData(), data);
  expectSession("save\ny\nsave\ny\nexit\n", kStart + kPrompt + "Saving...\n" + kSaveQuestion +
                                                "Save complete.\n" + kPrompt + "Saving...\n" + kSaveQuestion +
                                                "Save complete.\n" + kPrompt);
  EXPECT_EQ(table, dir.read(kTableFile));
  EXPECT_EQ(data, dir.read("in.txt"));
}

TEST_F(Dialogue, SaveUnderATypedName) {
  const std::string ask = "Saving...\n" + kSaveQuestion + "Input file name: ";
  const std::string refused = "Error: Invalid filename\nInput file name: ";
  expectSession("save\nn\n\nPresident Rankings.txt\nPRESIDENT rankings.TXT\nMy Table 2.TXT\nexit\n",
                kStart + kPrompt + ask + refused + refused + refused + "Save complete.\n" + kPrompt);
  EXPECT_EQ(sampleTable(), dir.read("My Table 2.TXT"));
  EXPECT_EQ("My Table 2.TXT\nin.txt\n", dir.listing());

  expectSession("save\nn\nwindows.txt\r\nexit\n", kStart + kPrompt + ask + "Save complete.\n" + kPrompt);
  EXPECT_TRUE(dir.exists("windows.txt"));
}

TEST_F(Dialogue, TableFileNamedLikeTheDataFileEndsWithTheData) {
  expectSession("autosort\nsave\nn\nin.txt\nexit\n", kStart + kPrompt + kPrompt + "Saving...\n" +
                                                         kSaveQuestion + "Input file name: Save complete.\n" +
                                                         kPrompt);
  EXPECT_EQ("in.txt\n", dir.listing());
  const std::string data = dir.read("in.txt");
  EXPECT_EQ(42u, lines(data).size());
  EXPECT_EQ("Abraham Lincoln 3 1 1 1 \n", lines(data)[0]);
}

TEST_F(Dialogue, SavedMarkDecidesWhetherLoadAsks) {
  const std::string save = "Saving...\n" + kSaveQuestion + "Save complete.\n";
  // Saved: load at once. An exchange in the sub-shell keeps the mark.
  expectSession("save\ny\nsort\nswap\n1\n2\nexit\nload\nexit\n",
                kStart + kPrompt + save + kPrompt + kSortPrompt + numbered(sampleTable()) + kFirst + kSecond +
                    kSortPrompt + kPrompt + kStart + kPrompt);
  // An automatic ordering clears it, and so does a load.
  expectSession("save\ny\nautosort\nload\nn\nexit\n",
                kStart + kPrompt + save + kPrompt + kPrompt + kLoadQuestion + kPrompt);
  expectSession("save\ny\nload\nload\nn\nexit\n",
                kStart + kPrompt + save + kPrompt + kStart + kPrompt + kLoadQuestion + kPrompt);
}

TEST_F(Dialogue, SaveKeepsThePermissionsOfTheDataFile) {
  ASSERT_EQ(0, ::chmod(dir.file("in.txt").c_str(), 0604));
  expectSession("autosort\nsave\ny\nexit\n",
                kStart + kPrompt + kPrompt + "Saving...\n" + kSaveQuestion + "Save complete.\n" + kPrompt);
  struct stat st {};
  ASSERT_EQ(0, ::stat(dir.file("in.txt").c_str(), &st));
  EXPECT_EQ(0604u, st.st_mode & 07777);
}

TEST_F(Dialogue, TableFileThatCannotBeWrittenIsReportedAndTheDataStillSaved) {
  expectSession("autosort\nsave\nn\nnowhere/table.txt\nload\nexit\n",
                kStart + kPrompt + kPrompt + "Saving...\n" + kSaveQuestion +
                    "Input file name: Error: Could not write nowhere/table.txt: No such file or directory\n" +
                    kPrompt + kStart + kPrompt);
  EXPECT_EQ("Abraham Lincoln 3 1 1 1 \n", lines(dir.read("in.txt"))[0]);
  EXPECT_EQ("in.txt\n", dir.listing());
}

TEST_F(Dialogue, FullDiskLeavesTheDataFileAsItWas) {
  // A file size limit below the size of either file: every write fails.
  RunOptions small;
  small.fileSizeLimit = 100;
  const RunResult r = run("autosort\nsave\ny\nload\nn\nexit\n", small);
  EXPECT_EQ(kStart + kPrompt + kPrompt + "Saving...\n" + kSaveQuestion +
                "Error: Could not write President Rankings.txt: File too large\n"
                "Error: Could not write in.txt: File too large\n" +
                kPrompt + kLoadQuestion + kPrompt,
            r.out);
  EXPECT_EQ(0, r.status);
  EXPECT_EQ(sampleData(), dir.read("in.txt"));
  EXPECT_EQ("in.txt\n", dir.listing());  // no temporary file left behind
}

TEST_F(Dialogue, DataFileThatCannotBeWrittenIsReported) {
  // A folder in the data file's place: it loads as empty, and records without
  // names are not written over the file they were not read from.
  ScratchDir odd;
  ASSERT_EQ(0, ::mkdir(odd.file("in.txt").c_str(), 0755));
  const RunResult r = runProgram(odd, "save\ny\nload\nn\nexit\n");
  EXPECT_EQ("Loading...\nWarning: in.txt is incomplete or damaged from record 1 on.\nData Loaded.\n" +
                kPrompt + "Saving...\n" + kSaveQuestion +
                "Error: Could not write in.txt: record 1 has no name\n" + kPrompt + kLoadQuestion + kPrompt,
            r.out);
  EXPECT_EQ(0, r.status);
  EXPECT_EQ("President Rankings.txt\nin.txt\n", odd.listing());
}

TEST_F(Dialogue, EndOfInputAbandonsTheSave) {
  for (const char* input : {"save\n", "save\n\n  \n", "save\nn\n", "save\nn\n\n"}) {
    const RunResult r = run(input);
    EXPECT_EQ(0, r.status) << input;
    EXPECT_EQ('\n', r.out.back()) << input;
    EXPECT_EQ("in.txt\n", dir.listing()) << input;
    EXPECT_EQ(sampleData(), dir.read("in.txt")) << input;
  }
  expectSession("save\nn\n", kStart + kPrompt + "Saving...\n" + kSaveQuestion + "Input file name: \n");
}

// ---------------------------------------------------------------------------
// The words that Tab completes at a terminal are the words each prompt knows.

TEST_F(Dialogue, CompletionWordsAreCommands) {
  ASSERT_EQ(nullptr, commandWords("Input file name: "));
  ASSERT_EQ(nullptr, commandWords(kFirst));
  for (const char* const* word = commandWords(kPrompt); *word != nullptr; ++word) {
    const RunResult r = run(std::string(*word) + "\nn\nexit\n");
    EXPECT_NE(kSorry, r.out.substr(kStart.size() + kPrompt.size(), kSorry.size())) << *word;
  }
  for (const char* const* word = commandWords(kSortPrompt); *word != nullptr; ++word) {
    const RunResult r = run("sort\n" + std::string(*word) + "\n1\n1\nexit\nexit\n");
    const std::string before = kStart + kPrompt + kSortPrompt;
    EXPECT_NE(kSorry, r.out.substr(before.size(), kSorry.size())) << *word;
  }
}

}  // namespace
