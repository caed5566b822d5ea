#include "platform/input_file.h"

#include <cerrno>
#include <sys/stat.h>

namespace navdigest {

bool InputFile::open(const char* path)
{
    close();
    error_ = 0;
    file_ = std::fopen(path, "rb");
    if (file_ == nullptr) error_ = errno;
    return file_ != nullptr;
}

void InputFile::close()
{
    if (file_ != nullptr) std::fclose(file_);
    file_ = nullptr;
}

uint64_t InputFile::size() const
{
    struct stat st;
    if (file_ == nullptr || fstat(fileno(file_), &st) != 0 || st.st_size < 0) return 0;
    return static_cast<uint64_t>(st.st_size);
}

void InputFile::note_error()
{
    if (error_ == 0 && std::ferror(file_)) error_ = errno != 0 ? errno : EIO;
}

size_t InputFile::read(void* buffer, size_t n)
{
    if (file_ == nullptr) return 0;
    const size_t got = std::fread(buffer, 1, n, file_);
    if (got < n) note_error();
    if (digest_ != nullptr) digest_->update(buffer, got);
    return got;
}

bool InputFile::read_line(char* buffer, int size)
{
    if (file_ == nullptr) return false;
    // The line may hold NUL bytes: what was read is told by the position.
    const long before = digest_ != nullptr ? std::ftell(file_) : 0;
    if (std::fgets(buffer, size, file_) != nullptr) {
        if (digest_ != nullptr) {
            const long after = std::ftell(file_);
            if (before >= 0 && after >= before) digest_->update(buffer, static_cast<size_t>(after - before));
        }
        return true;
    }
    note_error();
    return false;
}

}  // namespace navdigest
