// What the campaign summary takes from texts it did not write: statistics
// files that anyone can write, and receivers' texts in them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace navdigest {

// A statistics file is some kilobytes; a file larger than this is none.
constexpr uint64_t STATISTICS_FILE_SIZE_MAX = 1u << 20;
// A statistics document nests four levels deep.
constexpr size_t STATISTICS_JSON_DEPTH_MAX = 32;

// "larger than 1 MiB: no statistics file"
std::string stats_file_too_large();

// Whether the JSON text nests objects and arrays deeper than max (brackets
// inside strings do not count), in one pass without recursion.
bool json_depth_over(std::string_view text, size_t max);

// The text as a cell that a spreadsheet shows as text: valid UTF-8 (each
// byte of an invalid sequence, and a NUL byte, becomes U+FFFD), and, when it
// starts with '=', '+', '-', '@', a tab or a carriage return and is no plain
// number, an apostrophe in front so that it is never read as a formula.
std::string csv_cell_text(std::string_view text);

}  // namespace navdigest
