// Names outside ASCII, in the locales a user may have: the ranking table
// aligns each name by the columns it takes in the locale's encoding (on the
// screen, in the sub-shell's numbered table and in the table file), while
// in.txt keeps every byte of every name.
#include <gtest/gtest.h>
#include <locale.h>  // NOLINT(modernize-deprecated-headers): newlocale() is POSIX, declared here
#include <string.h>  // NOLINT(modernize-deprecated-headers): strerror_l() is POSIX, declared here

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "dialogue_texts.h"
#include "missing_here.h"
#include "run_program.h"
#include "scratch_dir.h"
#include "session.h"
#include "unicode_text.h"

namespace {

std::string blanks(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

// The first six presidents of the sample, renamed: accents, a CJK name, Greek
// and Cyrillic, a combining accent, and bytes that are no UTF-8 character.
const char* const kRenamed[] = {
    "Jos\xc3\xa9 Mart\xc3\xad 3 3 2 2 \n",
    "J\xc3\xb6rg M\xc3\xbcller 1 5 \n",
    "\xe5\xb0\x8f\xe9\xbe\x8d \xe6\x9d\x8e 2 7 8 \n",
    "\xd0\x9f\xd1\x91\xd1\x82\xd1\x80 "
    "\xce\x91\xce\xbb\xce\xad\xce\xbe\xce\xb1\xce\xbd\xce\xb4\xcf\x81\xce\xbf\xcf\x82 0 \n",
    "Rene\xcc\x81"
    "e Dupont 1 9 \n",
    "\xff\xfe"
    "A B\x80 2 1 1 \n",
};

std::string renamedData() {
  std::vector<std::string> records = lines(sampleData());
  for (std::size_t k = 0; k < std::size(kRenamed); ++k) records[k] = kRenamed[k];
  return join(records);
}

// Their rows in a UTF-8 locale: every name padded by the columns it takes,
// the widest first name (13, William_Henry) and last name (10: the Greek one,
// as Washington) as in the sample, so the other rows are the sample's own.
std::string utf8Table() {
  std::vector<std::string> rows = lines(sampleTable());
  rows[0] = blanks(10) + "Mart\xc3\xad" + blanks(8) + "Jos\xc3\xa9" + "  3  2  2\n";
  rows[1] = blanks(9) + "M\xc3\xbcller" + blanks(8) + "J\xc3\xb6rg" + "  5\n";
  rows[2] = blanks(13) + "\xe6\x9d\x8e" + blanks(8) + "\xe5\xb0\x8f\xe9\xbe\x8d" + "  7  8\n";
  rows[3] = blanks(5) + "\xce\x91\xce\xbb\xce\xad\xce\xbe\xce\xb1\xce\xbd\xce\xb4\xcf\x81\xce\xbf\xcf\x82" +
            blanks(8) + "\xd0\x9f\xd1\x91\xd1\x82\xd1\x80" + "\n";
  rows[4] = blanks(9) + "Dupont" + blanks(7) +
            "Rene\xcc\x81"
            "e" +
            "  9\n";
  rows[5] = blanks(13) + "B\x80" + blanks(9) +
            "\xff\xfe"
            "A" +
            "  1  1\n";
  return join(rows);
}

// The same in the C locale, where a byte is a character: the Greek last name
// is 20 bytes wide, so every first name stands in a column of 22.
std::string bytesTable() {
  std::vector<std::string> rows = lines(sampleTable());
  for (std::string& row : rows) row.insert(15, blanks(10));  // after the last-name column
  rows[8].erase(15, 1);  // William_Henry, 13 wide, overflowed the sample's column of 12
  rows[0] = blanks(9) + "Mart\xc3\xad" + blanks(17) + "Jos\xc3\xa9" + "  3  2  2\n";
  rows[1] = blanks(8) + "M\xc3\xbcller" + blanks(17) + "J\xc3\xb6rg" + "  5\n";
  rows[2] = blanks(12) + "\xe6\x9d\x8e" + blanks(16) + "\xe5\xb0\x8f\xe9\xbe\x8d" + "  7  8\n";
  // Wider than its column: written in full, and the row moves right.
  rows[3] = "\xce\x91\xce\xbb\xce\xad\xce\xbe\xce\xb1\xce\xbd\xce\xb4\xcf\x81\xce\xbf\xcf\x82" + blanks(14) +
            "\xd0\x9f\xd1\x91\xd1\x82\xd1\x80" + "\n";
  rows[4] = blanks(9) + "Dupont" + blanks(15) +
            "Rene\xcc\x81"
            "e" +
            "  9\n";
  rows[5] = blanks(13) + "B\x80" + blanks(19) +
            "\xff\xfe"
            "A" +
            "  1  1\n";
  return join(rows);
}

// The locale comes from LC_ALL, else LC_CTYPE, else LANG; only its character
// encoding is taken, so every other line of the dialogue is as in any locale.
// On Windows each name says what it is: UTF-8 where its bytes are, else the
// ANSI code page (1252 here, one column a byte), whatever the locale; the
// names that are no UTF-8 are 1252's, so the table is the UTF-8 one.
TEST(NamesOutsideAscii, AreAlignedByTheirColumnsAndKeptByteForByte) {
  struct Case {
    std::vector<std::string> environment;
    bool utf8;  // else each byte is a character
  };
  const std::vector<Case> posixCases = {
      {{"LC_ALL=C.UTF-8"}, true},
      {{"LANG=C.UTF-8"}, true},
      {{"LC_CTYPE=C.UTF-8", "LANG=C"}, true},
      {{"LC_ALL=C", "LC_CTYPE=C.UTF-8", "LANG=C.UTF-8"}, false},
      {{"LC_ALL=C"}, false},
      {{"LC_ALL=POSIX"}, false},
      {{"LANG="}, false},  // no locale at all
  };
  const std::vector<Case> windowsCases = {{{"LC_ALL=C"}, true}, {{"LC_ALL=C.UTF-8"}, true}};
  const std::string data = renamedData();
  for (const Case& c : windowsProgram() ? windowsCases : posixCases) {
    std::string settings;
    for (const std::string& setting : c.environment) settings += setting + " ";
    SCOPED_TRACE(settings);
    ScratchDir dir;
    dir.write("in.txt", data);
    RunOptions options;
    options.environment = c.environment;
    const std::string table = c.utf8 ? utf8Table() : bytesTable();
    const std::string exchangedRows = exchanged(table, 1, 3);
    // Shown, numbered in the sub-shell, exchanged there and back, and saved.
    expectTranscript(dir,
                     {kStart + kPrompt,
                      {{"show", table + kPrompt},
                       {"sort", kSortPrompt},
                       {"show", numbered(table) + kSortPrompt},
                       {"swap", numbered(table) + kFirst},
                       {"1", kSecond},
                       {"3", kSortPrompt},
                       {"swap", numbered(exchangedRows) + kFirst},
                       {"3", kSecond},
                       {"1", kSortPrompt},
                       {"done", kPrompt},
                       {"save", kSaving + kSaveQuestion},
                       {"y", kSaved + kPrompt},
                       {"exit", ""}}},
                     options);
    // (On Windows both files have CR LF line ends, which read() takes as
    // line ends.)
    EXPECT_EQ(table, dir.read(kTableFile));
    EXPECT_TRUE(dir.read("in.txt") == data) << "in.txt: " << visible(dir.read("in.txt"));
  }
}

// A typed file name names the file of its characters. On POSIX systems those
// are its bytes, whatever they are. On Windows they are UTF-8 where its bytes
// are valid UTF-8, else the ANSI code page (1252 here); the file's name on
// this side of wine is then their UTF-8 (which wine makes file names of only
// in a UTF-8 locale: in the C locale it finds no such file).
TEST(NamesOutsideAscii, ATypedFileNameNamesTheFileOfItsCharacters) {
  const struct {
    const char* what;
    std::string typed;
    std::string posixFile;
    std::string windowsFile;
  } cases[] = {
      {"UTF-8", "Pr\xc3\xa4sidenten-\xe6\x9d\x8e.txt", "Pr\xc3\xa4sidenten-\xe6\x9d\x8e.txt",
       "Pr\xc3\xa4sidenten-\xe6\x9d\x8e.txt"},
      {"1252", "Pr\xe4sidenten \x80.txt", "Pr\xe4sidenten \x80.txt", "Pr\xc3\xa4sidenten \xe2\x82\xac.txt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    dir.write("in.txt", sampleData());
    RunOptions options;
    options.environment = {"LC_ALL=C.UTF-8"};
    expectTranscript(
        dir,
        {kStart + kPrompt,
         {{"save", kSaving + kSaveQuestion}, {"n", kFileName}, {c.typed, kSaved + kPrompt}, {"exit", ""}}},
        options);
    const std::string file = windowsProgram() ? c.windowsFile : c.posixFile;
    EXPECT_TRUE(dir.listing() == file + "\nin.txt\n") << visible(dir.listing());
    EXPECT_EQ(sampleTable(), dir.read(file));
  }
}

// Names with characters a terminal cannot print, with direction controls,
// written right to left, and with what stays as it is. Through a pipe (and in
// the table file) every byte stays, with no isolate added, padded by the
// columns the name takes at a terminal, where what cannot be printed and the
// direction controls take a column a byte; in.txt keeps every byte. Windows
// measures by Unicode's own tables and agrees on each of these names.
TEST(NamesOutsideAscii, UnprintableAndRightToLeftNamesKeepEveryByteThroughAPipe) {
  const struct {
    std::string fname, lname;
    int fcolumns, lcolumns;
  } names[] = {
      {"\xef\xbb\xbf"
       "Bom",
       "Zw\xe2\x80\x8bsp", 3, 4},                              // a byte order mark; zero-width space
      {"Line\xe2\x80\xa8Sep", "Un\xcd\xb8", 10, 4},            // the line separator; unassigned U+0378
      {kRlo + "RLO", "Over" + kLro, 6, 7},                     // the overrides: a column a byte
      {"Non\xef\xbf\xbe", "Par\xe2\x80\xa9", 6, 6},            // a noncharacter; the paragraph separator
      {"\xd7\x91\xd7\x9f", "\xd7\x9b\xd7\x94\xd7\x9f", 2, 3},  // Hebrew: no isolates here
      {"Ab\xe2\x80\x8f", "Hy\xc2\xadphen", 2, 7},              // the right-to-left mark; soft hyphen
      {"\xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x94\xac", "\xee\x80\x80Priv", 4,
       5},  // an emoji with ZWJ; U+E000
  };
  std::vector<std::string> records = lines(sampleData());
  std::vector<std::string> rows = lines(sampleTable());
  for (std::size_t k = 0; k < std::size(names); ++k) {
    const auto& n = names[k];
    records[k] = n.fname + " " + n.lname + " 1 " + std::to_string(k + 1) + " \n";
    // The sample's widths stay: no name is wider than William_Henry (13) or
    // Eisenhower (10).
    rows[k] = blanks(15 - n.lcolumns) + n.lname + blanks(12 - n.fcolumns) + n.fname +
              (k + 1 < 10 ? "  " : " ") + std::to_string(k + 1) + "\n";
  }
  const std::string data = join(records);
  const std::string table = join(rows);
  ScratchDir dir;
  dir.write("in.txt", data);
  RunOptions options;
  options.environment = {"LC_ALL=C.UTF-8"};
  expectTranscript(dir,
                   {kStart + kPrompt,
                    {{"show", table + kPrompt},
                     {"sort", kSortPrompt},
                     {"show", numbered(table) + kSortPrompt},
                     {"done", kPrompt},
                     {"save", kSaving + kSaveQuestion},
                     {"y", kSaved + kPrompt},
                     {"exit", ""}}},
                   options);
  EXPECT_TRUE(dir.read(kTableFile) == table) << visible(dir.read(kTableFile));
  EXPECT_TRUE(dir.read("in.txt") == data) << "in.txt: " << visible(dir.read("in.txt"));
}

// Only the character encoding is taken from the locale: a session in
// de_DE.UTF-8 is byte for byte the session in C.UTF-8, with the system's
// reason in an error line in English (German would say "Datei oder
// Verzeichnis nicht gefunden") and numbers without grouping. The Windows
// program takes no locale from the environment.
TEST(NamesOutsideAscii, OnlyTheEncodingIsTakenFromTheLocale) {
  if (windowsProgram()) GTEST_SKIP() << "the Windows program reads no locale";
  // The check means something only where German is there to be taken:
  // Debian's locales-all and the C library's translations (libc-l10n).
  const locale_t german = ::newlocale(LC_ALL_MASK, "de_DE.UTF-8", nullptr);
  const bool translated =
      german != nullptr && std::string(::strerror_l(ENOENT, german)) != "No such file or directory";
  if (german != nullptr) ::freelocale(german);
  if (!translated) {
    missingHere("no German locale with translations (install locales-all and libc-l10n)");
    return;
  }
  std::vector<std::string> records = lines(renamedData());
  records[6] = "Andrew Jackson 3 2147483647 -2147483648 1000000 \n";
  const std::string data = join(records);
  const std::string input =
      "show\nsort\nswap\n1\n7\ndone\nsave\nn\nno/such/"
      "folder.txt\nsave\nn\nPr\xc3\xa4sidenten.txt\nload\nexit\n";
  std::string outputs[2];
  std::string tables[2];
  const char* const locales[2] = {"LC_ALL=C.UTF-8", "LC_ALL=de_DE.UTF-8"};
  for (int k = 0; k < 2; ++k) {
    ScratchDir dir;
    dir.write("in.txt", data);
    RunOptions options;
    options.environment = {locales[k]};
    const RunResult r = runProgram(dir, input, options);
    EXPECT_EQ(0, r.status) << locales[k];
    EXPECT_EQ("", r.err) << locales[k];
    outputs[k] = r.out;
    tables[k] = dir.readBytes("Pr\xc3\xa4sidenten.txt");
    EXPECT_EQ(exchanged(data, 1, 7), dir.read("in.txt")) << locales[k];
  }
  EXPECT_NE(std::string::npos,
            outputs[0].find(couldNotWrite("no/such/folder.txt", "No such file or directory")));
  EXPECT_NE(std::string::npos, outputs[0].find("Andrew2147483647-21474836481000000\n"));  // Jackson's row
  EXPECT_TRUE(outputs[1] == outputs[0]) << visible(outputs[1]);
  EXPECT_EQ(tables[0], tables[1]);
}

}  // namespace
