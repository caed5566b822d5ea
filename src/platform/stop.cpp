#include "platform/stop.h"

#include <csignal>
#include <cstdlib>
#include <sys/select.h>
#include <termios.h>
#include <unistd.h>

#include "platform/unfinished_files.h"

namespace navdigest {

namespace {

constexpr unsigned char KEY_ESC = 27;

std::atomic<bool> stop_requested{false};
volatile std::sig_atomic_t stop_signal_number = 0;

// The terminal's mode before keyboard_open(), written back by keyboard_close()
// and, on a second signal, by the handler (tcsetattr is async-signal-safe).
termios saved_mode{};
std::atomic<bool> mode_changed{false};
bool close_registered = false;

bool in_foreground()
{
    const pid_t foreground = tcgetpgrp(STDIN_FILENO);
    return foreground != -1 && foreground == getpgrp();
}

// Writing the mode from a background process group would stop the process
// with SIGTTOU unless the signal is blocked.
void restore_mode()
{
    if (!mode_changed.exchange(false)) return;
    sigset_t ttou;
    sigset_t previous;
    sigemptyset(&ttou);
    sigaddset(&ttou, SIGTTOU);
    pthread_sigmask(SIG_BLOCK, &ttou, &previous);
    tcsetattr(STDIN_FILENO, TCSANOW, &saved_mode);
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

extern "C" void on_stop_signal(int signal)
{
    if (stop_requested.load()) {
        unfinished_files_remove();
        restore_mode();
        _exit(128 + signal);
    }
    stop_signal_number = signal;
    stop_requested.store(true);
}

extern "C" void close_at_exit()
{
    restore_mode();
}

}  // namespace

const std::atomic<bool>& stop_request()
{
    return stop_requested;
}

void request_stop()
{
    stop_requested.store(true);
}

int stop_signal()
{
    return stop_signal_number;
}

void handle_stop_signals()
{
    struct sigaction action {};
    action.sa_handler = on_stop_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        // A signal ignored by whoever started the program (nohup, a
        // background job of a shell without job control) stays ignored.
        struct sigaction current {};
        if (sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) continue;
        sigaction(signal, &action, nullptr);
    }
    // A write over the file-size limit then fails with EFBIG and takes the
    // failure path of any other write, instead of killing the process.
    std::signal(SIGXFSZ, SIG_IGN);
}

void keyboard_open()
{
    if (mode_changed.load() || !isatty(STDIN_FILENO) || !in_foreground()) return;
    if (tcgetattr(STDIN_FILENO, &saved_mode) != 0) return;
    termios raw = saved_mode;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    if (!close_registered) {
        std::atexit(close_at_exit);
        close_registered = true;
    }
    // Marked first: a signal between the two steps still restores the mode.
    mode_changed.store(true);
    if (tcsetattr(STDIN_FILENO, TCSANOW, &raw) != 0) mode_changed.store(false);
}

bool keyboard_escape()
{
    if (!mode_changed.load() || !in_foreground()) return false;
    bool escape = false;
    for (;;) {
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(STDIN_FILENO, &readable);
        timeval no_wait{0, 0};
        if (select(STDIN_FILENO + 1, &readable, nullptr, nullptr, &no_wait) <= 0) break;
        unsigned char key = 0;
        if (read(STDIN_FILENO, &key, 1) != 1) break;
        if (key == KEY_ESC) escape = true;
    }
    return escape;
}

void keyboard_close()
{
    restore_mode();
}

}  // namespace navdigest
