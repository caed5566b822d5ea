// The program around the library: its command line, its help text, its
// console (progress display, ESC key, messages) and the file batch.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "navdigest.h"
#include "util/version.h"

namespace navdigest {

constexpr double GT_DEFAULT_RATE_HZ = 10.0;

// Prints the help text to standard output.
int Usage();

// Reads the options into options and the file name (the last argument that
// is no option) into file_name. A missing or bad option value prints its
// message and the help text and ends the process with status 1.
void parse_command_line(int argc, char** argv, Options& options, char* file_name, size_t file_name_size);

// Draws the percentage over the previous one and polls the keyboard; returns
// 1 when the user pressed ESC, else 0.
uint8_t ProgressIndicator(double percent);

// The conversions' messages, printed on standard output as they come.
class ConsoleObserver : public Observer {
public:
    void message(std::string_view text) override;
};

// Converts every file that the name (with wildcards, and the default
// extensions when it has no ".") matches, in directory order. Returns how
// many were converted; a stop by the user ends the process with status 1.
uint32_t convert_batch(const char* file_name, const Options& options);

// snprintf into a fixed text buffer: a longer text is cut at its size.
// Returns the length the whole text would have had.
int GT_FormatCut(char* buf, size_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));

}  // namespace navdigest
