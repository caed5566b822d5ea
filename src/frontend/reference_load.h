// The reference of a batch, read once before its first log: a trajectory
// from a file (a QBP log through the same frame scanner, JSON-line reader,
// hub and assembler as a conversion; NMEA, GPX or CSV text) or a surveyed
// point, from the options that name it.
#pragma once

#include <memory>
#include <string>

#include "model/options.h"
#include "model/reference.h"

namespace navdigest {

struct ReferenceLoad {
    std::shared_ptr<const Reference> reference;  // null when it cannot be used
    std::string error;    // then: one line naming the file (and line) and what is wrong
    std::string summary;  // else: one line saying what was read, and skipped
};

// Nothing to do (a null reference, no error) when the options name none.
ReferenceLoad load_reference(const Options& options);

}  // namespace navdigest
