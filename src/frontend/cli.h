// The program's help text and its console progress display.
#pragma once

#include <cstddef>
#include <cstdint>

#include "util/version.h"

constexpr double GT_DEFAULT_RATE_HZ = 10.0;

// Prints the help text to standard output.
int Usage();

// Draws the percentage over the previous one and polls the keyboard; returns
// 1 when the user pressed ESC, else 0.
uint8_t ProgressIndicator(double percent);

// snprintf into a fixed text buffer: a longer text is cut at its size.
// Returns the length the whole text would have had.
int GT_FormatCut(char* buf, size_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));
