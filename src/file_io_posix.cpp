// Writing files on POSIX systems (Linux, the BSDs, macOS).
#include <fcntl.h>
#include <stdlib.h>  // NOLINT(modernize-deprecated-headers): mkstemp() is POSIX, declared here
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/xattr.h>
#endif

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "file_io.h"

std::string FileError::reason() const { return std::strerror(code_); }

namespace {

// The result of the steps below: 0 for success, else an errno value.
using Errno = int;

// The most links followed in a row, as the kernel allows (Linux: 40).
constexpr int kMaxLinks = 40;

std::string directoryOf(const std::string& path) {
  const std::string::size_type slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

Errno writeAll(int fd, const std::string& data) {
  const char* p = data.data();
  std::string::size_type left = data.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return ENOSPC;  // no progress and no reason: the device is full
    p += n;
    left -= static_cast<std::string::size_type>(n);
  }
  return 0;
}

// Brings the file's data to the disk. macOS's fsync stops at the drive's
// cache; F_FULLFSYNC goes through it where the file system supports it.
Errno syncFile(int fd) {
#ifdef F_FULLFSYNC
  if (::fcntl(fd, F_FULLFSYNC) == 0) return 0;
#endif
  return ::fsync(fd) == 0 ? 0 : errno;
}

// Makes a rename in `dir` durable. Some file systems cannot sync a folder,
// and by now the new file has its name: the save has happened either way,
// so nothing here is a failure.
void syncDirectory(const std::string& dir) {
  int flags = O_RDONLY;
#ifdef O_DIRECTORY
  flags |= O_DIRECTORY;
#endif
  const int fd = ::open(dir.c_str(), flags);
  if (fd < 0) return;
  static_cast<void>(::fsync(fd));
  ::close(fd);
}

// Follows `path` through every symbolic link to the file it names. Sets
// `exists` and, when the file exists, `st`. Only "no such file" counts as a
// file to be created; any other failure to examine a name is returned.
Errno resolveLinks(const std::string& path, std::string& resolved, struct stat& st, bool& exists) {
  std::string p = path;
  for (int links = 0;; ++links) {
    if (::lstat(p.c_str(), &st) != 0) {
      if (errno != ENOENT) return errno;
      exists = false;
      resolved = p;
      return 0;
    }
    if (!S_ISLNK(st.st_mode)) {
      exists = true;
      resolved = p;
      return 0;
    }
    if (links == kMaxLinks) return ELOOP;
    std::vector<char> target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1);
    for (;;) {
      const ssize_t n = ::readlink(p.c_str(), target.data(), target.size());
      if (n < 0) return errno;
      if (static_cast<std::size_t>(n) < target.size()) {
        target.resize(static_cast<std::size_t>(n));
        break;
      }
      target.resize(2 * target.size());  // the link grew meanwhile
    }
    const std::string next(target.begin(), target.end());
    // A relative target is relative to the folder that holds the link.
    if (next.empty() || next[0] == '/' || p.find('/') == std::string::npos) {
      p = next;
    } else {
      p = directoryOf(p).append("/").append(next);
    }
  }
}

// A new file beside the target, not yet bearing the target's name.
struct NewFile {
  int fd = -1;
  std::string name;  // its name in the folder; empty while it has none
};

// A name for the new file that no file in `dir` has yet, a different one
// each try.
std::string temporaryName(const std::string& dir) {
  static std::uint64_t state =
      static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count() ^
                                 (static_cast<std::int64_t>(::getpid()) << 20));
  static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::string name = dir + "/.quorvel-";
  for (int k = 0; k < 6; ++k) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    name += letters[(state >> 33) % (sizeof letters - 1)];
  }
  return name;
}

#ifdef O_TMPFILE
// Whether an unnamed file can later be given a name: that goes through
// /proc/self/fd, which not every Linux system mounts.
bool canNameUnnamedFiles() {
  static const bool can = [] {
    struct stat st = {};
    return ::stat("/proc/self/fd", &st) == 0;
  }();
  return can;
}
#endif

// Makes the new file in `dir`. Where the system offers it (Linux's
// O_TMPFILE), the file has no name until it is complete, so a crash part-way
// leaves nothing behind, and it is made with `mode` as any new file is (less
// the umask, or as the folder's default access control list says);
// elsewhere it gets a hidden temporary name at once, and mode 0600.
Errno createNewFile(const std::string& dir, mode_t mode, NewFile& file) {
#ifdef O_TMPFILE
  if (canNameUnnamedFiles()) {
    file.fd = ::open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    if (file.fd >= 0) return 0;
    // File systems without unnamed files refuse it with one of these.
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return errno;
  }
#endif
  std::string name = dir + "/.quorvel-XXXXXX";
  file.fd = ::mkstemp(name.data());
  if (file.fd < 0) return errno;
  file.name = name;
  return 0;
}

// Gives the complete new file a name of its own, if it has none yet.
Errno nameNewFile(const std::string& dir, NewFile& file) {
  if (!file.name.empty()) return 0;
  const std::string self = "/proc/self/fd/" + std::to_string(file.fd);
  for (int tries = 0; tries < 100; ++tries) {
    const std::string name = temporaryName(dir);
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      file.name = name;
      return 0;
    }
    if (errno != EEXIST) return errno;
  }
  return EEXIST;
}

// Removes the new file: it was never given the target's name.
void discardNewFile(NewFile& file) {
  if (file.fd >= 0) ::close(file.fd);
  if (!file.name.empty()) ::unlink(file.name.c_str());
}

// Not an error: a replacement by rename would change what the user has, so
// the file is to be rewritten in place.
constexpr Errno kRewriteInPlace = -1;

#ifdef __linux__
// Reads the file's attribute list, or the value of its attribute `name`,
// into `out` through `get`, which is called as the system's calls are: first
// for the size, then for the bytes (again when they grew meanwhile).
template <typename Get>
Errno readGrowing(std::string& out, Get get) {
  for (;;) {
    const ssize_t size = get(nullptr, 0);
    if (size < 0) return errno;
    out.assign(static_cast<std::size_t>(size), '\0');
    if (size == 0) return 0;
    const ssize_t n = get(out.data(), out.size());
    if (n >= 0) {
      out.resize(static_cast<std::size_t>(n));
      return 0;
    }
    if (errno != ERANGE) return errno;
  }
}

// The names of the extended attributes of the file open on `fd`; none where
// the file system keeps none.
Errno attributeNames(int fd, std::vector<std::string>& names) {
  std::string list;
  const Errno e =
      readGrowing(list, [fd](char* buf, std::size_t size) { return ::flistxattr(fd, buf, size); });
  if (e == ENOTSUP) return 0;
  if (e != 0) return e;
  // Each name ends with a zero byte.
  for (const char* name = list.c_str(); name < list.c_str() + list.size(); name += std::strlen(name) + 1) {
    names.emplace_back(name);
  }
  return 0;
}

Errno attributeValue(int fd, const std::string& name, std::string& value) {
  return readGrowing(
      value, [fd, &name](char* buf, std::size_t size) { return ::fgetxattr(fd, name.c_str(), buf, size); });
}

// The errors that say an attribute cannot be given to the new file here (not
// allowed, not supported, too large, a name this file system does not know):
// then the old file is rewritten in place, which keeps it.
bool cannotCarry(Errno e) {
  return e == EPERM || e == EACCES || e == ENOTSUP || e == E2BIG || e == ERANGE || e == EINVAL;
}

// Gives the new file the old one's attribute `name`, unless it has it with
// that value already: a label the system gave is no reason to rewrite in
// place.
Errno copyAttribute(int oldFd, int newFd, const std::string& name) {
  std::string value;
  if (const Errno e = attributeValue(oldFd, name, value)) {
    if (e == ENODATA) return 0;  // removed meanwhile
    // One the process may not read: a rename would lose it.
    return e == EACCES || e == EPERM ? kRewriteInPlace : e;
  }
  std::string current;
  if (attributeValue(newFd, name, current) == 0 && current == value) return 0;
  if (::fsetxattr(newFd, name.c_str(), value.data(), value.size(), 0) == 0) return 0;
  return cannotCarry(errno) ? kRewriteInPlace : errno;
}

// Gives the new file every extended attribute of the old one, among them its
// access control list (system.posix_acl_access), and takes from it those the
// old one lacks (such as an access control list the folder's default gave
// it).
Errno copyAttributes(int oldFd, int newFd) {
  std::vector<std::string> names;
  if (const Errno e = attributeNames(oldFd, names)) return e;
  for (const std::string& name : names) {
    if (const Errno e = copyAttribute(oldFd, newFd, name)) return e;
  }
  std::vector<std::string> own;
  if (const Errno e = attributeNames(newFd, own)) return e;
  for (const std::string& name : own) {
    if (std::find(names.begin(), names.end(), name) != names.end()) continue;
    if (::fremovexattr(newFd, name.c_str()) != 0 && errno != ENODATA) {
      return cannotCarry(errno) ? kRewriteInPlace : errno;
    }
  }
  return 0;
}
#else
// Systems without Linux's calls for extended attributes: the file's
// permission bits, owner and group are what is kept.
Errno copyAttributes(int /*oldFd*/, int /*newFd*/) { return 0; }
#endif

// Gives the file open on `fd` the permission bits `mode`, unless it has them
// already: a file system that gives every file the same mode (FAT, exFAT)
// has given the new file the old one's, and may refuse to set any.
Errno giveMode(int fd, mode_t mode) {
  // As the file is now: giving it an owner or an access control list may
  // have changed its mode.
  struct stat now = {};
  if (::fstat(fd, &now) != 0) return errno;
  if ((now.st_mode & 07777) == mode) return 0;
  return ::fchmod(fd, mode) == 0 ? 0 : errno;
}

// The errors that say this file system cannot set a mode: not permitted
// (Linux's FAT driver, for a mode it cannot represent), or not implemented
// at all (FAT through FUSE).
bool cannotSetMode(Errno e) {
#if ENOTSUP != EOPNOTSUPP
  if (e == ENOTSUP) return true;  // two errors where the system tells them apart
#endif
  return e == EPERM || e == ENOSYS || e == EOPNOTSUPP;
}

// Gives the new file the owner and group of the file it replaces (`old`,
// open on `oldFd`), where they differ, and its extended attributes, then its
// mode. Owner first: a change of owner clears the set-user-ID bit; the mode
// last: it sets the access control list's mask from its group bits, as the
// old file's were. An owner, group, attribute or mode the process may not
// give, or the file system cannot keep, is no error: the file is then to be
// rewritten in place, which keeps them.
Errno giveAttributes(int fd, const struct stat& old, int oldFd) {
  struct stat made = {};
  if (::fstat(fd, &made) != 0) return errno;
  if ((made.st_uid != old.st_uid || made.st_gid != old.st_gid) && ::fchown(fd, old.st_uid, old.st_gid) != 0) {
    return errno == EPERM ? kRewriteInPlace : errno;
  }
  if (const Errno e = copyAttributes(oldFd, fd)) return e;
  const Errno e = giveMode(fd, old.st_mode & 07777);
  return cannotSetMode(e) ? kRewriteInPlace : e;
}

// A new file that got a temporary name at once has mode 0600: it is given
// the mode that opening it by name would have given, 0666 less the umask.
// Where the file system cannot set a mode, it keeps the one the file system
// gave it, as a file made by opening it by name would.
Errno giveNewFileMode(const NewFile& file) {
  if (file.name.empty()) return 0;  // unnamed: made with that mode already
  const mode_t mask = ::umask(0);   // the only way to read it; set straight back
  ::umask(mask);
  const Errno e = giveMode(file.fd, 0666 & ~mask);
  return cannotSetMode(e) ? 0 : e;
}

// Brings the filled new file to the disk, gives it a name and closes it.
Errno completeNewFile(const std::string& dir, NewFile& file) {
  if (const Errno e = syncFile(file.fd)) return e;
  if (const Errno e = nameNewFile(dir, file)) return e;
  const int fd = file.fd;
  file.fd = -1;
  return ::close(fd) == 0 ? 0 : errno;
}

// The rename path: `contents` goes into a new file in the target's folder,
// which is synced and renamed over `target`. `old` describes the file it
// replaces, open on `oldFd`; null and -1 when there is none. Returns
// kRewriteInPlace where the new file cannot be made to look like the old one
// or cannot be put in its place.
Errno replaceByRename(const std::string& target, const std::string& contents, const struct stat* old,
                      int oldFd) {
  const std::string dir = directoryOf(target);
  NewFile file;
  // A replacement starts private, until it has the old file's owner,
  // attributes and mode; a new file is made as opening it by name makes one.
  if (const Errno e = createNewFile(dir, old != nullptr ? 0600 : 0666, file)) {
    // A folder the user may not write, beside a file the user may.
    return old != nullptr && (e == EACCES || e == EPERM) ? kRewriteInPlace : e;
  }
  // The contents first: a write by anyone but root clears the set-user-ID
  // bit, and a write by anyone a file's capabilities (security.capability).
  Errno e = writeAll(file.fd, contents);
  if (e == 0) e = old != nullptr ? giveAttributes(file.fd, *old, oldFd) : giveNewFileMode(file);
  if (e == 0) e = completeNewFile(dir, file);
  if (e == 0 && std::rename(file.name.c_str(), target.c_str()) != 0) {
    // A file mounted over another (a bind mount) cannot be renamed over.
    e = errno == EBUSY && old != nullptr ? kRewriteInPlace : errno;
  }
  if (e != 0) {
    discardNewFile(file);
    return e;
  }
  syncDirectory(dir);
  return 0;
}

// Rewrites the file open for writing on `fd` to hold `contents`: written
// from the start in full, cut to the new length, synced.
Errno rewriteInPlace(int fd, const std::string& contents) {
  if (const Errno e = writeAll(fd, contents)) return e;
  if (::ftruncate(fd, static_cast<off_t>(contents.size())) != 0) return errno;
  return syncFile(fd);
}

// A named pipe or a device, written as by any program that opens it by
// name: no new file, no rename, no sync. A socket cannot be opened so, and
// gives the error that opening it gives (ENXIO).
Errno writeDirectly(const std::string& target, const std::string& contents) {
  const int fd = ::open(target.c_str(), O_WRONLY | O_TRUNC | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return errno;
  Errno e = writeAll(fd, contents);
  if (::close(fd) != 0 && e == 0) e = errno;
  return e;
}

Errno writeResolved(const std::string& target, const struct stat& st, const std::string& contents) {
  if (S_ISDIR(st.st_mode)) return EISDIR;
  if (!S_ISREG(st.st_mode)) return writeDirectly(target, contents);
  // The open that writing the file by name would do, without emptying it:
  // a file the user may not write is refused here, as it would be there.
  const int fd = ::open(target.c_str(), O_WRONLY | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return errno;
  Errno e = st.st_nlink > 1 ? kRewriteInPlace : replaceByRename(target, contents, &st, fd);
  if (e != kRewriteInPlace) {
    ::close(fd);  // only looked at: the file on disk is already the new one, or the old one
    return e;
  }
  e = rewriteInPlace(fd, contents);
  if (::close(fd) != 0 && e == 0) e = errno;
  return e;
}

}  // namespace

FileError writeFile(const std::string& path, const std::string& contents) {
  if (path.empty()) return FileError(ENOENT);
  std::string target;
  struct stat st = {};
  bool exists = false;
  if (const Errno e = resolveLinks(path, target, st, exists)) return FileError(e);
  return FileError(exists ? writeResolved(target, st, contents)
                          : replaceByRename(target, contents, nullptr, -1));
}

bool stampFile(const std::string& path, FileStamp& stamp) {
  struct stat st = {};
  if (::stat(path.c_str(), &st) != 0) return false;
#ifdef __APPLE__
  const auto& modified = st.st_mtimespec;  // the same field under macOS's name
#else
  const auto& modified = st.st_mtim;
#endif
  stamp.device = static_cast<std::uint64_t>(st.st_dev);
  stamp.file = static_cast<std::uint64_t>(st.st_ino);
  stamp.size = static_cast<std::uint64_t>(st.st_size);
  stamp.modified = static_cast<std::int64_t>(modified.tv_sec);
  stamp.modifiedNs = static_cast<std::int64_t>(modified.tv_nsec);
  return true;
}
