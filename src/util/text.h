// Small text helpers.
#pragma once

#include <cstdint>

namespace navdigest {

// 0 and the digit's value in *out; 1 (out untouched) for a non-hex character.
uint32_t GT_UTIL_HexCharToU8(char c, uint8_t* out);
// Returns the token at *cursor and advances past the first delimiter, or
// sets *cursor to null when none is left.
char* GT_UTIL_StrSep(char** cursor, const char* delims);

}  // namespace navdigest
