// Faults in the middle of a save, in the manner of SQLite's I/O error tests:
// for each K, the K-th file-system call of the save fails (or the program is
// killed right before it), through a library preloaded into the real
// program. Whatever the save then says must be what the disk holds: a file
// reported written holds exactly the new bytes; a file reported failed holds
// exactly the old ones where it was being replaced (a rewrite in place may
// hold part of the new ones); no temporary file is left behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <functional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "dialogue_texts.h"
#include "run_program.h"
#include "session.h"

namespace {

// The sample after the exchange of its first two presidents.
std::string newData() { return exchanged(sampleData(), 1, 2); }
std::string newTable() { return exchanged(sampleTable(), 1, 2); }

const std::string kOldTable = "the table of an earlier save\n";
const std::string kSaveInput = "sort\nswap\n1\n2\ndone\nsave\ny\nexit\n";
// The output up to the save's result.
const std::string kBeforeResult = kStart + kPrompt + kSortPrompt + numbered(sampleTable()) + kFirst +
                                  kSecond + kSortPrompt + kPrompt + kSaving + kSaveQuestion;

// How the two files stand before the save.
struct Fixture {
  const char* name;
  bool onlyAsRoot;   // arranging it needs root
  bool tableExists;  // the table file is there before the save
  bool dataInPlace;  // in.txt is rewritten in place, not replaced
  std::function<void(const ScratchDir&)> arrange;
};

const Fixture kFixtures[] = {
    {"NewTableFile", false, false, false, [](const ScratchDir&) {}},
    {"BothFilesReplaced", false, true, false, [](const ScratchDir&) {}},
    // The new file is given the owner and group of the old one.
    {"OtherUsersDataFile", true, true, false,
     [](const ScratchDir& d) {
       const User other = unprivilegedUser();
       ASSERT_EQ(0, ::chown(d.file("in.txt").c_str(), other.uid, other.gid));
     }},
    {"DataFileWithTwoLinks", false, true, true,
     [](const ScratchDir& d) {
       ASSERT_EQ(0, ::link(d.file("in.txt").c_str(), d.file("other.txt").c_str()));
     }},
};

// How the test's name and failure messages show a case (the bytes of the
// object would include its padding, which valgrind rightly calls undefined).
void PrintTo(const Fixture& c, std::ostream* os) { *os << c.name; }

struct SaveRun {
  RunResult result;
  std::vector<std::string> calls;  // the save's calls, as the library logged them
};

SaveRun runSave(const Fixture& fixture, const ScratchDir& dir, std::vector<std::string> environment) {
  dir.write("in.txt", sampleData());
  if (fixture.tableExists) dir.write(kTableFile, kOldTable);
  fixture.arrange(dir);
  const std::string log = dir.path() + ".calls";
  ::unlink(log.c_str());
  environment.push_back("QUORVEL_FAULT_LOG=" + log);
  const RunOptions options = withFaultLibrary(std::move(environment));
  SaveRun run{runProgram(dir, kSaveInput, options), {}};
  const std::string logged = readPath(log);
  std::istringstream calls(logged == "<missing>" ? "" : logged);
  for (std::string line; std::getline(calls, line);) run.calls.push_back(line);
  ::unlink(log.c_str());
  return run;
}

// The names in the folder that a save may have left behind.
std::vector<std::string> strayFiles(const ScratchDir& dir) {
  std::vector<std::string> stray;
  for (std::string name : lines(dir.listing())) {
    name.pop_back();
    if (name.rfind(".quorvel-", 0) == 0) stray.push_back(name);
  }
  return stray;
}

class SaveFaults : public testing::TestWithParam<Fixture> {
 protected:
  void SetUp() override {
    if (windowsProgram()) GTEST_SKIP() << "the faults come from a library preloaded into a Linux program";
    if (GetParam().onlyAsRoot && !runningAsRoot()) GTEST_SKIP() << "needs root to arrange";
    ScratchDir dir;
    const SaveRun clean = runSave(GetParam(), dir, {});
    ASSERT_EQ(kBeforeResult + kSaved + kPrompt, clean.result.out);
    ASSERT_EQ(newData(), dir.read("in.txt"));
    ASSERT_EQ(newTable(), dir.read(kTableFile));
    calls = clean.calls;
    ASSERT_GT(calls.size(), 10u) << "the library saw too few calls: is it preloaded?";
  }

  std::vector<std::string> calls;  // of the save without faults
};

TEST_P(SaveFaults, EachFailedCallIsReportedAndTheDiskAgrees) {
  const Fixture& fixture = GetParam();
  for (const int error : {EIO, ENOSPC}) {
    const std::string reason = std::strerror(error);
    for (std::size_t k = 1; k <= calls.size(); ++k) {
      SCOPED_TRACE("call " + calls[k - 1] + " fails with " + reason);
      ScratchDir dir;
      const SaveRun run =
          runSave(fixture, dir,
                  {"QUORVEL_FAULT_AT=" + std::to_string(k), "QUORVEL_FAULT_ERRNO=" + std::to_string(error)});
      const RunResult& r = run.result;
      EXPECT_EQ(0, r.status);
      EXPECT_EQ("", r.err);
      ASSERT_EQ(kBeforeResult, r.out.substr(0, kBeforeResult.size()));
      const std::string result = r.out.substr(kBeforeResult.size());
      const std::string tableFailed = couldNotWrite(kTableFile, reason);
      const std::string dataFailed = couldNotWrite("in.txt", reason);
      const bool tableOk = result.find(tableFailed) == std::string::npos;
      const bool dataOk = result.find(dataFailed) == std::string::npos;
      EXPECT_EQ(std::string(tableOk ? "" : tableFailed) + (dataOk ? "" : dataFailed) +
                    (tableOk && dataOk ? kSaved : "") + kPrompt,
                result);

      const std::string oldTable = fixture.tableExists ? kOldTable : "<missing>";
      EXPECT_EQ(tableOk ? newTable() : oldTable, dir.read(kTableFile));
      if (dataOk || !fixture.dataInPlace) {
        EXPECT_EQ(dataOk ? newData() : sampleData(), dir.read("in.txt"));
      }
      EXPECT_EQ(std::vector<std::string>(), strayFiles(dir));
    }
  }
}

// A kill right before each call: in.txt holds the old bytes or the new ones,
// never a part, and a temporary file is left only by a kill after the new
// contents got their name and before the rename gave them the file's.
TEST_P(SaveFaults, KilledAtEachCallTheFilesAreWhole) {
  const Fixture& fixture = GetParam();
  for (std::size_t k = 1; k <= calls.size(); ++k) {
    SCOPED_TRACE("killed before call " + calls[k - 1]);
    ScratchDir dir;
    const SaveRun run =
        runSave(fixture, dir, {"QUORVEL_FAULT_AT=" + std::to_string(k), "QUORVEL_FAULT_KILL=1"});
    EXPECT_EQ(128 + SIGKILL, run.result.status);
    const std::string data = dir.read("in.txt");
    EXPECT_TRUE(fixture.dataInPlace || data == sampleData() || data == newData());
    const std::string table = dir.read(kTableFile);
    EXPECT_TRUE(table == (fixture.tableExists ? kOldTable : "<missing>") || table == newTable());

    // Named and not yet renamed: a link made before call k whose rename is
    // call k or later.
    bool named = false;
    for (std::size_t c = 1; c < k; ++c) {
      if (calls[c - 1].find(" linkat ") == std::string::npos) continue;
      std::size_t rename = c + 1;
      while (rename <= calls.size() && calls[rename - 1].find(" rename ") == std::string::npos) ++rename;
      if (rename >= k) named = true;
    }
    EXPECT_EQ(named ? 1u : 0u, strayFiles(dir).size());
  }
}

// An extended attribute that the new file cannot be given: refused as not
// allowed, not supported or too large, in.txt is rewritten in place, which
// keeps it; any other failure is reported, and in.txt is left as it was.
TEST(SaveAttributeFaults, AnAttributeTheNewFileCannotTakeMeansInPlace) {
  if (windowsProgram()) GTEST_SKIP() << "the faults come from a library preloaded into a Linux program";
  const struct {
    int error;
    bool inPlace;  // else reported
  } cases[] = {{EPERM, true},  {ENOTSUP, true}, {EACCES, true}, {E2BIG, true},
               {ERANGE, true}, {EINVAL, true},  {EIO, false},   {ENOSPC, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::strerror(c.error));
    ScratchDir dir;
    dir.write("in.txt", sampleData());
    if (::setxattr(dir.file("in.txt").c_str(), "user.note", "kept", 4, 0) != 0) {
      GTEST_SKIP() << "the scratch folder's file system keeps no user attributes: " << std::strerror(errno);
    }
    struct stat before {};
    ASSERT_EQ(0, ::stat(dir.file("in.txt").c_str(), &before));
    const RunResult r = runProgram(dir, kSaveInput,
                                   withFaultLibrary({"QUORVEL_FAULT_CALL=fsetxattr", "QUORVEL_FAULT_AT=1",
                                                     "QUORVEL_FAULT_ERRNO=" + std::to_string(c.error)}));
    EXPECT_EQ(
        kBeforeResult + (c.inPlace ? kSaved : couldNotWrite("in.txt", std::strerror(c.error))) + kPrompt,
        r.out);
    EXPECT_EQ(c.inPlace ? newData() : sampleData(), dir.read("in.txt"));
    struct stat after {};
    ASSERT_EQ(0, ::stat(dir.file("in.txt").c_str(), &after));
    EXPECT_EQ(before.st_ino, after.st_ino);
    char value[16] = {};
    EXPECT_EQ(4, ::getxattr(dir.file("in.txt").c_str(), "user.note", value, sizeof value));
    EXPECT_STREQ("kept", value);
    EXPECT_EQ(std::vector<std::string>(), strayFiles(dir));
  }
}

// An attribute the new file has already, with the old one's value, is not
// set again: here an access control list that the folder's default gives both
// files alike. Not one attribute may be set, and still the save goes by
// rename.
TEST(SaveAttributeFaults, AnAttributeTheNewFileHasAlreadyIsNotSetAgain) {
  if (windowsProgram()) GTEST_SKIP() << "the faults come from a library preloaded into a Linux program";
  if (commandOutput("command -v setfacl").empty()) GTEST_SKIP() << "needs setfacl (the acl tools)";
  ScratchDir dir;
  runCommand("setfacl -d -m u:daemon:rw " + quoted(dir.path()));
  // Made with mode 0600, as the new file will be: both get one list.
  const int fd = ::open(dir.file("in.txt").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
  ASSERT_GE(fd, 0);
  const std::string data = sampleData();
  ASSERT_EQ(static_cast<ssize_t>(data.size()), ::write(fd, data.data(), data.size()));
  ::close(fd);
  ASSERT_GT(::getxattr(dir.file("in.txt").c_str(), "system.posix_acl_access", nullptr, 0), 0);
  struct stat before {};
  ASSERT_EQ(0, ::stat(dir.file("in.txt").c_str(), &before));
  const RunResult r = runProgram(dir, kSaveInput,
                                 withFaultLibrary({"QUORVEL_FAULT_CALL=fsetxattr", "QUORVEL_FAULT_AT=1",
                                                   "QUORVEL_FAULT_ERRNO=" + std::to_string(EPERM)}));
  EXPECT_EQ(kBeforeResult + kSaved + kPrompt, r.out);
  EXPECT_EQ(newData(), dir.read("in.txt"));
  struct stat after {};
  ASSERT_EQ(0, ::stat(dir.file("in.txt").c_str(), &after));
  EXPECT_NE(before.st_ino, after.st_ino) << "rewritten in place, not replaced";
}

INSTANTIATE_TEST_SUITE_P(Files, SaveFaults, testing::ValuesIn(kFixtures),
                         [](const testing::TestParamInfo<Fixture>& param) {
                           return std::string(param.param.name);
                         });

}  // namespace
