// Writing a whole file, below the save dialogue: what comes back, and what
// the folder holds afterwards. The kinds of file a save may meet are tried
// end to end in save_targets_test.cpp; the failures part-way in
// save_faults_test.cpp.
#include "file_io.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "scratch_dir.h"

namespace {

// New files normally start from 0666, and the umask 027 takes away group write and everything for
// others: 0666 & ~027 = 0640.
TEST(WriteFile, CreatesANewFileWithTheUmasksMode) {
  ScratchDir dir;
  const mode_t before = ::umask(027);
  // The umask belongs to the whole process, so it is put back right after this call, before any
  // check creates or reads files.
  const FileError error = writeFile(dir.file("new.txt"), "one\ntwo\n");
  ::umask(before);
  EXPECT_FALSE(error.failed()) << error.reason();
  EXPECT_EQ("one\ntwo\n", dir.read("new.txt"));
  EXPECT_EQ(0640u, modeOf(dir.file("new.txt")));
  EXPECT_EQ("new.txt\n", dir.listing());
}

TEST(WriteFile, ReplacesAFileKeepingItsMode) {
  ScratchDir dir;
  dir.write("in.txt", "a much longer old content\n");
  // 0604 is not what a common umask would leave of 0666, so finding it afterwards means the old
  // mode was carried over.
  ASSERT_EQ(0, ::chmod(dir.file("in.txt").c_str(), 0604));
  EXPECT_FALSE(writeFile(dir.file("in.txt"), "new\n").failed());
  EXPECT_EQ("new\n", dir.read("in.txt"));
  EXPECT_EQ(0604u, modeOf(dir.file("in.txt")));
  EXPECT_EQ("in.txt\n", dir.listing());
}

TEST(WriteFile, RewritesInPlaceToTheNewLength) {
  ScratchDir dir;
  dir.write("in.txt", "a much longer old content\n");
  // With a second hard link, putting a new file under one name would leave the other name on the
  // old content. Both names reading "short" shows that the shared file itself was written, and the
  // shorter text shows that the old tail was cut off.
  ASSERT_EQ(0, ::link(dir.file("in.txt").c_str(), dir.file("twin.txt").c_str()));
  EXPECT_FALSE(writeFile(dir.file("twin.txt"), "short\n").failed());
  EXPECT_EQ("short\n", dir.read("in.txt"));
  EXPECT_EQ("short\n", dir.read("twin.txt"));
}

TEST(WriteFile, FailuresSayWhyAndLeaveNothingBehind) {
  ScratchDir dir;
  ASSERT_EQ(0, ::mkdir(dir.file("adir").c_str(), 0755));
  dir.write("file", "x");
  // The link names itself, so resolving it never ends and gives ELOOP.
  ASSERT_EQ(0, ::symlink("loop", dir.file("loop").c_str()));
  const struct {
    std::string path;
    int code;
  } cases[] = {
      {dir.file("adir"), EISDIR},
      {dir.file("nowhere/x.txt"), ENOENT},
      {dir.file("file/x.txt"), ENOTDIR},
      {dir.file("loop"), ELOOP},
      {"", ENOENT},
  };
  for (const auto& c : cases) {
    const FileError error = writeFile(c.path, "data");
    EXPECT_EQ(c.code, error.code()) << c.path;
  }
  // Only the three entries made above remain, so no refused write left a temporary file.
  EXPECT_EQ("adir\nfile\nloop\n", dir.listing());
  EXPECT_EQ("x", dir.read("file"));
}

TEST(FileError, ReasonIsTheSystemsDescription) {
  EXPECT_FALSE(FileError().failed());
  EXPECT_TRUE(FileError(EACCES).failed());
  EXPECT_EQ("Permission denied", FileError(EACCES).reason());
  EXPECT_EQ("No space left on device", FileError(ENOSPC).reason());
}

TEST(SameFile, NamesOfOneFile) {
  ScratchDir dir;
  dir.write("in.txt", "x");
  // The content equals that of in.txt, so comparing bytes instead of identity would fail below.
  dir.write("other.txt", "x");
  ASSERT_EQ(0, ::symlink("in.txt", dir.file("soft").c_str()));
  ASSERT_EQ(0, ::link(dir.file("in.txt").c_str(), dir.file("hard").c_str()));
  EXPECT_TRUE(sameFile(dir.file("in.txt"), dir.file("soft")));
  EXPECT_TRUE(sameFile(dir.file("hard"), dir.file("in.txt")));
  EXPECT_TRUE(sameFile(dir.path() + "/./in.txt", dir.file("in.txt")));
  EXPECT_FALSE(sameFile(dir.file("in.txt"), dir.file("other.txt")));
  // A missing file has no identity, so even two equal names do not match.
  EXPECT_FALSE(sameFile(dir.file("missing"), dir.file("missing")));
}

}  // namespace
