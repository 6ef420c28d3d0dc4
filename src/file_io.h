// Writing a whole file safely, and telling two names of one file apart from
// two files. What the save command writes goes through here; nothing here
// knows what the data means.
//
// writeFile keeps what the user has. A regular file is replaced by a new one
// that gets its name only once it is complete and on disk, so a crash or a
// failed write leaves the old file whole. Where such a replacement would
// change what the user has (a second hard link, an owner or group the new
// file could not be given, a folder the user may not write), the file is
// rewritten in place instead. Links are followed, devices and pipes written
// directly, and nothing is written that the user may not write.
//
// stampFile notes which file a name leads to and when it last changed, so
// that a caller can tell whether another program has written it since.
#ifndef QUORVEL_FILE_IO_H_
#define QUORVEL_FILE_IO_H_

#include <cstdint>
#include <string>

// The outcome of a file operation: nothing, or the system's error code.
class [[nodiscard]] FileError {
 public:
  FileError() = default;  // no error
  explicit FileError(int code) : code_(code) {}

  bool failed() const { return code_ != 0; }
  // errno on POSIX systems, GetLastError() on Windows; 0 for no error.
  int code() const { return code_; }
  // The system's own one-line description, such as "Permission denied".
  std::string reason() const;

 private:
  int code_ = 0;
};

// Makes the file `path` hold `contents`, whatever kind of file it names:
//  - a symbolic link is followed (every link): the file it points to is
//    written and the link stays; a dangling link's file is created;
//  - a named pipe or device is opened for writing and written directly, as
//    any program writing it by name would (a socket, which cannot be opened,
//    gives the error that opening it gives);
//  - a folder, a missing folder on the way, a file the user may not write,
//    or a name that cannot be examined: the error, and nothing is written;
//  - a missing file is created as opening it by name creates one (mode
//    0666 less the umask, or as the folder's default access control list
//    says, or where the file system cannot set a mode, the one it gives);
//  - a regular file is replaced by a new file, synced and renamed over it,
//    with its permission bits, owner, group and, on Linux, its extended
//    attributes (its access control list among them); where that would
//    change what the user has (more than one hard link; an owner, group,
//    attribute or mode that cannot be set; a folder that may not be written;
//    a mount point) it is rewritten in place: written in full, cut to the new
//    length and synced. A mode or attribute the new file has already is not
//    set again, so a file system that gives every file the same mode (FAT,
//    exFAT) or keeps no attributes still gets the rename.
// A failure leaves a replaced file as it was and no temporary file behind; a
// rewrite in place that fails part-way may leave part of the new contents.
// On Windows the contents are written in text mode (each "\n" as CR LF).
FileError writeFile(const std::string& path, const std::string& contents);

// Which file a name leads to (through links), its size and when it was
// last written: what tells one version of a file from the next.
struct FileStamp {
  std::uint64_t device = 0;     // the file system (on Windows: the volume's serial number)
  std::uint64_t file = 0;       // the file's number on it (inode; on Windows: the file index)
  std::uint64_t size = 0;       // in bytes
  std::int64_t modified = 0;    // last written, in seconds since 1970 (on Windows: since 1601)
  std::int64_t modifiedNs = 0;  // and nanoseconds, where the system keeps them
};

inline bool operator==(const FileStamp& a, const FileStamp& b) {
  return a.device == b.device && a.file == b.file && a.size == b.size && a.modified == b.modified &&
         a.modifiedNs == b.modifiedNs;
}
inline bool operator!=(const FileStamp& a, const FileStamp& b) { return !(a == b); }

// Notes what `path` is now, following links. False when it does not exist
// or cannot be examined.
bool stampFile(const std::string& path, FileStamp& stamp);

// Whether `a` and `b` both name one existing file (through links, or as
// two hard links). False when either cannot be examined.
inline bool sameFile(const std::string& a, const std::string& b) {
  FileStamp sa;
  FileStamp sb;
  return stampFile(a, sa) && stampFile(b, sb) && sa.device == sb.device && sa.file == sb.file;
}

#endif  // QUORVEL_FILE_IO_H_
