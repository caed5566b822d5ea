/* Faults of the file system for the end-to-end tests, loaded into the real
 * binary with LD_PRELOAD. NAVDIGEST_FAULT names one fault:
 *
 *     call:errno:path:after
 *
 *   call   read, write, close, tmpfile (an anonymous file, O_TMPFILE) or
 *          copy (copy_file_range, whose bytes also count as read from its
 *          source and written to its destination for those faults)
 *   errno  the error number the call fails with
 *   path   a piece of the path of the file the call works on: only such files
 *          fail (for tmpfile, the directory it is made in)
 *   after  read and write: how many bytes of such files pass before every
 *          further call fails; the call that crosses the mark is cut short
 *
 * "read:5:drive.qbp:700" makes every read of the log fail with EIO once 700
 * bytes of it were read: a disk that cannot be read from there on. Files of
 * other paths, and the calls not named, are left alone.
 *
 * NAVDIGEST_SIGNALS names signals that come at a chosen moment, whatever the
 * fault:
 *
 *     signal:count:path[,signal:count:path...]
 *
 * At the first write to a file whose path holds `path`, the writing thread
 * sends itself `signal` `count` times in a row (each one handled before the
 * next is sent), then the write goes on. "15:2:navdigest-unfinished" is a
 * second SIGTERM while the first one's stop is under way, with temporary
 * files in place; "9:1:.run.kmz.navdigest" kills the process if it ever
 * writes the KMZ archive.
 *
 * NAVDIGEST_RESIZE="file:size:path" sets the size of `file` (truncate(2):
 * cut, or lengthened with zero bytes) at the first write to a file whose
 * path holds `path`: a log that changes while it is read. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <signal.h>
#include <unistd.h>

enum call { CALL_NONE, CALL_READ, CALL_WRITE, CALL_CLOSE, CALL_TMPFILE, CALL_COPY };

static struct {
    int parsed;
    enum call call;
    int error;
    char path[512];
    long long after;
    long long passed;
} fault;

static void parse(void)
{
    if (__atomic_load_n(&fault.parsed, __ATOMIC_ACQUIRE)) return;
    const char* spec = getenv("NAVDIGEST_FAULT");
    char call[16] = "";
    if (spec != NULL && sscanf(spec, "%15[^:]:%d:%511[^:]:%lld", call, &fault.error, fault.path, &fault.after) >= 3) {
        if (strcmp(call, "read") == 0) fault.call = CALL_READ;
        if (strcmp(call, "write") == 0) fault.call = CALL_WRITE;
        if (strcmp(call, "close") == 0) fault.call = CALL_CLOSE;
        if (strcmp(call, "tmpfile") == 0) fault.call = CALL_TMPFILE;
        if (strcmp(call, "copy") == 0) fault.call = CALL_COPY;
    }
    __atomic_store_n(&fault.parsed, 1, __ATOMIC_RELEASE);
}

/* Whether the file of the descriptor is one the fault is for. */
static int matches(int fd)
{
    char link[64];
    char target[4096];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = readlink(link, target, sizeof target - 1);
    if (n < 0) return 0;
    target[n] = '\0';
    return strstr(target, fault.path) != NULL;
}

/* How many of count bytes of a faulty file may still pass; -1 when none may. */
static ssize_t allowance(size_t count)
{
    const long long left = fault.after - __atomic_load_n(&fault.passed, __ATOMIC_RELAXED);
    if (left <= 0) return -1;
    return (long long)count < left ? (ssize_t)count : (ssize_t)left;
}

static ssize_t passed(ssize_t n)
{
    if (n > 0) __atomic_add_fetch(&fault.passed, n, __ATOMIC_RELAXED);
    return n;
}

ssize_t read(int fd, void* buf, size_t count)
{
    static ssize_t (*next)(int, void*, size_t);
    if (next == NULL) next = (ssize_t (*)(int, void*, size_t))dlsym(RTLD_NEXT, "read");
    parse();
    if (fault.call != CALL_READ || !matches(fd)) return next(fd, buf, count);
    const ssize_t allowed = allowance(count);
    if (allowed < 0) {
        errno = fault.error;
        return -1;
    }
    return passed(next(fd, buf, (size_t)allowed));
}

#define SIGNAL_ENTRIES 4

static struct {
    int parsed;
    int count;
    struct {
        int signal;
        int times;
        int sent;
        char path[256];
    } entry[SIGNAL_ENTRIES];
} signals;

static void parse_signals(void)
{
    if (__atomic_load_n(&signals.parsed, __ATOMIC_ACQUIRE)) return;
    const char* spec = getenv("NAVDIGEST_SIGNALS");
    while (spec != NULL && *spec != '\0' && signals.count < SIGNAL_ENTRIES) {
        int used = 0;
        const int n = signals.count;
        if (sscanf(spec, "%d:%d:%255[^,]%n", &signals.entry[n].signal, &signals.entry[n].times,
                   signals.entry[n].path, &used) != 3)
            break;
        ++signals.count;
        spec += used;
        if (*spec == ',') ++spec;
    }
    __atomic_store_n(&signals.parsed, 1, __ATOMIC_RELEASE);
}

static void send_signals(int fd)
{
    parse_signals();
    for (int i = 0; i < signals.count; ++i) {
        if (__atomic_load_n(&signals.entry[i].sent, __ATOMIC_RELAXED)) continue;
        char link[64];
        char target[4096];
        snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
        const ssize_t n = readlink(link, target, sizeof target - 1);
        if (n < 0) continue;
        target[n] = '\0';
        if (strstr(target, signals.entry[i].path) == NULL) continue;
        if (__atomic_exchange_n(&signals.entry[i].sent, 1, __ATOMIC_ACQ_REL)) continue;
        for (int k = 0; k < signals.entry[i].times; ++k) raise(signals.entry[i].signal);
    }
}

static void resize_file(int fd)
{
    static int done;
    const char* spec = getenv("NAVDIGEST_RESIZE");
    char file[1024];
    long long size = 0;
    char path[256];
    if (spec == NULL || __atomic_load_n(&done, __ATOMIC_RELAXED)) return;
    if (sscanf(spec, "%1023[^:]:%lld:%255s", file, &size, path) != 3) return;
    char link[64];
    char target[4096];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = readlink(link, target, sizeof target - 1);
    if (n < 0) return;
    target[n] = '\0';
    if (strstr(target, path) == NULL || __atomic_exchange_n(&done, 1, __ATOMIC_ACQ_REL)) return;
    if (truncate(file, (off_t)size) != 0) abort();
}

ssize_t write(int fd, const void* buf, size_t count)
{
    static ssize_t (*next)(int, const void*, size_t);
    if (next == NULL) next = (ssize_t (*)(int, const void*, size_t))dlsym(RTLD_NEXT, "write");
    send_signals(fd);
    resize_file(fd);
    parse();
    if (fault.call != CALL_WRITE || !matches(fd)) return next(fd, buf, count);
    const ssize_t allowed = allowance(count);
    if (allowed < 0) {
        errno = fault.error;
        return -1;
    }
    return passed(next(fd, buf, (size_t)allowed));
}

ssize_t copy_file_range(int fd_in, off_t* off_in, int fd_out, off_t* off_out, size_t count, unsigned flags)
{
    static ssize_t (*next)(int, off_t*, int, off_t*, size_t, unsigned);
    if (next == NULL) next = (ssize_t (*)(int, off_t*, int, off_t*, size_t, unsigned))dlsym(RTLD_NEXT, "copy_file_range");
    parse();
    const int faulty = (fault.call == CALL_COPY && (matches(fd_in) || matches(fd_out))) ||
                       (fault.call == CALL_READ && matches(fd_in)) || (fault.call == CALL_WRITE && matches(fd_out));
    if (!faulty) return next(fd_in, off_in, fd_out, off_out, count, flags);
    const ssize_t allowed = fault.call == CALL_COPY ? -1 : allowance(count);
    if (allowed < 0) {
        errno = fault.error;
        return -1;
    }
    return passed(next(fd_in, off_in, fd_out, off_out, (size_t)allowed, flags));
}

int close(int fd)
{
    static int (*next)(int);
    if (next == NULL) next = (int (*)(int))dlsym(RTLD_NEXT, "close");
    parse();
    const int fails = fault.call == CALL_CLOSE && matches(fd);
    const int r = next(fd);
    if (fails && r == 0) {
        errno = fault.error;
        return -1;
    }
    return r;
}

static int tmpfile_fails(const char* path, int flags)
{
    parse();
    return fault.call == CALL_TMPFILE && (flags & O_TMPFILE) == O_TMPFILE && strstr(path, fault.path) != NULL;
}

static int open_with(const char* name, const char* path, int flags, va_list args)
{
    mode_t mode = 0;
    if ((flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE) mode = va_arg(args, mode_t);
    if (tmpfile_fails(path, flags)) {
        errno = fault.error;
        return -1;
    }
    int (*next)(const char*, int, ...) = (int (*)(const char*, int, ...))dlsym(RTLD_NEXT, name);
    return next(path, flags, mode);
}

int open(const char* path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const int fd = open_with("open", path, flags, args);
    va_end(args);
    return fd;
}

int open64(const char* path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const int fd = open_with("open64", path, flags, args);
    va_end(args);
    return fd;
}
