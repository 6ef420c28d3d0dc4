#include "character_table.h"

#include <algorithm>
#include <cstddef>
#include <iterator>

#include "character_table_ranges.h"

namespace {

// Whether `ch` lies in one of the sorted, disjoint `ranges`.
template <std::size_t N>
bool inRanges(const CodePointRange (&ranges)[N], char32_t ch) {
  // The first range that begins after `ch`; the one before it may hold it.
  const CodePointRange* after =
      std::upper_bound(std::begin(ranges), std::end(ranges), ch,
                       [](char32_t c, const CodePointRange& r) { return c < r.first; });
  return after != std::begin(ranges) && ch <= std::prev(after)->last;
}

}  // namespace

int unicodeColumns(char32_t ch) {
  if (ch > 0x10FFFF || inRanges(kUnprintable, ch)) return -1;
  if (inRanges(kZeroWidth, ch)) return 0;
  if (inRanges(kWide, ch)) return 2;
  return 1;
}

bool isRightToLeft(char32_t ch) { return inRanges(kRightToLeft, ch); }

bool isDirectionControl(char32_t ch) {
  return (ch >= 0x202A && ch <= 0x202E) || (ch >= 0x2066 && ch <= 0x2069);
}
