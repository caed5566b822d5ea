// Helpers shared by the tests: payload and frame builders, temporary
// directories, file access and running the real binary.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

// Little-endian payload builder.
class Payload {
public:
    Payload& u8(uint8_t v);
    Payload& i8(int8_t v) { return u8(static_cast<uint8_t>(v)); }
    Payload& u16(uint16_t v);
    Payload& i16(int16_t v) { return u16(static_cast<uint16_t>(v)); }
    Payload& u32(uint32_t v);
    Payload& i32(int32_t v) { return u32(static_cast<uint32_t>(v)); }
    Payload& u64(uint64_t v);
    Payload& f32(float v);
    Payload& f64(double v);
    Payload& str(const std::string& s, bool nul = true);
    Payload& bytes(const std::vector<uint8_t>& b);
    Payload& zeros(size_t n);
    const std::vector<uint8_t>& data() const { return bytes_; }
    operator const std::vector<uint8_t>&() const { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
};

// A whole QBP frame with a correct CRC.
std::vector<uint8_t> frame(uint16_t type, uint16_t sender, const std::vector<uint8_t>& payload);
// The frame's message part (type, sender, length, payload) as the parser hands it on.
std::vector<uint8_t> message_part(uint16_t type, uint16_t sender, const std::vector<uint8_t>& payload);
// What the conversion run's read loop makes of a whole binary log: the valid
// frames, the bad bytes of junk runs and checksum failures in input order,
// and the leftover tail (one more bad-data record when it is not empty).
struct LogFrame {
    size_t offset;  // of the preamble
    uint32_t length;  // the whole frame, payload plus 8
    uint16_t type;
    uint16_t sender;
    std::vector<uint8_t> payload;
};
struct ParsedLog {
    std::vector<LogFrame> frames;
    uint64_t frame_bytes = 0;
    std::vector<uint8_t> bad;
    uint32_t bad_records = 0;  // parser errors, the tail not included
    uint32_t tail = 0;
};
ParsedLog parse_log(const std::vector<uint8_t>& log);

// Base64 of the bytes (standard alphabet, padded).
std::string base64(const std::vector<uint8_t>& bytes);

// A fresh directory under the system's temporary folder, removed with its
// contents when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

std::string read_file(const std::string& path);
std::vector<uint8_t> read_bytes(const std::string& path);
void write_file(const std::string& path, const std::string& content);
void write_bytes(const std::string& path, const std::vector<uint8_t>& content);
// A log of heartbeat frames of at least `bytes` bytes: many blocks, so that a
// stop after the first progress display comes long before its end.
void write_long_log(const std::string& path, size_t bytes);
bool file_exists(const std::string& path);
// Sorted names of the entries of a directory (without "." and "..").
std::vector<std::string> list_dir(const std::string& path);
std::vector<std::string> split_lines(const std::string& text, const std::string& eol = "\r\n");

struct RunResult {
    int status;          // exit status, or -1 when the process did not exit normally
    std::string output;  // standard output and standard error
};

// Runs the navdigest binary with the arguments in the directory cwd, with
// standard input from /dev/null.
RunResult run_navdigest(const std::vector<std::string>& args, const std::string& cwd);
// Runs any command line through /bin/sh in cwd.
RunResult run_command(const std::string& command, const std::string& cwd);
// The text quoted for /bin/sh.
std::string shell_quote(const std::string& s);
// Runs the navdigest binary on a pseudo-terminal in cwd, types the keys at
// once and collects everything it prints until it ends; the terminal turns
// each line end into CR LF. With an environment given (entries NAME=value),
// the program gets only that one and the file-creation mask 022.
RunResult run_navdigest_on_terminal(const std::vector<std::string>& args, const std::string& cwd,
                                    const std::string& keys, const std::vector<std::string>& environment = {});

// Path of a program built from tools/ (for example "qbpsynth").
std::string tool_path(const std::string& name);
std::string source_dir();

}  // namespace testsupport
