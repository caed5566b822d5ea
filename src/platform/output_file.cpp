#include "platform/output_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace navdigest {

OutputFile::OutputFile(size_t buffer_size) : buffer_(new char[buffer_size]), capacity_(buffer_size) {}

OutputFile::~OutputFile()
{
    close();
}

bool OutputFile::create(const char* path)
{
    close();
    error_ = 0;
    path_ = path;
    // The permissions fopen gives a new file.
    fd_ = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd_ < 0) {
        error_ = errno;
        return false;
    }
    return true;
}

bool OutputFile::create_temporary()
{
    close();
    error_ = 0;
    path_.clear();
    temporary_ = std::tmpfile();
    if (temporary_ == nullptr) {
        error_ = errno;
        return false;
    }
    fd_ = fileno(temporary_);
    return true;
}

void OutputFile::fail(int error)
{
    if (error_ == 0) error_ = error != 0 ? error : EIO;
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
            fail(errno);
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
    if (::lseek(fd_, 0, SEEK_SET) < 0) {
        dest.fail(errno);
        return;
    }
    for (;;) {
        char* const room = dest.reserve(dest.capacity_);
        const ssize_t n = ::read(fd_, room, dest.capacity_);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) dest.fail(errno);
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
        fail(errno);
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
        fail(errno);
        return -1;
    }
}

int OutputFile::close()
{
    if (fd_ < 0) return error_;
    flush();
    if (temporary_ != nullptr) {
        if (std::fclose(temporary_) != 0) fail(errno);
        temporary_ = nullptr;
    } else if (::close(fd_) != 0) {
        fail(errno);
    }
    fd_ = -1;
    used_ = 0;
    return error_;
}

void OutputFile::discard()
{
    used_ = 0;
    close();
    if (!path_.empty()) std::remove(path_.c_str());
}

}  // namespace navdigest
