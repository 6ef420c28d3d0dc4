// The harness's own rules: under wine, a run that wine ended before the
// program wrote anything is made again, and no other run is (a stand-in for
// wine, a script named "wine" that fails as told, runs the Linux program);
// a transcript fails on anything written to standard error (a stand-in for
// the program); as root, the runs as the user nobody start a program, and
// preload a fault library, that nobody can reach, or the tests stop at once.
#include "run_program.h"

#include <gtest/gtest-spi.h>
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

// A transcript is the whole of what the program writes: a stand-in for the
// program that shows the transcript's text but writes to standard error as
// well fails it, captured (where standard error is checked apart) and live
// (where it is part of the output); the same stand-in silent there passes.
TEST(TranscriptStandIn, StandardErrorFailsATranscript) {
  if (std::getenv("QUORVEL_WRAPPER") != nullptr || std::getenv("QUORVEL_PROGRAM") != nullptr) {
    GTEST_SKIP() << "the tests already run the program through a tool of their own";
  }
  ScratchDir dir, tools;
  tools.write("shown", kStart + kPrompt);
  const Transcript transcript = {kStart + kPrompt, {{"exit", ""}}};
  const struct {
    const char* what;
    std::string more;     // what the stand-in does besides showing the transcript's text
    std::string written;  // what that writes to standard error, which the failure must show
  } cases[] = {
      {"silent", "", ""},
      {"a line on standard error", "echo 'a word aside' >&2", "a word aside"},
      {"an escape alone on standard error", "printf '\\033' >&2", "\033"},
  };
  for (const auto& c : cases) {
    for (const bool live : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (live ? ", live" : ", captured"));
      tools.write("quorvel", "#!/bin/sh\ncat '" + tools.file("shown") + "'\nread -r line\n" + c.more + "\n");
      ASSERT_EQ(0, ::chmod(tools.file("quorvel").c_str(), 0755));
      ASSERT_EQ(0, ::setenv("QUORVEL_PROGRAM", tools.file("quorvel").c_str(), 1));
      testing::TestPartResultArray failures;
      bool ended = false;  // the transcript ended the test, at its first difference
      {
        const testing::ScopedFakeTestPartResultReporter reporter(
            testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
        try {
          if (live) {
            expectLiveTranscript(dir, transcript);
          } else {
            expectTranscript(dir, transcript);
          }
        } catch (const testing::AssertionException&) {
          ended = true;
        }
      }
      ::unsetenv("QUORVEL_PROGRAM");
      EXPECT_EQ(c.written.empty() ? 0 : 1, failures.size());
      EXPECT_EQ(!c.written.empty(), ended);
      for (int k = 0; k < failures.size(); ++k) {
        const std::string message = failures.GetTestPartResult(k).message();
        EXPECT_NE(std::string::npos, message.find(visible(c.written)))
            << "the failure does not show what was written there: " << message;
      }
    }
  }
}

}  // namespace

// As root, the cases about permissions run the program as the user nobody.
// This one runs it so, and the tests need it first (a fixture of ctest's):
// where it cannot start, no other case runs.
TEST(RunAsNobody, TheProgramStarts) {
  if (windowsProgram()) GTEST_SKIP() << "wine runs as the user whose prefix it has; permissions are POSIX's";
  ScratchDir dir;
  dir.write("in.txt", sampleData());
  giveTo(dir, unprivilegedUser());
  RunOptions asNobody;
  asNobody.unprivileged = true;
  expectTranscript(dir, {kStart + kPrompt, {kEndOfInput}}, asNobody);
}

#ifdef QUORVEL_TESTS_BINARY
// From a checkout that nobody cannot reach (a folder of mode 0700 on its
// way, as root's home is), those runs start a copy of the program in the
// scratch space; where not even that can be reached, the tests stop at once
// with one line that says why and what to do.
TEST(RunAsNobody, FromAFolderNobodyCannotSearch) {
  if (!runningAsRoot()) GTEST_SKIP() << "only root runs the program as another user";
  if (std::getenv("QUORVEL_WRAPPER") != nullptr || std::getenv("QUORVEL_PROGRAM") != nullptr) {
    GTEST_SKIP() << "the tests already run the program through a tool of their own";
  }
  ScratchDir closed, closedScratch, openScratch;
  ASSERT_EQ(0, ::chmod(closed.path().c_str(), 0700));
  ASSERT_EQ(0, ::chmod(closedScratch.path().c_str(), 0700));
  ASSERT_EQ(0, ::chmod(openScratch.path().c_str(), 0755));
  runCommand("cp " + quoted(QUORVEL_BINARY) + " " + quoted(closed.file("quorvel")));
  const std::string tests = "env QUORVEL_PROGRAM=" + quoted(closed.file("quorvel")) + " " +
                            quoted(QUORVEL_TESTS_BINARY) + " --gtest_filter=RunAsNobody.TheProgramStarts";

  bool ok = false;
  std::string out = commandOutput("TMPDIR=" + quoted(openScratch.path()) + " " + tests, &ok);
  EXPECT_TRUE(ok) << out;
  EXPECT_EQ("", openScratch.listing()) << "the copy of the program is left";

  out = commandOutput("TMPDIR=" + quoted(closedScratch.path()) + " " + tests, &ok);
  EXPECT_FALSE(ok);
  const std::size_t line = out.find(kNobodyCannotReach);
  ASSERT_NE(std::string::npos, line) << out;
  const std::size_t end = out.find('\n', line);
  EXPECT_EQ(std::string::npos, out.find('\n', end + 1)) << "more than the one line after it:\n" << out;
  EXPECT_NE(std::string::npos, out.find("set TMPDIR to a folder that every user may search", line)) << out;
}
#endif

#ifdef QUORVEL_FAULT_SHIM
// The fault library, where nobody cannot reach it (in a folder of mode 0700,
// as a checkout in root's home is), is preloaded into a run as nobody all the
// same, from a copy: the fault it is told to make is made, and the loader
// has nothing to say.
TEST(RunAsNobody, AFaultLibraryNobodyCannotReachIsPreloaded) {
  if (!runningAsRoot()) GTEST_SKIP() << "only root runs the program as another user";
  if (windowsProgram()) GTEST_SKIP() << "the faults come from a library preloaded into a Linux program";
  ScratchDir closed, dir;
  ASSERT_EQ(0, ::chmod(closed.path().c_str(), 0700));
  const std::string library = closed.file("libquorvel_fault_shim.so");
  runCommand("cp " + quoted(QUORVEL_FAULT_SHIM) + " " + quoted(library));
  dir.write("in.txt", sampleData());
  giveTo(dir, unprivilegedUser());
  // Every call of the save on the table file fails as a full disk would.
  RunOptions options = withFaultLibrary({"QUORVEL_FAULT_ON=" + kTableFile, "QUORVEL_FAULT_AT=1",
                                         "QUORVEL_FAULT_COUNT=1000", "QUORVEL_FAULT_ERRNO=28"});
  for (std::string& setting : options.environment) {
    if (setting.rfind("LD_PRELOAD=", 0) == 0) setting = "LD_PRELOAD=" + library;
  }
  options.unprivileged = true;
  const RunResult r = runProgram(dir, kExchangeAndSave, options);
  EXPECT_EQ(beforeSaveResult() + couldNotWrite(kTableFile, "No space left on device") + kPrompt, r.out);
  EXPECT_EQ("", r.err);
  EXPECT_EQ(exchangedData(), dir.read("in.txt"));
}
#endif
