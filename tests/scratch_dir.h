// Scratch folders and the files of the source tree, for every test: the
// unit tests of each system and the tests that run the program.
#ifndef QUORVEL_TESTS_SCRATCH_DIR_H_
#define QUORVEL_TESTS_SCRATCH_DIR_H_

#include <string>

// A fresh folder under the system's temporary folder (or under `base`),
// removed with everything in it on destruction (links removed, not
// followed).
class ScratchDir {
 public:
  ScratchDir();
  explicit ScratchDir(const std::string& base);
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  void write(const std::string& name, const std::string& contents) const;
  // The file's text, as the program under test writes text: when that is a
  // Windows program (windowsProgram()), a file of CR LF line ends is read
  // with "\n" for each, and one that mixes them is marked "<mixed line
  // ends>" so that no comparison passes; otherwise its bytes. "<missing>"
  // when it does not exist.
  std::string read(const std::string& name) const;
  // The file's bytes; "<missing>" when it does not exist.
  std::string readBytes(const std::string& name) const;
  bool exists(const std::string& name) const;
  // The names of the files in the folder, sorted, one per line.
  std::string listing() const;

 private:
  std::string path_;
};

// Whether the program the tests run is a Windows program (QUORVEL_PROGRAM
// names an .exe, run through QUORVEL_WRAPPER, such as wine): it writes text
// with CR LF line ends, and some cases are for POSIX systems only.
bool windowsProgram();

// `text` as a Windows program's text turns back into "\n" line ends, when the
// program under test is one (see ScratchDir::read); else `text` itself.
std::string asText(const std::string& text);

// The bytes of the file at `path`; "<missing>" when it does not exist.
std::string readPath(const std::string& path);

// The permission bits of the file at `path`, links followed, with the
// set-user-ID, set-group-ID and sticky bits. Throws std::runtime_error when
// it cannot be examined.
unsigned modeOf(const std::string& path);

// Reads a file of the source tree, such as "tests/golden/sample_table.txt".
std::string sourceFile(const std::string& relativePath);

// The bundled sample ranking.
std::string sampleData();

#endif  // QUORVEL_TESTS_SCRATCH_DIR_H_
