// What a save does to each kind of file it may meet under its two names:
// regular files, write-protected ones, links, pipes, devices, folders, hard
// links, other users' files. Each case is a whole session of the built
// program (an exchange of the first two presidents, then a save); afterwards
// the files, links, modes and owners are checked. Cases about permissions run
// the program as an unprivileged user: as root it could write anything.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <sys/types.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <ios>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "dialogue_texts.h"
#include "missing_here.h"
#include "run_program.h"
#include "scratch_dir.h"
#include "session.h"

namespace {

struct stat statOf(const std::string& path) {
  struct stat st = {};
  if (::lstat(path.c_str(), &st) != 0) ADD_FAILURE() << "no file " << path;
  return st;
}

std::string linkTarget(const std::string& path) {
  char target[4096];
  const ssize_t n = ::readlink(path.c_str(), target, sizeof target);
  return n < 0 ? "<not a link>" : std::string(target, static_cast<std::size_t>(n));
}

// Exchanges the first two presidents, then saves: to the default table file
// when `tableName` is empty, else to the name typed. `result` is what the
// save says at its end (error lines, "Save complete.").
Transcript exchangeAndSave(const std::string& tableName, const std::string& result) {
  Transcript t{kStart + kPrompt,
               {{"sort", kSortPrompt},
                {"swap", numbered(sampleTable()) + kFirst},
                {"1", kSecond},
                {"2", kSortPrompt},
                {"done", kPrompt},
                {"save", kSaving + kSaveQuestion}}};
  if (tableName.empty()) {
    t.steps.push_back({"y", result + kPrompt});
  } else {
    t.steps.push_back({"n", kFileName});
    t.steps.push_back({tableName, result + kPrompt});
  }
  t.steps.push_back({"exit", ""});
  return t;
}

// A second hard link to in.txt, and what a save must then leave: one file,
// still under both names, both holding the new data.
void linkBackup(const ScratchDir& d) {
  ASSERT_EQ(0, ::link(d.file("in.txt").c_str(), d.file("backup.txt").c_str()));
}
void bothNamesSaved(const ScratchDir& d) {
  EXPECT_EQ(exchangedData(), d.read("in.txt"));
  EXPECT_EQ(exchangedData(), d.read("backup.txt"));
  EXPECT_EQ(statOf(d.file("in.txt")).st_ino, statOf(d.file("backup.txt")).st_ino);
  EXPECT_EQ(2u, statOf(d.file("in.txt")).st_nlink);
}

// real.txt, and `count` links to it in a chain: linkN to link(N-1), ...,
// link1 to real.txt.
void chainOfLinks(const ScratchDir& d, int count) {
  d.write("real.txt", "an old table\n");
  for (int k = 1; k <= count; ++k) {
    const std::string target = k == 1 ? "real.txt" : "link" + std::to_string(k - 1);
    ASSERT_EQ(0, ::symlink(target.c_str(), d.file("link" + std::to_string(k)).c_str()));
  }
}

struct TargetCase {
  const char* name;
  const char* what;
  bool unprivileged;  // run as an unprivileged user (as root: nobody)
  bool onlyAsRoot;    // the arrangement needs root (another user's file, mknod)
  std::function<void(const ScratchDir&)> arrange;
  std::string tableName;  // typed; empty for the default file
  std::string result;     // what the save says at its end
  std::function<void(const ScratchDir&)> check;
  bool device = false;  // a device file is made in the folder, which must let it be opened
};

// How the test's name and failure messages show a case (the bytes of the
// object would include its padding, which valgrind rightly calls undefined).
void PrintTo(const TargetCase& c, std::ostream* os) { *os << c.name; }

class SaveTargets : public testing::TestWithParam<TargetCase> {};

// A folder in which a device file can be opened: the system's temporary
// folder, or where that is mounted nodev (Debian 13 mounts /tmp so), a disk's
// (/var/tmp), or the build's own folder. Null where none is.
std::unique_ptr<ScratchDir> folderForDevices() {
  const std::string binary = QUORVEL_BINARY;
  for (const std::string& base : {std::filesystem::temp_directory_path().string(), std::string("/var/tmp"),
                                  binary.substr(0, binary.rfind('/'))}) {
    struct statvfs fs = {};
    if (::statvfs(base.c_str(), &fs) == 0 && (fs.f_flag & ST_NODEV) == 0)
      return std::make_unique<ScratchDir>(base);
  }
  return nullptr;
}

TEST_P(SaveTargets, SaveKeepsWhatTheUserHas) {
  const TargetCase& c = GetParam();
  SCOPED_TRACE(c.what);
  if (windowsProgram()) GTEST_SKIP() << "POSIX's kinds of file; Windows' are in SaveOnWindows";
  if (c.onlyAsRoot && !runningAsRoot()) GTEST_SKIP() << "needs root to arrange";
  const std::unique_ptr<ScratchDir> folder = c.device ? folderForDevices() : std::make_unique<ScratchDir>();
  if (folder == nullptr) {
    missingHere(
        "no folder here may hold a device that opens: the temporary folder, /var/tmp and the "
        "build's are all mounted nodev");
    return;
  }
  const ScratchDir& dir = *folder;
  dir.write("in.txt", sampleData());
  ASSERT_EQ(0, ::chmod(dir.path().c_str(), 0755));
  if (c.unprivileged) giveTo(dir, unprivilegedUser());
  c.arrange(dir);
  if (IsSkipped() || HasFatalFailure()) return;
  RunOptions options;
  options.unprivileged = c.unprivileged;
  expectTranscript(dir, exchangeAndSave(c.tableName, c.result), options);
  c.check(dir);
  // No temporary file of the save is left behind.
  for (const std::string& name : lines(dir.listing())) EXPECT_NE(0u, name.rfind(".quorvel-", 0)) << name;
  ::chmod(dir.path().c_str(), 0755);  // so that the folder can be removed
}

const auto nothing = [](const ScratchDir&) {};

// in.txt after the save: the exchanged data, of that owner, group and mode.
void expectSavedInTxt(const ScratchDir& d, uid_t uid, gid_t gid, mode_t mode) {
  const struct stat st = statOf(d.file("in.txt"));
  EXPECT_EQ(exchangedData(), d.read("in.txt"));
  EXPECT_EQ(uid, st.st_uid);
  EXPECT_EQ(gid, st.st_gid);
  EXPECT_EQ(mode, st.st_mode & 07777);
}

const TargetCase kCases[] = {
    {"RegularFile", "a regular file is replaced, keeping its mode; a new file gets the umask's mode", false,
     false, [](const ScratchDir& d) { ASSERT_EQ(0, ::chmod(d.file("in.txt").c_str(), 0640)); }, "", kSaved,
     [](const ScratchDir& d) {
       EXPECT_EQ(exchangedData(), d.read("in.txt"));
       EXPECT_EQ(0640u, modeOf(d.file("in.txt")));
       EXPECT_EQ(exchangedTable(), d.read(kTableFile));
       EXPECT_EQ(0644u, modeOf(d.file(kTableFile)));
     }},

    {"WriteProtectedDataFile", "a write-protected in.txt is not written by its owner", true, false,
     [](const ScratchDir& d) { ASSERT_EQ(0, ::chmod(d.file("in.txt").c_str(), 0444)); }, "",
     couldNotWrite("in.txt", "Permission denied"),
     [](const ScratchDir& d) {
       EXPECT_EQ(sampleData(), d.read("in.txt"));
       EXPECT_EQ(0444u, modeOf(d.file("in.txt")));
       EXPECT_EQ(exchangedTable(), d.read(kTableFile));
     }},

    {"WriteProtectedTableFile", "a write-protected table file is not written by its owner", true, false,
     [](const ScratchDir& d) {
       d.write("table.txt", "mine\n");
       giveTo(d, unprivilegedUser());
       ASSERT_EQ(0, ::chmod(d.file("table.txt").c_str(), 0444));
     },
     "table.txt", couldNotWrite("table.txt", "Permission denied"),
     [](const ScratchDir& d) {
       EXPECT_EQ("mine\n", d.read("table.txt"));
       EXPECT_EQ(exchangedData(), d.read("in.txt"));
     }},

    {"WriteProtectedSavedByRoot", "root writes a write-protected in.txt, which stays write-protected", false,
     true, [](const ScratchDir& d) { ASSERT_EQ(0, ::chmod(d.file("in.txt").c_str(), 0444)); }, "", kSaved,
     [](const ScratchDir& d) {
       EXPECT_EQ(exchangedData(), d.read("in.txt"));
       EXPECT_EQ(0444u, modeOf(d.file("in.txt")));
     }},

    {"ChainOfLinks", "a link is followed through every link; the links stay", false, false,
     [](const ScratchDir& d) {
       ASSERT_EQ(0, ::mkdir(d.file("data").c_str(), 0755));
       ASSERT_EQ(0, ::rename(d.file("in.txt").c_str(), d.file("data/real.txt").c_str()));
       ASSERT_EQ(0, ::symlink("real.txt", d.file("data/hop").c_str()));  // relative to its folder
       ASSERT_EQ(0, ::symlink("data/hop", d.file("in.txt").c_str()));
       d.write("table-real.txt", "old table\n");
       ASSERT_EQ(0, ::symlink(d.file("table-real.txt").c_str(), d.file("table-link").c_str()));
     },
     "table-link", kSaved,
     [](const ScratchDir& d) {
       EXPECT_EQ("data/hop", linkTarget(d.file("in.txt")));
       EXPECT_EQ("real.txt", linkTarget(d.file("data/hop")));
       EXPECT_EQ(exchangedData(), d.read("data/real.txt"));
       EXPECT_EQ(d.file("table-real.txt"), linkTarget(d.file("table-link")));
       EXPECT_EQ(exchangedTable(), d.read("table-real.txt"));
     }},

    // An absolute target names its file from the root, whatever folder the
    // link was reached through; the next link's likewise.
    {"AbsoluteLinksThroughAFolder", "a name through a folder to a chain of absolute links is followed", false,
     false,
     [](const ScratchDir& d) {
       ASSERT_EQ(0, ::mkdir(d.file("sub").c_str(), 0755));
       d.write("table-real.txt", "old table\n");
       ASSERT_EQ(0, ::symlink(d.file("table-real.txt").c_str(), d.file("sub/hop").c_str()));
       ASSERT_EQ(0, ::symlink(d.file("sub/hop").c_str(), d.file("sub/link").c_str()));
     },
     "sub/link", kSaved,
     [](const ScratchDir& d) {
       EXPECT_EQ(d.file("sub/hop"), linkTarget(d.file("sub/link")));
       EXPECT_EQ(d.file("table-real.txt"), linkTarget(d.file("sub/hop")));
       EXPECT_EQ(exchangedTable(), d.read("table-real.txt"));
       EXPECT_EQ(exchangedData(), d.read("in.txt"));
     }},

    {"DanglingLink", "a dangling link: the file it names is created", false, false,
     [](const ScratchDir& d) { ASSERT_EQ(0, ::symlink("made.txt", d.file("table-link").c_str())); },
     "table-link", kSaved,
     [](const ScratchDir& d) {
       EXPECT_EQ("made.txt", linkTarget(d.file("table-link")));
       EXPECT_EQ(exchangedTable(), d.read("made.txt"));
     }},

    {"Socket", "a socket cannot be opened as a file: it is reported as a plain write reports it, and stays",
     false, false,
     [](const ScratchDir& d) {
       sockaddr_un address{};
       address.sun_family = AF_UNIX;
       const std::string path = d.file("sock");
       ASSERT_LT(path.size(), sizeof address.sun_path);
       path.copy(address.sun_path, path.size());
       const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
       ASSERT_LE(0, fd);
       // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): bind() takes any address as a sockaddr
       EXPECT_EQ(0, ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address));
       ::close(fd);  // the socket's name stays in the folder
     },
     "sock", couldNotWrite("sock", "No such device or address"),
     [](const ScratchDir& d) {
       EXPECT_TRUE(S_ISSOCK(statOf(d.file("sock")).st_mode));
       EXPECT_EQ(exchangedData(), d.read("in.txt"));
     }},

    {"Folder", "a folder is not written", false, false,
     [](const ScratchDir& d) { ASSERT_EQ(0, ::mkdir(d.file("adir").c_str(), 0755)); }, "adir",
     couldNotWrite("adir", "Is a directory"),
     [](const ScratchDir& d) {
       EXPECT_TRUE(S_ISDIR(statOf(d.file("adir")).st_mode));
       EXPECT_EQ(exchangedData(), d.read("in.txt"));
     }},

    {"CharacterDevice", "a character device is written as a device, not replaced", false, true,
     [](const ScratchDir& d) {
       // The null device's numbers, inside the scratch folder: writing it
       // discards the table.
       if (::mknod(d.file("null").c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
         GTEST_SKIP() << "mknod is not allowed here";
       }
     },
     "null", kSaved,
     [](const ScratchDir& d) {
       const struct stat st = statOf(d.file("null"));
       EXPECT_TRUE(S_ISCHR(st.st_mode));
       EXPECT_EQ(makedev(1, 3), st.st_rdev);
       EXPECT_EQ(exchangedData(), d.read("in.txt"));
     },
     true},

    {"ReadOnlyFolder", "a writable in.txt in a read-only folder is rewritten in place", true, false,
     [](const ScratchDir& d) {
       d.write(kTableFile, "old table\n");
       giveTo(d, unprivilegedUser());
       ASSERT_EQ(0, ::chmod(d.path().c_str(), 0555));
     },
     "", kSaved,
     [](const ScratchDir& d) {
       EXPECT_EQ(exchangedData(), d.read("in.txt"));
       EXPECT_EQ(exchangedTable(), d.read(kTableFile));
       EXPECT_EQ("President Rankings.txt\nin.txt\n", d.listing());
     }},

    {"ReadOnlyFolderNewTable", "a new table file cannot be made in a read-only folder", true, false,
     [](const ScratchDir& d) { ASSERT_EQ(0, ::chmod(d.path().c_str(), 0555)); }, "",
     couldNotWrite(kTableFile, "Permission denied"),
     [](const ScratchDir& d) {
       EXPECT_EQ(exchangedData(), d.read("in.txt"));
       EXPECT_EQ("in.txt\n", d.listing());
     }},

    {"SecondHardLink", "a file with a second hard link is rewritten in place: both names see the save", false,
     false, linkBackup, "", kSaved, bothNamesSaved},

    {"OtherUsersFileSavedByRoot", "another user's file, saved by root, keeps its owner, group and mode",
     false, true,
     [](const ScratchDir& d) {
       const User other = unprivilegedUser();
       ASSERT_EQ(0, ::chown(d.file("in.txt").c_str(), other.uid, other.gid));
       ASSERT_EQ(0, ::chmod(d.file("in.txt").c_str(), 0600));
     },
     "", kSaved,
     [](const ScratchDir& d) { expectSavedInTxt(d, unprivilegedUser().uid, unprivilegedUser().gid, 0600); }},

    {"RootsFileSavedByOtherUser",
     "root's file, writable by all, saved by another user: rewritten in place, root's still", true, true,
     [](const ScratchDir& d) {
       ASSERT_EQ(0, ::chown(d.file("in.txt").c_str(), 0, 0));
       ASSERT_EQ(0, ::chmod(d.file("in.txt").c_str(), 0666));
     },
     "", kSaved,
     [](const ScratchDir& d) {
       const struct stat st = statOf(d.file("in.txt"));
       EXPECT_EQ(exchangedData(), d.read("in.txt"));
       EXPECT_EQ(0u, st.st_uid);
       EXPECT_EQ(0666u, st.st_mode & 07777);
     }},

    {"OwnFileOfAGroupNotTheUsers",
     "the user's own file, of a group the user is not in: rewritten in place, of that group still", true,
     true,
     [](const ScratchDir& d) {
       ASSERT_EQ(0, ::chown(d.file("in.txt").c_str(), unprivilegedUser().uid, 0));
       ASSERT_EQ(0, ::chmod(d.file("in.txt").c_str(), 0640));
     },
     "", kSaved, [](const ScratchDir& d) { expectSavedInTxt(d, unprivilegedUser().uid, 0, 0640); }},

    // Owner and group are each kept on their own.
    {"OwnerAloneDiffers", "root saves a file whose owner alone is another user's", false, true,
     [](const ScratchDir& d) { ASSERT_EQ(0, ::chown(d.file("in.txt").c_str(), unprivilegedUser().uid, 0)); },
     "", kSaved,
     [](const ScratchDir& d) {
       const struct stat st = statOf(d.file("in.txt"));
       EXPECT_EQ(exchangedData(), d.read("in.txt"));
       EXPECT_EQ(unprivilegedUser().uid, st.st_uid);
       EXPECT_EQ(0u, st.st_gid);
     }},

    {"GroupAloneDiffers", "root saves a file whose group alone is another user's", false, true,
     [](const ScratchDir& d) { ASSERT_EQ(0, ::chown(d.file("in.txt").c_str(), 0, unprivilegedUser().gid)); },
     "", kSaved,
     [](const ScratchDir& d) {
       const struct stat st = statOf(d.file("in.txt"));
       EXPECT_EQ(exchangedData(), d.read("in.txt"));
       EXPECT_EQ(0u, st.st_uid);
       EXPECT_EQ(unprivilegedUser().gid, st.st_gid);
     }},

    // By their owner, not root: a write by anyone else (root aside) clears
    // the set-user-ID and set-group-ID bits, so a rewrite in place shows.
    {"SpecialModeBits", "the set-group-ID, set-user-ID and sticky bits of replaced files are kept", true,
     false,
     [](const ScratchDir& d) {
       d.write("tool", "an old table\n");
       giveTo(d, unprivilegedUser());
       ASSERT_EQ(0, ::chmod(d.file("in.txt").c_str(), 02644));
       ASSERT_EQ(0, ::chmod(d.file("tool").c_str(), 05755));
     },
     "tool", kSaved,
     [](const ScratchDir& d) {
       EXPECT_EQ(exchangedData(), d.read("in.txt"));
       EXPECT_EQ(02644u, modeOf(d.file("in.txt")));
       EXPECT_EQ(exchangedTable(), d.read("tool"));
       EXPECT_EQ(05755u, modeOf(d.file("tool")));
     }},

    // A name that cannot be examined for another reason than "no such file"
    // is reported with that reason, not taken for a new file; in a folder
    // that may not be written, a new file's refusal would say otherwise.
    {"NameTooLong", "a typed name of 300 characters", false, false, nothing, std::string(300, 'n'),
     couldNotWrite(std::string(300, 'n'), "File name too long"),
     [](const ScratchDir& d) { EXPECT_EQ(exchangedData(), d.read("in.txt")); }},

    {"NameTooLongInReadOnlyFolder", "a typed name of 300 characters, in a folder that may not be written",
     true, false, [](const ScratchDir& d) { ASSERT_EQ(0, ::chmod(d.path().c_str(), 0555)); },
     std::string(300, 'n'), couldNotWrite(std::string(300, 'n'), "File name too long"),
     [](const ScratchDir& d) { EXPECT_EQ(exchangedData(), d.read("in.txt")); }},

    // The system's own limit: 40 links are followed, the 41st is refused.
    {"FortyLinks", "a chain of 40 links is followed", false, false,
     [](const ScratchDir& d) { chainOfLinks(d, 40); }, "link40", kSaved,
     [](const ScratchDir& d) { EXPECT_EQ(exchangedTable(), d.read("real.txt")); }},

    {"FortyOneLinks", "a chain of 41 links is refused", false, false,
     [](const ScratchDir& d) { chainOfLinks(d, 41); }, "link41",
     couldNotWrite("link41", "Too many levels of symbolic links"),
     [](const ScratchDir& d) {
       EXPECT_EQ("an old table\n", d.read("real.txt"));
       EXPECT_EQ(exchangedData(), d.read("in.txt"));
     }},
};

INSTANTIATE_TEST_SUITE_P(Kinds, SaveTargets, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<TargetCase>& param) {
                           return std::string(param.param.name);
                         });

// A file's access control list and extended attributes as the system's
// tools show them (without the lines that name the file), with its owner,
// group and mode.
std::string permissionsAndAttributes(const std::string& path) {
  std::string shown;
  for (const std::string& line : lines(commandOutput("getfacl -p " + quoted(path)) +
                                       commandOutput("getfattr -d -m - -e hex " + quoted(path)))) {
    if (line.rfind("# file:", 0) != 0) shown += line;
  }
  return shown + "mode " + std::to_string(modeOf(path)) + "\n";
}

// Makes an empty file as a program of `user` makes one by name (mode 0666,
// umask 022): what any new file of that user gets in that folder.
void createAs(const User& user, const std::string& path) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (runningAsRoot() && !becomeUser(user)) ::_exit(1);
    ::umask(022);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
    ::_exit(fd < 0 ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(pid, ::waitpid(pid, &status, 0));
  ASSERT_EQ(0, status) << "cannot make " << path;
}

// Access control lists and extended attributes survive a save by rename: the
// replaced file has the same list, attributes, owner, group and mode as the
// old one, and a new file those any new file in its folder gets. Run as an
// unprivileged user, as whom the list and attributes are the user's own.
TEST(SaveAttributes, AccessListsAndAttributesAreKept) {
  if (windowsProgram()) GTEST_SKIP() << "Windows keeps a file's security through ReplaceFileW";
  if (commandOutput("command -v setfacl getfacl setfattr getfattr >/dev/null && echo yes") != "yes\n")
    GTEST_SKIP() << "needs the acl and attr tools (setfacl, getfacl, setfattr, getfattr)";
  {
    ScratchDir probe;
    probe.write("probe", "");
    bool ok = false;
    const std::string why = commandOutput("setfattr -n user.probe -v 1 " + quoted(probe.file("probe")), &ok);
    if (!ok) GTEST_SKIP() << "the scratch folder's file system keeps no user attributes: " << why;
  }
  const std::string daemonMayWrite = "setfacl -m u:daemon:rw ";
  const std::string defaultList = "setfacl -d -m u:daemon:rw ";
  const struct {
    const char* what;
    std::string tableName;  // typed; empty for the default file
    std::string checked;    // the file whose list and attributes are compared
    std::function<void(const ScratchDir&)> arrange;
    bool isNew;  // `checked` is made by the save: compared with any new file there
  } cases[] = {
      {"in.txt with a list naming another user", "", "in.txt",
       [&](const ScratchDir& d) { runCommand(daemonMayWrite + quoted(d.file("in.txt"))); }, false},
      {"in.txt with a user attribute", "", "in.txt",
       [](const ScratchDir& d) { runCommand("setfattr -n user.note -v kept " + quoted(d.file("in.txt"))); },
       false},
      {"a table file with both", "table.txt", "table.txt",
       [&](const ScratchDir& d) {
         runCommand(daemonMayWrite + quoted(d.file("table.txt")));
         runCommand("setfattr -n user.note -v kept " + quoted(d.file("table.txt")));
       },
       false},
      // The new file gets the folder's default list; the old one had none.
      {"in.txt without a list, in a folder with a default one", "", "in.txt",
       [&](const ScratchDir& d) { runCommand(defaultList + quoted(d.path())); }, false},
      {"a new table file in a folder with a default list", "new.txt", "new.txt",
       [&](const ScratchDir& d) { runCommand(defaultList + quoted(d.path())); }, true},
      // The new file gets the folder's default list, and its list is then
      // replaced by the old file's own.
      {"in.txt with a list of its own, in a folder with another default one", "", "in.txt",
       [&](const ScratchDir& d) {
         runCommand(defaultList + quoted(d.path()));
         runCommand("setfacl -m u:daemon:r " + quoted(d.file("in.txt")));
       },
       false},
  };
  const User user = unprivilegedUser();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    dir.write("in.txt", sampleData());
    dir.write("table.txt", "an old table\n");
    ASSERT_EQ(0, ::chmod(dir.path().c_str(), 0755));
    giveTo(dir, user);
    c.arrange(dir);
    if (HasFatalFailure()) return;
    std::string want;
    ino_t before = 0;
    if (c.isNew) {
      createAs(user, dir.file("any-new-file"));
      want = permissionsAndAttributes(dir.file("any-new-file"));
      ::unlink(dir.file("any-new-file").c_str());
    } else {
      want = permissionsAndAttributes(dir.file(c.checked));
      before = statOf(dir.file(c.checked)).st_ino;
    }
    RunOptions options;
    options.unprivileged = true;
    expectTranscript(dir, exchangeAndSave(c.tableName, kSaved), options);
    EXPECT_EQ(exchangedData(), dir.read("in.txt"));
    if (!c.isNew) {
      EXPECT_NE(before, statOf(dir.file(c.checked)).st_ino) << "not replaced by a new file";
    }
    EXPECT_EQ(want, permissionsAndAttributes(dir.file(c.checked)));
  }
}

// A program file's capabilities (security.capability), which only root may
// give, survive root's save by rename. A write to a file drops them, so the
// new file gets them after its contents.
TEST(SaveAttributes, RootKeepsAFilesCapabilities) {
  if (windowsProgram()) GTEST_SKIP() << "Windows keeps a file's security through ReplaceFileW";
  if (!runningAsRoot()) GTEST_SKIP() << "only root may give a file capabilities";
  if (commandOutput("command -v setcap getcap >/dev/null && echo yes") != "yes\n")
    GTEST_SKIP() << "needs setcap and getcap (libcap2-bin)";
  ScratchDir dir;
  dir.write("in.txt", sampleData());
  dir.write("tool", "an old table\n");
  bool ok = false;
  const std::string why = commandOutput("setcap cap_net_raw+ep " + quoted(dir.file("tool")), &ok);
  if (!ok) GTEST_SKIP() << "the scratch folder's file system keeps no capabilities: " << why;
  const std::string want = commandOutput("getcap " + quoted(dir.file("tool")));
  ASSERT_NE(std::string::npos, want.find("cap_net_raw")) << want;
  const ino_t before = statOf(dir.file("tool")).st_ino;
  expectTranscript(dir, exchangeAndSave("tool", kSaved));
  EXPECT_EQ(exchangedTable(), dir.read("tool"));
  EXPECT_NE(before, statOf(dir.file("tool")).st_ino) << "not replaced by a new file";
  EXPECT_EQ(want, commandOutput("getcap " + quoted(dir.file("tool"))));
}

// What a save does to Windows' kinds of file, with the Windows program (run
// through wine): text written with CR LF line ends, a read-only file refused,
// a file with a second hard link rewritten in place, a folder refused, the
// null device written. The system's reasons are its own words (masked in the
// comparison).
TEST(SaveOnWindows, KeepsWhatTheUserHas) {
  if (!windowsProgram()) GTEST_SKIP() << "Windows' kinds of file: run with the Windows program";
  // The table went to a device: in.txt is saved, and is the only file.
  const auto dataSavedAlone = [](const ScratchDir& d) {
    EXPECT_EQ(exchangedData(), d.read("in.txt"));
    EXPECT_EQ("in.txt\n", d.listing());
  };
  const struct {
    const char* what;
    std::function<void(const ScratchDir&)> arrange;
    std::string tableName, result;
    std::function<void(const ScratchDir&)> check;
  } cases[] = {
      {"a regular file is replaced, in text mode", [](const ScratchDir&) {}, "", kSaved,
       [](const ScratchDir& d) {
         EXPECT_EQ(exchangedData(), d.read("in.txt"));
         EXPECT_NE(std::string::npos, d.readBytes("in.txt").find("\r\n"));
         EXPECT_EQ(exchangedTable(), d.read(kTableFile));
         EXPECT_NE(std::string::npos, d.readBytes(kTableFile).find("\r\n"));
       }},
      {"a read-only in.txt is not written",
       [](const ScratchDir& d) { ASSERT_EQ(0, ::chmod(d.file("in.txt").c_str(), 0444)); }, "",
       couldNotWrite("in.txt", "the system's reason"),
       [](const ScratchDir& d) {
         EXPECT_EQ(sampleData(), d.readBytes("in.txt"));
         EXPECT_EQ(exchangedTable(), d.read(kTableFile));
       }},
      {"a file with a second hard link is rewritten in place", linkBackup, "", kSaved, bothNamesSaved},
      {"a folder is not written",
       [](const ScratchDir& d) { ASSERT_EQ(0, ::mkdir(d.file("adir").c_str(), 0755)); }, "adir",
       couldNotWrite("adir", "the system's reason"),
       [](const ScratchDir& d) {
         EXPECT_TRUE(S_ISDIR(statOf(d.file("adir")).st_mode));
         EXPECT_EQ(exchangedData(), d.read("in.txt"));
       }},
      // The null device, by its name and by its device path: written as a
      // device, as `echo x > NUL` writes it; no file of that name is made.
      {"the device NUL is written directly", [](const ScratchDir&) {}, "NUL", kSaved, dataSavedAlone},
      {R"(the device \\.\NUL is written directly)", [](const ScratchDir&) {}, R"(\\.\NUL)", kSaved,
       dataSavedAlone},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    dir.write("in.txt", sampleData());
    c.arrange(dir);
    expectTranscript(dir, exchangeAndSave(c.tableName, c.result));
    c.check(dir);
    for (const std::string& name : lines(dir.listing())) EXPECT_NE(0u, name.rfind(".quorvel-", 0)) << name;
  }
}

// A new table file gets the mode the user's umask gives, as any new file.
TEST(SaveNewFile, ModeFollowsTheUmask) {
  if (windowsProgram()) GTEST_SKIP() << "the umask is POSIX's";
  for (const int mask : {022, 027, 077}) {
    ScratchDir dir;
    dir.write("in.txt", sampleData());
    RunOptions options;
    options.umask = mask;
    expectTranscript(dir, exchangeAndSave("", kSaved), options);
    EXPECT_EQ(0666u & ~static_cast<unsigned>(mask), modeOf(dir.file(kTableFile))) << std::oct << mask;
  }
}

// A named pipe with a reader: the table goes through it, and it stays a pipe.
TEST(SaveToPipe, TheReaderGetsTheTable) {
  if (windowsProgram()) GTEST_SKIP() << "a named pipe in a folder is POSIX's";
  ScratchDir dir;
  dir.write("in.txt", sampleData());
  ASSERT_EQ(0, ::mkfifo(dir.file("fifo").c_str(), 0644));
  // The reader is open before the program starts, so the program's open does
  // not wait; the table fits in the pipe's buffer, read after the run.
  const int reader = ::open(dir.file("fifo").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  expectTranscript(dir, exchangeAndSave("fifo", kSaved));
  std::string got;
  char buf[4096];
  for (ssize_t n = 0; (n = ::read(reader, buf, sizeof buf)) > 0;)
    got.append(buf, static_cast<std::size_t>(n));
  ::close(reader);
  EXPECT_EQ(exchangedTable(), got);
  EXPECT_TRUE(S_ISFIFO(statOf(dir.file("fifo")).st_mode));
  EXPECT_EQ(exchangedData(), dir.read("in.txt"));
}

// After a load that stopped at a damaged record, the records from there on
// have no names. They are not written over the file that still holds them.
TEST(SaveNamelessRecords, DataFileIsKeptForTheUserToMend) {
  const std::vector<std::string> records = lines(sampleData());
  const std::string forty = join(std::vector<std::string>(records.begin(), records.begin() + 40));
  const std::string damaged =
      "Loading...\nWarning: in.txt is incomplete or damaged from record 41 on.\nData Loaded.\n";
  std::vector<std::string> rows = lines(sampleTable());
  // The rows of the two records without names: blanks in the sample's widths.
  rows[40] = rows[41] = std::string(27, ' ') + "\n";
  const std::string table = join(rows);
  const std::string refused = couldNotWrite("in.txt", namelessRecord(41));

  ScratchDir dir;
  dir.write("in.txt", forty);
  // The table is written; in.txt is not, so it is still not saved: load asks.
  expectTranscript(dir, {damaged + kPrompt,
                         {{"save", kSaving + kSaveQuestion},
                          {"y", refused + kPrompt},
                          {"load", kLoadQuestion},
                          {"n", kPrompt},
                          {"exit", ""}}});
  EXPECT_EQ(forty, dir.read("in.txt"));
  EXPECT_EQ(table, dir.read(kTableFile));

  // A file that ends inside a record, after its first name: that record has
  // a first name and no last name, and is the first without a name.
  ScratchDir cut;
  cut.write("in.txt", forty + "Jimmy\n");
  expectTranscript(
      cut, {damaged + kPrompt, {{"save", kSaving + kSaveQuestion}, {"y", refused + kPrompt}, {"exit", ""}}});
  EXPECT_EQ(forty + "Jimmy\n", cut.read("in.txt"));
}

// After a load that could not read all of in.txt, in.txt typed as the table
// file's name, under any name that leads to it, is still kept: neither the
// table nor the data is written over it, and the one error line says why.
// A name is one file with in.txt by what it leads to, not by how it is
// spelled.
TEST(SaveAfterADamagedLoad, InTxtTypedAsTheTableUnderAnyNameIsKept) {
  const std::vector<std::string> records = lines(sampleData());
  const std::string forty = join(std::vector<std::string>(records.begin(), records.begin() + 40));
  const struct {
    std::string data;
    std::string start;
    std::string reason;
  } loads[] = {
      {forty, damagedFrom(41), namelessRecord(41)},
      {sampleData() + "Barack Obama 1 12 \n", kBeyondRosterStart, kBeyondRosterReason},
  };
  struct Name {
    std::string typed;
    std::function<void(const ScratchDir&)> make;  // the other name, made before the program starts
    std::string listing;                          // the folder's entries after the save
  };
  std::vector<Name> names = {{"in.txt", nullptr, "in.txt\n"}, {"./in.txt", nullptr, "in.txt\n"}};
  if (windowsProgram()) {
    names.push_back({".\\in.txt", nullptr, "in.txt\n"});
    names.push_back({"IN.TXT", nullptr, "in.txt\n"});  // Windows' names are one in either case
  } else {
    names.push_back({"alias",
                     [](const ScratchDir& d) { ASSERT_EQ(0, ::symlink("in.txt", d.file("alias").c_str())); },
                     "alias\nin.txt\n"});
    names.push_back(
        {"twin",
         [](const ScratchDir& d) { ASSERT_EQ(0, ::link(d.file("in.txt").c_str(), d.file("twin").c_str())); },
         "in.txt\ntwin\n"});
  }
  for (const auto& load : loads) {
    for (const Name& name : names) {
      const std::string what = name.typed + " after " + load.reason;
      ScratchDir dir;
      dir.write("in.txt", load.data);
      if (name.make) name.make(dir);
      expectTranscript(dir, {load.start + kPrompt,
                             {{"save", kSaving + kSaveQuestion},
                              {"n", kFileName},
                              {name.typed, couldNotWrite("in.txt", load.reason) + kPrompt},
                              {"exit", ""}}});
      EXPECT_TRUE(dir.read("in.txt") == asText(load.data)) << what << ": in.txt changed";
      EXPECT_EQ(name.listing, dir.listing()) << what;
    }
  }
}

// The sample with its record `n` (from 1) replaced by `text`.
std::string sampleWithRecord(int n, const std::string& text) {
  std::vector<std::string> records = lines(sampleData());
  records[n - 1] = text;
  return join(records);
}

// `text` with CR LF line ends.
std::string withCrLf(const std::string& text) {
  std::string crlf;
  for (const char ch : text) crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
  return crlf;
}

// A load that could not read all of in.txt, though every record got its
// names: a record it could not read in full, or what follows the 42nd. The
// part it never read (the damaged record's scores, the records after it, a
// 43rd record) must not be written over. The error names what the warning
// named; the table file is written, the saved mark is not set, and a load of
// the mended file lifts the rule.
TEST(SaveAfterADamagedLoad, InTxtIsKeptUntilALoadReadsItInFull) {
  const std::vector<std::string> table = lines(sampleTable());
  const std::string allButLast = join(std::vector<std::string>(table.begin(), table.end() - 1));
  const std::string bushNames = table.back().substr(0, 27);  // the last row without its scores
  // Record 6 damaged: the widths come from records 1 to 6 (John_Quincy, 11;
  // Washington, 10), and records 7 to 42 are blank.
  std::string firstSix;
  for (int k = 0; k < 6; ++k) firstSix += table[k].substr(2);
  const std::string middle = firstSix.substr(0, firstSix.rfind(" 19 19 21\n")) + " 192147483647  0\n" +
                             join(std::vector<std::string>(36, std::string(25, ' ') + "\n"));
  const struct {
    std::string data;  // in.txt
    std::string start;
    std::string table;
    std::string reason;
  } cases[] = {
      {sampleWithRecord(42, "George_W. Bush 4294967298 36 33 \n"), damagedFrom(42),
       allButLast + bushNames + "\n", damagedRecord(42)},
      {sampleWithRecord(42, "George_W. Bush 2 36 x33 \n"), damagedFrom(42),
       allButLast + bushNames + " 36  0\n", damagedRecord(42)},
      {sampleWithRecord(42, "George_W. Bush 2 36"), damagedFrom(42), allButLast + bushNames + " 36  0\n",
       damagedRecord(42)},
      {sampleWithRecord(6, "John_Quincy Adams 3 19 2147483648 21 \n"), damagedFrom(6), middle,
       damagedRecord(6)},
      // All 42 read in full, and more after them.
      {sampleData() + "Barack Obama 1 12 \n", kBeyondRosterStart, sampleTable(), kBeyondRosterReason},
      {withCrLf(sampleData() + "Barack Obama 1 12 \n"), kBeyondRosterStart, sampleTable(),
       kBeyondRosterReason},
      {sampleData() + "stray", kBeyondRosterStart, sampleTable(), kBeyondRosterReason},
      {sampleWithRecord(42, "George_W. Bush 1 36 33 \n"), kBeyondRosterStart,
       allButLast + bushNames + " 36\n", kBeyondRosterReason},
  };
  for (const auto& c : cases) {
    const std::string what = visible(c.data, c.data.size() - 30);
    // The mended file, laid out otherwise than a save lays it out: one line.
    std::string mended = sampleData();
    std::replace(mended.begin(), mended.end(), '\n', '\t');
    ScratchDir dir;
    dir.write("in.txt", c.data);
    expectLiveTranscript(dir, {c.start + kPrompt,
                               {{"save", kSaving + kSaveQuestion},
                                {"y", couldNotWrite("in.txt", c.reason) + kPrompt},
                                {"load", kLoadQuestion,  // not saved: load asks
                                 true,
                                 [&] {
                                   EXPECT_TRUE(dir.read("in.txt") == asText(c.data))
                                       << what << ": in.txt changed";
                                   EXPECT_EQ(c.table, dir.read(kTableFile)) << what;
                                   dir.write("in.txt", mended);
                                 }},
                                {"y", kStart + kPrompt},
                                {"save", kSaving + kSaveQuestion},
                                {"y", kSaved + kPrompt},
                                {"exit", ""}}});
    EXPECT_EQ(sampleData(), dir.read("in.txt")) << what << ": the mended file, saved";
    EXPECT_EQ(sampleTable(), dir.read(kTableFile)) << what;
  }
}

// White space after the 42nd record is no record: no warning, and the save
// rewrites in.txt (in its own layout).
TEST(SaveAfterALoadInFull, WhiteSpaceAfterTheLastRecordIsNoRecord) {
  std::string unended = sampleData();
  unended.erase(unended.size() - 2);  // no blank and no line end after the last score
  const std::string cases[] = {
      sampleData() + "\n\n   \t \n\t",
      withCrLf(sampleData()) + "\r\n\r\n",
      unended,
  };
  for (const std::string& data : cases) {
    ScratchDir dir;
    dir.write("in.txt", data);
    expectTranscript(
        dir, {kStart + kPrompt, {{"save", kSaving + kSaveQuestion}, {"y", kSaved + kPrompt}, {"exit", ""}}});
    EXPECT_EQ(sampleData(), dir.read("in.txt")) << visible(data, data.size() - 30);
  }
}

// The record a damaged load warned of is the one a refused save names,
// wherever the orderings have moved it since.
TEST(SaveAfterADamagedLoad, TheErrorNamesTheRecordTheWarningNamed) {
  const std::string data = sampleWithRecord(6, "John_Quincy Adams 3 19 x 21 \n");
  ScratchDir dir;
  dir.write("in.txt", data);
  expectTranscript(dir, {damagedFrom(6) + kPrompt,
                         {{"autosort", kPrompt},
                          {"save", kSaving + kSaveQuestion},
                          {"y", couldNotWrite("in.txt", damagedRecord(6)) + kPrompt},
                          {"exit", ""}}});
  EXPECT_TRUE(dir.read("in.txt") == data);
}

// A table file's name that is another name of in.txt, after a load in full:
// in.txt ends with the data, and the other name stays what it was. The same
// names as after a damaged load, where in.txt is kept instead.
TEST(SaveTableOverDataFile, UnderAnyNameTheDataWins) {
  const struct {
    std::string typed;
    std::function<void(const ScratchDir&)> make;  // the other name, made before the program starts
    std::string listing;                          // the folder's entries after the save
  } names[] = {
      {"in.txt", nullptr, "in.txt\n"},
      {"./in.txt", nullptr, "in.txt\n"},
      {"alias", [](const ScratchDir& d) { ASSERT_EQ(0, ::symlink("in.txt", d.file("alias").c_str())); },
       "alias\nin.txt\n"},
      {"twin",
       [](const ScratchDir& d) { ASSERT_EQ(0, ::link(d.file("in.txt").c_str(), d.file("twin").c_str())); },
       "in.txt\ntwin\n"},
  };
  for (const auto& name : names) {
    ScratchDir dir;
    dir.write("in.txt", sampleData());
    if (name.make) name.make(dir);
    expectTranscript(dir, exchangeAndSave(name.typed, kSaved));
    EXPECT_EQ(exchangedData(), dir.read("in.txt")) << name.typed;
    EXPECT_EQ(name.listing, dir.listing()) << name.typed;
    if (name.typed == "alias") {
      EXPECT_EQ("in.txt", linkTarget(dir.file("alias")));  // still a link, to in.txt
    }
  }
}

}  // namespace
