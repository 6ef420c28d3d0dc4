// Saves on real file systems, mounted for the test: read-only, a file
// mounted over in.txt, a full one, and one whose power is cut at each step
// of the save. They run as root, in a mount namespace of the test process's
// own (as `unshare -m` makes), so that no mount outlives the test and no one
// else sees it. Where mounting is not permitted they are skipped, saying why
// in one line; with QUORVEL_REQUIRE_MOUNTS set (as CI sets it) they fail
// instead.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "dialogue_texts.h"
#include "run_program.h"
#include "scratch_dir.h"
#include "session.h"

namespace {

namespace fs = std::filesystem;

// Makes an empty ext4 file system of `kilobytes` in the file `image`, with
// 1 KB blocks and none kept back for root, so that it fills as the test says.
void makeExt4(const std::string& image, int kilobytes) {
  runCommand("truncate -s " + std::to_string(kilobytes) + "K " + quoted(image) +
             " && mkfs.ext4 -q -F -m 0 -b 1024 " + quoted(image));
}

// Mounts the file system in the file `image` on the folder `at` (through a
// loop device, freed again when it is unmounted); "" or why it could not.
std::string mountImage(const std::string& image, const std::string& at, const std::string& options = "") {
  bool ok = false;
  const std::string out = commandOutput(
      "mount -o loop" + (options.empty() ? "" : "," + options) + " " + quoted(image) + " " + quoted(at), &ok);
  return ok ? "" : "mount " + image + ": " + out;
}

void unmount(const std::string& at) { runCommand("umount " + quoted(at)); }

// Why this process cannot mount file systems of its own; "" when it can. The
// first call gives it a private mount namespace.
const std::string& cannotMount() {
  static const std::string why = []() -> std::string {
    if (!runningAsRoot()) return "mounting needs root";
    if (::unshare(CLONE_NEWNS) != 0) return std::string("unshare: ") + std::strerror(errno);
    // Nothing mounted here reaches the namespace this one was copied from.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
      return std::string("making the mounts private: ") + std::strerror(errno);
    }
    // A loop device, as the ext4 images need.
    const ScratchDir probe;
    const std::string image = probe.file("probe.img");
    bool ok = false;
    const std::string made =
        commandOutput("truncate -s 8M " + quoted(image) + " && mkfs.ext4 -q -F " + quoted(image), &ok);
    if (!ok) return "mkfs.ext4: " + made;
    fs::create_directory(probe.file("mnt"));
    std::string mounted = mountImage(image, probe.file("mnt"));
    if (mounted.empty()) unmount(probe.file("mnt"));
    return mounted;
  }();
  return why;
}

class Mounts : public testing::Test {
 protected:
  void SetUp() override {
    if (windowsProgram()) GTEST_SKIP() << "Linux's mounts";
    const std::string& why = cannotMount();
    if (why.empty()) return;
    if (std::getenv("QUORVEL_REQUIRE_MOUNTS") != nullptr) FAIL() << "mounts are required here, but " << why;
    GTEST_SKIP() << "no mounts here: " << why;
  }

  // Makes the folder `name` in the scratch folder.
  std::string folder(const std::string& name) const {
    fs::create_directory(dir.file(name));
    return dir.file(name);
  }

  // Runs the save of kExchangeAndSave in the folder `name` of the scratch folder.
  RunResult saveIn(const std::string& name, const RunOptions& base = {}) const {
    RunOptions options = base;
    options.folder = name;
    return runProgram(dir, kExchangeAndSave, options);
  }

  ScratchDir dir;
};

TEST_F(Mounts, ReadOnlyFileSystemIsReportedAndLeftAlone) {
  const std::string at = folder("mnt");
  runCommand("mount -t tmpfs -o size=1m tmpfs " + quoted(at));
  dir.write("mnt/in.txt", sampleData());
  runCommand("mount -o remount,ro " + quoted(at));
  const RunResult r = saveIn("mnt");
  EXPECT_EQ(beforeSaveResult() + couldNotWrite(kTableFile, "Read-only file system") +
                couldNotWrite("in.txt", "Read-only file system") + kPrompt,
            r.out);
  EXPECT_EQ(sampleData(), dir.read("mnt/in.txt"));
  EXPECT_EQ(1, std::distance(fs::directory_iterator(at), fs::directory_iterator())) << "more than in.txt";
  unmount(at);
}

// A file mounted over in.txt cannot be renamed over: it is rewritten in
// place, so that what is mounted there gets the save.
TEST_F(Mounts, FileMountedOverTheDataFileIsRewrittenInPlace) {
  folder("work");
  dir.write("work/in.txt", sampleData());
  dir.write("elsewhere.txt", sampleData());
  runCommand("mount --bind " + quoted(dir.file("elsewhere.txt")) + " " + quoted(dir.file("work/in.txt")));
  const RunResult r = saveIn("work");
  EXPECT_EQ(beforeSaveResult() + kSaved + kPrompt, r.out);
  EXPECT_EQ(exchangedData(), dir.read("work/in.txt"));
  EXPECT_EQ(exchangedData(), dir.read("elsewhere.txt"));
  EXPECT_EQ(exchangedTable(), dir.read("work/" + kTableFile));
  unmount(dir.file("work/in.txt"));
  EXPECT_EQ(sampleData(), dir.read("work/in.txt"));  // the file under the mount was not touched
}

// Two file systems number their files alike: the first file made on each of
// two fresh ext4 file systems has the same number. A table file there is
// another file than in.txt, and is written.
TEST_F(Mounts, TableFileOnAnotherFileSystemWithTheDataFilesNumberIsWritten) {
  for (const std::string name : {"data", "table"}) {
    makeExt4(dir.file(name + ".img"), 1024);
    ASSERT_EQ("", mountImage(dir.file(name + ".img"), folder(name)));
  }
  dir.write("data/in.txt", sampleData());
  dir.write("table/table.txt", kOldTable);
  struct stat data = {};
  struct stat table = {};
  ASSERT_EQ(0, ::stat(dir.file("data/in.txt").c_str(), &data));
  ASSERT_EQ(0, ::stat(dir.file("table/table.txt").c_str(), &table));
  ASSERT_EQ(data.st_ino, table.st_ino) << "the two files have not the same number";
  ASSERT_NE(data.st_dev, table.st_dev);
  RunOptions options;
  options.folder = "data";
  const RunResult r = runProgram(dir, "sort\nswap\n1\n2\ndone\nsave\nn\n../table/table.txt\nexit\n", options);
  EXPECT_EQ(beforeSaveResult() + kFileName + kSaved + kPrompt, r.out);
  EXPECT_EQ(exchangedTable(), dir.read("table/table.txt"));
  EXPECT_EQ(exchangedData(), dir.read("data/in.txt"));
  unmount(dir.file("data"));
  unmount(dir.file("table"));
}

// A full file system: a replacement fails before the old file is touched; a
// rewrite in place that needs more room fails part-way; both are reported.
TEST_F(Mounts, FullFileSystemIsReported) {
  const struct {
    const char* what;
    bool inPlace;  // both files have a second hard link
    std::string result;
  } cases[] = {
      {"replaced by rename", false,
       couldNotWrite(kTableFile, "No space left on device") +
           couldNotWrite("in.txt", "No space left on device")},
      // in.txt keeps its size, and needs no more room; the table grows.
      {"rewritten in place", true, couldNotWrite(kTableFile, "No space left on device")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string image = dir.file("disk.img");
    makeExt4(image, 4096);
    const std::string at = folder("mnt");
    ASSERT_EQ("", mountImage(image, at));
    dir.write("mnt/in.txt", sampleData());
    dir.write("mnt/" + kTableFile, kOldTable);
    if (c.inPlace) {
      fs::create_hard_link(dir.file("mnt/in.txt"), dir.file("mnt/in-link.txt"));
      fs::create_hard_link(dir.file("mnt/" + kTableFile), dir.file("mnt/table-link.txt"));
    }
    // Filled to the last block: a write that finds the disk full may leave
    // some blocks free once the file system has settled what it kept in
    // reserve (at the sync), so it is filled again until nothing more fits.
    runCommand(
        "cd " + quoted(at) +
        " && k=0; while k=$((k + 1)); dd if=/dev/zero of=filler$k bs=1k 2>/dev/null; sync; [ -s filler$k ];"
        " do :; done");
    const RunResult r = saveIn("mnt");
    EXPECT_EQ(beforeSaveResult() + c.result + kPrompt, r.out);
    if (c.inPlace) {
      EXPECT_EQ(exchangedData(), dir.read("mnt/in.txt"));
    } else {
      EXPECT_EQ(sampleData(), dir.read("mnt/in.txt"));
      EXPECT_EQ(kOldTable, dir.read("mnt/" + kTableFile));
    }
    unmount(at);
    fs::remove(image);
  }
}

// Power cuts: the save is stopped right before each of its file-system
// calls, and the file system's image is copied as it stands, which is what
// had reached the disk; mounted again, its journal replays as after a
// reboot. Each file must hold its old bytes or its new ones, whole; and the
// new ones once "Save complete." is written. Mounted with noauto_da_alloc,
// so that ext4 does not sync a file renamed over another on its own (only
// the save's own syncs bring data to the disk), and with a long commit
// interval, so that the journal is committed only by the save's syncs, never
// while the image is copied.
TEST_F(Mounts, PowerCutAtEachCallLeavesEachFileOldOrNew) {
  const std::string blank = dir.file("blank.img");
  makeExt4(blank, 8192);
  const std::string disk = dir.file("disk.img");
  const std::string cut = dir.file("cut.img");
  const std::string at = folder("mnt");
  for (const bool tableExists : {true, false}) {
    SCOPED_TRACE(tableExists ? "the table file replaced" : "a new table file");
    const std::string oldTable = tableExists ? kOldTable : "<missing>";
    // Runs the save on a fresh file system, stopped before call `k` (0: not
    // stopped), and returns the copy of the image taken then.
    auto runStoppedAt = [&](std::size_t k, const std::string& log) {
      fs::copy_file(blank, disk, fs::copy_options::overwrite_existing);
      EXPECT_EQ("", mountImage(disk, at, "noauto_da_alloc,commit=600"));
      dir.write("mnt/in.txt", sampleData());
      if (tableExists) dir.write("mnt/" + kTableFile, kOldTable);
      ::sync();  // the files as they were before the save, on the disk
      std::vector<std::string> settings = {"QUORVEL_FAULT_AT=" + std::to_string(k), "QUORVEL_FAULT_STOP=1"};
      if (!log.empty()) settings.push_back("QUORVEL_FAULT_LOG=" + log);
      RunOptions options = withFaultLibrary(settings);
      options.folder = "mnt";
      {
        RunningProgram program(dir, options);
        program.type(kExchangeAndSave);
        program.endInput();
        if (k > 0) {
          EXPECT_TRUE(program.waitUntilStopped()) << "not stopped before call " << k;
        } else {
          EXPECT_EQ(0, program.wait());
          EXPECT_EQ(beforeSaveResult() + kSaved + kPrompt, program.output());
        }
        fs::copy_file(disk, cut, fs::copy_options::overwrite_existing);
      }  // the program is killed here, if it is still there
      unmount(at);
    };

    const std::string log = dir.file("calls.log");
    fs::remove(log);
    runStoppedAt(0, log);
    const std::vector<std::string> calls = lines(readPath(log));
    ASSERT_GT(calls.size(), 10u) << "the library saw too few calls: is it preloaded?";
    for (std::size_t k = 0; k <= calls.size(); ++k) {
      SCOPED_TRACE(k == 0 ? std::string("after the save") : "cut before call " + calls[k - 1]);
      runStoppedAt(k, "");
      ASSERT_EQ("", mountImage(cut, at));
      const std::string data = dir.read("mnt/in.txt");
      const std::string table = dir.read("mnt/" + kTableFile);
      unmount(at);
      if (k == 0) {
        EXPECT_EQ(exchangedData(), data);
        EXPECT_EQ(exchangedTable(), table);
      } else {
        EXPECT_TRUE(data == sampleData() || data == exchangedData()) << "in.txt: " << visible(data);
        EXPECT_TRUE(table == oldTable || table == exchangedTable()) << "table: " << visible(table);
      }
    }
  }
}

// ---------------------------------------------------------------------------
// The file systems people carry

// A file system of a stick or a drive from another system, reached through
// its FUSE driver, as where the kernel has none for it (the kernel here has
// no FAT module). None of them keeps a file's own mode, owner or extended
// attributes: FAT refuses to set a mode at all (ENOSYS), exFAT and NTFS set
// none and say nothing, and all three refuse to list attributes or list none.
struct Carried {
  const char* name;
  const char* driver;   // the FUSE program that mounts it
  const char* package;  // Debian's packages with the driver and the mkfs
  const char* mkfs;     // makes the file system in the image named after it
  const char* mount;    // mounts it: the image and the folder are named after it
  bool forOtherUsers;   // can be mounted for a user (uid=, gid=)
};

void PrintTo(const Carried& c, std::ostream* os) { *os << c.name; }

const Carried kCarried[] = {
    {"FAT", "fusefat", "fusefat dosfstools", "mkfs.vfat", "fusefat -o rw+", false},
    {"exFAT", "mount.exfat-fuse", "exfat-fuse exfatprogs", "mkfs.exfat", "mount -t exfat-fuse -o loop", true},
    {"NTFS", "ntfs-3g", "ntfs-3g", "mkntfs -q -F -f", "mount -t ntfs-3g -o rw", true},
};

// The names in the folder `path`, sorted, one a line.
std::string namesIn(const std::string& path) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(path)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  std::string listing;
  for (const std::string& name : names) listing += name + "\n";
  return listing;
}

class CarriedFileSystems : public Mounts, public testing::WithParamInterface<Carried> {
 protected:
  void SetUp() override {
    Mounts::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    std::string why;
    if (::access("/dev/fuse", R_OK | W_OK) != 0) why = "no /dev/fuse";
    if (why.empty() && commandOutput(std::string("command -v ") + GetParam().driver).empty()) {
      why = std::string("no ") + GetParam().driver + " (Debian: " + GetParam().package + ")";
    }
    if (why.empty()) return;
    if (std::getenv("QUORVEL_REQUIRE_MOUNTS") != nullptr) FAIL() << "mounts are required here, but " << why;
    GTEST_SKIP() << "no " << GetParam().name << " here: " << why;
  }

  // Makes a fresh file system in an image and mounts it on the folder
  // "stick", for `user` where given.
  void mountStick(const User* user) {
    const std::string image = dir.file("stick.img");
    runCommand("rm -f " + quoted(image) + " && truncate -s 32M " + quoted(image) + " && " + GetParam().mkfs +
               " " + quoted(image) + " >/dev/null 2>&1");
    const std::string options =
        user == nullptr ? "" : ",uid=" + std::to_string(user->uid) + ",gid=" + std::to_string(user->gid);
    bool ok = false;
    const std::string out = commandOutput(
        std::string(GetParam().mount) + options + " " + quoted(image) + " " + quoted(folder("stick")), &ok);
    ASSERT_TRUE(ok) << "mounting " << GetParam().name << ": " << out;
  }
};

// A save makes the table file and replaces in.txt; a second save replaces
// both; a table file is saved under a typed name. Each says "Save complete."
// and leaves exactly its files, with their bytes: as on any file system, and
// as root and as the user the file system is mounted for.
TEST_P(CarriedFileSystems, SavesAsOnAnyOther) {
  std::vector<const User*> users = {nullptr};
  const User other = unprivilegedUser();
  if (GetParam().forOtherUsers) users.push_back(&other);
  for (const User* user : users) {
    SCOPED_TRACE(user == nullptr ? "as root" : "as the user it is mounted for");
    if (user != nullptr) giveTo(dir, *user);
    ASSERT_NO_FATAL_FAILURE(mountStick(user));
    dir.write("stick/in.txt", sampleData());
    RunOptions options;
    options.folder = "stick";
    options.unprivileged = user != nullptr;

    const RunResult first = runProgram(dir, kExchangeAndSave, options);
    EXPECT_EQ(beforeSaveResult() + kSaved + kPrompt, first.out);
    EXPECT_EQ("", first.err);
    EXPECT_EQ(kTableFile + "\nin.txt\n", namesIn(dir.file("stick")));
    EXPECT_EQ(exchangedTable(), dir.read("stick/" + kTableFile));
    EXPECT_EQ(exchangedData(), dir.read("stick/in.txt"));

    // The first two exchanged back, saved over both, and saved under a
    // typed name.
    expectTranscript(dir,
                     {kStart + kPrompt,
                      {{"sort", kSortPrompt},
                       {"swap", numbered(exchangedTable()) + kFirst},
                       {"1", kSecond},
                       {"2", kSortPrompt},
                       {"done", kPrompt},
                       {"save", kSaving + kSaveQuestion},
                       {"y", kSaved + kPrompt},
                       {"save", kSaving + kSaveQuestion},
                       {"n", kFileName},
                       {"Typed name.txt", kSaved + kPrompt},
                       {"exit", ""}}},
                     options);
    EXPECT_EQ(kTableFile + "\nTyped name.txt\nin.txt\n", namesIn(dir.file("stick")));
    EXPECT_EQ(sampleTable(), dir.read("stick/" + kTableFile));
    EXPECT_EQ(sampleTable(), dir.read("stick/Typed name.txt"));
    EXPECT_EQ(sampleData(), dir.read("stick/in.txt"));
    unmount(dir.file("stick"));
  }
}

INSTANTIATE_TEST_SUITE_P(FileSystems, CarriedFileSystems, testing::ValuesIn(kCarried),
                         [](const testing::TestParamInfo<Carried>& param) {
                           return std::string(param.param.name);
                         });

}  // namespace
