#include "name_encoding.h"

#ifdef _WIN32
#include <cstdint>

#include "windows_api.h"
#endif

namespace {

// The bytes the valid UTF-8 character at `bytes` takes, of the `available`
// there; 0 where none begins there.
int utf8CharacterSize(const char* bytes, int available) {
  const auto byte = [bytes](int n) { return static_cast<unsigned char>(bytes[n]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return 1;
  // The continuation bytes a lead byte takes, and the range its second byte
  // must lie in: narrower than 80..BF where a wider one would allow an
  // overlong form, a surrogate or a character beyond U+10FFFF.
  int more = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    more = 1;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    more = 2;
    low = lead == 0xE0 ? 0xA0 : low;    // not overlong
    high = lead == 0xED ? 0x9F : high;  // no surrogate
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    more = 3;
    low = lead == 0xF0 ? 0x90 : low;    // not overlong
    high = lead == 0xF4 ? 0x8F : high;  // not beyond U+10FFFF
  } else {
    return 0;  // a continuation byte, an overlong lead (C0, C1), or F5 to FF
  }
  if (more >= available || byte(1) < low || byte(1) > high) return 0;  // cut short, or out of range
  for (int n = 2; n <= more; ++n) {
    if (byte(n) < 0x80 || byte(n) > 0xBF) return 0;
  }
  return more + 1;
}

}  // namespace

bool isValidUtf8(const char* bytes, int length) {
  for (int k = 0; k < length;) {
    const int size = utf8CharacterSize(bytes + k, length - k);
    if (size == 0) return false;
    k += size;
  }
  return true;
}

#ifdef _WIN32

unsigned nameCodePage(const char* bytes, int length) {
  return isValidUtf8(bytes, length) ? CP_UTF8 : ::GetACP();
}

std::wstring nameInUtf16(const char* bytes, int length) {
  if (length <= 0) return std::wstring();
  const UINT codePage = nameCodePage(bytes, length);
  const int n = ::MultiByteToWideChar(codePage, 0, bytes, length, nullptr, 0);
  if (n <= 0) return std::wstring();
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  ::MultiByteToWideChar(codePage, 0, bytes, length, &wide[0], n);
  return wide;
}

int longestCharacter(unsigned codePage) {
  CPINFO info{};
  return ::GetCPInfo(codePage, &info) != 0 && info.MaxCharSize > 1 ? static_cast<int>(info.MaxCharSize) : 1;
}

int firstCharacter(unsigned codePage, int longest, const char* bytes, int length, wchar_t units[2],
                   int& count) {
  for (int size = 1; size <= longest && size <= length; ++size) {
    count = ::MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes, size, units, 2);
    if (count > 0) return size;
  }
  count = 0;
  return 0;
}

char32_t codePointOf(const wchar_t units[2], int count) {
  const auto first = static_cast<char32_t>(static_cast<std::uint16_t>(units[0]));
  if (count < 2) return first;
  const auto second = static_cast<char32_t>(static_cast<std::uint16_t>(units[1]));
  if (first < 0xD800 || first > 0xDBFF || second < 0xDC00 || second > 0xDFFF) return first;
  return 0x10000 + ((first - 0xD800) << 10) + (second - 0xDC00);
}

std::string utf16ToUtf8(const wchar_t* units, int count) {
  if (count <= 0) return std::string();
  const int n = ::WideCharToMultiByte(CP_UTF8, 0, units, count, nullptr, 0, nullptr, nullptr);
  if (n <= 0) return std::string();
  std::string bytes(static_cast<std::size_t>(n), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, units, count, &bytes[0], n, nullptr, nullptr);
  return bytes;
}

#endif
