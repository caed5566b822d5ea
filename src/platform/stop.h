// The process-wide stop request, the signals that set it, and the keyboard
// (ESC) of the terminal the program runs in. Every running conversion reads
// the request through Conversion::run's stop flag.
#pragma once

#include <atomic>

namespace navdigest {

// Set by ESC or by SIGINT, SIGTERM and SIGHUP; never cleared.
const std::atomic<bool>& stop_request();
// Safe in a signal handler.
void request_stop();
// The signal that asked to stop, 0 when none did.
int stop_signal();
// SIGINT, SIGTERM and SIGHUP set the stop request (a second one, while the
// conversions are still stopping, removes the unfinished files, restores the
// terminal and ends the process at once with 128 + its number). System calls
// they interrupt are restarted. SIGXFSZ is ignored.
void handle_stop_signals();

// The keyboard is polled only when standard input is a terminal and the
// process is in its foreground process group: standard input redirected from
// a file or a pipe is never read, and a background job never touches the
// terminal. keyboard_open() saves the terminal's mode and turns off echo and
// line buffering, once per run; keyboard_close() restores it (also at exit).
void keyboard_open();
// Reads every key waiting; true when one of them was ESC.
bool keyboard_escape();
void keyboard_close();

}  // namespace navdigest
