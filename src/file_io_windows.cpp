// Writing files on Windows, in text mode: each "\n" is written as CR LF.
//
// The same rules as on POSIX systems, with Windows' own calls: a new file
// beside the target, flushed to the disk, then ReplaceFileW (which keeps the
// target's attributes, security and streams) or, for a new target,
// MoveFileExW. A read-only file is not written; links are followed; devices
// are written directly; a file with a second hard link, or in a folder that
// may not be written, is rewritten in place.
#include <chrono>
#include <cstdint>
#include <string>

#include "file_io.h"
#include "name_encoding.h"
#include "windows_api.h"

std::string FileError::reason() const {
  char* text = nullptr;
  const DWORD n = ::FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
      static_cast<DWORD>(code_), 0, reinterpret_cast<LPSTR>(&text), 0, nullptr);
  std::string reason = n > 0 && text != nullptr ? std::string(text, n) : "error " + std::to_string(code_);
  if (text != nullptr) ::LocalFree(text);
  // One line: the system ends its text with CR LF, which text mode would
  // double, and may break it into lines.
  for (char& c : reason) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  while (!reason.empty() && reason.back() == ' ') reason.pop_back();
  return reason;
}

namespace {

using Error = DWORD;  // 0 for success, else a system error code

// Not an error: a replacement would change what the user has, so the file
// is to be rewritten in place.
constexpr Error kRewriteInPlace = 0xFFFFFFFFu;

// A name as typed, for the system's wide calls: UTF-8 where its bytes are
// valid UTF-8 (what the console gives, and what a UTF-8 pipe sends), else
// the ANSI code page (name_encoding.h).
Error widen(const std::string& name, std::wstring& wide) {
  if (name.empty()) return ERROR_FILE_NOT_FOUND;
  wide = nameInUtf16(name.data(), static_cast<int>(name.size()));
  return wide.empty() ? ERROR_INVALID_NAME : 0;
}

// The absolute form of `path`: the replacing calls do not take bare names.
Error absolute(const std::wstring& path, std::wstring& full) {
  const DWORD n = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (n == 0) return ::GetLastError();
  full.assign(n, L'\0');
  const DWORD got = ::GetFullPathNameW(path.c_str(), n, &full[0], nullptr);
  if (got == 0 || got >= n) return got == 0 ? ::GetLastError() : ERROR_INVALID_NAME;
  full.resize(got);
  return 0;
}

std::wstring directoryOf(const std::wstring& path) {
  const std::wstring::size_type slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? L"." : path.substr(0, slash);
}

std::string textMode(const std::string& contents) {
  std::string out;
  out.reserve(contents.size() + contents.size() / 16);
  for (const char c : contents) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

Error writeAll(HANDLE h, const std::string& data) {
  const char* p = data.data();
  std::string::size_type left = data.size();
  while (left > 0) {
    const DWORD chunk = left > (1u << 30) ? (1u << 30) : static_cast<DWORD>(left);
    DWORD written = 0;
    if (::WriteFile(h, p, chunk, &written, nullptr) == 0) return ::GetLastError();
    if (written == 0) return ERROR_DISK_FULL;
    p += written;
    left -= written;
  }
  return 0;
}

// The file's own path, through every link.
std::wstring finalPathOf(HANDLE h, const std::wstring& fallback) {
  const DWORD n = ::GetFinalPathNameByHandleW(h, nullptr, 0, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  if (n == 0) return fallback;
  std::wstring path(n, L'\0');
  const DWORD got = ::GetFinalPathNameByHandleW(h, &path[0], n, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  if (got == 0 || got >= n) return fallback;
  path.resize(got);
  return path;
}

// A name in `dir` that no file has yet, a different one each try.
std::wstring temporaryName(const std::wstring& dir) {
  static std::uint64_t state =
      static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
      (static_cast<std::uint64_t>(::GetCurrentProcessId()) << 20);
  static const wchar_t letters[] = L"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::wstring name = dir + L"\\.quorvel-";
  for (int k = 0; k < 6; ++k) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    name += letters[(state >> 33) % (sizeof letters / sizeof letters[0] - 1)];
  }
  return name;
}

// Writes `data` into a new file beside `target` and puts it in the target's
// place: ReplaceFileW over an existing file, MoveFileExW for a new one.
Error replaceByNewFile(const std::wstring& target, const std::string& data, bool exists) {
  const std::wstring dir = directoryOf(target);
  std::wstring name;
  HANDLE h = INVALID_HANDLE_VALUE;
  for (int tries = 0; tries < 100 && h == INVALID_HANDLE_VALUE; ++tries) {
    name = temporaryName(dir);
    h = ::CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE && ::GetLastError() != ERROR_FILE_EXISTS) break;
  }
  if (h == INVALID_HANDLE_VALUE) {
    const Error e = ::GetLastError();
    // A folder the user may not write, beside a file the user may.
    return exists && e == ERROR_ACCESS_DENIED ? kRewriteInPlace : e;
  }
  Error e = writeAll(h, data);
  if (e == 0 && ::FlushFileBuffers(h) == 0) e = ::GetLastError();
  if (::CloseHandle(h) == 0 && e == 0) e = ::GetLastError();
  if (e == 0) {
    const BOOL moved = exists ? ::ReplaceFileW(target.c_str(), name.c_str(), nullptr,
                                               REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)
                              : ::MoveFileExW(name.c_str(), target.c_str(),
                                              MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    if (moved == 0) e = ::GetLastError();
  }
  if (e != 0) ::DeleteFileW(name.c_str());
  return e;
}

// Rewrites the open file from its start: written in full, cut to the new
// length, flushed to the disk.
Error rewriteInPlace(HANDLE h, const std::string& data) {
  LARGE_INTEGER start{};
  if (::SetFilePointerEx(h, start, nullptr, FILE_BEGIN) == 0) return ::GetLastError();
  if (const Error e = writeAll(h, data)) return e;
  if (::SetEndOfFile(h) == 0 || ::FlushFileBuffers(h) == 0) return ::GetLastError();
  return 0;
}

// Writes `data` to the open handle `h` and closes it; the first error.
Error writeAndClose(HANDLE h, const std::string& data) {
  Error e = writeAll(h, data);
  if (::CloseHandle(h) == 0 && e == 0) e = ::GetLastError();
  return e;
}

// Opened as any program opens a file by name for writing: created or emptied.
Error writeDirectly(const std::wstring& target, const std::string& data) {
  const HANDLE h = ::CreateFileW(target.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return ::GetLastError();
  return writeAndClose(h, data);
}

// The existing file at `path`, opened for writing without emptying it, as
// others may still read, write or rename it.
HANDLE openExisting(const std::wstring& path) {
  return ::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// A name whose attributes could not be read (`attributesError`) may still
// name a device: wine gives an error for the attributes of "NUL" and
// "\\.\NUL", which open all the same, as character devices. What opens as
// anything but a disk file is written directly, as `echo x > NUL` writes it;
// anything else is not written, and gets the error of its attributes.
Error writeDevice(const std::wstring& path, const std::string& data, Error attributesError) {
  const HANDLE h = openExisting(path);
  if (h == INVALID_HANDLE_VALUE) return attributesError;
  if (::GetFileType(h) != FILE_TYPE_DISK) return writeAndClose(h, data);
  ::CloseHandle(h);  // only looked at
  return attributesError;
}

Error writeWide(const std::wstring& path, const std::string& data) {
  std::wstring full;
  if (const Error e = absolute(path, full)) return e;
  const DWORD attributes = ::GetFileAttributesW(full.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const Error e = ::GetLastError();
    return e == ERROR_FILE_NOT_FOUND ? replaceByNewFile(full, data, false) : writeDevice(full, data, e);
  }
  // What opening a folder or a read-only file for writing gives: the file
  // is not written. (Checked here too: not every system refuses the open to
  // an administrator.)
  if ((attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0) return ERROR_ACCESS_DENIED;
  HANDLE file = openExisting(full);
  if (file == INVALID_HANDLE_VALUE) {
    const Error e = ::GetLastError();
    // A link to a file that does not exist yet: create the file it names.
    return e == ERROR_FILE_NOT_FOUND ? writeDirectly(full, data) : e;
  }
  if (::GetFileType(file) != FILE_TYPE_DISK) return writeAndClose(file, data);  // a device or a pipe
  BY_HANDLE_FILE_INFORMATION info{};
  Error e = ::GetFileInformationByHandle(file, &info) != 0 ? 0 : ::GetLastError();
  if (e == 0 && info.nNumberOfLinks <= 1) {
    const std::wstring target = finalPathOf(file, full);
    ::CloseHandle(file);  // the replacing call opens the file itself
    e = replaceByNewFile(target, data, true);
    if (e != kRewriteInPlace) return e;
    file = openExisting(target);
    if (file == INVALID_HANDLE_VALUE) return ::GetLastError();
    e = 0;
  }
  if (e == 0) e = rewriteInPlace(file, data);
  if (::CloseHandle(file) == 0 && e == 0) e = ::GetLastError();
  return e;
}

}  // namespace

FileError writeFile(const std::string& path, const std::string& contents) {
  std::wstring wide;
  if (const Error e = widen(path, wide)) return FileError(static_cast<int>(e));
  return FileError(static_cast<int>(writeWide(wide, textMode(contents))));
}

bool stampFile(const std::string& path, FileStamp& stamp) {
  std::wstring wide;
  if (widen(path, wide) != 0) return false;
  // Opened to be looked at only: neither read nor written, and in no one's way.
  const HANDLE h = ::CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info{};
  const bool ok = ::GetFileInformationByHandle(h, &info) != 0;
  ::CloseHandle(h);
  if (!ok) return false;
  auto wide64 = [](DWORD high, DWORD low) { return (static_cast<std::uint64_t>(high) << 32) | low; };
  // Windows keeps the time in units of 100 nanoseconds.
  const std::uint64_t written =
      wide64(info.ftLastWriteTime.dwHighDateTime, info.ftLastWriteTime.dwLowDateTime);
  stamp.device = info.dwVolumeSerialNumber;
  stamp.file = wide64(info.nFileIndexHigh, info.nFileIndexLow);
  stamp.size = wide64(info.nFileSizeHigh, info.nFileSizeLow);
  stamp.modified = static_cast<std::int64_t>(written / 10000000u);
  stamp.modifiedNs = static_cast<std::int64_t>(written % 10000000u) * 100;
  return true;
}
