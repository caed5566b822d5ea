// Helpers for the gnuplot writer tests: building epochs and running a script
// in the real gnuplot without a window.
#pragma once

#include <string>

namespace testsupport {

// True when a gnuplot program is on the PATH.
bool gnuplot_available();

struct GnuplotResult {
    int status;          // gnuplot's exit status, -1 when it did not exit normally
    std::string errors;  // everything gnuplot wrote to standard error
};

// Runs a copy of the script, next to it, with the dumb terminal: the lines up
// to and including "set term ..." and the pause line are left out, so that no
// window opens and nothing waits for a key.
GnuplotResult run_gnuplot_dumb(const std::string& script_path);

}  // namespace testsupport
