// The real binary on damaged and random logs: a synthesised drive is cut,
// bit-flipped, shuffled and replaced by noise, deterministically. Every run
// must end normally with exit status 0 and no sanitizer report; for binary
// logs every input byte must be accounted for exactly once, as valid frame
// bytes or as invalid bytes, in the statistics report.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "protocol/parser.h"
#include "support/robustness_support.h"
#include "support/support.h"

using namespace navdigest;

using namespace testsupport;

namespace {

using Bytes = std::vector<uint8_t>;

// splitmix64, so that every machine damages the logs the same way.
class Rng {
public:
    // Holds the whole generator state; the same seed always yields the same sequence, so every
    // damaged log is reproduced exactly from run to run.
    explicit Rng(uint64_t seed) : state_(seed) {}
    // Advances the state by a fixed odd step, then mixes it with two xor-shift-multiply rounds and
    // a final xor-shift.
    uint64_t next()
    {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Returns 0 for n of 0 instead of dividing by zero; otherwise the remainder of next() by n, so
    // the result lies in [0, n).
    size_t below(size_t n) { return n == 0 ? 0 : static_cast<size_t>(next() % n); }
    // Keeps only the low eight bits of next().
    uint8_t byte() { return static_cast<uint8_t>(next()); }

private:
    uint64_t state_;
};

// The std::min keeps a cut longer than the log from running past its end: such a cut returns the
// whole log unchanged.
Bytes cut(const Bytes& log, size_t n) { return Bytes(log.begin(), log.begin() + std::min(n, log.size())); }

Bytes flip_bits(const Bytes& log, size_t count, uint64_t seed)
{
    Bytes out = log;
    Rng rng(seed);
    // Picks a byte and one of its eight bits per step; the same bit can be picked twice and flip
    // back, so count is an upper bound on changed bits. An empty log stops the loop at once.
    for (size_t i = 0; i < count && !out.empty(); ++i) out[rng.below(out.size())] ^= 1u << rng.below(8);
    return out;
}

Bytes random_bytes(size_t n, uint64_t seed, bool many_preambles)
{
    Bytes out(n);
    Rng rng(seed);
    // With many_preambles, about one byte in four becomes the preamble; below(4) is drawn only in
    // that mode, so the two modes use different draw sequences for the same seed.
    for (uint8_t& b : out) b = many_preambles && rng.below(4) == 0 ? qbp::PREAMBLE : rng.byte();
    return out;
}

// Offsets of the frames that the parser accepts, in order.
std::vector<size_t> frame_offsets(const Bytes& log)
{
    std::vector<size_t> offsets;
    // Each offset is where the test-support parser found a frame start in the undamaged log.
    for (const testsupport::LogFrame& f : testsupport::parse_log(log).frames) offsets.push_back(f.offset);
    return offsets;
}

Bytes max_lengths(const Bytes& log)
{
    Bytes out = log;
    // Overwrites the byte five past each accepted frame's start with 0xFF; the offsets come from
    // the log before any change.
    for (size_t off : frame_offsets(log)) out[off + 5] = 0xFF;
    return out;
}

Bytes drop_bytes_in_frames(const Bytes& log, uint64_t seed)
{
    Bytes out = log;
    const std::vector<size_t> offsets = frame_offsets(log);
    Rng rng(seed);
    // From the back, so that earlier offsets stay valid.
    for (size_t i = offsets.size(); i-- > 0;)
        if (rng.below(3) == 0) out.erase(out.begin() + static_cast<std::ptrdiff_t>(offsets[i] + 1 + rng.below(7)));
    return out;
}

Bytes preamble_storm(const Bytes& log)
{
    Bytes out = log;
    // Overwrites bytes 3, 10, 17 and so on, one in every seven, with the preamble.
    for (size_t i = 3; i < out.size(); i += 7) out[i] = qbp::PREAMBLE;
    return out;
}

Bytes insert_junk(const Bytes& log, uint64_t seed)
{
    Bytes out = log;
    Rng rng(seed);
    for (int i = 0; i < 8; ++i) {
        // Eight runs of 1 to 400 random, preamble-rich bytes, each with its own seed taken from
        // this generator.
        const Bytes junk = random_bytes(1 + rng.below(400), rng.next(), true);
        // The position is drawn from 0 to size inclusive, so junk can also land after the last
        // byte; each insertion sees the log grown by the earlier ones.
        out.insert(out.begin() + static_cast<std::ptrdiff_t>(rng.below(out.size() + 1)), junk.begin(), junk.end());
    }
    return out;
}

Bytes swap_blocks(const Bytes& log)
{
    Bytes out = log;
    const size_t n = 997;
    // Four blocks' worth is enough that the block at 101 ends before the one at size/2 starts
    // (1098 ≤ size/2) and the second ends inside the log; shorter logs stay unchanged.
    if (out.size() < 4 * n) return out;
    std::swap_ranges(out.begin() + 101, out.begin() + 101 + n, out.begin() + static_cast<std::ptrdiff_t>(out.size() / 2));
    return out;
}

struct BinaryCase {
    const char* name;
    // A function pointer, so only capture-free lambdas or plain functions fit in the table.
    Bytes (*make)(const Bytes& log);
};

// The read block of the conversion run is 16384 bytes; the synthesised log
// is longer, so cuts and damage land on both sides of a block boundary.
const BinaryCase binary_cases[] = {
    {"Empty", [](const Bytes&) { return Bytes(); }},
    {"OneByte", [](const Bytes& log) { return cut(log, 1); }},
    {"SevenBytes", [](const Bytes& log) { return cut(log, 7); }},
    {"CutInHalf", [](const Bytes& log) { return cut(log, log.size() / 2); }},
    {"CutOneShort", [](const Bytes& log) { return cut(log, log.size() - 1); }},
    {"CutAtReadBlock", [](const Bytes& log) { return cut(log, 16384); }},
    {"CutAfterReadBlock", [](const Bytes& log) { return cut(log, 16385); }},
    {"HeadMissing", [](const Bytes& log) { return Bytes(log.begin() + 3, log.end()); }},
    {"OneBitFlipped", [](const Bytes& log) { return flip_bits(log, 1, 1); }},
    {"TenBitsFlipped", [](const Bytes& log) { return flip_bits(log, 10, 2); }},
    {"ManyBitsFlipped", [](const Bytes& log) { return flip_bits(log, log.size() / 12, 3); }},
    {"LengthsMaxed", max_lengths},
    {"BytesDroppedInFrames", [](const Bytes& log) { return drop_bytes_in_frames(log, 4); }},
    {"PreambleStorm", preamble_storm},
    {"JunkInserted", [](const Bytes& log) { return insert_junk(log, 5); }},
    {"BlocksSwapped", swap_blocks},
    {"RandomBytes", [](const Bytes&) { return random_bytes(20000, 6, false); }},
    {"RandomWithPreambles", [](const Bytes&) { return random_bytes(20000, 7, true); }},
    {"AllPreambles", [](const Bytes&) { return Bytes(5000, qbp::PREAMBLE); }},
    {"AllZero", [](const Bytes&) { return Bytes(3000, 0); }},
};

struct JsonCase {
    const char* name;
    std::string (*make)(const std::string& log);
};

// Lets GoogleTest print a case by its name in failure messages instead of its bytes.
void PrintTo(const BinaryCase& c, std::ostream* os) { *os << c.name; }
void PrintTo(const JsonCase& c, std::ostream* os) { *os << c.name; }

std::string as_text(const Bytes& b) { return std::string(b.begin(), b.end()); }
Bytes as_bytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

std::string replace_all(std::string s, const std::string& from, const std::string& to)
{
    // The search resumes after the inserted text, so a replacement that contains the searched
    // text, as "\r\n" contains "\n", is never matched again.
    for (size_t pos = s.find(from); pos != std::string::npos; pos = s.find(from, pos + to.size()))
        s.replace(pos, from.size(), to);
    return s;
}

const JsonCase json_cases[] = {
    {"CutInHalf", [](const std::string& log) { return log.substr(0, log.size() / 2); }},
    {"CutOneShort", [](const std::string& log) { return log.substr(0, log.size() - 1); }},
    {"TenBitsFlipped", [](const std::string& log) { return as_text(flip_bits(as_bytes(log), 10, 8)); }},
    {"ManyBitsFlipped", [](const std::string& log) { return as_text(flip_bits(as_bytes(log), log.size() / 12, 9)); }},
    {"RandomBytes", [](const std::string&) { return as_text(random_bytes(20000, 10, false)); }},
    {"CrLfLineEnds", [](const std::string& log) { return replace_all(log, "\n", "\r\n"); }},
    {"PayloadsCut", [](const std::string& log) { return replace_all(log, "\"payload\":\"", "\"payload\":\"QUJD\",\"x\":\""); }},
    {"LongLine",
     [](const std::string& log) { return log.substr(0, 200) + std::string(9000, 'y') + log.substr(200); }},
    {"ManyTokens",
     [](const std::string& log) {
         std::string line = "{\"a\":[";
         for (int i = 0; i < 1500; ++i) line += "1,";
         // A line with a 1501-element array ahead of the log, followed by a type and payload.
         return line + "1],\"msg_type\":258,\"payload\":\"AAAA\"}\n" + log;
     }},
    {"SenderIsErrorMarker",
     [](const std::string& log) {
         // 2147483648 is one past the largest signed 32-bit value.
         return "{\"sender\":2147483648,\"msg_type\":30583,\"payload\":\"AAAAAA==\"}\n"
                "{\"sender\":2147483648,\"msg_type\":258,\"payload\":\"KQkAQgYSAAAAAAE=\"}\n" +
                log;
     }},
    {"HugeNumbers",
     [](const std::string& log) {
         // Prefixes every msg_type with twenty nines and makes every sender negative.
         return replace_all(replace_all(log, "\"msg_type\":", "\"msg_type\":99999999999999999999"), "\"sender\":",
                            "\"sender\":-");
     }},
    {"OversizedPayloads",
     [](const std::string& log) {
         // As base64, 1364 characters decode to 1023 bytes and 1368 to 1026 bytes.
         return "{\"msg_type\":74,\"payload\":\"" + std::string(1364, 'A') + "\"}\n{\"msg_type\":65282,\"payload\":\"" +
                std::string(1368, '/') + "\"}\n" + log;
     }},
};

class RobustnessTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Both logs are synthesised once with seed 11 and shared read-only by every case in the
        // suite; the pointers are released in TearDownTestSuite.
        logs_ = new TempDir();
        const std::string synth = tool_path("qbpsynth");
        const RunResult bin = run_command(synth + " -o drive.qbp --seconds 5 --seed 11", logs_->path());
        const RunResult json = run_command(synth + " --json -o drive.qbp.json --seconds 2 --seed 11", logs_->path());
        ASSERT_EQ(bin.status, 0) << bin.output;
        ASSERT_EQ(json.status, 0) << json.output;
        // Copied out of the directory so that cases build their damaged inputs from memory.
        binary_log_ = new Bytes(read_bytes(logs_->file("drive.qbp")));
        json_log_ = new std::string(read_file(logs_->file("drive.qbp.json")));
    }
    static void TearDownTestSuite()
    {
        // Frees what SetUpTestSuite allocated; the directory goes last.
        delete binary_log_;
        delete json_log_;
        delete logs_;
    }

    // Converts the bytes written as file_name in the directory and checks
    // that the run ended normally.
    static void convert(const TempDir& dir, const std::string& file_name, const Bytes& content)
    {
        write_bytes(dir.file(file_name), content);
        const RunResult r = run_navdigest({file_name}, dir.path());
        EXPECT_EQ(r.status, 0) << r.output;
        EXPECT_FALSE(has_sanitizer_report(r.output)) << r.output;
    }

    static TempDir* logs_;
    static Bytes* binary_log_;
    static std::string* json_log_;
};

TempDir* RobustnessTest::logs_ = nullptr;
Bytes* RobustnessTest::binary_log_ = nullptr;
std::string* RobustnessTest::json_log_ = nullptr;

class BinaryRobustnessTest : public RobustnessTest, public ::testing::WithParamInterface<BinaryCase> {};
class JsonRobustnessTest : public RobustnessTest, public ::testing::WithParamInterface<JsonCase> {};

TEST_F(RobustnessTest, UndamagedLogIsAllValid)
{
    // The log must reach past the first read block by more than a frame, so that cuts and damage
    // near 16384 fall inside real data.
    ASSERT_GT(binary_log_->size(), 16384u + qbp::MAX_FRAME);
    TempDir dir;
    convert(dir, "case.qbp", *binary_log_);
    const StatsBytes bytes = read_stats_bytes(dir.file("case-stats.txt"));
    ASSERT_TRUE(bytes.found);
    EXPECT_EQ(bytes.valid, binary_log_->size());
    EXPECT_EQ(bytes.invalid, 0u);
}

TEST_P(BinaryRobustnessTest, EveryByteCountedOnce)
{
    const Bytes input = GetParam().make(*binary_log_);
    TempDir dir;
    convert(dir, "case.qbp", input);

    const StatsBytes bytes = read_stats_bytes(dir.file("case-stats.txt"));
    ASSERT_TRUE(bytes.found);
    // Each byte counts once, as valid or invalid, so the two totals add up to the input size.
    EXPECT_EQ(bytes.valid + bytes.invalid, input.size());

    // The errors file holds every invalid byte but the incomplete tail at the
    // end, which is shorter than a frame.
    const uint64_t dropped = read_bytes(dir.file("case-errors.bin")).size();
    EXPECT_LE(dropped, bytes.invalid);
    // The invalid bytes that the errors file lacks form only the tail, which is shorter than a
    // frame.
    EXPECT_LT(bytes.invalid - dropped, qbp::MAX_FRAME);
}

// Each case's name becomes its test name, so a failure names the damage directly.
INSTANTIATE_TEST_SUITE_P(Damaged, BinaryRobustnessTest, ::testing::ValuesIn(binary_cases),
                         [](const ::testing::TestParamInfo<BinaryCase>& info) { return std::string(info.param.name); });

TEST_P(JsonRobustnessTest, ConvertsWithoutCrash)
{
    TempDir dir;
    convert(dir, "case.qbp.json", as_bytes(GetParam().make(*json_log_)));
    // The JSON cases check no byte totals: only a normal end, checked in convert, and the written
    // message CSV.
    EXPECT_TRUE(file_exists(dir.file("case-msg.csv")));
}

INSTANTIATE_TEST_SUITE_P(Damaged, JsonRobustnessTest, ::testing::ValuesIn(json_cases),
                         [](const ::testing::TestParamInfo<JsonCase>& info) { return std::string(info.param.name); });

}  // namespace
