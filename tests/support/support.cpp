/*
 * Helpers that build QBP input and drive the built binary. Payload appends little-endian fields,
 * and frame wraps them after the 0x55 preamble and before a CRC. parse_log runs a whole log
 * through qbp::parse_frame and splits it into frames, bad bytes and a tail. TempDir and the file
 * helpers give each test a scratch directory. run_command, run_navdigest and
 * run_navdigest_on_terminal return the program's exit status and combined output.
 */
#include "support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <pty.h>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "util/base64.h"
#include "protocol/parser.h"
#include "model/qbp_records.h"
#include "util/crc.h"

using namespace navdigest;

namespace testsupport {

Payload& Payload::u8(uint8_t v)
{
    bytes_.push_back(v);
    return *this;
}

Payload& Payload::u16(uint16_t v)
{
    // Low byte first: u16(0x1234) appends 0x34 then 0x12; u32 and u64 stack the same way.
    u8(static_cast<uint8_t>(v));
    return u8(static_cast<uint8_t>(v >> 8));
}

Payload& Payload::u32(uint32_t v)
{
    u16(static_cast<uint16_t>(v));
    return u16(static_cast<uint16_t>(v >> 16));
}

Payload& Payload::u64(uint64_t v)
{
    u32(static_cast<uint32_t>(v));
    return u32(static_cast<uint32_t>(v >> 32));
}

Payload& Payload::f32(float v)
{
    // Copies the float's bit pattern rather than converting its value, then writes it like any
    // u32.
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return u32(bits);
}

Payload& Payload::f64(double v)
{
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return u64(bits);
}

// With nul a zero byte follows the characters, so "ab" takes three bytes.
Payload& Payload::str(const std::string& s, bool nul)
{
    bytes_.insert(bytes_.end(), s.begin(), s.end());
    if (nul) bytes_.push_back(0);
    return *this;
}

Payload& Payload::bytes(const std::vector<uint8_t>& b)
{
    bytes_.insert(bytes_.end(), b.begin(), b.end());
    return *this;
}

Payload& Payload::zeros(size_t n)
{
    bytes_.insert(bytes_.end(), n, 0);
    return *this;
}

std::vector<uint8_t> message_part(uint16_t type, uint16_t sender, const std::vector<uint8_t>& payload)
{
    // The length field is a single byte.
    if (payload.size() > 255) throw std::invalid_argument("payload longer than 255 bytes");
    std::vector<uint8_t> m;
    m.push_back(static_cast<uint8_t>(type));
    m.push_back(static_cast<uint8_t>(type >> 8));
    m.push_back(static_cast<uint8_t>(sender));
    m.push_back(static_cast<uint8_t>(sender >> 8));
    m.push_back(static_cast<uint8_t>(payload.size()));
    m.insert(m.end(), payload.begin(), payload.end());
    return m;
}

std::vector<uint8_t> frame(uint16_t type, uint16_t sender, const std::vector<uint8_t>& payload)
{
    const std::vector<uint8_t> m = message_part(type, sender, payload);
    // The CRC covers the message part only, not the preamble; a 4-byte payload gives 1 + 9 + 2 =
    // 12 bytes.
    const uint16_t crc = crc16(m.data(), static_cast<int32_t>(m.size()), 0);
    std::vector<uint8_t> f(m.size() + 3);
    f[0] = 0x55;
    std::copy(m.begin(), m.end(), f.begin() + 1);
    f[m.size() + 1] = static_cast<uint8_t>(crc);
    f[m.size() + 2] = static_cast<uint8_t>(crc >> 8);
    return f;
}

ParsedLog parse_log(const std::vector<uint8_t>& log)
{
    ParsedLog out;
    size_t pos = 0;
    while (pos < log.size()) {
        uint32_t consumed = 0;
        const uint8_t* msg = nullptr;
        uint32_t msg_len = 0;
        // Every result moves pos on by consumed, and bad bytes and frames keep their input order.
        const uint32_t r = qbp::parse_frame(log.data() + pos, static_cast<uint32_t>(log.size() - pos), &consumed,
                                               &msg, &msg_len);
        // An unfinished frame at the end becomes the tail, not a bad record.
        if (r == qbp::NEED_MORE_DATA) {
            out.tail = static_cast<uint32_t>(log.size() - pos);
            break;
        }
        if (r == 0) {
            // msg points at the message part: type in bytes 0-1, sender in 2-3, the length in 4,
            // and the payload from 5 to msg_len.
            LogFrame f{pos, consumed, static_cast<uint16_t>(msg[0] | (msg[1] << 8)),
                       static_cast<uint16_t>(msg[2] | (msg[3] << 8)), std::vector<uint8_t>(msg + 5, msg + msg_len)};
            out.frames.push_back(std::move(f));
            out.frame_bytes += consumed;
        } else {
            // Any other nonzero result counts as one bad record.
            out.bad.insert(out.bad.end(), log.begin() + pos, log.begin() + pos + consumed);
            ++out.bad_records;
        }
        pos += consumed;
    }
    return out;
}

std::string base64(const std::vector<uint8_t>& bytes)
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    // Three bytes give four six-bit indices: "Man" (0x4D 0x61 0x6E) gives v = 0x4D616E and "TWFu".
    for (; i + 2 < bytes.size(); i += 3) {
        const uint32_t v = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
        out += alphabet[(v >> 18) & 63];
        out += alphabet[(v >> 12) & 63];
        out += alphabet[(v >> 6) & 63];
        out += alphabet[v & 63];
    }
    // One leftover byte adds two characters and "==", two add three and "="; empty input gives "".
    if (i + 1 == bytes.size()) {
        const uint32_t v = bytes[i] << 16;
        out += alphabet[(v >> 18) & 63];
        out += alphabet[(v >> 12) & 63];
        out += "==";
    } else if (i + 2 == bytes.size()) {
        const uint32_t v = (bytes[i] << 16) | (bytes[i + 1] << 8);
        out += alphabet[(v >> 18) & 63];
        out += alphabet[(v >> 12) & 63];
        out += alphabet[(v >> 6) & 63];
        out += '=';
    }
    return out;
}

TempDir::TempDir()
{
    const char* base = std::getenv("TMPDIR");
    // An unset or empty TMPDIR falls back to /tmp; mkdtemp rewrites the Xs in place, hence the
    // writable, terminated buffer.
    std::string templ = std::string(base && *base ? base : "/tmp") + "/navdigest-test-XXXXXX";
    std::vector<char> buf(templ.begin(), templ.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data())) throw std::runtime_error("mkdtemp failed");
    path_ = buf.data();
}

TempDir::~TempDir()
{
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

std::string read_file(const std::string& path)
{
    // A missing or unreadable file gives an empty string.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::vector<uint8_t> read_bytes(const std::string& path)
{
    const std::string s = read_file(path);
    return std::vector<uint8_t>(s.begin(), s.end());
}

void write_file(const std::string& path, const std::string& content)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

void write_bytes(const std::string& path, const std::vector<uint8_t>& content)
{
    write_file(path, std::string(content.begin(), content.end()));
}

void write_long_log(const std::string& path, size_t bytes)
{
    const std::vector<uint8_t> f = frame(navdigest::qbp::msg::HEARTBEAT, 1, Payload().u32(0x80000000u).data());
    std::vector<uint8_t> log;
    // Whole frames are appended until the size is reached, so the log never ends mid-frame and
    // exceeds bytes by less than one frame; 0 gives an empty file.
    log.reserve(bytes + f.size());
    while (log.size() < bytes) log.insert(log.end(), f.begin(), f.end());
    write_bytes(path, log);
}

bool file_exists(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

std::vector<std::string> list_dir(const std::string& path)
{
    std::vector<std::string> names;
    DIR* dir = opendir(path.c_str());
    if (!dir) return names;
    // readdir returns entries in no set order, hence the sort; an unopenable directory gives an
    // empty list.
    while (dirent* e = readdir(dir)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
        names.push_back(e->d_name);
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> split_lines(const std::string& text, const std::string& eol)
{
    std::vector<std::string> lines;
    size_t start = 0;
    // A trailing eol adds no empty line: "a\r\nb\r\n" and "a\r\nb" both give {"a", "b"}.
    while (start < text.size()) {
        const size_t end = text.find(eol, start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + eol.size();
    }
    return lines;
}

std::string shell_quote(const std::string& s)
{
    std::string q = "'";
    for (char c : s) {
        // Each quote closes the string, adds an escaped quote and reopens: it's becomes 'it'\''s'.
        if (c == '\'') q += "'\\''";
        else q += c;
    }
    return q + "'";
}

RunResult run_command(const std::string& command, const std::string& cwd)
{
    // popen runs this through /bin/sh; stdin comes from /dev/null and stderr joins the captured
    // stdout.
    const std::string full = "cd " + shell_quote(cwd) + " && " + command + " </dev/null 2>&1";
    FILE* pipe = popen(full.c_str(), "r");
    if (!pipe) return {-1, ""};
    std::string output;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) output.append(buf, n);
    const int status = pclose(pipe);
    // A signal death gives -1 instead of an exit code.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

RunResult run_navdigest(const std::vector<std::string>& args, const std::string& cwd)
{
    // Quoting lets spaces and shell characters in arguments reach the program unchanged.
    std::string command = shell_quote(NAVDIGEST_BIN);
    for (const std::string& a : args) {
        command += ' ';
        command += shell_quote(a);
    }
    return run_command(command, cwd);
}

RunResult run_navdigest_on_terminal(const std::vector<std::string>& args, const std::string& cwd,
                                    const std::string& keys, const std::vector<std::string>& environment)
{
    RunResult run{-1, ""};
    int master = -1;
    // The child gets the pseudo-terminal as its standard streams; the parent writes keys to and
    // reads output from master.
    const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
    if (pid < 0) return run;
    if (pid == 0) {
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>("navdigest"));
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        // 127 marks a failed chdir or exec; _exit skips the stdio buffers copied from the parent.
        if (chdir(cwd.c_str()) != 0) _exit(127);
        // An empty list keeps the inherited environment and umask.
        if (environment.empty()) {
            execv(NAVDIGEST_BIN, argv.data());
        } else {
            std::vector<char*> envp;
            for (const std::string& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
            envp.push_back(nullptr);
            umask(022);
            execve(NAVDIGEST_BIN, argv.data(), envp.data());
        }
        _exit(127);
    }
    // Typed before the program switches the terminal to raw mode: the key
    // waits in the line buffer and becomes readable when canonical input ends.
    if (write(master, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) ADD_FAILURE() << "write";
    char buf[4096];
    for (;;) {
        pollfd p{master, POLLIN, 0};
        // Two minutes without output counts as a hang; the killed child then reports -1.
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

std::string tool_path(const std::string& name)
{
    // Both paths come from build macros, so they hold whatever cwd a test uses.
    return std::string(NAVDIGEST_TOOLS_DIR) + "/" + name;
}

std::string source_dir()
{
    return NAVDIGEST_SOURCE_DIR;
}

}  // namespace testsupport
