// The pieces that all gnuplot scripts have in common: the first line, the
// text inside single-quoted strings, the mode legends, the file label, the
// inline data lines and the end of a script.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/output_file.h"
#include "util/text_builder.h"

namespace navdigest {

// A script line holds at most this many characters before its CR LF.
constexpr size_t PLT_LINE_MAX = 8192;

// The first line of a gnuplot script, which alone ends in LF.
void plt_first_line(OutputFile& file);
// Creates (truncates) a gnuplot script and writes its first line. False
// when it cannot be created.
bool plt_create(OutputFile& file, const char* path);

// A line of the script, built in place; plt_end_line adds the CR LF.
inline TextBuilder plt_line(OutputFile& file)
{
    char* const p = file.reserve(PLT_LINE_MAX + 2);
    return TextBuilder(p, p + PLT_LINE_MAX);
}
void plt_end_line(OutputFile& file, TextBuilder& line);
// A line of fixed text.
void plt_text_line(OutputFile& file, std::string_view text);

// Text that stands inside a single-quoted gnuplot string: an apostrophe is
// written as two apostrophes, gnuplot's escape (right after the opening
// apostrophe, where gnuplot would read two as the empty string, the string is
// closed and "'" joined on), and a line end or other control byte as '?', so
// that no text can end the command it stands in and add one of its own.
void plt_quoted(TextBuilder& line, const char* text);
// The start of a data file name inside a single-quoted gnuplot string, which
// must still name that very file. In a name with control bytes, these and its
// apostrophes are written as octal escapes in double-quoted strings joined to
// the quoted text around them ('a'."\012".'b'); any other name is written as
// plt_quoted writes it. A name starting with '<' or '$', which gnuplot would
// read as a command or a data block, is written after "./".
void plt_quoted_file_name(TextBuilder& line, const char* name);

// The mode legends: six labels starting with "Red - SPS" (altitude), six
// labels starting with "Red  - SPS" (speed, satellites, trajectories), or the
// three labels of the correction modes (corrections age, baseline).
enum class PltLegend { SixAltitude, Six, Corrections };
void plt_legend(OutputFile& file, PltLegend legend);

// The "File: ..." label with the input file path.
void plt_file_label(OutputFile& file, const char* input_path);

// One inline data line "x y 0xRRGGBB" with the given decimals.
void plt_data(OutputFile& file, double x, int x_decimals, double y, int y_decimals, uint32_t color);
// The same with x a time in milliseconds printed in seconds, "%.3f" of
// x_ms / 1000.0.
void plt_data_at_millis(OutputFile& file, uint32_t x_ms, double y, int y_decimals, uint32_t color);

// Ends the inline data and the script ("e", then the pause line).
void plt_finish(OutputFile& file);
// Ends a script that has no inline data with the pause line.
void plt_finish_no_data(OutputFile& file);

}  // namespace navdigest
