// The input log, read in blocks (binary logs) or in lines (JSON logs). A read
// error ends the input like its end does; error() then tells it apart.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "util/sha256.h"

namespace navdigest {

class InputFile {
public:
    InputFile() = default;
    ~InputFile() { close(); }
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    bool open(const char* path);
    void close();

    // The size the file system gives, 0 when it gives none.
    uint64_t size() const;
    // Up to n bytes; 0 at the end of the input or after a read error.
    size_t read(void* buffer, size_t n);
    // One line with its line end, or its first size - 1 characters, with a
    // terminator; false at the end of the input or after a read error.
    bool read_line(char* buffer, int size);

    // Every byte read from now on also goes into the digest (null: none).
    void digest_into(Sha256* digest) { digest_ = digest; }

    // 0, or the errno of a failed read.
    int error() const { return error_; }

private:
    void note_error();

    std::FILE* file_ = nullptr;
    int error_ = 0;
    Sha256* digest_ = nullptr;
};

}  // namespace navdigest
