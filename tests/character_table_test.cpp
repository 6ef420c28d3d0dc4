// What Unicode says of a character (the table made from the Unicode Character
// Database): its columns and whether it can be printed, at the edges of the
// table's ranges; whether it is written right to left; the direction
// controls. And that the table in the tree is the one the script makes from
// the database's files of its version, which the tree keeps.
#include "character_table.h"

#include <gtest/gtest.h>

#include <fstream>
#include <ios>
#include <iterator>
#include <string>

#include "character_table_ranges.h"
#ifndef _WIN32
#include <unistd.h>

#include "missing_here.h"
#include "run_program.h"
#include "scratch_dir.h"
#endif

namespace {

// Checks the columns, the writing direction and the direction controls that the character table
// reports, then the table's own source. The first two tests walk lists of code points, each with
// its expected answer, and the third sweeps a range against a condition written out by hand. The
// last, left out on Windows, runs the generating script into a scratch folder and compares the
// result with the header in the tree. The tests share no state, so their order does not matter.
TEST(CharacterTable, ColumnsAtTheEdgesOfTheRanges) {
  // Many rows stand on both sides of an edge, so that a range one too long or too short fails:
  // 0x377 gives 1, 0x378 and 0x379 give -1, and 0x37A gives 1 again.
  const struct {
    char32_t ch;
    // 0 is a character that takes no column of its own, such as a combining mark; 2 is a wide one.
    int columns;  // -1: cannot be printed
    const char* what;
  } cases[] = {
      {0x00, -1, "the zero byte"},
      {0x1F, -1, "the last C0 control"},
      {0x20, 1, "space"},
      {0x7E, 1, "tilde"},
      {0x7F, -1, "DEL"},
      {0x9F, -1, "the last C1 control"},
      {0xA0, 1, "no-break space, right after C1"},
      {0xAD, 1, "soft hyphen: a format character that is seen"},
      {0x2FF, 1, "the last letter before the combining marks"},
      {0x300, 0, "the first combining mark"},
      {0x36F, 0, "the last of that block"},
      {0x370, 1, "Greek, right after"},
      {0x377, 1, "the last Greek letter before a gap"},
      {0x378, -1, "unassigned"},
      {0x379, -1, "unassigned, the end of the gap"},
      {0x37A, 1, "assigned again"},
      {0x5D0, 1, "Hebrew alef"},
      {0x600, 1, "ARABIC NUMBER SIGN: a format character that is seen"},
      {0x61C, 0, "ARABIC LETTER MARK"},
      {0x10FF, 1, "the letter before the Hangul consonants"},
      {0x1100, 2, "the first Hangul leading consonant"},
      {0x115F, 2, "the leading consonant filler"},
      {0x1160, 0, "the vowel filler: the vowels join a syllable"},
      {0x11A8, 0, "a final consonant"},
      {0x11FF, 0, "the last final consonant"},
      {0x1200, 1, "Ethiopic, right after"},
      {0x200B, 0, "zero-width space"},
      {0x200D, 0, "zero-width joiner"},
      {0x200F, 0, "RIGHT-TO-LEFT MARK"},
      {0x2028, -1, "the line separator"},
      {0x2029, -1, "the paragraph separator"},
      {0x231A, 2, "watch: an emoji presented as emoji"},
      {0x2764, 1, "heavy black heart: an emoji presented as text"},
      {0x3000, 2, "ideographic space"},
      {0xAC00, 2, "the first Hangul syllable"},
      {0xD7A3, 2, "the last Hangul syllable"},
      {0xD7A4, -1, "unassigned, after them"},
      {0xD7B0, 0, "the first of the later Hangul vowels"},
      {0xD7FB, 0, "the last of the later final consonants"},
      {0xD7FC, -1, "unassigned"},
      {0xD800, -1, "the first surrogate"},
      {0xDFFF, -1, "the last surrogate"},
      {0xE000, 1, "the first private-use character"},
      {0xF8FF, 1, "the last of them in the first plane"},
      {0xF900, 2, "a compatibility ideograph"},
      {0xFDCF, 1, "the last character before the noncharacters"},
      {0xFDD0, -1, "the first noncharacter"},
      {0xFDEF, -1, "the last of that run"},
      {0xFDF0, 1, "assigned again"},
      {0xFE0F, 0, "variation selector 16"},
      {0xFEFF, 0, "the byte order mark"},
      {0xFF21, 2, "fullwidth A"},
      {0xFF71, 1, "halfwidth katakana"},
      {0xFFFD, 1, "the replacement character"},
      {0xFFFE, -1, "a noncharacter"},
      {0xFFFF, -1, "the last of the first plane"},
      {0x1F469, 2, "woman: emoji"},
      {0x1F52C, 2, "microscope: emoji"},
      {0x20000, 2, "the first ideograph of the second plane"},
      {0x2A6DF, 2, "the last of that block"},
      {0x2A6E0, -1, "unassigned, after it"},
      {0xE0001, 0, "the language tag"},
      {0xF0000, 1, "private use, plane 15"},
      {0x10FFFD, 1, "the last private-use character"},
      {0x10FFFE, -1, "a noncharacter at the end"},
      {0x10FFFF, -1, "the last code point"},
      {0x110000, -1, "beyond Unicode"},
  };
  // EXPECT, not ASSERT, so one run reports every wrong row.
  for (const auto& c : cases)
    EXPECT_EQ(c.columns, unicodeColumns(c.ch)) << std::hex << "U+" << c.ch << " " << c.what;
}

// The letters in brackets are Unicode's bidirectional classes. R and AL count as right to left, AN
// does not, so two digits differ: 0x7C0 is true and 0x660 false.
TEST(CharacterTable, RightToLeftLettersAreRAndAL) {
  const struct {
    char32_t ch;
    // Independent of width: 0x61C and 0x200F are true here though they take 0 columns above.
    bool rightToLeft;
    const char* what;
  } cases[] = {
      {0x41, false, "A"},
      {0x5BE, true, "Hebrew maqaf (R)"},
      {0x5CF, false, "unassigned before the Hebrew letters"},
      {0x5D0, true, "alef"},
      {0x5EA, true, "tav"},
      {0x5EB, false, "unassigned after them"},
      {0x600, false, "ARABIC NUMBER SIGN (AN)"},
      {0x61C, true, "ARABIC LETTER MARK (AL)"},
      {0x627, true, "Arabic alef (AL)"},
      {0x660, false, "Arabic-Indic digit zero (AN)"},
      {0x710, true, "Syriac alaph (AL)"},
      {0x780, true, "Thaana (AL)"},
      {0x7C0, true, "N'Ko digit zero (R)"},
      {0x200E, false, "LEFT-TO-RIGHT MARK"},
      {0x200F, true, "RIGHT-TO-LEFT MARK (R)"},
      {0xFB1D, true, "Hebrew presentation form"},
      {0xFEFC, true, "Arabic presentation form"},
      {0x10800, true, "Cypriot (R), beyond the first plane"},
      {0x1EE00, true, "Arabic mathematical alef (AL)"},
      {0x1F600, false, "an emoji"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.rightToLeft, isRightToLeft(c.ch)) << std::hex << "U+" << c.ch << " " << c.what;
}

TEST(CharacterTable, DirectionControlsAreTheEmbeddingsOverridesAndIsolates) {
  for (char32_t ch = 0x2000; ch < 0x2100; ++ch) {
    const bool control = (ch >= 0x202A && ch <= 0x202E) || (ch >= 0x2066 && ch <= 0x2069);
    EXPECT_EQ(control, isDirectionControl(ch)) << std::hex << "U+" << ch;
  }
  for (const char32_t mark : {0x61C, 0x200E, 0x200F, 0xFEFF}) EXPECT_FALSE(isDirectionControl(mark));
}

#ifndef _WIN32
// Whether python3 is here to run scripts/make_character_table.py; where not,
// the test is skipped (or failed under CI=true) and must return.
bool pythonHere() {
  if (::access("/usr/bin/python3", X_OK) == 0) return true;
  missingHere("no python3 here to run scripts/make_character_table.py (install python3)");
  return false;
}

// The table in the tree is what the script makes from the files of the
// database version its first line names, which the tree keeps in
// third_party/unicode-VERSION/: made again and compared on every machine,
// whatever version of the database the machine has of its own.
TEST(CharacterTable, IsTheOneTheScriptMakesFromTheDatabaseItNames) {
  const std::string table = sourceFile("src/character_table_ranges.h");
  const std::string firstLine = table.substr(0, table.find('\n'));
  ASSERT_EQ("// What the Unicode Character Database " + std::string(kUnicodeVersion) +
                " says of the characters a name",
            firstLine);
  const std::string database = "third_party/unicode-" + std::string(kUnicodeVersion);
  ASSERT_NE("<missing>", sourceFile(database + "/UnicodeData.txt")) << database << " is not in the tree";
  if (!pythonHere()) return;
  ScratchDir dir;
  bool ok = false;
  const std::string out = commandOutput(
      "python3 " + quoted(std::string(QUORVEL_SOURCE_DIR) + "/scripts/make_character_table.py") + " --ucd " +
          quoted(std::string(QUORVEL_SOURCE_DIR) + "/" + database) + " --output " +
          quoted(dir.file("ranges.h")),
      &ok);
  ASSERT_TRUE(ok) << out;
  EXPECT_TRUE(dir.readBytes("ranges.h") == table)
      << "src/character_table_ranges.h is not what scripts/make_character_table.py makes from " << database;
}

// With no database named, the script reads the tree's copy, not the
// machine's (/usr/share/unicode, Debian's unicode-data), which may be of
// another version or missing. Where the machine's is of the tree's version,
// it is hidden for the run (a mount namespace of the script's own, as root
// or as a user mapped to root), so that reading it would fail.
TEST(CharacterTable, TheScriptReadsTheTreesDatabaseUnlessToldOtherwise) {
  if (!pythonHere()) return;
  std::ifstream width("/usr/share/unicode/EastAsianWidth.txt");
  std::string firstLine;
  std::getline(width, firstLine);
  const bool machinesIsTheTrees = firstLine == "# EastAsianWidth-" + std::string(kUnicodeVersion) + ".txt";
  ScratchDir dir;
  const std::string script = quoted(std::string(QUORVEL_SOURCE_DIR) + "/scripts/make_character_table.py");
  const std::string output = quoted(dir.file("ranges.h"));
  bool ok = false;
  std::string out;
  if (!machinesIsTheTrees) {
    out = commandOutput("python3 " + script + " --output " + output, &ok);
  } else {
    const std::string hide =
        " sh -c 'mount -t tmpfs quorvel-hidden /usr/share/unicode && "
        "[ ! -e /usr/share/unicode/EastAsianWidth.txt ] && exec \"$@\"' sh ";
    std::string unshare = "unshare -m --propagation private";
    out = commandOutput(unshare + hide + "true", &ok);
    if (!ok) {
      unshare = "unshare -r -m --propagation private";
      out += commandOutput(unshare + hide + "true", &ok);
    }
    if (!ok) {
      missingHere("the machine's Unicode database cannot be hidden here (no mount namespace): " + out);
      return;
    }
    out = commandOutput(unshare + hide + "python3 " + script + " --output " + output, &ok);
  }
  ASSERT_TRUE(ok) << out;
  EXPECT_TRUE(dir.readBytes("ranges.h") == sourceFile("src/character_table_ranges.h"))
      << "scripts/make_character_table.py, told no database, does not make the tree's table";
}

// The tree's copy of the database is Unicode's files as they are: where the
// machine's own database (Debian's unicode-data) is of the same version,
// each of the four files is byte for byte the machine's.
TEST(CharacterTable, TheTreesDatabaseIsTheMachinesWhereBothAreOneVersion) {
  const std::string machines = "/usr/share/unicode/";
  std::ifstream width(machines + "EastAsianWidth.txt");
  std::string firstLine;
  std::getline(width, firstLine);
  const std::string version = kUnicodeVersion;
  if (firstLine != "# EastAsianWidth-" + version + ".txt") {
    GTEST_SKIP() << "the machine's Unicode Character Database is not " << version << " ("
                 << (firstLine.empty() ? "none" : firstLine)
                 << "): the tree's copy is checked by the table alone";
  }
  for (const char* name : {"UnicodeData.txt", "EastAsianWidth.txt", "PropList.txt", "emoji/emoji-data.txt"}) {
    std::ifstream in(machines + name, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(bytes == sourceFile("third_party/unicode-" + version + "/" + name))
        << name << " of the tree is not the machine's";
  }
}
#endif

}  // namespace
