// The input log, read in blocks (binary logs) or in lines (JSON logs),
// straight from its file descriptor. A read error is not the end of the
// input: the read that meets it returns nothing and error() tells why.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "util/sha256.h"

namespace navdigest {

class InputFile {
public:
    InputFile() = default;
    ~InputFile() { close(); }
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    // False when it cannot be opened; error() then holds why.
    bool open(const char* path);
    void close();

    // The size the file system gives, 0 when it gives none.
    uint64_t size() const;
    // Up to n bytes, fewer only at the end of the input; 0 at its end or
    // after a read error.
    size_t read(void* buffer, size_t n);
    // One line with its line end, or its first size - 1 characters, with a
    // terminator; false at the end of the input or after a read error.
    bool read_line(char* buffer, int size);

    // Every byte read from now on also goes into the digest (null: none).
    void digest_into(Sha256* digest) { digest_ = digest; }

    // Bytes read from the file so far.
    uint64_t bytes_read() const { return bytes_read_; }
    // At the end of the input: whether the file holds fewer bytes than when
    // it was opened, or gave fewer (cut while it was read: the bytes read are
    // neither version of it). failure() then says so.
    bool shrank();

    // 0, or the errno of the failed open or read.
    int error() const { return error_; }
    // "drive.qbp: read error: Input/output error"; empty without error.
    std::string failure() const;

private:
    size_t read_some(char* buffer, size_t n);
    bool fill();

    int fd_ = -1;
    int error_ = 0;
    bool opened_ = false;
    std::string path_;
    // Lines are cut out of this buffer; blocks bypass it.
    static constexpr size_t LINE_BUFFER_SIZE = 64 * 1024;
    std::unique_ptr<char[]> line_buffer_;
    size_t line_start_ = 0;
    size_t line_end_ = 0;
    bool at_end_ = false;
    Sha256* digest_ = nullptr;
    uint64_t bytes_read_ = 0;
    uint64_t opened_size_ = 0;
    int64_t shrank_to_ = -1;  // the size at the end of a log that shrank
};

}  // namespace navdigest
