// Runs the whole conversion on fuzzer input written to a log file.
#pragma once

#include <cstddef>
#include <cstdint>

// Writes the bytes to file_name in a private temporary working directory and
// converts it with default options and no progress callback.
void fuzz_convert(const uint8_t* data, size_t size, const char* file_name, bool binary);
