// Helpers for the epoch assembler and navigation CSV tests: the writers of a
// conversion run opened into a temporary directory, and CSV field access.
#pragma once

#include <string>
#include <vector>

#include "support.h"
#include "writers/csv_nav.h"

namespace testsupport {

// Opens the navigation, tracking and inertial CSV, the KML track, the
// statistics and every gnuplot writer into dir, as a conversion run does, so
// that every writer an epoch is handed to has its file. Closes them on close()
// or destruction.
class EpochWriters {
public:
    explicit EpochWriters(const TempDir& dir, const CSV_Options& csv = {});
    ~EpochWriters();
    EpochWriters(const EpochWriters&) = delete;
    EpochWriters& operator=(const EpochWriters&) = delete;
    void close();
    const std::string& nav_path() const { return nav_path_; }
    const std::string& ins_path() const { return ins_path_; }

private:
    bool open_ = false;
    std::string nav_path_;
    std::string ins_path_;
};

// The fields of one CSV line (no quoting).
std::vector<std::string> csv_fields(const std::string& line);
// The lines of a CR LF file without its header line, each split into fields.
std::vector<std::vector<std::string>> csv_rows(const std::string& path);

}  // namespace testsupport
