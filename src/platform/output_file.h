// A report file: created, written through one buffer that is allocated with
// the object (never per line), and closed. The reports are hundreds of
// megabytes of short lines, so the text is built in place in that buffer and
// goes to the file in large writes.
//
// The first error of any write, flush or close is kept (its errno), so that
// the step that finishes the report can tell that the file is incomplete.
// Creating and closing are separate steps from writing: close() is where a
// finished file would be published under its final name, and discard()
// removes what was written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "util/text_builder.h"

namespace navdigest {

class OutputFile {
public:
    static constexpr size_t DEFAULT_BUFFER_SIZE = 64 * 1024;

    explicit OutputFile(size_t buffer_size = DEFAULT_BUFFER_SIZE);
    // Closes the file if it is still open; never removes it.
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Creates (or truncates) the file at path for writing, as fopen "wb"
    // does. A file still open is closed first. False when it cannot be
    // created; error() then holds the reason.
    bool create(const char* path);
    // An anonymous temporary file, gone when it is closed.
    bool create_temporary();
    bool is_open() const { return fd_ >= 0; }

    void write(const void* data, size_t size);
    void write(std::string_view text) { write(text.data(), text.size()); }

    // At least n bytes of free room at the end of the buffered text (n must
    // not exceed the buffer size): text is built there and then taken into
    // the file with commit(). buffer_end() is where the room ends.
    char* reserve(size_t n)
    {
        if (static_cast<size_t>(buffer_end() - (buffer_.get() + used_)) < n) flush();
        return buffer_.get() + used_;
    }
    char* buffer_end() const { return buffer_.get() + capacity_; }
    void commit(const char* text_end) { used_ = static_cast<size_t>(text_end - buffer_.get()); }
    // A builder over max bytes of free room (a line of at most max
    // characters), and taking what it built into the file.
    TextBuilder line(size_t max)
    {
        char* const p = reserve(max);
        return TextBuilder(p, p + max);
    }
    void commit(const TextBuilder& text) { commit(text.pos()); }

    // Writes the buffered text to the file.
    void flush();
    // Appends the whole content of this file (a temporary one) to dest.
    void copy_to(OutputFile& dest);
    // Reading a temporary file back: its size, and up to n bytes from an
    // offset (the count read, 0 at the end). Both write out the buffered
    // text first; -1 on failure, whose errno is kept as the file's error.
    int64_t size();
    int64_t read_at(uint64_t offset, void* dest, size_t n);

    // Flushes and closes. Returns 0, or the errno of the first failed
    // write, flush or close since the file was created.
    int close();
    // Closes the file if it is open and removes it from the file system
    // (anonymous files vanish by themselves).
    void discard();

    int error() const { return error_; }
    // The path given to create(); empty for a temporary file.
    const std::string& path() const { return path_; }

private:
    void write_out(const char* data, size_t size);
    void fail(int error);

    std::unique_ptr<char[]> buffer_;
    size_t capacity_;
    size_t used_ = 0;
    int fd_ = -1;
    std::FILE* temporary_ = nullptr;  // owns fd_ for a temporary file
    int error_ = 0;
    std::string path_;
};

}  // namespace navdigest
