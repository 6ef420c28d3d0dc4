// The columns a name takes, the part that is the same on every system.
#include "display_width.h"

int displayWidth(const char* bytes, int length) {
  // ASCII bytes are one character and one column each in every locale and
  // code page a system offers: most names need no decoding.
  int k = 0;
  while (k < length && static_cast<unsigned char>(bytes[k]) < 0x80) ++k;
  if (k >= length) return length < 0 ? 0 : length;
  return k + decodedWidth(bytes + k, length - k);
}
