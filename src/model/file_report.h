// A report written to one file: open() creates it (under a temporary name:
// see OutputFile) and writes its head, close() writes its tail and completes
// it, publish() and discard() put it in place or remove it. A report of
// several files, or whose file is made otherwise, overrides what differs.
#pragma once

#include <cstddef>

#include "model/report.h"
#include "platform/output_file.h"

namespace navdigest {

class FileReport : public Report {
public:
    bool open(const char* path) override
    {
        if (!file_.create(path)) return false;
        write_head();
        return true;
    }
    int close() override
    {
        if (file_.is_open()) write_tail();
        return file_.close();
    }
    int publish() override { return file_.publish(); }
    void discard() override { file_.discard(); }

protected:
    explicit FileReport(size_t buffer_size = OutputFile::DEFAULT_BUFFER_SIZE) : file_(buffer_size) {}

    // What comes before the first epoch, once the file is created.
    virtual void write_head() {}
    // What comes after the last, when the file was created.
    virtual void write_tail() {}

    OutputFile file_;
};

}  // namespace navdigest
