// Report text in printf's own format, for the documents whose lines are a
// handful of fixed phrases around a few numbers (the KML balloons, the
// statistics report). The text is built in place in the file's buffer.
#pragma once

#include "platform/output_file.h"

namespace navdigest {

// At least this much room is free for each piece; no piece is longer, so
// none is ever cut.
constexpr size_t REPORT_PIECE_MAX = 2048;

void put_format(OutputFile& file, const char* format, ...) __attribute__((format(printf, 2, 3)));

}  // namespace navdigest
