#include "platform/input_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/error_text.h"

namespace navdigest {

bool InputFile::open(const char* path)
{
    close();
    error_ = 0;
    at_end_ = false;
    line_start_ = line_end_ = 0;
    path_ = path;
    bytes_read_ = 0;
    shrank_to_ = -1;
    fd_ = ::open(path, O_RDONLY | O_CLOEXEC);
    opened_ = fd_ >= 0;
    if (fd_ < 0) error_ = errno;
    opened_size_ = size();
    return fd_ >= 0;
}

void InputFile::close()
{
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

uint64_t InputFile::size() const
{
    struct stat st;
    if (fd_ < 0 || fstat(fd_, &st) != 0 || st.st_size < 0) return 0;
    return static_cast<uint64_t>(st.st_size);
}

// As many bytes as the file gives, up to n: a short count only at the end
// of the input or at an error, which is kept and ends the reading.
size_t InputFile::read_some(char* buffer, size_t n)
{
    size_t got = 0;
    while (got < n && fd_ >= 0 && error_ == 0 && !at_end_) {
        const ssize_t r = ::read(fd_, buffer + got, n - got);
        if (r > 0) {
            got += static_cast<size_t>(r);
            bytes_read_ += static_cast<uint64_t>(r);
        } else if (r == 0) {
            at_end_ = true;
        } else if (errno != EINTR) {
            error_ = errno;
        }
    }
    return got;
}

size_t InputFile::read(void* buffer, size_t n)
{
    // Bytes a line read left behind come first.
    auto* out = static_cast<char*>(buffer);
    size_t got = 0;
    if (line_end_ > line_start_) {
        got = std::min(n, line_end_ - line_start_);
        std::memcpy(out, line_buffer_.get() + line_start_, got);
        line_start_ += got;
    }
    got += read_some(out + got, n - got);
    if (error_ != 0) return 0;
    if (digest_ != nullptr) digest_->update(out, got);
    return got;
}

// Moves the unread bytes to the front and reads behind them; false when no
// byte came.
bool InputFile::fill()
{
    if (!line_buffer_) line_buffer_ = std::make_unique<char[]>(LINE_BUFFER_SIZE);
    const size_t left = line_end_ - line_start_;
    std::memmove(line_buffer_.get(), line_buffer_.get() + line_start_, left);
    line_start_ = 0;
    line_end_ = left;
    if (error_ != 0 || at_end_ || fd_ < 0) return false;
    ssize_t r;
    do {
        r = ::read(fd_, line_buffer_.get() + line_end_, LINE_BUFFER_SIZE - line_end_);
    } while (r < 0 && errno == EINTR);
    if (r < 0) {
        error_ = errno;
        return false;
    }
    if (r == 0) {
        at_end_ = true;
        return false;
    }
    line_end_ += static_cast<size_t>(r);
    bytes_read_ += static_cast<uint64_t>(r);
    return true;
}

bool InputFile::read_line(char* buffer, int size)
{
    if (size <= 1 || fd_ < 0) return false;
    const size_t max = static_cast<size_t>(size) - 1;
    size_t out = 0;
    for (;;) {
        const char* start = line_buffer_ ? line_buffer_.get() + line_start_ : nullptr;
        const size_t available = line_end_ - line_start_;
        const size_t want = std::min(available, max - out);
        const void* nl = want > 0 ? std::memchr(start, '\n', want) : nullptr;
        const size_t take = nl ? static_cast<size_t>(static_cast<const char*>(nl) - start) + 1 : want;
        if (take > 0) std::memcpy(buffer + out, start, take);
        out += take;
        line_start_ += take;
        if (nl || out == max) break;
        if (!fill()) break;
    }
    // A read error loses the line it cut; the input is incomplete anyway.
    if (error_ != 0 || out == 0) return false;
    buffer[out] = '\0';
    // The line may hold NUL bytes: all of them count.
    if (digest_ != nullptr) digest_->update(buffer, out);
    return true;
}

bool InputFile::shrank()
{
    const uint64_t now = size();
    if (bytes_read_ >= opened_size_ && now >= opened_size_) return false;
    shrank_to_ = static_cast<int64_t>(std::min(now, bytes_read_));
    return true;
}

std::string InputFile::failure() const
{
    if (shrank_to_ >= 0) {
        return path_ + ": shrank while it was read (" + std::to_string(opened_size_) + " bytes at the start, " +
               std::to_string(shrank_to_) + " at the end)";
    }
    if (error_ == 0) return std::string();
    return path_ + (opened_ ? ": read error: " : ": cannot open: ") + error_text(error_);
}

}  // namespace navdigest
