// Small text helpers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace navdigest {

// Paths and file names: 1023 characters and the terminator; a longer one is
// refused or cut, never overrun.
constexpr size_t PATH_TEXT_SIZE = 1024;

// Copies the text (up to its terminator or src_max bytes) keeping only its
// printable ASCII characters (0x20 to 0x7E), cut to dst_size - 1, with a
// terminator. A text from a log keeps no line end or control sequence.
void copy_printable(char* dst, size_t dst_size, const char* src, size_t src_max);
// The text with every control character (below 0x20, and 0x7F) replaced by
// '?': it stays on its line and keeps its other bytes.
std::string without_controls(std::string_view text);

}  // namespace navdigest
