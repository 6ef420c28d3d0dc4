/* A library preloaded into the program (LD_PRELOAD; Linux with glibc) that
 * makes one of the file-system calls of a save fail, or stops or kills the
 * program right before it, as a failing disk or a power cut would. It stands
 * between the program and the C library for every call the save can make on
 * a file or folder: opening, examining, writing, syncing, changing mode and
 * owner, reading and setting extended attributes, linking, renaming,
 * removing and closing. Written in C: it replaces C library functions under
 * their own names and declarations.
 *
 * Counting starts when the program writes "Saving..." to standard output
 * (through write, or through stdio as some C++ libraries do), so only the
 * save's calls count; calls on standard input, output and error do not. Each
 * call has a name (the function's) and a subject: the file it names, or for
 * a descriptor "fd N (SUBJECT)", the subject it was opened with. An open's
 * subject says what it opens: "unnamed file in DIR" (O_TMPFILE), "folder
 * DIR" (O_DIRECTORY), else the file's name. The environment says what to do:
 *   QUORVEL_FAULT_AT=K      the K-th call counted (from 1) fails; 0: none
 *   QUORVEL_FAULT_COUNT=N   and so do the N - 1 counted after it (default 1)
 *   QUORVEL_FAULT_CALL=NAME only calls of this name are counted (such as
 *                           fsetxattr); unset: every call
 *   QUORVEL_FAULT_ON=TEXT   only calls whose subject holds TEXT are counted
 *   QUORVEL_FAULT_ERRNO=E   the error it fails with (default EIO)
 *   QUORVEL_FAULT_WRITE_AT_MOST=N  instead, a write so chosen does not fail
 *                           but writes at most N bytes and says how many,
 *                           as a write may; N = 0: it writes nothing and
 *                           says 0, which no disk explains
 *   QUORVEL_FAULT_KILL=1    instead, the program is killed right before it
 *   QUORVEL_FAULT_STOP=1    instead, the program stops (SIGSTOP) right before
 *                           it, for whoever started it to look at the disk
 *   QUORVEL_FAULT_LOG=PATH  every call counted is appended there, one a line:
 *                           its number, its name and its subject
 *   QUORVEL_FAULT_NO_UNNAMED=1  besides, the file system makes no unnamed
 *                           files, as FAT through FUSE: every open with
 *                           O_TMPFILE fails with EOPNOTSUPP, uncounted
 * and, apart from the save, for a read error on standard input:
 *   QUORVEL_FAULT_STDIN_BYTES=N  standard input gives its first N bytes, then
 *                                every read of it fails with EIO
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

static int armed;
static long counted;

/* What each descriptor the save opened was opened on, for the log. */
enum { kMaxFd = 1024, kMaxSubject = 4096 };
static char subjects[kMaxFd][kMaxSubject];

static long envNumber(const char* name, long fallback) {
  const char* text = getenv(name);
  return text != NULL && *text != '\0' ? strtol(text, NULL, 10) : fallback;
}

static void* next(const char* name) { return dlsym(RTLD_NEXT, name); }

static void logCall(long number, const char* name, const char* what) {
  static int (*realOpen)(const char*, int, ...);
  static ssize_t (*realWrite)(int, const void*, size_t);
  static int (*realClose)(int);
  const char* path = getenv("QUORVEL_FAULT_LOG");
  if (path == NULL || *path == '\0') return;
  if (realOpen == NULL) {
    realOpen = (int (*)(const char*, int, ...))next("open");
    realWrite = (ssize_t(*)(int, const void*, size_t))next("write");
    realClose = (int (*)(int))next("close");
  }
  int fd = realOpen(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return;
  char line[kMaxSubject + 200];
  int n = snprintf(line, sizeof line, "%ld %s %s\n", number, name, what);
  if (n > 0) (void)realWrite(fd, line, (size_t)(n < (int)sizeof line ? n : (int)sizeof line - 1));
  realClose(fd);
}

/* Counts a call of the save; returns 1 when it is to fail (errno set). */
static int fails(const char* name, const char* what) {
  if (!armed) return 0;
  const char* only = getenv("QUORVEL_FAULT_CALL");
  if (only != NULL && *only != '\0' && strcmp(only, name) != 0) return 0;
  const char* on = getenv("QUORVEL_FAULT_ON");
  if (on != NULL && *on != '\0' && strstr(what, on) == NULL) return 0;
  long number = ++counted;
  logCall(number, name, what);
  long first = envNumber("QUORVEL_FAULT_AT", 0);
  if (first <= 0 || number < first || number >= first + envNumber("QUORVEL_FAULT_COUNT", 1)) return 0;
  if (envNumber("QUORVEL_FAULT_KILL", 0) == 1) raise(SIGKILL);
  if (envNumber("QUORVEL_FAULT_STOP", 0) == 1) {
    raise(SIGSTOP);
    return 0; /* continued: the call goes on */
  }
  errno = (int)envNumber("QUORVEL_FAULT_ERRNO", EIO);
  return 1;
}

static const char* subjectOf(int fd) { return fd >= 0 && fd < kMaxFd ? subjects[fd] : ""; }

static void setSubject(int fd, const char* kind, const char* path) {
  if (fd >= 0 && fd < kMaxFd) snprintf(subjects[fd], kMaxSubject, "%s%s", kind, path);
}

static int failsOnFd(const char* name, int fd) {
  if (fd <= 2) return 0; /* standard input, output and error */
  char what[kMaxSubject + 32];
  snprintf(what, sizeof what, "fd %d (%s)", fd, subjectOf(fd));
  return fails(name, what);
}

/* What an open with `flags` opens, as the log names it. */
static const char* openKind(int flags) {
  if ((flags & O_TMPFILE) == O_TMPFILE) return "unnamed file in ";
  if ((flags & O_DIRECTORY) != 0) return "folder ";
  return "";
}

ssize_t write(int fd, const void* buf, size_t n) {
  static ssize_t (*real)(int, const void*, size_t);
  if (real == NULL) real = (ssize_t(*)(int, const void*, size_t))next("write");
  if (fd == 1 && !armed && memmem(buf, n, "Saving...", 9) != NULL) armed = 1;
  const int before = errno;
  if (failsOnFd("write", fd)) {
    const long most = envNumber("QUORVEL_FAULT_WRITE_AT_MOST", -1);
    if (most < 0) return -1;
    errno = before; /* a write that returns a count sets no error */
    return most == 0 ? 0 : real(fd, buf, n < (size_t)most ? n : (size_t)most);
  }
  return real(fd, buf, n);
}

ssize_t read(int fd, void* buf, size_t n) {
  static ssize_t (*real)(int, void*, size_t);
  static long left = -2; /* bytes of standard input still to give; -1: all */
  if (real == NULL) real = (ssize_t(*)(int, void*, size_t))next("read");
  if (fd != 0) return real(fd, buf, n);
  if (left == -2) left = envNumber("QUORVEL_FAULT_STDIN_BYTES", -1);
  if (left == 0) {
    errno = EIO;
    return -1;
  }
  if (left > 0 && n > (size_t)left) n = (size_t)left;
  ssize_t got = real(fd, buf, n);
  if (got > 0 && left > 0) left -= got;
  return got;
}

/* Some C++ libraries (libc++) write standard output through stdio. */
size_t fwrite(const void* buf, size_t size, size_t count, FILE* stream) {
  static size_t (*real)(const void*, size_t, size_t, FILE*);
  if (real == NULL) real = (size_t(*)(const void*, size_t, size_t, FILE*))next("fwrite");
  if (stream == stdout && !armed && memmem(buf, size * count, "Saving...", 9) != NULL) armed = 1;
  return real(buf, size, count, stream);
}

/* Whether an open with `flags` asks for an unnamed file where the file
 * system is to make none (errno set). */
static int noUnnamedFiles(int flags) {
  if ((flags & O_TMPFILE) != O_TMPFILE || envNumber("QUORVEL_FAULT_NO_UNNAMED", 0) != 1) return 0;
  errno = EOPNOTSUPP;
  return 1;
}

static mode_t modeArgument(int flags, va_list args) {
  return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE ? (mode_t)va_arg(args, int) : 0;
}

#define OPEN(NAME)                                                                  \
  int NAME(const char* path, int flags, ...) {                                      \
    static int (*real)(const char*, int, ...);                                      \
    if (real == NULL) real = (int (*)(const char*, int, ...))next(#NAME);           \
    va_list args;                                                                   \
    va_start(args, flags);                                                          \
    mode_t mode = modeArgument(flags, args);                                        \
    va_end(args);                                                                   \
    char what[kMaxSubject];                                                         \
    snprintf(what, sizeof what, "%s%s", openKind(flags), path);                     \
    if (noUnnamedFiles(flags) || fails(#NAME, what)) return -1;                     \
    int fd = real(path, flags, mode);                                               \
    setSubject(fd, openKind(flags), path);                                          \
    return fd;                                                                      \
  }                                                                                 \
  int NAME##at(int dirfd, const char* path, int flags, ...) {                       \
    static int (*real)(int, const char*, int, ...);                                 \
    if (real == NULL) real = (int (*)(int, const char*, int, ...))next(#NAME "at"); \
    va_list args;                                                                   \
    va_start(args, flags);                                                          \
    mode_t mode = modeArgument(flags, args);                                        \
    va_end(args);                                                                   \
    char what[kMaxSubject];                                                         \
    snprintf(what, sizeof what, "%s%s", openKind(flags), path);                     \
    if (noUnnamedFiles(flags) || fails(#NAME "at", what)) return -1;                \
    int fd = real(dirfd, path, flags, mode);                                        \
    setSubject(fd, openKind(flags), path);                                          \
    return fd;                                                                      \
  }
OPEN(open)
OPEN(open64)

/* RESULT NAME(PARAMS), a call on the file descriptor `fd` or on the file
 * `path`, passed on to the C library as real ARGS. */
#define FD_CALL(RESULT, NAME, PARAMS, ARGS)                 \
  RESULT NAME PARAMS {                                      \
    static RESULT(*real) PARAMS;                            \
    if (real == NULL) real = (RESULT(*) PARAMS)next(#NAME); \
    if (failsOnFd(#NAME, fd)) return -1;                    \
    return real ARGS;                                       \
  }
#define PATH_CALL(RESULT, NAME, PARAMS, ARGS)               \
  RESULT NAME PARAMS {                                      \
    static RESULT(*real) PARAMS;                            \
    if (real == NULL) real = (RESULT(*) PARAMS)next(#NAME); \
    if (fails(#NAME, path)) return -1;                      \
    return real ARGS;                                       \
  }

FD_CALL(int, fsync, (int fd), (fd))
FD_CALL(int, fdatasync, (int fd), (fd))
FD_CALL(int, fchmod, (int fd, mode_t mode), (fd, mode))
FD_CALL(int, fchown, (int fd, uid_t uid, gid_t gid), (fd, uid, gid))
FD_CALL(int, ftruncate, (int fd, off_t length), (fd, length))
FD_CALL(int, ftruncate64, (int fd, off64_t length), (fd, length))
FD_CALL(int, fstat, (int fd, struct stat* st), (fd, st))
FD_CALL(int, fstat64, (int fd, struct stat64* st), (fd, st))
FD_CALL(ssize_t, flistxattr, (int fd, char* list, size_t size), (fd, list, size))
FD_CALL(ssize_t, fgetxattr, (int fd, const char* name, void* value, size_t size), (fd, name, value, size))
FD_CALL(int, fsetxattr, (int fd, const char* name, const void* value, size_t size, int flags),
        (fd, name, value, size, flags))
FD_CALL(int, fremovexattr, (int fd, const char* name), (fd, name))
PATH_CALL(int, stat, (const char* path, struct stat* st), (path, st))
PATH_CALL(int, stat64, (const char* path, struct stat64* st), (path, st))
PATH_CALL(int, lstat, (const char* path, struct stat* st), (path, st))
PATH_CALL(int, lstat64, (const char* path, struct stat64* st), (path, st))
PATH_CALL(int, fstatat, (int dirfd, const char* path, struct stat* st, int flags), (dirfd, path, st, flags))
PATH_CALL(int, fstatat64, (int dirfd, const char* path, struct stat64* st, int flags),
          (dirfd, path, st, flags))
PATH_CALL(int, unlink, (const char* path), (path))
PATH_CALL(int, unlinkat, (int dirfd, const char* path, int flags), (dirfd, path, flags))

int close(int fd) {
  static int (*real)(int);
  if (real == NULL) real = (int (*)(int))next("close");
  int failed = failsOnFd("close", fd);
  if (fd >= 0 && fd < kMaxFd) subjects[fd][0] = '\0';
  /* A failed close has closed the descriptor all the same, as on Linux. */
  int result = real(fd);
  return failed ? -1 : result;
}

/* RESULT NAME(PARAMS), which makes a file from the template `path` and
 * returns its descriptor. */
#define MAKE_CALL(NAME, PARAMS, ARGS)                 \
  int NAME PARAMS {                                   \
    static int(*real) PARAMS;                         \
    if (real == NULL) real = (int(*) PARAMS)next(#NAME); \
    if (fails(#NAME, path)) return -1;                \
    int fd = real ARGS;                               \
    setSubject(fd, "", path);                         \
    return fd;                                        \
  }
MAKE_CALL(mkstemp, (char* path), (path))
MAKE_CALL(mkstemp64, (char* path), (path))
MAKE_CALL(mkostemp, (char* path, int flags), (path, flags))
PATH_CALL(int, link, (const char* from, const char* path), (from, path))
PATH_CALL(int, linkat, (int fromfd, const char* from, int tofd, const char* path, int flags),
          (fromfd, from, tofd, path, flags))
PATH_CALL(int, rename, (const char* from, const char* path), (from, path))
PATH_CALL(int, renameat, (int fromfd, const char* from, int tofd, const char* path),
          (fromfd, from, tofd, path))
PATH_CALL(ssize_t, readlink, (const char* path, char* buf, size_t size), (path, buf, size))
