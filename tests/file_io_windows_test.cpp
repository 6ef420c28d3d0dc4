// Writing a whole file on Windows, below the save dialogue: text mode, the
// replacement that keeps the file's attributes, what is refused, and the
// file's own identity. (POSIX systems: file_io_test.cpp.)
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "file_io.h"
#include "scratch_dir.h"

namespace {

std::wstring wide(const std::string& path) { return std::wstring(path.begin(), path.end()); }

DWORD attributesOf(const std::string& path) { return ::GetFileAttributesW(wide(path).c_str()); }

// Whether these tests run under wine, whose ReplaceFileW does not carry the
// hidden attribute over as Windows' does.
bool underWine() {
  const HMODULE ntdll = ::GetModuleHandleA("ntdll.dll");
  return ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

TEST(WriteFile, WritesInTextMode) {
  ScratchDir dir;
  const FileError error = writeFile(dir.file("new.txt"), "one\ntwo\n");
  EXPECT_FALSE(error.failed()) << error.reason();
  EXPECT_EQ("one\r\ntwo\r\n", dir.read("new.txt"));
  EXPECT_EQ("new.txt\n", dir.listing());
}

TEST(WriteFile, ReplacesAFileKeepingItsAttributes) {
  ScratchDir dir;
  dir.write("in.txt", "a much longer old content\r\n");
  ASSERT_NE(0, ::SetFileAttributesW(wide(dir.file("in.txt")).c_str(), FILE_ATTRIBUTE_HIDDEN));
  EXPECT_FALSE(writeFile(dir.file("in.txt"), "new\n").failed());
  EXPECT_EQ("new\r\n", dir.read("in.txt"));
  EXPECT_EQ("in.txt\n", dir.listing());
  if (underWine()) GTEST_SKIP() << "wine's ReplaceFileW drops the hidden attribute";
  EXPECT_NE(0u, attributesOf(dir.file("in.txt")) & FILE_ATTRIBUTE_HIDDEN);
}

TEST(WriteFile, RewritesAFileWithTwoLinksInPlace) {
  ScratchDir dir;
  dir.write("in.txt", "a much longer old content\r\n");
  ASSERT_NE(0,
            ::CreateHardLinkW(wide(dir.file("twin.txt")).c_str(), wide(dir.file("in.txt")).c_str(), nullptr));
  EXPECT_FALSE(writeFile(dir.file("twin.txt"), "short\n").failed());
  EXPECT_EQ("short\r\n", dir.read("in.txt"));
  EXPECT_EQ("short\r\n", dir.read("twin.txt"));
}

TEST(WriteFile, RefusesReadOnlyFilesAndFolders) {
  ScratchDir dir;
  dir.write("in.txt", "old\r\n");
  ASSERT_NE(0, ::SetFileAttributesW(wide(dir.file("in.txt")).c_str(), FILE_ATTRIBUTE_READONLY));
  ASSERT_NE(0, ::CreateDirectoryW(wide(dir.file("adir")).c_str(), nullptr));
  EXPECT_EQ(static_cast<int>(ERROR_ACCESS_DENIED), writeFile(dir.file("in.txt"), "new\n").code());
  EXPECT_EQ(static_cast<int>(ERROR_ACCESS_DENIED), writeFile(dir.file("adir"), "new\n").code());
  EXPECT_TRUE(writeFile(dir.file("nowhere\\x.txt"), "new\n").failed());
  EXPECT_TRUE(writeFile("", "new\n").failed());
  EXPECT_EQ("old\r\n", dir.read("in.txt"));
  EXPECT_EQ("adir\nin.txt\n", dir.listing());
  ::SetFileAttributesW(wide(dir.file("in.txt")).c_str(), FILE_ATTRIBUTE_NORMAL);  // so it can be removed
}

// The null device has no attributes to give under wine, yet opens as a
// character device: it is written directly, by its name in any case and by
// its device path, and nothing is made in the current folder.
TEST(WriteFile, WritesTheNullDeviceDirectly) {
  ScratchDir dir;
  wchar_t before[MAX_PATH + 1];
  const DWORD n = ::GetCurrentDirectoryW(MAX_PATH + 1, before);
  ASSERT_TRUE(n > 0 && n <= MAX_PATH);
  ASSERT_NE(0, ::SetCurrentDirectoryW(wide(dir.path()).c_str()));  // where a file "NUL" would be made
  for (const char* device : {"NUL", "nul", R"(\\.\NUL)"}) {
    const FileError error = writeFile(device, "one\ntwo\n");
    EXPECT_FALSE(error.failed()) << device << ": " << error.reason();
  }
  ::SetCurrentDirectoryW(before);  // so that the folder can be removed
  EXPECT_EQ("", dir.listing());
}

TEST(FileError, ReasonIsTheSystemsOneLineDescription) {
  EXPECT_FALSE(FileError().failed());
  const std::string reason = FileError(ERROR_ACCESS_DENIED).reason();
  EXPECT_FALSE(reason.empty());
  EXPECT_EQ(std::string::npos, reason.find_first_of("\r\n")) << reason;
  EXPECT_NE(' ', reason.back());
}

TEST(SameFile, NamesOfOneFileByItsIdentity) {
  ScratchDir dir;
  dir.write("in.txt", "x");
  dir.write("other.txt", "x");
  ASSERT_NE(0, ::CreateHardLinkW(wide(dir.file("hard")).c_str(), wide(dir.file("in.txt")).c_str(), nullptr));
  EXPECT_TRUE(sameFile(dir.file("hard"), dir.file("in.txt")));
  EXPECT_TRUE(sameFile(dir.path() + "\\.\\in.txt", dir.file("in.txt")));
  EXPECT_FALSE(sameFile(dir.file("in.txt"), dir.file("other.txt")));
  EXPECT_FALSE(sameFile(dir.file("missing"), dir.file("missing")));
}

}  // namespace
