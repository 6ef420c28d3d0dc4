/* A library preloaded into the program (LD_PRELOAD; Linux with glibc) that
 * makes one of the file-system calls of a save fail, or kills the program
 * right before it, as a failing disk or a power cut would. It stands between
 * the program and the C library for every call the save can make on a file
 * or folder: opening, examining, writing, syncing, changing mode and owner,
 * reading and setting extended attributes, linking, renaming, removing and
 * closing. Written in C: it replaces C
 * library functions under their own names and declarations.
 *
 * Counting starts when the program writes "Saving..." to standard output
 * (through write, or through stdio as some C++ libraries do), so
 * only the save's calls count; calls on standard input, output and error do
 * not. The environment says what to do:
 *   QUORVEL_FAULT_AT=K      the K-th call counted (from 1) fails; 0: none
 *   QUORVEL_FAULT_CALL=NAME only calls of this name are counted (such as
 *                           fsetxattr); unset: every call
 *   QUORVEL_FAULT_ERRNO=E   the error it fails with (default EIO)
 *   QUORVEL_FAULT_KILL=1    instead, the program is killed right before it
 *   QUORVEL_FAULT_LOG=PATH  every call counted is appended there, one a line:
 *                           its number, its name and its file or descriptor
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
  char line[4200];
  int n = snprintf(line, sizeof line, "%ld %s %s\n", number, name, what);
  if (n > 0) (void)realWrite(fd, line, (size_t)(n < (int)sizeof line ? n : (int)sizeof line - 1));
  realClose(fd);
}

/* Counts a call of the save; returns 1 when it is to fail (errno set). */
static int fails(const char* name, const char* what) {
  if (!armed) return 0;
  const char* only = getenv("QUORVEL_FAULT_CALL");
  if (only != NULL && *only != '\0' && strcmp(only, name) != 0) return 0;
  long number = ++counted;
  logCall(number, name, what);
  if (number != envNumber("QUORVEL_FAULT_AT", 0)) return 0;
  if (envNumber("QUORVEL_FAULT_KILL", 0) == 1) raise(SIGKILL);
  errno = (int)envNumber("QUORVEL_FAULT_ERRNO", EIO);
  return 1;
}

static int failsOnFd(const char* name, int fd) {
  if (fd <= 2) return 0; /* standard input, output and error */
  char what[32];
  snprintf(what, sizeof what, "fd %d", fd);
  return fails(name, what);
}

ssize_t write(int fd, const void* buf, size_t n) {
  static ssize_t (*real)(int, const void*, size_t);
  if (real == NULL) real = (ssize_t(*)(int, const void*, size_t))next("write");
  if (fd == 1 && !armed && memmem(buf, n, "Saving...", 9) != NULL) armed = 1;
  if (failsOnFd("write", fd)) return -1;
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
    if (fails(#NAME, path)) return -1;                                              \
    return real(path, flags, mode);                                                 \
  }                                                                                 \
  int NAME##at(int dirfd, const char* path, int flags, ...) {                       \
    static int (*real)(int, const char*, int, ...);                                 \
    if (real == NULL) real = (int (*)(int, const char*, int, ...))next(#NAME "at"); \
    va_list args;                                                                   \
    va_start(args, flags);                                                          \
    mode_t mode = modeArgument(flags, args);                                        \
    va_end(args);                                                                   \
    if (fails(#NAME "at", path)) return -1;                                         \
    return real(dirfd, path, flags, mode);                                          \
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

FD_CALL(int, close, (int fd), (fd))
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
PATH_CALL(int, mkstemp, (char* path), (path))
PATH_CALL(int, mkstemp64, (char* path), (path))
PATH_CALL(int, mkostemp, (char* path, int flags), (path, flags))
PATH_CALL(int, link, (const char* from, const char* path), (from, path))
PATH_CALL(int, linkat, (int fromfd, const char* from, int tofd, const char* path, int flags),
          (fromfd, from, tofd, path, flags))
PATH_CALL(int, rename, (const char* from, const char* path), (from, path))
PATH_CALL(int, renameat, (int fromfd, const char* from, int tofd, const char* path),
          (fromfd, from, tofd, path))
PATH_CALL(ssize_t, readlink, (const char* path, char* buf, size_t size), (path, buf, size))
