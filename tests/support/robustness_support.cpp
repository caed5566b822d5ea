/*
 * Checks the binary's output for sanitizer reports and reads the valid and invalid byte counts
 * from a statistics report. read_stats_bytes passes every line to read_count and keeps only the
 * first match of each prefix. found is true only when both counts were read.
 */
#include "support/robustness_support.h"

#include <cstdlib>

#include "support/support.h"

namespace testsupport {

bool has_sanitizer_report(const std::string& output)
{
    return output.find("Sanitizer") != std::string::npos || output.find("runtime error:") != std::string::npos;
}

namespace {

bool read_count(const std::string& line, const std::string& prefix, uint64_t* value)
{
    // Succeeds only when the line starts with prefix, at least one digit follows and the number
    // ends in " B": "  Valid:            1024 B" gives 1024.
    if (line.compare(0, prefix.size(), prefix) != 0) return false;
    char* end = nullptr;
    *value = std::strtoull(line.c_str() + prefix.size(), &end, 10);
    return end != line.c_str() + prefix.size() && std::string(end).compare(0, 2, " B") == 0;
}

}  // namespace

StatsBytes read_stats_bytes(const std::string& stats_path)
{
    StatsBytes bytes;
    bool valid_found = false;
    bool invalid_found = false;
    for (const std::string& line : split_lines(read_file(stats_path))) {
        if (!valid_found) valid_found = read_count(line, "  Valid:            ", &bytes.valid);
        if (!invalid_found) invalid_found = read_count(line, "  Invalid:          ", &bytes.invalid);
    }
    bytes.found = valid_found && invalid_found;
    return bytes;
}

}  // namespace testsupport
