// Helpers of the bad-input tests: crash detection in the binary's output and
// the byte figures of the statistics report.
#pragma once

#include <cstdint>
#include <string>

namespace testsupport {

// True when the output holds a report of AddressSanitizer, LeakSanitizer or
// UndefinedBehaviorSanitizer.
bool has_sanitizer_report(const std::string& output);

struct StatsBytes {
    bool found = false;  // both lines were present
    uint64_t valid = 0;
    uint64_t invalid = 0;
};

// The "  Valid:" and "  Invalid:" byte counts of a "-stats.txt" report.
StatsBytes read_stats_bytes(const std::string& stats_path);

}  // namespace testsupport
