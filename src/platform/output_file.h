// A report file: written through one buffer that is allocated with the
// object (never per line), under a temporary name, and put in place under
// its own name only when the whole conversion has succeeded. The reports are
// hundreds of megabytes of short lines, so the text is built in place in
// that buffer and goes to the file in large writes.
//
// create() makes a new file next to the final one, named
// ".<name>.navdigest-unfinished-XXXXXX" (six random characters), created
// exclusively and never through a symbolic link; nothing at the final name
// changes. close() completes it and keeps it under that name; publish()
// renames it over the final name in one step, so that whoever reads the
// final name sees the previous file or the new one, whole, and never a part;
// discard() removes it. A file that is neither published nor discarded is
// removed when the object goes, and by a second stop signal that ends the
// process at once; only a killed process leaves one behind.
//
// The first error of any step is kept (its errno and what failed), so that
// the step that finishes the report can tell that the file is incomplete,
// and failure() says it in one line naming the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

#include "util/text_builder.h"

namespace navdigest {

class OutputFile {
public:
    static constexpr size_t DEFAULT_BUFFER_SIZE = 64 * 1024;
    // What stands between the report's name and the random characters of
    // its temporary file.
    static constexpr std::string_view UNFINISHED_MARK = ".navdigest-unfinished-";

    explicit OutputFile(size_t buffer_size = DEFAULT_BUFFER_SIZE);
    // Closes the file and removes it unless it was published.
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Starts a new file that is to replace whatever is at path. Unpublished
    // text of an earlier create() is discarded. False when it cannot be
    // created (the directory cannot be written, a directory has that name,
    // the name is too long for the file system); error() then holds why.
    bool create(const char* path);
    // An anonymous scratch file in the directory of near_path (the file it
    // serves), readable and writable, gone when it is closed. Its failures
    // name near_path.
    bool create_scratch(const char* near_path);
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
    // Appends the whole content of this file (a scratch one) to dest.
    void copy_to(OutputFile& dest);
    // Reading a temporary file back: its size, and up to n bytes from an
    // offset (the count read, 0 at the end). Both write out the buffered
    // text first; -1 on failure, whose errno is kept as the file's error.
    int64_t size();
    int64_t read_at(uint64_t offset, void* dest, size_t n);
    // Writes over bytes already in the file (after the buffered text is
    // written out), leaving where write() goes on unchanged.
    void write_at(uint64_t offset, const void* data, size_t size);

    // Flushes and closes; the file keeps its temporary name. Returns 0, or
    // the errno of the first failed step since the file was created.
    int close();
    // Closes the file if it is open and, unless a step failed, renames it
    // over its final name. Returns 0, or the errno of the first failed step
    // (the file is then removed). Nothing to do for a scratch file or when
    // nothing was created.
    int publish();
    // Closes the file if it is open and removes it unless it was published.
    void discard();

    int error() const { return error_; }
    // "run.csv: cannot write: No space left on device"; empty without error.
    std::string failure() const;
    // The path given to create() (for a scratch file, the file it serves).
    const std::string& path() const { return path_; }
    // Where the text goes until it is published; empty when there is none.
    const std::string& temporary_path() const { return temporary_path_; }

private:
    enum class Step : uint8_t { None, Create, Write, Publish };
    void reset();
    void write_out(const char* data, size_t size);
    void fail(Step step, int error);
    int open_unique(const std::string& dir, std::string_view name, std::string_view mark, int flags, int mode);
    void forget_unfinished();

    std::unique_ptr<char[]> buffer_;
    size_t capacity_;
    size_t used_ = 0;
    int fd_ = -1;
    int error_ = 0;
    Step failed_step_ = Step::None;
    bool scratch_ = false;
    std::string path_;
    std::string temporary_path_;
    // In the process's table of unfinished files (platform/unfinished_files.h).
    int unfinished_entry_ = -1;
};

// The first of a report's files whose step failed, in the order given (the
// one whose failure explains the others first), or nullptr.
inline const OutputFile* first_failed(std::initializer_list<const OutputFile*> files)
{
    for (const OutputFile* f : files) {
        if (f->error() != 0) return f;
    }
    return nullptr;
}

}  // namespace navdigest
