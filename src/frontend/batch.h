// The file batch: the inputs that the names match (each file once, with what
// keeps one from being converted), and the conversions of those inputs, one
// after another or several at once.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "frontend/row_spool.h"
#include "frontend/summary.h"
#include "navdigest.h"

namespace navdigest {

struct BatchInput {
    std::string path;
    // Why it is not converted (a name clash, a path too long); empty when it is.
    std::string skipped;
};

// What the search found, and whether it found everything the user named.
struct BatchInputs {
    std::vector<BatchInput> inputs;
    // Notes for standard error ("<path>: symbolic link, skipped"), in order.
    std::vector<std::string> notes;
    // A name matched nothing while others did, or a found file cannot be converted.
    bool incomplete = false;
};

// Searches every name in order. A directory that cannot be listed prints its
// error and ends the process with status 1.
BatchInputs find_inputs(const std::vector<std::string>& names, const Options& options);

// How one input of the batch ended.
struct BatchResult {
    enum class Status { NotStarted, Done, Failed, Stopped, Skipped };
    Status status = Status::NotStarted;
    std::string failure;  // for Failed and Skipped
    // Of a Done conversion, in the batch's RowSpool: its summary line, and
    // its HTML page's path and headline when it wrote one.
    RowPlace summary_line;
    RowPlace page_path;
    RowPlace page_json;
};

const char* status_name(BatchResult::Status status);

}  // namespace navdigest
