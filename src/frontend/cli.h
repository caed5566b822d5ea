// The program around the library: its command line, its help text, its
// console (progress display, ESC key, messages) and the file batch.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "navdigest.h"
#include "util/text.h"
#include "util/version.h"

namespace navdigest {

constexpr double DEFAULT_RATE_HZ = 10.0;

// What the command line asks for.
struct CommandLine {
    Options options;
    std::vector<std::string> names;  // file names (patterns) in order
    uint32_t jobs = 1;               // files converted at once; 0 for one per core
    std::string summary_path;        // the summary CSV, when asked for
    bool from_stats = false;         // names are statistics JSON files or their directories
};

// Prints the help text to standard output.
int print_usage();

// Reads the options and the file names (every argument that is no option,
// and every argument after "--"). A missing or bad option value or an
// unknown option prints its message and the help text and ends the process
// with status 1; -h, --help and --version print and end it with status 0.
void parse_command_line(int argc, char** argv, CommandLine& command_line);

// Draws the percentage over the previous one and polls the keyboard (when it
// is the terminal's, see keyboard_open); returns 1 when the user pressed
// ESC, else 0.
uint8_t progress_indicator(double percent);

// The conversions' messages, printed on standard output as they come.
class ConsoleObserver : public Observer {
public:
    void message(std::string_view text) override;
};

// Converts every file that the names (with wildcards, and the default
// extensions when one has no ".") match, each once, in the order of the
// names and of the directory listing; up to command_line.jobs at once.
// Returns the exit status of the process.
int run_batch(const CommandLine& command_line);

// snprintf into a fixed text buffer: a longer text is cut at its size.
// Returns the length the whole text would have had.
int format_cut(char* buf, size_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));

}  // namespace navdigest
