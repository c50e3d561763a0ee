// Preloaded into a child process of a test: kills the process by SIGKILL just before its Nth
// change in one folder, as a power cut or the task manager would. A change is a file made
// (open with O_CREAT), a write or an fsync of a file there (or of the folder), a rename to or
// from it, an unlink in it.
//   VK_KILL_FOLDER  the folder (its files directly in it)
//   VK_KILL_AT      N, from 1; the changes are counted from the process's start
// Each change before the Nth is written to VK_KILL_LOG (one line, its kind), when set, so that the
// test knows how many there are.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <unistd.h>

typedef int (*OpenFn)(const char *, int, ...);
typedef ssize_t (*WriteFn)(int, const void *, size_t);
typedef int (*FsyncFn)(int);
typedef int (*RenameFn)(const char *, const char *);
typedef int (*Rename2Fn)(int, const char *, int, const char *, unsigned);
typedef int (*UnlinkFn)(const char *);

static long counted;

// Whether `path` names a file directly in the folder (or the folder itself).
static int inFolder(const char *path)
{
    const char *folder = getenv("VK_KILL_FOLDER");
    if (!folder || !*folder || !path) return 0;
    char resolved[PATH_MAX];
    const char *p = path;
    if (path[0] != '/') {
        char cwd[PATH_MAX];
        if (!getcwd(cwd, sizeof cwd)) return 0;
        snprintf(resolved, sizeof resolved, "%s/%s", cwd, path);
        p = resolved;
    }
    const size_t n = strlen(folder);
    if (strncmp(p, folder, n) != 0) return 0;
    if (p[n] == 0) return 1;
    return p[n] == '/' && strchr(p + n + 1, '/') == NULL;
}

static int fdInFolder(int fd)
{
    char link[64], target[PATH_MAX];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = readlink(link, target, sizeof target - 1);
    if (n <= 0) return 0;
    target[n] = 0;
    return inFolder(target);
}

static void change(const char *kind)
{
    const char *at = getenv("VK_KILL_AT");
    if (!at) return;
    if (++counted >= atol(at)) raise(SIGKILL);
    const char *log = getenv("VK_KILL_LOG");
    if (log) {
        const OpenFn realOpen = (OpenFn)dlsym(RTLD_NEXT, "open");
        const WriteFn realWrite = (WriteFn)dlsym(RTLD_NEXT, "write");
        const int fd = realOpen(log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (fd >= 0) {
            realWrite(fd, kind, strlen(kind));
            realWrite(fd, "\n", 1);
            close(fd);
        }
    }
}

#define REAL(name, type)                                                                           \
    static type real_##name;                                                                       \
    if (!real_##name) real_##name = (type)dlsym(RTLD_NEXT, #name)

// The mode of an open that makes a file; its flags are the last named argument.
#define OPEN_MODE(flags)                                                                           \
    mode_t mode = 0;                                                                               \
    if ((flags) & (O_CREAT | O_TMPFILE)) {                                                         \
        va_list ap;                                                                                \
        va_start(ap, flags);                                                                       \
        mode = va_arg(ap, mode_t);                                                                 \
        va_end(ap);                                                                                \
    }

static int openCounted(OpenFn real, const char *path, int flags, mode_t mode)
{
    if ((flags & O_CREAT) && inFolder(path)) change("open");
    return real(path, flags, mode);
}

int open(const char *path, int flags, ...)
{
    REAL(open, OpenFn);
    OPEN_MODE(flags);
    return openCounted(real_open, path, flags, mode);
}

int open64(const char *path, int flags, ...)
{
    REAL(open64, OpenFn);
    OPEN_MODE(flags);
    return openCounted(real_open64, path, flags, mode);
}

ssize_t write(int fd, const void *data, size_t size)
{
    REAL(write, WriteFn);
    if (fd > 2 && fdInFolder(fd)) change("write");
    return real_write(fd, data, size);
}

int fsync(int fd)
{
    REAL(fsync, FsyncFn);
    if (fdInFolder(fd)) change("fsync");
    return real_fsync(fd);
}

int rename(const char *from, const char *to)
{
    REAL(rename, RenameFn);
    if (inFolder(from) || inFolder(to)) change("rename");
    return real_rename(from, to);
}

int renameat2(int fromDir, const char *from, int toDir, const char *to, unsigned flags)
{
    REAL(renameat2, Rename2Fn);
    if ((fromDir == AT_FDCWD && inFolder(from)) || (toDir == AT_FDCWD && inFolder(to)))
        change("rename");
    return real_renameat2(fromDir, from, toDir, to, flags);
}

int unlink(const char *path)
{
    REAL(unlink, UnlinkFn);
    if (inFolder(path)) change("unlink");
    return real_unlink(path);
}
