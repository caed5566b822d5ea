// The ESC key through a real terminal: the binary runs on a pseudo-terminal
// whose master side types the key.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "protocol/qbp_records.h"
#include "support/support.h"

namespace {

using testsupport::TempDir;

struct TerminalRun {
    int status = -1;  // exit status, -1 when the process did not exit normally
    std::string output;
};

// Runs the binary on a pseudo-terminal in cwd, types the keys at once and
// collects everything it prints until it ends.
TerminalRun RunOnTerminal(const std::vector<std::string>& args, const std::string& cwd, const std::string& keys)
{
    TerminalRun run;
    int master = -1;
    const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
    if (pid < 0) return run;
    if (pid == 0) {
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>("navdigest"));
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        if (chdir(cwd.c_str()) != 0) _exit(127);
        execv(NAVDIGEST_BIN, argv.data());
        _exit(127);
    }
    // Typed before the program switches the terminal to raw mode: the key
    // waits in the line buffer and becomes readable when canonical input ends.
    if (write(master, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) ADD_FAILURE() << "write";
    char buf[4096];
    for (;;) {
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, 120000) <= 0) {
            ADD_FAILURE() << "no end within two minutes";
            kill(pid, SIGKILL);
            break;
        }
        const ssize_t n = read(master, buf, sizeof buf);
        if (n <= 0) break;  // EIO once the program has ended
        run.output.append(buf, static_cast<size_t>(n));
    }
    int status = 0;
    waitpid(pid, &status, 0);
    close(master);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// Large enough that the progress check, paced by the processor clock, comes
// long before the end of the file.
void WriteLongLog(const std::string& path)
{
    const std::vector<uint8_t> f =
        testsupport::frame(QBP_MSG_HEARTBEAT, 1, testsupport::Payload().u32(0x80000000u).data());
    std::vector<uint8_t> log;
    log.reserve(8u << 20);
    while (log.size() < (8u << 20)) log.insert(log.end(), f.begin(), f.end());
    testsupport::write_bytes(path, log);
}

TEST(CliEscape, EscStopsTheBatchWithStatusOne)
{
    TempDir dir;
    WriteLongLog(dir.file("a1.qbp"));
    // Three names of one file, so that whichever comes first is long.
    ASSERT_EQ(link(dir.file("a1.qbp").c_str(), dir.file("a2.qbp").c_str()), 0);
    ASSERT_EQ(link(dir.file("a1.qbp").c_str(), dir.file("a3.qbp").c_str()), 0);

    const TerminalRun r = RunOnTerminal({"a*.qbp"}, dir.path(), "\x1b");
    EXPECT_EQ(r.status, 1);
    // The terminal turns each line end into CR LF (and may echo the key first).
    EXPECT_NE(r.output.find("navdigest v2.3.6. Press ESC to stop.\r\n"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find(" - aborted\r\n"), std::string::npos) << r.output;

    int started = 0;
    std::string stopped;
    for (const std::string name : {"a1", "a2", "a3"}) {
        if (r.output.find("./" + name + ".qbp      ") == std::string::npos) continue;
        ++started;
        stopped = name;
    }
    ASSERT_EQ(started, 1) << r.output;
    // Only the errors file of the stopped log is left; no report survives.
    std::vector<std::string> expected = {stopped + "-errors.bin", "a1.qbp", "a2.qbp", "a3.qbp"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(testsupport::list_dir(dir.path()), expected);
}

}  // namespace
