/*
 * Formats printf-style text straight into the file's buffer: reserve room, vformat into it, then
 * commit what was written.
 */
#include "writers/report_text.h"

#include <cstdarg>

namespace navdigest {

void put_format(OutputFile& file, const char* format, ...)
{
    TextBuilder text(file.reserve(REPORT_PIECE_MAX), file.buffer_end());
    va_list args;
    va_start(args, format);
    text.vformat(format, args);
    va_end(args);
    file.commit(text);
}

}  // namespace navdigest
