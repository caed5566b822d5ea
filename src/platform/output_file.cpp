#include "platform/output_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/error_text.h"
#include "platform/unfinished_files.h"

namespace navdigest {

namespace {

// A large copy in few calls, each of which a signal can still interrupt.
constexpr size_t COPY_RANGE_MAX = size_t{1} << 30;

constexpr std::string_view SCRATCH_MARK = ".navdigest-scratch-";
constexpr size_t RANDOM_CHARS = 6;
constexpr int CREATE_ATTEMPTS = 100;
// The file systems' common limit of a name, when the directory tells none.
constexpr size_t NAME_MAX_DEFAULT = 255;

// "dir/" of "dir/name", empty for a bare name.
std::string_view directory_part(std::string_view path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash + 1);
}

// The longest name the directory's file system takes.
size_t name_max(const std::string& dir)
{
    const long max = pathconf(dir.empty() ? "." : dir.c_str(), _PC_NAME_MAX);
    return max > 0 ? static_cast<size_t>(max) : NAME_MAX_DEFAULT;
}

// Random letters and digits; the clock and a counter when the kernel has no
// randomness to give yet, as the name is created exclusively anyway.
void random_chars(char (&out)[RANDOM_CHARS])
{
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char bytes[RANDOM_CHARS];
    if (getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bytes)) {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        uint64_t x = static_cast<uint64_t>(now.tv_nsec) ^ (static_cast<uint64_t>(now.tv_sec) << 30) ^
                     reinterpret_cast<uintptr_t>(&now) ^ static_cast<uint64_t>(getpid());
        for (unsigned char& b : bytes) {
            x = x * 6364136223846793005u + 1442695040888963407u;
            b = static_cast<unsigned char>(x >> 56);
        }
    }
    for (size_t i = 0; i < RANDOM_CHARS; ++i) out[i] = alphabet[bytes[i] % (sizeof alphabet - 1)];
}

}  // namespace

OutputFile::OutputFile(size_t buffer_size) : buffer_(new char[buffer_size]), capacity_(buffer_size) {}

OutputFile::~OutputFile()
{
    discard();
}

void OutputFile::reset()
{
    discard();
    error_ = 0;
    failed_step_ = Step::None;
    scratch_ = false;
    path_.clear();
}

// Creates "<dir>.<name><mark>XXXXXX" exclusively, with a new random part
// while the name is taken. The name part is shortened when the whole would
// be longer than the file system allows. Returns the descriptor, or -1 with
// the error kept.
int OutputFile::open_unique(const std::string& dir, std::string_view name, std::string_view mark, int flags,
                            int mode)
{
    const size_t room = name_max(dir);
    const size_t fixed = 1 + mark.size() + RANDOM_CHARS;
    if (room > fixed && name.size() > room - fixed) name = name.substr(0, room - fixed);
    for (int attempt = 0; attempt < CREATE_ATTEMPTS; ++attempt) {
        char random[RANDOM_CHARS];
        random_chars(random);
        std::string candidate = dir;
        candidate.append(".").append(name).append(mark).append(random, RANDOM_CHARS);
        // Noted before it exists, so that no moment passes with an unnoted file.
        unfinished_entry_ = unfinished_file_note(candidate.c_str());
        const int fd = ::open(candidate.c_str(), flags | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0) {
            temporary_path_ = std::move(candidate);
            return fd;
        }
        const int error = errno;
        forget_unfinished();
        errno = error;
        if (errno != EEXIST) break;
    }
    fail(Step::Create, errno);
    return -1;
}

bool OutputFile::create(const char* path)
{
    reset();
    path_ = path;
    const std::string_view dir = directory_part(path_);
    const std::string_view name = std::string_view(path_).substr(dir.size());

    // What the rename at the end would meet: a directory cannot be replaced
    // by a file, and a name the file system cannot hold cannot be given.
    struct stat st;
    if (::lstat(path, &st) == 0) {
        if (S_ISDIR(st.st_mode)) fail(Step::Create, EISDIR);
    } else if (errno != ENOENT) {
        fail(Step::Create, errno);
    } else if (name.size() > name_max(std::string(dir))) {
        fail(Step::Create, ENAMETOOLONG);
    }
    if (error_ != 0) return false;

    // The permissions a new file gets from fopen: 0666 less the umask.
    fd_ = open_unique(std::string(dir), name, UNFINISHED_MARK, O_WRONLY, 0666);
    return fd_ >= 0;
}

bool OutputFile::create_scratch(const char* near_path)
{
    reset();
    path_ = near_path;
    scratch_ = true;
    const std::string dir(directory_part(path_));
    fd_ = ::open(dir.empty() ? "." : dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd_ >= 0) return true;
    // File systems without anonymous files: a named one, removed at once.
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
        fail(Step::Create, errno);
        return false;
    }
    const std::string_view name = std::string_view(path_).substr(dir.size());
    fd_ = open_unique(dir, name, SCRATCH_MARK, O_RDWR, 0600);
    if (fd_ < 0) return false;
    ::unlink(temporary_path_.c_str());
    temporary_path_.clear();
    forget_unfinished();
    return true;
}

void OutputFile::fail(Step step, int error)
{
    if (error_ != 0) return;
    error_ = error != 0 ? error : EIO;
    failed_step_ = step;
}

void OutputFile::write_out(const char* data, size_t size)
{
    // After a failure the file is incomplete whatever follows: nothing more
    // is written, so that the first error is the one reported.
    if (fd_ < 0 || error_ != 0) return;
    while (size > 0) {
        const ssize_t n = ::write(fd_, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            fail(Step::Write, errno);
            return;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
}

void OutputFile::write(const void* data, size_t size)
{
    const char* p = static_cast<const char*>(data);
    if (size >= capacity_) {
        flush();
        write_out(p, size);
        return;
    }
    char* const room = reserve(size);
    std::memcpy(room, p, size);
    used_ += size;
}

void OutputFile::flush()
{
    if (used_ == 0) return;
    write_out(buffer_.get(), used_);
    used_ = 0;
}

void OutputFile::copy_to(OutputFile& dest)
{
    flush();
    if (fd_ < 0) return;
    if (error_ != 0) {
        dest.fail(Step::Write, error_);
        return;
    }
    if (::lseek(fd_, 0, SEEK_SET) < 0) {
        dest.fail(Step::Write, errno);
        return;
    }
    // Inside the kernel the bytes are copied once, not read out and written
    // back. Where it cannot do that for these two files, the rest goes
    // through the buffer, from where both files stand.
    dest.flush();
    if (dest.error_ != 0 || dest.fd_ < 0) return;
    for (;;) {
        const ssize_t n = ::copy_file_range(fd_, nullptr, dest.fd_, nullptr, COPY_RANGE_MAX, 0);
        if (n > 0) continue;
        if (n == 0) return;
        if (errno == EINTR) continue;
        if (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP) break;
        dest.fail(Step::Write, errno);
        return;
    }
    for (;;) {
        char* const room = dest.reserve(dest.capacity_);
        const ssize_t n = ::read(fd_, room, dest.capacity_);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) dest.fail(Step::Write, errno);
        if (n <= 0) return;
        dest.commit(room + n);
    }
}

int64_t OutputFile::size()
{
    flush();
    struct stat st {};
    if (fd_ < 0 || error_ != 0) return -1;
    if (::fstat(fd_, &st) != 0) {
        fail(Step::Write, errno);
        return -1;
    }
    return st.st_size;
}

int64_t OutputFile::read_at(uint64_t offset, void* dest, size_t n)
{
    flush();
    if (fd_ < 0 || error_ != 0) return -1;
    for (;;) {
        const ssize_t got = ::pread(fd_, dest, n, static_cast<off_t>(offset));
        if (got >= 0) return got;
        if (errno == EINTR) continue;
        fail(Step::Write, errno);
        return -1;
    }
}

void OutputFile::write_at(uint64_t offset, const void* data, size_t size)
{
    flush();
    if (fd_ < 0 || error_ != 0) return;
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::pwrite(fd_, p, size, static_cast<off_t>(offset));
        if (n < 0) {
            if (errno == EINTR) continue;
            fail(Step::Write, errno);
            return;
        }
        p += n;
        offset += static_cast<uint64_t>(n);
        size -= static_cast<size_t>(n);
    }
}

int OutputFile::close()
{
    if (fd_ < 0) return error_;
    flush();
    // Some file systems report a failed write only here.
    if (::close(fd_) != 0) fail(Step::Write, errno);
    fd_ = -1;
    used_ = 0;
    return error_;
}

int OutputFile::publish()
{
    close();
    if (temporary_path_.empty()) return error_;
    if (error_ == 0 && ::rename(temporary_path_.c_str(), path_.c_str()) == 0) {
        temporary_path_.clear();
        forget_unfinished();
        return 0;
    }
    fail(Step::Publish, errno);
    discard();
    return error_;
}

void OutputFile::discard()
{
    used_ = 0;
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!temporary_path_.empty()) ::unlink(temporary_path_.c_str());
    temporary_path_.clear();
    forget_unfinished();
}

void OutputFile::forget_unfinished()
{
    unfinished_file_forget(unfinished_entry_);
    unfinished_entry_ = -1;
}

std::string OutputFile::failure() const
{
    if (error_ == 0) return std::string();
    const char* what = "cannot write";
    switch (failed_step_) {
    case Step::Create: what = scratch_ ? "cannot create a scratch file" : "cannot create"; break;
    case Step::Write: what = scratch_ ? "cannot write a scratch file" : "cannot write"; break;
    case Step::Publish: what = "cannot rename into place"; break;
    case Step::None: break;
    }
    return path_ + ": " + what + ": " + error_text(error_);
}

}  // namespace navdigest
