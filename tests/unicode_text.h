// Characters by their code points, in UTF-8, for the tests of how names are
// measured and shown: the direction controls among them are written so, not
// in string literals, where they would reorder the source as an editor shows
// it.
#ifndef QUORVEL_TESTS_UNICODE_TEXT_H_
#define QUORVEL_TESTS_UNICODE_TEXT_H_

#include <string>

// The character `ch` (a code point of Unicode) in UTF-8.
inline std::string utf8(char32_t ch) {
  std::string s;
  if (ch < 0x80) {
    s += static_cast<char>(ch);
  } else if (ch < 0x800) {
    s += static_cast<char>(0xC0 | (ch >> 6));
    s += static_cast<char>(0x80 | (ch & 0x3F));
  } else if (ch < 0x10000) {
    s += static_cast<char>(0xE0 | (ch >> 12));
    s += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (ch & 0x3F));
  } else {
    s += static_cast<char>(0xF0 | (ch >> 18));
    s += static_cast<char>(0x80 | ((ch >> 12) & 0x3F));
    s += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (ch & 0x3F));
  }
  return s;
}

// The direction controls: embeddings, overrides and isolates, and the end of
// each.
inline const std::string kLre = utf8(0x202A);  // LEFT-TO-RIGHT EMBEDDING
inline const std::string kRle = utf8(0x202B);  // RIGHT-TO-LEFT EMBEDDING
inline const std::string kPdf = utf8(0x202C);  // POP DIRECTIONAL FORMATTING
inline const std::string kLro = utf8(0x202D);  // LEFT-TO-RIGHT OVERRIDE
inline const std::string kRlo = utf8(0x202E);  // RIGHT-TO-LEFT OVERRIDE
inline const std::string kLri = utf8(0x2066);  // LEFT-TO-RIGHT ISOLATE
inline const std::string kRli = utf8(0x2067);  // RIGHT-TO-LEFT ISOLATE
inline const std::string kFsi = utf8(0x2068);  // FIRST STRONG ISOLATE
inline const std::string kPdi = utf8(0x2069);  // POP DIRECTIONAL ISOLATE

// A name as it is shown when it holds a letter written right to left.
inline std::string betweenIsolates(const std::string& shown) { return kFsi + shown + kPdi; }

// What a shown name takes on the screen is what it takes without the
// isolates around it, which take no column.
inline std::string withoutIsolates(const std::string& shown) {
  const bool around = shown.size() >= kFsi.size() + kPdi.size() && shown.compare(0, kFsi.size(), kFsi) == 0 &&
                      shown.compare(shown.size() - kPdi.size(), kPdi.size(), kPdi) == 0;
  return around ? shown.substr(kFsi.size(), shown.size() - kFsi.size() - kPdi.size()) : shown;
}

#endif  // QUORVEL_TESTS_UNICODE_TEXT_H_
