// How a name is shown, the part that is the same on every system.
#include "terminal.h"

#include <algorithm>
#include <cstddef>
#include <iostream>
#include <iterator>
#include <string>

#include "display_width.h"

namespace {

bool isPrintableAscii(unsigned char byte) { return byte >= 0x20 && byte < 0x7F; }

// The length of the run of printable ASCII at the start of the bytes.
int printablePrefix(const char* bytes, int length) {
  int k = 0;
  while (k < length && isPrintableAscii(static_cast<unsigned char>(bytes[k]))) ++k;
  return k;
}

}  // namespace

bool showsOnTerminal(const std::ostream& out) { return &out == &std::cout && outputIsTerminal(); }

std::string shownName(const char* bytes, int length) {
  const int k = printablePrefix(bytes, length);
  std::string shown(bytes, static_cast<std::size_t>(k));
  if (k == length) return shown;
  bool rightToLeft = false;
  shown += shownDecoded(bytes + k, length - k, rightToLeft);
  return rightToLeft ? isolated(shown) : shown;
}

void showName(std::ostream& out, const char* bytes, int length, int columns) {
  const bool atTerminal = showsOnTerminal(out);
  if (!atTerminal && length > 0) length = static_cast<int>(std::find(bytes, bytes + length, '\0') - bytes);
  const int padding = columns - displayWidth(bytes, length);
  if (padding > 0) std::fill_n(std::ostreambuf_iterator<char>(out), padding, ' ');
  if (atTerminal && printablePrefix(bytes, length) < length) {
    out << shownName(bytes, length);
  } else {
    out.write(bytes, length);
  }
}
