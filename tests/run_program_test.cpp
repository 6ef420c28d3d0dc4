// The harness's own rule for wine: a run that wine ended before the program
// wrote anything is made again, and no other run is. A stand-in for wine, a
// script named "wine" that fails as told, runs the Linux program.
#include "run_program.h"

#include <gtest/gtest.h>
#include <stdlib.h>  // NOLINT(modernize-deprecated-headers): setenv() is POSIX, declared here
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "dialogue_texts.h"
#include "scratch_dir.h"
#include "session.h"

namespace {

class WineStandIn : public testing::Test {
 protected:
  void SetUp() override {
    if (std::getenv("QUORVEL_WRAPPER") != nullptr || std::getenv("QUORVEL_PROGRAM") != nullptr) {
      GTEST_SKIP() << "the tests already run the program through a tool of their own";
    }
    dir.write("in.txt", sampleData());
  }
  void TearDown() override { ::unsetenv("QUORVEL_WRAPPER"); }

  // Makes "wine" the wrapper: each run is counted, then `failing` (shell
  // commands) decides whether the program runs at all.
  void useWine(const std::string& failing) {
    tools.write("wine", "#!/bin/sh\necho run >>'" + tools.file("runs") + "'\n" + failing + "\nexec \"$@\"\n");
    ASSERT_EQ(0, ::chmod(tools.file("wine").c_str(), 0755));
    ASSERT_EQ(0, ::setenv("QUORVEL_WRAPPER", tools.file("wine").c_str(), 1));
  }
  int runs() const {
    const std::string text = tools.readBytes("runs");
    return text == "<missing>" ? 0 : static_cast<int>(text.size() / 4);
  }
  // Fails silently on the first run alone.
  std::string onceOnly() const {
    const std::string mark = "'" + tools.file("failed") + "'";
    return "[ -e " + mark + " ] || { : >" + mark + "; exit 1; }";
  }

  ScratchDir dir, tools;
};

TEST_F(WineStandIn, ARunThatWroteNothingIsMadeAgain) {
  useWine(onceOnly());
  expectTranscript(dir, {kStart + kPrompt, {{"exit", ""}}});
  EXPECT_EQ(2, runs());
}

TEST_F(WineStandIn, ALiveRunThatWroteNothingIsStartedAgain) {
  useWine(onceOnly());
  RunningProgram program(dir);
  program.type("exit\n");
  EXPECT_EQ(0, program.wait());
  EXPECT_EQ(kStart + kPrompt, program.output());
  EXPECT_EQ(2, runs());
}

// Only a failing run with nothing written is made again, three runs at most;
// the last one's result is the one returned.
TEST_F(WineStandIn, NoOtherRunIsMadeAgain) {
  const struct {
    std::string failing;
    int status;
    std::string out, err;
    int runs;
  } cases[] = {
      {"exit 1", 1, "", "", 3},
      {"exit 0", 0, "", "", 1},
      {"echo out; exit 1", 1, "out\n", "", 1},
      {"echo err >&2; exit 1", 1, "", "err\n", 1},
      {":", 0, kStart + kPrompt, "", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.failing);
    ::unlink(tools.file("runs").c_str());
    useWine(c.failing);
    const RunResult r = runProgram(dir, "exit\n");
    EXPECT_EQ(c.status, r.status);
    EXPECT_EQ(c.out, r.out);
    EXPECT_EQ(c.err, r.err);
    EXPECT_EQ(c.runs, runs());
  }
  ::unlink(tools.file("runs").c_str());
  useWine("exit 1");
  RunningProgram program(dir);
  EXPECT_EQ(1, program.wait());
  EXPECT_EQ(3, runs());
}

}  // namespace
