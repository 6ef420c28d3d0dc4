// Fuzzes the data file: any bytes are read as "in.txt" with readRoster, then
// the table is printed as the load and the show command would print it. The
// table must keep counts within 0 to 3 and unused scores at 0, every row must
// be exactly the row that printf's field widths give (names shown up to their
// first zero byte), and 42 records read in full must come back the same,
// byte for byte in its names, after writeRoster and readRoster. In the C
// locale a terminal is sent printable ASCII alone, a byte for a byte. In a UTF-8
// locale the width of the input's bytes, and of each name, must lie between
// 0 and twice their number (the input is measured in the fuzzer's own buffer,
// as long as the input, so that a read past its end is found), what a
// terminal would be sent for them must be valid UTF-8 with no control
// character, none that cannot be printed and no direction control (but the
// isolates around a right-to-left name), in as many columns, and the table
// must differ from the C locale's only in its blanks.
#include <algorithm>
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <sstream>
#include <string>

#include "character_table.h"
#include "display_width.h"
#include "name_encoding.h"
#include "roster.h"
#include "terminal.h"

namespace {

[[noreturn]] void fail(const char* what, int record = -1) {
  std::fprintf(stderr, "fuzz_data_file: %s (record %d)\n", what, record + 1);
  std::abort();
}

// What a record holds, every byte of its names included.
struct Seen {
  std::string fname, lname;
  int num;
  int score[3];
};

Seen seen(const President& p) {
  return {std::string(p.fname.c_str(), static_cast<std::size_t>(p.fname.length())),
          std::string(p.lname.c_str(), static_cast<std::size_t>(p.lname.length())),
          p.num,
          {p.score[0], p.score[1], p.score[2]}};
}

bool operator==(const Seen& a, const Seen& b) {
  return a.fname == b.fname && a.lname == b.lname && a.num == b.num && a.score[0] == b.score[0] &&
         a.score[1] == b.score[1] && a.score[2] == b.score[2];
}

void checkRecords() {
  for (int x = 0; x < kRosterSize; ++x) {
    const President& p = prez[x];
    if (p.num < 0 || p.num > 3) fail("count outside 0 to 3", x);
    for (int s = p.num; s < 3; ++s) {
      if (p.score[s] != 0) fail("an unused score is not 0", x);
    }
  }
}

std::string padded(const char* s, int width) {
  const int n = static_cast<int>(std::strlen(s));
  return std::string(n < width ? width - n : 0, ' ') + s;
}

// Checks the table against printf's field widths, and returns it.
std::string checkTable(bool positions) {
  sortMode = positions;
  std::ostringstream out;
  output(out, 0, kRosterSize);
  sortMode = false;
  std::string want;
  for (int x = 0; x < kRosterSize; ++x) {
    const President& p = prez[x];
    char number[16];
    if (positions) {
      std::snprintf(number, sizeof number, "%4d", x + 1);
      want += number;
    }
    want += padded(p.lname.c_str(), manip1) + padded(p.fname.c_str(), manip2);
    for (int s = 0; s < p.num; ++s) {
      std::snprintf(number, sizeof number, "%3d", p.score[s]);
      want += number;
    }
    want += '\n';
  }
  if (out.str() != want) fail("the table is not as its field widths give");
  return want;
}

std::string withoutBlanks(std::string s) {
  s.erase(std::remove(s.begin(), s.end(), ' '), s.end());
  return s;
}

// FIRST STRONG ISOLATE and POP DIRECTIONAL ISOLATE in UTF-8: what the
// program writes around a right-to-left name.
const std::string kFsi = "\xe2\x81\xa8";
const std::string kPdi = "\xe2\x81\xa9";

// What a terminal is sent for a name: characters it prints, all of it valid
// UTF-8, in the name's columns. No control character (C0, DEL, C1), none
// that cannot be printed, and no direction control but the isolates around
// a name that holds a letter written right to left.
void checkShown(const char* bytes, std::size_t size, int width, int record) {
  std::string shown = shownName(bytes, static_cast<int>(size));
  const bool isolated =
      shown.size() >= 6 && shown.compare(0, 3, kFsi) == 0 && shown.compare(shown.size() - 3, 3, kPdi) == 0;
  if (isolated) shown = shown.substr(3, shown.size() - 6);
  if (!isValidUtf8(shown.data(), static_cast<int>(shown.size())))
    fail("bytes that are no UTF-8 shown at the terminal", record);
  bool rightToLeft = false;
  std::mbstate_t state{};
  for (std::size_t k = 0; k < shown.size();) {
    wchar_t ch = 0;
    const std::size_t n = std::mbrtowc(&ch, shown.data() + k, shown.size() - k, &state);
    if (n == 0 || n > shown.size() - k) fail("the shown name does not decode", record);
    const auto c = static_cast<std::wint_t>(ch);
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) fail("a control character shown at the terminal", record);
    if (std::iswprint(c) == 0) fail("a character that cannot be printed sent to the terminal", record);
    if (isDirectionControl(static_cast<char32_t>(c)))
      fail("a direction control sent to the terminal", record);
    rightToLeft = rightToLeft || isRightToLeft(static_cast<char32_t>(c));
    k += n;
  }
  if (isolated != rightToLeft)
    fail("a name isolated where it holds no right-to-left letter, or not where it does", record);
  if (displayWidth(shown.data(), static_cast<int>(shown.size())) != width)
    fail("a name shown at the terminal in other columns than it is measured in", record);
}

void checkWidth(const char* bytes, std::size_t size, int record = -1) {
  const long long width = displayWidth(bytes, static_cast<int>(size));
  if (width < 0 || width > 2 * static_cast<long long>(size))
    fail("a width outside 0 to twice the bytes", record);
  checkShown(bytes, size, static_cast<int>(width), record);
}

// In the C locale, where the program knows no character beyond ASCII, a
// terminal is sent printable ASCII alone: one byte for each of the name's.
void checkShownInTheCLocale() {
  for (int x = 0; x < kRosterSize; ++x) {
    for (const Text* name : {&prez[x].fname, &prez[x].lname}) {
      const std::string shown = shownName(name->c_str(), name->length());
      if (static_cast<int>(shown.size()) != name->length())
        fail("in the C locale, a name shown in other bytes than it holds", x);
      if (std::any_of(shown.begin(), shown.end(), [](char ch) { return ch < 0x20 || ch > 0x7E; }))
        fail("in the C locale, a byte other than printable ASCII sent to the terminal", x);
    }
  }
}

// The same bytes in a UTF-8 locale, where a name's characters may take two
// columns, one, or none.
void checkUtf8(const std::uint8_t* data, std::size_t size, const std::string& byteTable) {
  if (std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr) fail("no C.UTF-8 locale");
  checkWidth(reinterpret_cast<const char*>(data), size);
  for (int x = 0; x < kRosterSize; ++x) {
    checkWidth(prez[x].fname.c_str(), static_cast<std::size_t>(prez[x].fname.length()), x);
    checkWidth(prez[x].lname.c_str(), static_cast<std::size_t>(prez[x].lname.length()), x);
  }
  manip1 = max(1);
  manip2 = max(2);
  std::ostringstream out;
  output(out, 0, kRosterSize);
  std::setlocale(LC_CTYPE, "C");
  if (withoutBlanks(out.str()) != withoutBlanks(byteTable))
    fail("the UTF-8 table differs in more than blanks");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  for (President& p : prez) p = President();  // as at program start
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  const int firstDamaged = readRoster(in);
  if (firstDamaged < 0 || firstDamaged > kBeyondRoster) fail("readRoster's result is not a record position");
  checkRecords();

  manip1 = max(1);
  manip2 = max(2);
  int longestFirst = 0, longestLast = 0;
  for (const President& p : prez) {
    if (p.fname.length() > longestFirst) longestFirst = p.fname.length();
    if (p.lname.length() > longestLast) longestLast = p.lname.length();
  }
  if (manip1 != longestFirst + 2 || manip2 != longestLast + 2) fail("column widths");
  const std::string byteTable = checkTable(false);
  checkTable(true);
  checkShownInTheCLocale();
  checkUtf8(data, size, byteTable);

  if (firstDamaged != 0 && firstDamaged != kBeyondRoster) return 0;
  // The 42 records read in full (whatever follows them): they must read back
  // exactly, zero bytes in names too.
  Seen before[kRosterSize];
  for (int x = 0; x < kRosterSize; ++x) {
    before[x] = seen(prez[x]);
    if (prez[x].fname.length() == 0 || prez[x].lname.length() == 0) fail("a name read in full is empty", x);
  }
  std::ostringstream saved;
  writeRoster(saved);
  for (President& p : prez) p = President();
  std::istringstream back(saved.str());
  if (readRoster(back) != 0) fail("a saved table does not read back in full");
  for (int x = 0; x < kRosterSize; ++x) {
    if (!(seen(prez[x]) == before[x])) fail("a saved table reads back different", x);
  }
  std::ostringstream again;
  writeRoster(again);
  if (again.str() != saved.str()) fail("saving the table read back gives another file");
  return 0;
}
