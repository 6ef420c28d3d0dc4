// Another program writes in.txt while a session runs: an editor, a script, a
// second session in the same folder. The next save asks before it overwrites
// that work; the program's own saves and loads never make it ask.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "dialogue_texts.h"
#include "run_program.h"
#include "scratch_dir.h"
#include "session.h"

namespace {

const std::string& kChanged = kChangedQuestion;
const Step kSave{"save", kSaving + kSaveQuestion};
const Step kSaveYes{"y", kSaved + kPrompt};
const Step kExit{"exit", ""};

class DialogueWithOtherPrograms : public testing::Test {
 protected:
  void SetUp() override { dir.write("in.txt", sampleData()); }

  // Lets the clock that stamps a file's modification time move on, so that a
  // change made now cannot carry the time of the last one (some systems
  // advance that clock only every few milliseconds).
  static void letTheClockMove() { std::this_thread::sleep_for(std::chrono::milliseconds(30)); }

  // Another program writes `data` into in.txt, in place.
  std::function<void()> rewrite(const std::string& data) const {
    return [this, data] {
      letTheClockMove();
      dir.write("in.txt", data);
    };
  }

  // Another program changes nothing but in.txt's modification time.
  std::function<void()> touch() const {
    return [this] {
      letTheClockMove();
      ASSERT_EQ(0, ::utimensat(AT_FDCWD, dir.file("in.txt").c_str(), nullptr, 0));
    };
  }

  ScratchDir dir;
};

TEST_F(DialogueWithOtherPrograms, NoLeavesTheirWorkAndTheSavedMark) {
  const struct {
    const char* what;
    std::function<void()> change;
    std::string theirs;  // what in.txt holds after the change
  } changes[] = {
      {"another order of the same records", rewrite(exchangedData()), exchangedData()},
      {"a touch alone", touch(), sampleData()},
  };
  for (const auto& c : changes) {
    SCOPED_TRACE(c.what);
    // Not saved before: still not saved, so load asks.
    dir.write("in.txt", sampleData());
    expectLiveTranscript(dir, {kStart + kPrompt,
                               {{"save", kSaving + kChanged, true, c.change},
                                {"n", kPrompt},
                                {"load", kLoadQuestion},
                                {"n", kPrompt},
                                kExit}});
    EXPECT_EQ(c.theirs, dir.read("in.txt"));
    EXPECT_EQ("in.txt\n", dir.listing());

    // Saved before: still saved, so load loads at once.
    dir.write("in.txt", sampleData());
    expectLiveTranscript(dir, {kStart + kPrompt,
                               {kSave,
                                kSaveYes,
                                {"save", kSaving + kChanged, true, c.change},
                                {"n", kPrompt},
                                {"load", kStart + kPrompt},
                                kExit}});
    EXPECT_EQ(c.theirs, dir.read("in.txt"));
    ::unlink(dir.file(kTableFile).c_str());
  }
}

TEST_F(DialogueWithOtherPrograms, YesSavesAsAlways) {
  expectLiveTranscript(dir, {kStart + kPrompt,
                             {{"save", kSaving + kChanged, true, rewrite(exchangedData())},
                              {"y", kSaveQuestion},
                              kSaveYes,
                              {"load", kStart + kPrompt},
                              kExit}});
  EXPECT_EQ(sampleData(), dir.read("in.txt"));
  EXPECT_EQ(sampleTable(), dir.read(kTableFile));
}

TEST_F(DialogueWithOtherPrograms, JunkAsksAgainAndTheEndOfInputEndsTheSession) {
  expectLiveTranscript(dir, {kStart + kPrompt,
                             {{"save", kSaving + kChanged, true, touch()},
                              {"maybe", kInvalid + kChanged},
                              {"", ""},
                              {"no", kPrompt},
                              {"save", kSaving + kChanged},
                              kEndOfInput}});
  EXPECT_EQ("in.txt\n", dir.listing());
  EXPECT_EQ(sampleData(), dir.read("in.txt"));
}

// Two sessions in one folder: the second saves first, and the first then
// asks before it overwrites that save.
TEST_F(DialogueWithOtherPrograms, TwoSessionsTheSecondSavingFirst) {
  const auto secondSessionSaves = [this] {
    letTheClockMove();
    const RunResult r = runProgram(dir, kExchangeAndSave);
    EXPECT_EQ(0, r.status);
    EXPECT_EQ(exchangedData(), dir.read("in.txt"));
  };
  expectLiveTranscript(
      dir,
      {kStart + kPrompt, {{"save", kSaving + kChanged, true, secondSessionSaves}, {"n", kPrompt}, kExit}});
  EXPECT_EQ(exchangedData(), dir.read("in.txt"));
}

// A save that could not make in.txt (removed meanwhile) leaves nothing to
// compare with: a file another program makes afterwards is theirs.
TEST_F(DialogueWithOtherPrograms, AFileMadeAfterAFailedSaveIsTheirs) {
  const std::string tooLarge =
      couldNotWrite(kTableFile, "File too large") + couldNotWrite("in.txt", "File too large");
  RunOptions small;
  // Below the size of either file: every write fails. (The limit holds for
  // the program's output too, which stays below it.)
  small.fileSizeLimit = 1000;
  expectLiveTranscript(
      dir,
      {kStart + kPrompt,
       {{"save", kSaving + kSaveQuestion, true, [this] { ::unlink(dir.file("in.txt").c_str()); }},
        {"y", tooLarge + kPrompt},
        {"save", kSaving + kChanged, true, rewrite(exchangedData())},
        {"n", kPrompt},
        kExit}},
      small);
  EXPECT_EQ(exchangedData(), dir.read("in.txt"));
}

// in.txt removed meanwhile, and then typed as the table file's name: both
// names are one file, which only the save makes. The table is written first,
// so in.txt ends with the data.
TEST_F(DialogueWithOtherPrograms, InTxtRemovedThenTypedAsTheTableEndsWithTheData) {
  expectLiveTranscript(
      dir, {kStart + kPrompt,
            {{"autosort", kPrompt},
             {"save", kSaving + kSaveQuestion, true, [this] { ::unlink(dir.file("in.txt").c_str()); }},
             {"n", kFileName},
             {"in.txt", kSaved + kPrompt},
             kExit}});
  EXPECT_EQ("in.txt\n", dir.listing());
  const std::vector<std::string> records = lines(dir.read("in.txt"));
  ASSERT_EQ(42u, records.size());
  EXPECT_EQ("Abraham Lincoln 3 1 1 1 \n", records[0]);
}

// A load reads another program's change: the save after it asks nothing.
TEST_F(DialogueWithOtherPrograms, ASaveAfterALoadOfTheirChangeAsksNothing) {
  expectLiveTranscript(dir, {kStart + kPrompt,
                             {{"load", kLoadQuestion, true, rewrite(exchangedData())},
                              {"y", kStart + kPrompt},
                              kSave,
                              kSaveYes,
                              kExit}});
  EXPECT_EQ(exchangedData(), dir.read("in.txt"));
}

// What the program itself wrote is no other program's change: two saves in
// a row, saves that rewrite in place, and saves that failed part-way ask
// nothing.
TEST_F(DialogueWithOtherPrograms, OwnSavesAndLoadsAskNothing) {
  const std::string tooLarge =
      couldNotWrite(kTableFile, "File too large") + couldNotWrite("in.txt", "File too large");
  const auto secondLink = [](const ScratchDir& d) {
    ASSERT_EQ(0, ::link(d.file("in.txt").c_str(), d.file("backup.txt").c_str()));
  };
  const struct {
    const char* what;
    std::function<void(const ScratchDir&)> arrange;
    std::int64_t fileSizeLimit;
    std::vector<Step> steps;
  } cases[] = {
      {"two saves in a row", nullptr, -1, {kSave, kSaveYes, kSave, kSaveYes, kExit}},
      {"two saves in place", secondLink, -1, {kSave, kSaveYes, kSave, kSaveYes, kExit}},
      // The rewrite in place stops at the limit, part-way: in.txt has
      // changed, through the program's own failed save. (The limit holds for
      // the program's output too, which stays below it.)
      {"two failed saves in place",
       secondLink,
       1000,
       {{"autosort", kPrompt}, kSave, {"y", tooLarge + kPrompt}, kSave, {"y", tooLarge + kPrompt}, kExit}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir folder;
    folder.write("in.txt", sampleData());
    if (c.arrange) c.arrange(folder);
    RunOptions options;
    options.fileSizeLimit = c.fileSizeLimit;
    expectLiveTranscript(folder, {kStart + kPrompt, c.steps}, options);
    if (c.fileSizeLimit >= 0) {
      EXPECT_NE(sampleData(), folder.read("in.txt")) << "the failed save did not change in.txt";
    }
  }
}

}  // namespace
