// The per-log lines a batch keeps for the end (the summary's line, the HTML
// page's path and headline for the index) wait in an anonymous scratch file,
// not in memory: a batch of many thousand logs keeps a few bytes per log.
// Where no scratch file can be had, they wait in memory as before.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/output_file.h"

namespace navdigest {

// Where a text waits; an empty place for none.
struct RowPlace {
    uint64_t offset = 0;
    uint32_t size = 0;
    bool set = false;
};

class RowSpool {
public:
    // A batch that writes neither a summary nor an index keeps nothing:
    // add() then returns an empty place.
    explicit RowSpool(bool wanted);
    // Safe from several threads at once.
    RowPlace add(std::string_view text);
    // The text back; false when it cannot be read (failure() then tells why).
    bool text(RowPlace place, std::string& out);
    // Empty, or the failure of the scratch file in one line.
    std::string failure() const;

private:
    std::mutex mutex_;
    OutputFile file_;
    bool wanted_;
    bool spooling_ = false;
    std::string memory_;  // when there is no scratch file
    uint64_t end_ = 0;
};

}  // namespace navdigest
