// Faults in the middle of a save, in the manner of SQLite's I/O error tests:
// for each K, the K-th file-system call of the save fails (or the program is
// killed right before it), through a library preloaded into the real
// program (tests/fault_shim.c).
//
// The oracle is strict: a failure of any call is reported, with the injected
// error's reason, and the disk holds what the report says (a file reported
// written holds the new bytes; one reported failed holds the old ones where
// it was being replaced, and the old ones or part of the new ones where it
// was rewritten in place), with no temporary file left behind. The only
// failures the save may absorb are those in kAbsorbed below, each with what
// the save does instead and what that must show.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>  // NOLINT(modernize-deprecated-headers): SIGKILL is POSIX, defined here
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <functional>
#include <istream>
#include <iterator>
#include <ostream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "dialogue_texts.h"
#include "run_program.h"
#include "scratch_dir.h"
#include "session.h"

namespace {

// ---------------------------------------------------------------------------
// The calls of a save, and the failures it may absorb

// One file-system call of a save, as the library logs it.
struct Call {
  std::string name;     // the function: open, write, fsync, ...
  std::string subject;  // the file it names, or "fd N (what that was opened on)"
  std::string file;     // the file being saved at the time (the last name examined); "" before the first
  std::string line;     // the whole line, for messages
};

std::vector<Call> parseCalls(const std::string& log) {
  std::vector<Call> calls;
  std::string file;
  for (const std::string& text : lines(log)) {
    std::istringstream in(text);
    std::string number, name, subject;
    in >> number >> name;
    std::getline(in >> std::ws, subject);
    if (name == "lstat") file = subject;  // each save of a file begins by examining its name
    calls.push_back({name, subject, file, text.substr(0, text.size() - 1)});
  }
  return calls;
}

// What the save does instead of failing.
enum class Fallback {
  kGoesOn,   // the save completes as it would have
  kInPlace,  // the file is rewritten in place (its inode stays), and the save completes
};

// Where a failure is absorbed: on either path, or only where the file is
// replaced by a new one, or only where it is rewritten in place.
enum class Path { kEither, kRename, kInPlace };

// A failure the save absorbs.
struct Absorbed {
  const char* name;         // the call
  const char* on;           // what its subject holds ("" anything; "(file)": the file being saved)
  std::vector<int> errors;  // the errors absorbed; empty: any
  Path path;
  bool onlyExisting;  // only where the file exists before the save
  Fallback fallback;
  const char* why;
};

const std::vector<int> kCannotCarry = {EPERM, EACCES, ENOTSUP, E2BIG, ERANGE, EINVAL};
const std::vector<int> kCannotSetMode = {EPERM, ENOSYS, EOPNOTSUPP};

// clang-format off: one entry, one or two lines
const Absorbed kAbsorbed[] = {
    // Names looked at only to decide something: whether in.txt changed (no
    // question then), whether the two names are one file (two files then),
    // what in.txt is after the save (nothing noted then), whether unnamed
    // files can be named (a named temporary file then).
    {"stat", "", {}, Path::kEither, false, Fallback::kGoesOn, "a name looked at only to decide"},
    // The folder, opened, synced and closed after the rename, which has
    // happened: the new file has its name either way.
    {"open", "folder ", {}, Path::kEither, false, Fallback::kGoesOn, "the folder, opened to sync the rename"},
    {"fsync", "(folder ", {}, Path::kEither, false, Fallback::kGoesOn, "the folder, synced after the rename"},
    {"close", "(folder ", {}, Path::kEither, false, Fallback::kGoesOn, "the folder, closed after the rename"},
    {"close",
     "(file)",
     {},
     Path::kRename,
     true,
     Fallback::kGoesOn,
     "the old file, opened only to learn that it may be written, closed once the new one took its place"},
    {"close",
     "(unnamed file",
     {},
     Path::kInPlace,
     true,
     Fallback::kGoesOn,
     "the new file, closed as it is discarded, where the old one is rewritten in place instead"},
    {"open",
     "unnamed file",
     {EOPNOTSUPP, EISDIR, EINVAL},
     Path::kEither,
     false,
     Fallback::kGoesOn,
     "a file system without unnamed files: a named temporary file instead"},
    {"open",
     "unnamed file",
     {EACCES, EPERM},
     Path::kEither,
     true,
     Fallback::kInPlace,
     "a folder that may not be written, beside a file that may"},
    {"fchown",
     "",
     {EPERM},
     Path::kEither,
     true,
     Fallback::kInPlace,
     "an owner or group that cannot be given"},
    {"fsetxattr", "", kCannotCarry, Path::kEither, true, Fallback::kInPlace,
     "an attribute that cannot be given"},
    {"fremovexattr", "", kCannotCarry, Path::kEither, true, Fallback::kInPlace,
     "an attribute that cannot be taken away"},
    {"fgetxattr",
     "(unnamed file",
     {},
     Path::kEither,
     true,
     Fallback::kGoesOn,
     "the new file's own attribute, read to compare: the old one's value is set all the same"},
    {"fgetxattr",
     "(file)",
     {EACCES, EPERM},
     Path::kEither,
     true,
     Fallback::kInPlace,
     "an attribute of the old file that may not be read"},
    {"rename", "", {EBUSY}, Path::kEither, true, Fallback::kInPlace, "a file mounted over another"},
    {"fchmod", "", kCannotSetMode, Path::kEither, true, Fallback::kInPlace,
     "a mode the file system cannot set (FAT): the old file, rewritten in place, keeps its own"},
    {"fchmod", "", kCannotSetMode, Path::kEither, false, Fallback::kGoesOn,
     "a mode the file system cannot set, on a new file: it keeps the one the file system gave"},
    {"flistxattr",
     "",
     {ENOTSUP},
     Path::kEither,
     false,
     Fallback::kGoesOn,
     "a file system that keeps no extended attributes: none to carry"},
};
// clang-format on

// How the files stand before the save.
struct Fixture {
  const char* name;
  bool onlyAsRoot;    // arranging it needs root
  bool unprivileged;  // the program runs as an unprivileged user
  bool tableExists;   // the table file is there before the save
  bool tableInPlace;  // it is rewritten in place, not replaced
  bool dataInPlace;   // in.txt is rewritten in place, not replaced
  std::function<void(const ScratchDir&)> arrange;
};

// The absorbed failure that an `error` of `call` is, if it is one.
const Absorbed* absorbedAs(const Call& call, int error, const Fixture& fixture) {
  const bool inPlace = call.file == kTableFile ? fixture.tableInPlace : fixture.dataInPlace;
  const bool existing = call.file == kTableFile ? fixture.tableExists : !call.file.empty();
  for (const Absorbed& a : kAbsorbed) {
    const std::string on = a.on;
    const bool onMatches = on == "(file)" ? call.subject.find("(" + call.file + ")") != std::string::npos
                                          : call.subject.find(on) != std::string::npos;
    const bool errorMatches =
        a.errors.empty() || std::find(a.errors.begin(), a.errors.end(), error) != a.errors.end();
    const bool pathMatches = a.path == Path::kEither || (a.path == Path::kInPlace) == inPlace;
    if (call.name == a.name && onMatches && errorMatches && pathMatches && !(a.onlyExisting && !existing)) {
      return &a;
    }
  }
  return nullptr;
}

// The errors each call is failed with: two that every call may meet, and
// those that some calls' failures are absorbed for.
std::vector<int> errorsFor(const Call& call) {
  std::vector<int> errors = {EIO, ENOSPC};
  for (const Absorbed& a : kAbsorbed) {
    if (call.name != a.name) continue;
    for (const int e : a.errors) {
      if (std::find(errors.begin(), errors.end(), e) == errors.end()) errors.push_back(e);
    }
  }
  return errors;
}

// ---------------------------------------------------------------------------
// The fixtures, and a save under the fault library

const Fixture kFixtures[] = {
    {"NewTableFile", false, false, false, false, false, [](const ScratchDir&) {}},
    {"BothFilesReplaced", false, false, true, false, false, [](const ScratchDir&) {}},
    // The new file is given the owner and group of the old one.
    {"OtherUsersDataFile", true, false, true, false, false,
     [](const ScratchDir& d) {
       const User other = unprivilegedUser();
       ASSERT_EQ(0, ::chown(d.file("in.txt").c_str(), other.uid, other.gid));
     }},
    // Its attributes too, read, compared and set one by one.
    {"DataFileWithAttributes", false, false, true, false, false,
     [](const ScratchDir& d) {
       for (const char* name : {"user.first", "user.second"}) {
         if (::setxattr(d.file("in.txt").c_str(), name, "kept", 4, 0) != 0) {
           GTEST_SKIP() << "the scratch folder's file system keeps no user attributes: "
                        << std::strerror(errno);
         }
       }
     }},
    // The rewrites in place: a second hard link; an owner the user cannot
    // give (root's file, writable by all); a folder the user may not write.
    {"DataFileWithTwoLinks", false, false, true, false, true,
     [](const ScratchDir& d) {
       ASSERT_EQ(0, ::link(d.file("in.txt").c_str(), d.file("other.txt").c_str()));
     }},
    {"OwnerCannotBeKept", true, true, true, false, true,
     [](const ScratchDir& d) {
       ASSERT_EQ(0, ::chown(d.file("in.txt").c_str(), 0, 0));
       ASSERT_EQ(0, ::chmod(d.file("in.txt").c_str(), 0666));
     }},
    {"FolderMayNotBeWritten", false, true, true, true, true,
     [](const ScratchDir& d) { ASSERT_EQ(0, ::chmod(d.path().c_str(), 0555)); }},
};

// The fixture called `name`.
const Fixture& fixtureNamed(const char* name) {
  const auto* found = std::find_if(std::begin(kFixtures), std::end(kFixtures),
                                   [name](const Fixture& f) { return std::strcmp(f.name, name) == 0; });
  if (found == std::end(kFixtures)) throw std::invalid_argument(std::string("no fixture ") + name);
  return *found;
}

// How the test's name and failure messages show a case (the bytes of the
// object would include its padding, which valgrind rightly calls undefined).
void PrintTo(const Fixture& c, std::ostream* os) { *os << c.name; }

struct SaveRun {
  RunResult result;
  std::vector<Call> calls;  // the save's calls, as the library logged them
  ino_t tableInode = 0;     // the files' inodes before the save (0: none)
  ino_t dataInode = 0;
};

ino_t inodeOf(const std::string& path) {
  struct stat st = {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// Runs `input` (a session that saves) on the sample, with the fixture's
// files, under the fault library set as `environment` says.
SaveRun runSave(const Fixture& fixture, const ScratchDir& dir, std::vector<std::string> environment,
                const std::string& input = kExchangeAndSave) {
  dir.write("in.txt", sampleData());
  if (fixture.tableExists) dir.write(kTableFile, kOldTable);
  ::chmod(dir.path().c_str(), 0755);
  if (fixture.unprivileged) giveTo(dir, unprivilegedUser());
  fixture.arrange(dir);
  SaveRun run;
  run.tableInode = inodeOf(dir.file(kTableFile));
  run.dataInode = inodeOf(dir.file("in.txt"));
  const std::string log = dir.path() + ".calls";
  ::unlink(log.c_str());
  environment.push_back("QUORVEL_FAULT_LOG=" + log);
  RunOptions options = withFaultLibrary(std::move(environment));
  options.unprivileged = fixture.unprivileged;
  run.result = runProgram(dir, input, options);
  ::chmod(dir.path().c_str(), 0755);  // so that the folder can be read and removed
  const std::string logged = readPath(log);
  run.calls = parseCalls(logged == "<missing>" ? "" : logged);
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

// Whether `name` has the form of a save's temporary name: ".quorvel-" and six
// letters or digits.
bool isTemporaryName(const std::string& name) {
  return name.size() == 15 && name.rfind(".quorvel-", 0) == 0 &&
         std::all_of(name.begin() + 9, name.end(), [](unsigned char ch) { return std::isalnum(ch) != 0; });
}

// Whether `bytes` is what a file rewritten in place from `before` towards
// `after` may hold once the rewrite stopped: `before`, or the start of
// `after` over the rest of `before`, or `after`.
bool partlyRewritten(const std::string& bytes, const std::string& before, const std::string& after) {
  for (std::size_t k = 0; k <= after.size(); ++k) {
    const std::string rest = k < before.size() ? before.substr(k) : "";
    if (bytes == after.substr(0, k) + rest) return true;
  }
  return bytes == after;
}

// Checks the file `name` after a save that said whether it `failed` to
// write it: from `before` to `after`, replaced or rewritten `inPlace`.
void expectFile(const ScratchDir& dir, const std::string& name, bool failed, const std::string& before,
                const std::string& after, bool inPlace) {
  const std::string bytes = dir.read(name);
  if (!failed) {
    EXPECT_EQ(after, bytes) << name << " reported written";
  } else if (inPlace) {
    EXPECT_TRUE(partlyRewritten(bytes, before, after)) << name << " holds: " << visible(bytes);
  } else {
    EXPECT_EQ(before, bytes) << name << " reported failed";
  }
}

class SaveFaults : public testing::TestWithParam<Fixture> {
 protected:
  void SetUp() override {
    if (windowsProgram()) GTEST_SKIP() << "the faults come from a library preloaded into a Linux program";
    if (GetParam().onlyAsRoot && !runningAsRoot()) GTEST_SKIP() << "needs root to arrange";
    ScratchDir dir;
    const SaveRun clean = runSave(GetParam(), dir, {});
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_EQ(beforeSaveResult() + kSaved + kPrompt, clean.result.out);
    ASSERT_EQ(exchangedData(), dir.read("in.txt"));
    ASSERT_EQ(exchangedTable(), dir.read(kTableFile));
    // The fixture's paths are the ones the save takes.
    EXPECT_EQ(GetParam().dataInPlace, clean.dataInode == inodeOf(dir.file("in.txt")));
    EXPECT_EQ(GetParam().tableInPlace && GetParam().tableExists,
              clean.tableInode == inodeOf(dir.file(kTableFile)));
    calls = clean.calls;
    ASSERT_GT(calls.size(), 10u) << "the library saw too few calls: is it preloaded?";
  }

  std::vector<Call> calls;  // of the save without faults
};

// Calls `check` for each way a save's calls can fail, each call of `calls`
// in turn with each error it may meet, with the fault library's settings
// that make it fail so and the system's reason for the error.
void forEachFailure(const std::vector<Call>& calls,
                    const std::function<void(const Call& call, int error, const std::string& reason,
                                             const std::vector<std::string>& settings)>& check) {
  for (std::size_t k = 1; k <= calls.size(); ++k) {
    const Call& call = calls[k - 1];
    for (const int error : errorsFor(call)) {
      const std::string reason = std::strerror(error);
      SCOPED_TRACE("call " + call.line + " fails with " + reason);
      check(call, error, reason,
            {"QUORVEL_FAULT_AT=" + std::to_string(k), "QUORVEL_FAULT_ERRNO=" + std::to_string(error)});
    }
  }
}

TEST_P(SaveFaults, EachFailedCallIsReportedUnlessAbsorbed) {
  const Fixture& fixture = GetParam();
  const std::string oldTable = fixture.tableExists ? kOldTable : "<missing>";
  forEachFailure(calls, [&](const Call& call, int error, const std::string& reason,
                            const std::vector<std::string>& settings) {
    ScratchDir dir;
    const SaveRun run = runSave(fixture, dir, settings);
    const RunResult& r = run.result;
    EXPECT_EQ(0, r.status);
    EXPECT_EQ("", r.err);
    const Absorbed* absorbed = absorbedAs(call, error, fixture);
    const bool tableFailed = absorbed == nullptr && call.file == kTableFile;
    const bool dataFailed = absorbed == nullptr && call.file == "in.txt";
    ASSERT_TRUE(absorbed != nullptr || tableFailed || dataFailed) << "a call outside both files' saves";
    EXPECT_EQ(beforeSaveResult() + (tableFailed ? couldNotWrite(kTableFile, reason) : "") +
                  (dataFailed ? couldNotWrite("in.txt", reason) : "") + (absorbed != nullptr ? kSaved : "") +
                  kPrompt,
              r.out)
        << (absorbed != nullptr ? std::string("absorbed: ") + absorbed->why : "to be reported");

    expectFile(dir, kTableFile, tableFailed, oldTable, exchangedTable(), fixture.tableInPlace);
    expectFile(dir, "in.txt", dataFailed, sampleData(), exchangedData(), fixture.dataInPlace);
    if (absorbed != nullptr && absorbed->fallback == Fallback::kInPlace) {
      const ino_t before = call.file == kTableFile ? run.tableInode : run.dataInode;
      EXPECT_EQ(before, inodeOf(dir.file(call.file))) << call.file << " not rewritten in place";
    }
    EXPECT_EQ(std::vector<std::string>(), strayFiles(dir));
  });
}

// A kill right before each call: each file holds its old bytes or its new
// ones, never a part, where it is replaced (a rewrite in place may stop
// part-way), and a temporary file is left only by a kill after the new
// contents got their name and before the rename gave them the file's.
TEST_P(SaveFaults, KilledAtEachCallTheFilesAreWhole) {
  const Fixture& fixture = GetParam();
  const std::string oldTable = fixture.tableExists ? kOldTable : "<missing>";
  for (std::size_t k = 1; k <= calls.size(); ++k) {
    SCOPED_TRACE("killed before call " + calls[k - 1].line);
    ScratchDir dir;
    const SaveRun run =
        runSave(fixture, dir, {"QUORVEL_FAULT_AT=" + std::to_string(k), "QUORVEL_FAULT_KILL=1"});
    EXPECT_EQ(128 + SIGKILL, run.result.status);
    for (const auto& file :
         {std::make_tuple(std::string("in.txt"), sampleData(), exchangedData(), fixture.dataInPlace),
          std::make_tuple(kTableFile, oldTable, exchangedTable(), fixture.tableInPlace)}) {
      const std::string& name = std::get<0>(file);
      const std::string bytes = dir.read(name);
      if (std::get<3>(file)) {
        EXPECT_TRUE(partlyRewritten(bytes, std::get<1>(file), std::get<2>(file)))
            << name << ": " << visible(bytes);
      } else {
        EXPECT_TRUE(bytes == std::get<1>(file) || bytes == std::get<2>(file))
            << name << ": " << visible(bytes);
      }
    }

    // Named and not yet renamed: a link made before call k whose rename is
    // call k or later.
    bool named = false;
    for (std::size_t c = 1; c < k; ++c) {
      if (calls[c - 1].name != "linkat") continue;
      std::size_t rename = c + 1;
      while (rename <= calls.size() && calls[rename - 1].name != "rename") ++rename;
      if (rename >= k) named = true;
    }
    EXPECT_EQ(named ? 1u : 0u, strayFiles(dir).size());
  }
}

INSTANTIATE_TEST_SUITE_P(Files, SaveFaults, testing::ValuesIn(kFixtures),
                         [](const testing::TestParamInfo<Fixture>& param) {
                           return std::string(param.param.name);
                         });

// ---------------------------------------------------------------------------
// in.txt typed as the table file's name

// The table is not written over in.txt, which the data replaces at once: a
// failure of any call of the save leaves in.txt as it was, or where the
// failure is absorbed, holding the data; never the table.
TEST(SaveTableNamedInTxt, EachFailedCallLeavesTheOldDataOrTheNew) {
  if (windowsProgram()) GTEST_SKIP() << "the faults come from a library preloaded into a Linux program";
  const Fixture& fixture = fixtureNamed("NewTableFile");
  const std::string input = "sort\nswap\n1\n2\ndone\nsave\nn\nin.txt\nexit\n";
  const std::string before = beforeSaveResult() + kFileName;
  std::vector<Call> calls;
  {
    ScratchDir dir;
    const SaveRun clean = runSave(fixture, dir, {}, input);
    ASSERT_EQ(before + kSaved + kPrompt, clean.result.out);
    ASSERT_EQ(exchangedData(), dir.read("in.txt"));
    calls = clean.calls;
    ASSERT_GT(calls.size(), 5u) << "the library saw too few calls: is it preloaded?";
  }
  forEachFailure(calls, [&](const Call& call, int error, const std::string& reason,
                            const std::vector<std::string>& settings) {
    ScratchDir dir;
    const SaveRun run = runSave(fixture, dir, settings, input);
    const bool failed = absorbedAs(call, error, fixture) == nullptr;
    EXPECT_EQ(before + (failed ? couldNotWrite("in.txt", reason) : kSaved) + kPrompt, run.result.out);
    expectFile(dir, "in.txt", failed, sampleData(), exchangedData(), false);
    EXPECT_EQ("in.txt\n", dir.listing());
  });
}

// ---------------------------------------------------------------------------
// Writes that make less progress than asked

// A write may write less than it was given: the rest is written by the next
// one. A write that writes nothing and gives no error is what no disk
// explains short of being full: the save reports it as a full device, and
// the file is as a failed write leaves it. On the path that replaces the file
// and on the one that rewrites it in place.
TEST(SaveShortWrites, AreWrittenOnOrReportedAsAFullDevice) {
  if (windowsProgram()) GTEST_SKIP() << "the faults come from a library preloaded into a Linux program";
  const std::string full = std::strerror(ENOSPC);
  const struct {
    const char* what;
    std::vector<std::string> settings;  // which writes, counting only writes, and how far they get
    bool tableFailed;
    bool dataFailed;
  } cases[] = {
      {"each write writes 7 bytes at most",
       {"QUORVEL_FAULT_AT=1", "QUORVEL_FAULT_COUNT=1000000", "QUORVEL_FAULT_WRITE_AT_MOST=7"},
       false,
       false},
      {"the table file's write writes nothing",
       {"QUORVEL_FAULT_AT=1", "QUORVEL_FAULT_WRITE_AT_MOST=0"},
       true,
       false},
      {"in.txt's write writes nothing", {"QUORVEL_FAULT_AT=2", "QUORVEL_FAULT_WRITE_AT_MOST=0"}, false, true},
  };
  for (const char* name : {"BothFilesReplaced", "DataFileWithTwoLinks"}) {
    const Fixture& fixture = fixtureNamed(name);
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(fixture.name) + ": " + c.what);
      std::vector<std::string> settings = c.settings;
      settings.emplace_back("QUORVEL_FAULT_CALL=write");
      ScratchDir dir;
      const SaveRun run = runSave(fixture, dir, settings);
      const RunResult& r = run.result;
      EXPECT_EQ(0, r.status);
      EXPECT_EQ("", r.err);
      EXPECT_EQ(beforeSaveResult() + (c.tableFailed ? couldNotWrite(kTableFile, full) : "") +
                    (c.dataFailed ? couldNotWrite("in.txt", full) : "") +
                    (c.tableFailed || c.dataFailed ? "" : kSaved) + kPrompt,
                r.out);
      expectFile(dir, kTableFile, c.tableFailed, kOldTable, exchangedTable(), fixture.tableInPlace);
      expectFile(dir, "in.txt", c.dataFailed, sampleData(), exchangedData(), fixture.dataInPlace);
      EXPECT_EQ(std::vector<std::string>(), strayFiles(dir));
      // Each file's contents went in one write, or a write of 7 bytes at most
      // each: a write that wrote nothing is not tried again.
      EXPECT_EQ(c.tableFailed || c.dataFailed
                    ? 2u
                    : (exchangedTable().size() + 6) / 7 + (exchangedData().size() + 6) / 7,
                run.calls.size());
    }
  }
}

// ---------------------------------------------------------------------------
// Fallbacks, each from its start

// Where unnamed files are refused, each new file is first made with a
// temporary name (mode 0600), then given the mode that the umask gives: the
// umask is read, and put back, each time.
TEST(SaveNewFiles, NamedTemporaryFilesTakeTheUmasksMode) {
  if (windowsProgram()) GTEST_SKIP() << "the faults come from a library preloaded into a Linux program";
  ScratchDir dir;
  dir.write("in.txt", sampleData());
  RunOptions options =
      withFaultLibrary({"QUORVEL_FAULT_CALL=open", "QUORVEL_FAULT_ON=unnamed file", "QUORVEL_FAULT_AT=1",
                        "QUORVEL_FAULT_COUNT=100", "QUORVEL_FAULT_ERRNO=" + std::to_string(EOPNOTSUPP)});
  const std::string log = dir.path() + ".calls";
  options.environment.push_back("QUORVEL_FAULT_LOG=" + log);
  options.umask = 027;
  const Step save{"save", kSaving + kSaveQuestion};
  expectTranscript(dir,
                   {kStart + kPrompt,
                    {save,
                     {"n", kFileName},
                     {"a.txt", kSaved + kPrompt},
                     save,
                     {"n", kFileName},
                     {"b.txt", kSaved + kPrompt},
                     {"exit", ""}}},
                   options);
  // Each file of both saves was first asked for as an unnamed file, and
  // refused.
  const std::vector<Call> refused = parseCalls(readPath(log));
  ::unlink(log.c_str());
  ASSERT_EQ(4u, refused.size());
  for (const Call& call : refused) EXPECT_EQ("open", call.name) << call.line;
  for (const char* name : {"a.txt", "b.txt"}) {
    EXPECT_EQ(0640u, modeOf(dir.file(name))) << name;
    EXPECT_EQ(sampleTable(), dir.read(name));
  }
  EXPECT_EQ(std::vector<std::string>(), strayFiles(dir));
}

// A new file is given a temporary name of its own once it is complete. A name
// that another file has taken by then is tried again under another, up to 100
// times; then the save of that file fails with the reason, and the old file
// stays. Each name is ".quorvel-" and six letters or digits, drawn afresh.
TEST(SaveNewFiles, ATakenTemporaryNameIsTriedAgainUnderAnother) {
  if (windowsProgram()) GTEST_SKIP() << "the faults come from a library preloaded into a Linux program";
  const std::string taken = std::strerror(EEXIST);
  const struct {
    int takenNames;          // how many names, from the first, are found taken
    std::size_t namesTried;  // by both files
    bool failed;             // both files' saves fail
  } cases[] = {{3, 5, false}, {1000, 200, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.takenNames) + " names taken");
    ScratchDir dir;
    const SaveRun run = runSave(fixtureNamed("BothFilesReplaced"), dir,
                                {"QUORVEL_FAULT_CALL=linkat", "QUORVEL_FAULT_AT=1",
                                 "QUORVEL_FAULT_COUNT=" + std::to_string(c.takenNames),
                                 "QUORVEL_FAULT_ERRNO=" + std::to_string(EEXIST)});
    EXPECT_EQ(beforeSaveResult() +
                  (c.failed ? couldNotWrite(kTableFile, taken) + couldNotWrite("in.txt", taken) : kSaved) +
                  kPrompt,
              run.result.out);
    expectFile(dir, kTableFile, c.failed, kOldTable, exchangedTable(), false);
    expectFile(dir, "in.txt", c.failed, sampleData(), exchangedData(), false);
    EXPECT_EQ(std::vector<std::string>(), strayFiles(dir));
    ASSERT_EQ(c.namesTried, run.calls.size());
    std::set<std::string> names;
    for (const Call& call : run.calls) {
      const std::string name = call.subject.substr(call.subject.rfind('/') + 1);
      EXPECT_TRUE(isTemporaryName(name)) << call.line;
      names.insert(name);
    }
    EXPECT_EQ(c.namesTried, names.size()) << "a name was tried twice";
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
    const ino_t before = inodeOf(dir.file("in.txt"));
    const RunResult r = runProgram(dir, kExchangeAndSave,
                                   withFaultLibrary({"QUORVEL_FAULT_CALL=fsetxattr", "QUORVEL_FAULT_AT=1",
                                                     "QUORVEL_FAULT_ERRNO=" + std::to_string(c.error)}));
    EXPECT_EQ(
        beforeSaveResult() + (c.inPlace ? kSaved : couldNotWrite("in.txt", std::strerror(c.error))) + kPrompt,
        r.out);
    EXPECT_EQ(c.inPlace ? exchangedData() : sampleData(), dir.read("in.txt"));
    EXPECT_EQ(before, inodeOf(dir.file("in.txt")));
    char value[16] = {};
    EXPECT_EQ(4, ::getxattr(dir.file("in.txt").c_str(), "user.note", value, sizeof value));
    EXPECT_STREQ("kept", value);
    EXPECT_EQ(std::vector<std::string>(), strayFiles(dir));
  }
}

// An attribute list or a value that grows between the call that gives its
// size and the one that reads it makes that read fail with ERANGE: it is
// read again, and the save goes on by rename with every attribute kept.
TEST(SaveAttributeFaults, AListOrValueThatGrewIsReadAgain) {
  if (windowsProgram()) GTEST_SKIP() << "the faults come from a library preloaded into a Linux program";
  for (const char* call : {"flistxattr", "fgetxattr"}) {
    SCOPED_TRACE(call);
    ScratchDir dir;
    dir.write("in.txt", sampleData());
    for (const char* name : {"user.first", "user.second"}) {
      if (::setxattr(dir.file("in.txt").c_str(), name, name, std::strlen(name), 0) != 0) {
        GTEST_SKIP() << "the scratch folder's file system keeps no user attributes: " << std::strerror(errno);
      }
    }
    const ino_t before = inodeOf(dir.file("in.txt"));
    // The second call reads what the first sized, for the old file's list or
    // its first value.
    const RunResult r =
        runProgram(dir, kExchangeAndSave,
                   withFaultLibrary({std::string("QUORVEL_FAULT_CALL=") + call, "QUORVEL_FAULT_AT=2",
                                     "QUORVEL_FAULT_ERRNO=" + std::to_string(ERANGE)}));
    EXPECT_EQ(beforeSaveResult() + kSaved + kPrompt, r.out);
    EXPECT_EQ(exchangedData(), dir.read("in.txt"));
    EXPECT_NE(before, inodeOf(dir.file("in.txt"))) << "rewritten in place, not replaced";
    for (const char* name : {"user.first", "user.second"}) {
      char value[32] = {};
      EXPECT_EQ(static_cast<ssize_t>(std::strlen(name)),
                ::getxattr(dir.file("in.txt").c_str(), name, value, sizeof value))
          << name;
      EXPECT_STREQ(name, value);
    }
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
  const ino_t before = inodeOf(dir.file("in.txt"));
  const RunResult r = runProgram(dir, kExchangeAndSave,
                                 withFaultLibrary({"QUORVEL_FAULT_CALL=fsetxattr", "QUORVEL_FAULT_AT=1",
                                                   "QUORVEL_FAULT_ERRNO=" + std::to_string(EPERM)}));
  EXPECT_EQ(beforeSaveResult() + kSaved + kPrompt, r.out);
  EXPECT_EQ(exchangedData(), dir.read("in.txt"));
  EXPECT_NE(before, inodeOf(dir.file("in.txt"))) << "rewritten in place, not replaced";
}

// ---------------------------------------------------------------------------
// Modes a file system cannot set

// The old files of a save, with their own modes.
struct OldFiles {
  ino_t dataInode;
  ino_t tableInode;
};

OldFiles writeOldFiles(const ScratchDir& dir, mode_t dataMode, mode_t tableMode) {
  dir.write("in.txt", sampleData());
  dir.write(kTableFile, kOldTable);
  EXPECT_EQ(0, ::chmod(dir.file("in.txt").c_str(), dataMode));
  EXPECT_EQ(0, ::chmod(dir.file(kTableFile).c_str(), tableMode));
  return {inodeOf(dir.file("in.txt")), inodeOf(dir.file(kTableFile))};
}

// A file system that gives every file one mode (FAT, exFAT) may refuse to set
// another: Linux's FAT driver with EPERM, FAT through FUSE with ENOSYS, others
// with EOPNOTSUPP. A replacement is then rewritten in place, which keeps the
// old file's mode; a new file keeps the mode the file system gave it (here
// 0600, as a temporary name gives it), as one made by opening it by name
// would. Any other failure is reported, and the file is left as it was.
TEST(SaveModeFaults, AModeTheFileSystemCannotSetMeansInPlaceOrTheModeItGave) {
  if (windowsProgram()) GTEST_SKIP() << "the faults come from a library preloaded into a Linux program";
  const struct {
    int error;
    bool cannotSet;  // else reported
  } cases[] = {{EPERM, true}, {ENOSYS, true}, {EOPNOTSUPP, true}, {EIO, false}, {EACCES, false}};
  for (const auto& c : cases) {
    const std::string reason = std::strerror(c.error);
    // The first `count` modes set fail.
    auto fault = [&c](int count) {
      return std::vector<std::string>{"QUORVEL_FAULT_CALL=fchmod", "QUORVEL_FAULT_AT=1",
                                      "QUORVEL_FAULT_COUNT=" + std::to_string(count),
                                      "QUORVEL_FAULT_ERRNO=" + std::to_string(c.error)};
    };
    {
      SCOPED_TRACE("both files replaced, mode refused with " + reason);
      ScratchDir dir;
      const OldFiles old = writeOldFiles(dir, 0640, 0604);
      const RunResult r = runProgram(dir, kExchangeAndSave, withFaultLibrary(fault(2)));
      EXPECT_EQ(
          beforeSaveResult() +
              (c.cannotSet ? kSaved : couldNotWrite(kTableFile, reason) + couldNotWrite("in.txt", reason)) +
              kPrompt,
          r.out);
      EXPECT_EQ(c.cannotSet ? exchangedData() : sampleData(), dir.read("in.txt"));
      EXPECT_EQ(c.cannotSet ? exchangedTable() : kOldTable, dir.read(kTableFile));
      EXPECT_EQ(old.dataInode, inodeOf(dir.file("in.txt"))) << "in.txt replaced";
      EXPECT_EQ(old.tableInode, inodeOf(dir.file(kTableFile))) << "the table file replaced";
      EXPECT_EQ(0640u, modeOf(dir.file("in.txt")));
      EXPECT_EQ(0604u, modeOf(dir.file(kTableFile)));
      EXPECT_EQ(std::vector<std::string>(), strayFiles(dir));
    }
    {
      SCOPED_TRACE("a new table file, mode refused with " + reason);
      ScratchDir dir;
      dir.write("in.txt", sampleData());
      std::vector<std::string> settings = fault(1);  // the table's is the first mode set
      settings.emplace_back("QUORVEL_FAULT_NO_UNNAMED=1");
      const RunResult r = runProgram(dir, kExchangeAndSave, withFaultLibrary(settings));
      EXPECT_EQ(beforeSaveResult() + (c.cannotSet ? kSaved : couldNotWrite(kTableFile, reason)) + kPrompt,
                r.out);
      EXPECT_EQ(exchangedData(), dir.read("in.txt"));
      if (c.cannotSet) {
        EXPECT_EQ(exchangedTable(), dir.read(kTableFile));
        EXPECT_EQ(0600u, modeOf(dir.file(kTableFile)));
      } else {
        EXPECT_FALSE(dir.exists(kTableFile));
      }
      EXPECT_EQ(std::vector<std::string>(), strayFiles(dir));
    }
  }
}

// A mode the new file has already is not set again. Old files of mode 0600,
// the mode a replacement is made with: no mode is set at all, so a file
// system that could set none still gets both files replaced by rename.
TEST(SaveModeFaults, AModeTheNewFileHasAlreadyIsNotSetAgain) {
  if (windowsProgram()) GTEST_SKIP() << "the faults come from a library preloaded into a Linux program";
  ScratchDir dir;
  const OldFiles old = writeOldFiles(dir, 0600, 0600);
  const std::string log = dir.path() + ".calls";
  const RunResult r = runProgram(
      dir, kExchangeAndSave,
      withFaultLibrary({"QUORVEL_FAULT_CALL=fchmod", "QUORVEL_FAULT_AT=1", "QUORVEL_FAULT_COUNT=100",
                        "QUORVEL_FAULT_LOG=" + log, "QUORVEL_FAULT_ERRNO=" + std::to_string(ENOSYS)}));
  const std::string calls = readPath(log);
  ::unlink(log.c_str());
  EXPECT_EQ(beforeSaveResult() + kSaved + kPrompt, r.out);
  EXPECT_EQ("<missing>", calls) << "a mode was set";
  EXPECT_EQ(exchangedData(), dir.read("in.txt"));
  EXPECT_EQ(exchangedTable(), dir.read(kTableFile));
  EXPECT_NE(old.dataInode, inodeOf(dir.file("in.txt"))) << "in.txt rewritten in place";
  EXPECT_NE(old.tableInode, inodeOf(dir.file(kTableFile))) << "the table file rewritten in place";
  EXPECT_EQ(0600u, modeOf(dir.file("in.txt")));
  EXPECT_EQ(0600u, modeOf(dir.file(kTableFile)));
}

}  // namespace
