/*
 * Runs the conversion end to end and checks what it leaves behind. Each ConvertRunTest moves into
 * a fresh TempDir, writes an input there (binary .qbp frames or .qbp.json lines), runs a
 * Conversion with the fixture's Options and ConsoleObserver, and copies its Summary for the
 * checks. Tests then compare files on disk, the summary's error counters and message table,
 * captured standard output and the recorded progress. RecordProgress reads and writes two globals
 * that SetUp resets, so each test starts with no calls and no stop request. ConvertJsonTest and
 * ConvertReportsTest reuse the same setup for JSON lines and for the message log.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "frontend/cli.h"
#include "frontend/progress.h"
#include "model/qbp_records.h"
#include "navdigest.h"
#include "support/support.h"

using namespace navdigest;

namespace {

using testsupport::frame;
using testsupport::Payload;
using testsupport::TempDir;

TEST(ProgressPercent, SixtyFourBitCountsAndAnEmptyInput)
{
    // 2^32 is one past the largest 32-bit count, so these ratios come out right only if both
    // counts keep all 64 bits.
    const uint64_t four_gib = 1ull << 32;
    EXPECT_DOUBLE_EQ(progress_percent(four_gib, 2 * four_gib), 50.0);
    EXPECT_DOUBLE_EQ(progress_percent(3 * four_gib, 4 * four_gib), 75.0);
    // A zero total must give 0.0 even when bytes were counted, as for an empty input.
    EXPECT_DOUBLE_EQ(progress_percent(16384, 0), 0.0);
    EXPECT_DOUBLE_EQ(progress_percent(0, 0), 0.0);
}

// Whole runs in a temporary working directory

std::vector<double> progress_calls;
// What RecordProgress answers; true asks the running conversion to stop, as the Stop tests expect.
bool stop_answer = false;

// Captureless lambda: records every percentage in call order and answers with stop_answer.
const Progress RecordProgress = [](double percent) {
    progress_calls.push_back(percent);
    return stop_answer;
};

class ConvertRunTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The working directory is saved so TearDown can return to it; relative input and output
        // names then all land in dir_.
        ASSERT_NE(getcwd(saved_cwd_, sizeof saved_cwd_), nullptr);
        ASSERT_EQ(chdir(dir_.path().c_str()), 0);
        // The globals outlive each test, so earlier calls and answers are cleared here.
        progress_calls.clear();
        stop_answer = false;
    }
    void TearDown() override { ASSERT_EQ(chdir(saved_cwd_), 0); }

    // Converts the input as the program does, its messages on standard output.
    Outcome Convert(const std::string& input, const Progress& progress = {})
    {
        Conversion conversion(input, options_, &console_);
        // An empty Progress is the default, so a plain Convert(name) reports no progress to
        // anyone.
        const Outcome outcome = conversion.run(progress);
        // The summary is copied before the conversion goes out of scope, for the checks that
        // follow.
        summary_ = conversion.summary();
        return outcome;
    }
    // Count and bytes of one counter key, 0 and 0 when absent.
    std::pair<uint32_t, uint64_t> Counted(uint32_t key) const
    {
        // Linear scan; the first entry with this id gives {count, bytes}, for example {4, 76} for
        // four 19-byte GPS TIME frames.
        for (const MessageTableEntry& e : summary_.message_table)
            if (e.id == key) return {e.count, e.bytes};
        return {0, 0};
    }
    std::vector<std::string> Files() const { return testsupport::list_dir(dir_.path()); }

    TempDir dir_;
    char saved_cwd_[PATH_MAX] = {};
    Options options_;
    ConsoleObserver console_;
    Summary summary_;
};

const std::vector<std::string> report_files = {
    "run-msg.csv", "run.csv",     "run-trk.csv",      "run-ins.csv", "run.kml",
    "run-stats.txt", "run-trj.plt", "run-alt.plt",    "run-bsln.plt", "run-bsln-trj.plt",
    "run-spd.plt", "run-svs.plt", "run-corr-age.plt"};

// A name of no known kind is not read at all: converted as an empty log, it
// would replace the reports of the log whose base name it shares.
TEST_F(ConvertRunTest, FileOfNoKnownKindIsNotAQbpLogAndWritesNothing)
{
    // Shares the base name "run" with every tried input, so it would be overwritten if any name
    // were converted.
    testsupport::write_file("run.csv", "previous");
    // ".qbp.bak" and ".v2.json" contain the known words but end in neither, so they are rejected
    // as well.
    for (const char* name : {"run.txt", "run.qbp.bak", "run.json", "run.v2.json", "run"}) {
        // Valid JSON line content, so only the name decides the rejection.
        testsupport::write_file(name, "{\"msg_type\":258,\"payload\":\"AAAA\"}\n");
        testing::internal::CaptureStdout();
        EXPECT_EQ(Convert(name, RecordProgress), Outcome::Failed) << name;
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_EQ(summary_.failure, std::string(name) + ": not a QBP log (the name ends in neither .qbp nor .qbp.json)");
        // Removed so the next name starts clean and the final listing shows only run.csv.
        ASSERT_EQ(unlink(name), 0);
    }
    EXPECT_EQ(Files(), std::vector<std::string>{"run.csv"});
    EXPECT_EQ(testsupport::read_file("run.csv"), "previous");
    EXPECT_TRUE(progress_calls.empty());
}

// Receivers write upper-case names on their cards; the extension's words
// count without regard to case, the base name keeps its own.
TEST_F(ConvertRunTest, ExtensionsInAnyCase)
{
    // Unframed bytes under an upper-case .QBP name; the whole content should land in the errors
    // file.
    testsupport::write_file("DRIVE.QBP", "junk but not framed");
    testsupport::write_file("Run.Qbp.Json", "");
    EXPECT_EQ(Convert("DRIVE.QBP"), Outcome::Done);
    EXPECT_EQ(testsupport::read_file("DRIVE-errors.bin"), "junk but not framed");
    EXPECT_TRUE(testsupport::file_exists("DRIVE-stats.txt"));
    EXPECT_EQ(Convert("Run.Qbp.Json"), Outcome::Done);
    // Output names keep the base name's case, "Run", while the ".Qbp.Json" extension is recognised
    // whatever its case.
    EXPECT_TRUE(testsupport::file_exists("Run.csv"));
    EXPECT_FALSE(testsupport::file_exists("Run-errors.bin"));
}

TEST_F(ConvertRunTest, EmptyBinaryInputGivesAnEmptyErrorsFile)
{
    testsupport::write_file("run.qbp", "");
    EXPECT_EQ(Convert("run.qbp", RecordProgress), Outcome::Done);
    ASSERT_TRUE(testsupport::file_exists("run-errors.bin"));
    EXPECT_EQ(testsupport::read_file("run-errors.bin"), "");
    // An empty input still reports exactly one progress call, at 100.
    EXPECT_EQ(progress_calls, std::vector<double>{100.0});
}

TEST_F(ConvertRunTest, EmptyJsonHasNoErrorsFile)
{
    testsupport::write_file("log.qbp.json", "");
    EXPECT_EQ(Convert("log.qbp.json"), Outcome::Done);
    EXPECT_TRUE(testsupport::file_exists("log.csv"));
    EXPECT_FALSE(testsupport::file_exists("log-errors.bin"));
}

TEST_F(ConvertRunTest, InputThatCannotBeOpened)
{
    testing::internal::CaptureStdout();
    EXPECT_EQ(Convert("missing.qbp"), Outcome::Failed);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "\nERROR: Cannot open input file missing.qbp\n");
    EXPECT_EQ(summary_.failure, "missing.qbp: cannot open: No such file or directory");
    // A failed open creates no output at all.
    EXPECT_TRUE(Files().empty());
}

TEST_F(ConvertRunTest, SubDirectoryThatCannotBeCreated)
{
    // tow_range is {enabled, start, end}; the sub-directory name pads both bounds to six digits:
    // run-[000001-000002].
    options_.tow_range = {true, 1, 2};
    testsupport::write_file("run.qbp", "");
    // A regular file with the sub-directory's name makes creating the directory fail with "File
    // exists".
    testsupport::write_file("run-[000001-000002]", "in the way");
    testing::internal::CaptureStdout();
    EXPECT_EQ(Convert("run.qbp"), Outcome::Failed);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "\nERROR: Cannot create directory run-[000001-000002]/\n");
    EXPECT_EQ(summary_.failure, "run-[000001-000002]/: cannot create directory: File exists");
}

TEST_F(ConvertRunTest, TowRunWritesIntoItsSubDirectory)
{
    options_.tow_range = {true, 100, 200};
    testsupport::write_file("run.qbp", "junk but not framed");
    EXPECT_EQ(Convert("run.qbp"), Outcome::Done);
    EXPECT_EQ(testsupport::read_file("run-[000100-000200]/run-errors.bin"), "junk but not framed");
}

// Bytes that hold no preamble.
std::vector<uint8_t> Junk(size_t n)
{
    std::vector<uint8_t> junk(n);
    // Values follow i*7 % 251; any that would equal the preamble 0x55 become 0x56, for example i =
    // 48 gives 336 % 251 = 85 = 0x55, stored as 0x56.
    for (size_t i = 0; i < n; ++i) junk[i] = static_cast<uint8_t>(i * 7 % 251 == 0x55 ? 0x56 : i * 7 % 251);
    return junk;
}

TEST_F(ConvertRunTest, JunkGoesToTheErrorsFileButNotTheShortTail)
{
    std::vector<uint8_t> input = Junk(40000);
    // Starts with the preamble 0x55 but ends before a frame could be complete.
    const std::vector<uint8_t> tail = {0x55, 0x02, 0x01, 0x00, 0x00};  // a header too short for a frame
    input.insert(input.end(), tail.begin(), tail.end());
    testsupport::write_bytes("run.qbp", input);
    EXPECT_EQ(Convert("run.qbp"), Outcome::Done);
    // The errors file holds only the junk; the five-byte tail is counted but not written.
    EXPECT_EQ(testsupport::read_bytes("run-errors.bin"), Junk(40000));
    const Summary& c = summary_;
    EXPECT_EQ(c.error_bytes, 40005u);
    // With 16384-byte blocks, 40000 = 2 * 16384 + 7232, giving three junk pieces plus the tail.
    EXPECT_EQ(c.error_count, 4u);  // two full blocks, the rest of the third, the tail
    EXPECT_EQ(c.valid_bytes, 0u);
}

TEST_F(ConvertRunTest, ChecksumErrorsDropThePreambleAndValidFramesStayOut)
{
    const std::vector<uint8_t> good = frame(qbp::msg::HEARTBEAT, 0x1234, Payload().u32(0).data());
    std::vector<uint8_t> bad = frame(qbp::msg::STARTUP, 0x1234, Payload().u8(1).u8(2).u16(0).data());
    // One flipped bit inside the STARTUP frame makes its checksum fail.
    bad[6] ^= 0x01;
    std::vector<uint8_t> input = good;
    input.insert(input.end(), bad.begin(), bad.end());
    input.insert(input.end(), good.begin(), good.end());
    testsupport::write_bytes("run.qbp", input);
    EXPECT_EQ(Convert("run.qbp"), Outcome::Done);
    EXPECT_EQ(testsupport::read_bytes("run-errors.bin"), bad);
    const Summary& c = summary_;
    EXPECT_EQ(c.error_count, 2u);  // the preamble, then the rest up to the next frame
    EXPECT_EQ(c.error_bytes, bad.size());
    // Both HEARTBEAT frames are valid, so only the broken frame's bytes count as errors.
    EXPECT_EQ(c.valid_bytes, 2 * good.size());
    const std::vector<MessageTableEntry>& table = summary_.message_table;
    ASSERT_EQ(table.size(), 1u);
    // Table keys are MESSAGE_FAMILY_QBP plus the message type; the broken STARTUP frame has no
    // entry.
    EXPECT_EQ(table[0].id, MESSAGE_FAMILY_QBP + qbp::msg::HEARTBEAT);
    EXPECT_EQ(table[0].count, 2u);
}

TEST_F(ConvertRunTest, FrameAcrossTheReadBoundaryIsParsedOnceWhole)
{
    const std::vector<uint8_t> f = frame(qbp::msg::LOG, 7, Payload().u8(6).str("split across two reads", false).data());
    // The frame starts inside its header, its payload, its CRC, or ends
    // exactly at the end of the first block.
    const size_t block = 16384;
    // Bytes of the first frame inside the first block: 1, 5, 8, 20, f.size() - 1, or all f.size().
    for (const size_t before : {block - 1, block - 5, block - 8, block - 20, block - f.size() + 1, block - f.size()}) {
        SCOPED_TRACE(before);
        std::vector<uint8_t> input = Junk(before);
        for (int i = 0; i < 3; ++i) input.insert(input.end(), f.begin(), f.end());
        testsupport::write_bytes("run.qbp", input);
        ASSERT_EQ(Convert("run.qbp"), Outcome::Done);
        const Summary& c = summary_;
        // Less than one block of junk precedes the frames, so it counts as one error piece of
        // exactly `before` bytes.
        EXPECT_EQ(c.error_bytes, before);
        EXPECT_EQ(c.error_count, 1u);
        EXPECT_EQ(c.valid_bytes, 3 * f.size());
        const std::vector<MessageTableEntry>& table = summary_.message_table;
        ASSERT_EQ(table.size(), 1u);
        // Three frames counted means the split frame was neither lost nor parsed twice.
        EXPECT_EQ(table[0].count, 3u);
        EXPECT_EQ(testsupport::read_bytes("run-errors.bin"), Junk(before));
    }
}

std::vector<uint8_t> GpsTime(uint32_t tow_ms, uint8_t flags)
{
    // Payload: week 2000, time of week in milliseconds, an i32 of 0, then flags; by the tests
    // below, flag 1 marks a valid time source.
    return frame(qbp::msg::GPS_TIME, 1, Payload().u16(2000).u32(tow_ms).i32(0).u8(flags).data());
}

TEST_F(ConvertRunTest, TowRangeGatesTheLogAndTheCounters)
{
    options_.tow_range = {true, 100, 200};
    const std::vector<uint8_t> beat = frame(qbp::msg::HEARTBEAT, 1, Payload().u32(0).data());
    const std::vector<std::vector<uint8_t>> parts = {
        beat,                    // before any GPS time: dropped
        GpsTime(150000, 0),      // no time source: leaves the gate closed, dropped
        beat,                    // dropped
        GpsTime(150000, 1),      // opens the gate and passes itself
        beat,                    // counted
        {'j', 'u', 'n', 'k'},    // bad data always passes
        GpsTime(200000, 1),      // closes the gate, dropped itself
        beat,                    // dropped
    };
    std::vector<uint8_t> input;
    for (const auto& p : parts) input.insert(input.end(), p.begin(), p.end());
    // The last beat minus its final byte ends the input as a tail of bad data.
    input.insert(input.end(), beat.begin(), beat.end() - 1);  // a tail
    testsupport::write_bytes("run.qbp", input);
    ASSERT_EQ(Convert("run.qbp"), Outcome::Done);
    const std::vector<MessageTableEntry>& table = summary_.message_table;  // ascending identifiers
    ASSERT_EQ(table.size(), 2u);
    EXPECT_EQ(table[0].id, MESSAGE_FAMILY_QBP + qbp::msg::GPS_TIME);
    EXPECT_EQ(table[0].count, 1u);
    EXPECT_EQ(table[1].id, MESSAGE_FAMILY_QBP + qbp::msg::HEARTBEAT);
    EXPECT_EQ(table[1].count, 1u);
    // The four junk bytes and the tail, both passed despite the closed gate.
    EXPECT_EQ(summary_.error_count, 2u);
    EXPECT_EQ(summary_.error_bytes, 4u + beat.size() - 1);
}

// A log of many blocks: the progress is reported after the first.
std::vector<uint8_t> LongLog()
{
    // Frames are repeated until at least 4 MiB (4194304 bytes), so the log spans many 16384-byte
    // blocks and progress is reported often.
    const std::vector<uint8_t> f = frame(qbp::msg::HEARTBEAT, 1, Payload().u32(0x80000000u).data());
    std::vector<uint8_t> log;
    log.reserve(4u << 20);
    while (log.size() < (4u << 20)) log.insert(log.end(), f.begin(), f.end());
    return log;
}

TEST_F(ConvertRunTest, ProgressRisesAndEndsAtOneHundred)
{
    testsupport::write_bytes("run.qbp", LongLog());
    EXPECT_EQ(Convert("run.qbp", RecordProgress), Outcome::Done);
    ASSERT_GE(progress_calls.size(), 2u);
    EXPECT_EQ(progress_calls.back(), 100.0);
    // Checks every call but the last for order and the 100 cap; the last is checked on its own.
    for (size_t i = 1; i + 1 < progress_calls.size(); ++i) {
        EXPECT_GE(progress_calls[i], progress_calls[i - 1]);
        EXPECT_LE(progress_calls[i], 100.0);
    }
}

// A stop leaves the reports of the previous conversion, the errors file
// included, as they were, and nothing of this one.
TEST_F(ConvertRunTest, StopThroughTheCallbackLeavesThePreviousReports)
{
    // Leading junk means the run would write an errors file if any of its output were published.
    std::vector<uint8_t> log = Junk(100);
    const std::vector<uint8_t> rest = LongLog();
    log.insert(log.end(), rest.begin(), rest.end());
    testsupport::write_bytes("run.qbp", log);
    testsupport::write_file("run.csv", "previous");
    testsupport::write_file("run-errors.bin", "previous");
    // The first progress call then stops the run.
    stop_answer = true;
    EXPECT_EQ(Convert("run.qbp", RecordProgress), Outcome::Stopped);
    EXPECT_EQ(summary_.failure, "");
    ASSERT_GE(progress_calls.size(), 2u);
    EXPECT_LT(progress_calls.front(), 100.0);
    EXPECT_EQ(progress_calls.back(), 100.0);  // the end is still reported, its answer ignored
    // Only the earlier files and the input remain; no partial report appears.
    EXPECT_EQ(Files(), (std::vector<std::string>{"run-errors.bin", "run.csv", "run.qbp"}));
    EXPECT_EQ(testsupport::read_file("run.csv"), "previous");
    EXPECT_EQ(testsupport::read_file("run-errors.bin"), "previous");
}

TEST_F(ConvertRunTest, StoppedJsonRunReturnsEight)
{
    std::string log;
    // Each line decodes to a 4-byte payload; repeated to 4 MiB so progress is reported before the
    // end.
    const std::string line = "{\"sender\":1,\"msg_type\":65535,\"payload\":\"AAAAAA==\"}\r\n";
    while (log.size() < (4u << 20)) log += line;
    testsupport::write_file("run.qbp.json", log);
    stop_answer = true;
    EXPECT_EQ(Convert("run.qbp.json", RecordProgress), Outcome::Stopped);
    EXPECT_EQ(progress_calls.back(), 100.0);
    // The stopped JSON run leaves only its input in the directory.
    EXPECT_EQ(Files(), std::vector<std::string>{"run.qbp.json"});
}

// JSON lines

class ConvertJsonTest : public ConvertRunTest {
protected:
    // Converts the lines and returns what was printed.
    std::string Run(const std::string& text)
    {
        testsupport::write_file("run.qbp.json", text);
        testing::internal::CaptureStdout();
        // Every JSON test expects Done; per-line problems show only on standard output and in the
        // counts.
        EXPECT_EQ(Convert("run.qbp.json"), Outcome::Done);
        return testing::internal::GetCapturedStdout();
    }
    // Messages counted under any key.
    uint64_t Total() const { return summary_.messages; }
};

// 2 + 4 + 4 + 1 = 11 bytes; with 8 more for the frame, each line is counted as 19 bytes.
const std::string gps_time_b64 =
    testsupport::base64(Payload().u16(2000).u32(123456).i32(0).u8(1).data());  // 11 bytes

TEST_F(ConvertJsonTest, MembersInAnyOrderNumbersBareOrQuoted)
{
    const std::string p = "\"payload\":\"" + gps_time_b64 + "\"";
    // Quoted and bare numbers, reordered members, an ignored nested member, a missing sender,
    // spaces around tokens and CRLF are all accepted.
    const std::string out = Run("{\"sender\":42,\"msg_type\":258," + p + "}\n" +   //
                                "{" + p + ",\"msg_type\":\"258\",\"sender\":\"42\"}\r\n" +  //
                                "{\"msg_type\":258," + p + ",\"extra\":[1,2,{\"x\":3}]}\n" +  // no sender
                                "  { \"msg_type\" : 258 , " + p + " }  \n");
    EXPECT_EQ(out, "");
    EXPECT_EQ(Counted(258), (std::pair<uint32_t, uint64_t>{4, 4 * 19}));
    EXPECT_EQ(Total(), 4u);
    EXPECT_EQ(summary_.error_count, 0u);
}

TEST_F(ConvertJsonTest, LinesWithoutTypeOrPayloadAreSkippedSilently)
{
    // Empty payload, type 0, missing type, missing payload, base64 of length 5, empty object,
    // blank line and array are all skipped with no message.
    const std::string out = Run("{\"sender\":1,\"msg_type\":258,\"payload\":\"\"}\n"
                                "{\"sender\":1,\"msg_type\":0,\"payload\":\"" + gps_time_b64 + "\"}\n"
                                "{\"sender\":1,\"payload\":\"" + gps_time_b64 + "\"}\n"
                                "{\"sender\":1,\"msg_type\":258}\n"
                                "{\"sender\":1,\"msg_type\":258,\"payload\":\"AAAAA\"}\n"  // not a multiple of 4
                                "{}\n"
                                "\n"
                                "[]\n");
    EXPECT_EQ(out, "");
    EXPECT_EQ(Total(), 0u);
}

TEST_F(ConvertJsonTest, CutLineIsReportedAndTheNextLineStillConverted)
{
    const std::string good = "{\"msg_type\":65535,\"payload\":\"AAAAAA==\"}\n";
    const std::string out = Run(good + "{\"msg_type\":65535,\"payl\n" + good + "{\"msg_type\":65535}}\n" + good);
    EXPECT_EQ(out, "ERROR: failed to parse JSON in line 2\nERROR: failed to parse JSON in line 4\n");
    // "AAAAAA==" decodes to 4 bytes, plus 8: 12 bytes per message.
    EXPECT_EQ(Counted(65535), (std::pair<uint32_t, uint64_t>{3, 3 * 12}));
}

TEST_F(ConvertJsonTest, LongLineArrivesInPiecesThatEachCountAsALine)
{
    const std::string long_line = "{\"msg_type\":258,\"payload\":\"" + std::string(5000, 'A') + "\"}\n";
    const std::string cut = "{\"msg_type\":258\n";
    const std::string out = Run(long_line + cut);
    EXPECT_EQ(out, "ERROR: failed to parse JSON in line 1\n"
                   "ERROR: failed to parse JSON in line 2\n"
                   "ERROR: failed to parse JSON in line 3\n");
    EXPECT_EQ(Total(), 0u);
}

TEST_F(ConvertJsonTest, TooManyTokensIsAParseError)
{
    std::string line = "{\"msg_type\":258,\"payload\":\"" + gps_time_b64 + "\",\"x\":[";
    for (int i = 0; i < 1100; ++i) line += "1,";
    line += "1]}\n";
    // The line stays under 4096 characters, so only the count of more than 1100 tokens can make
    // the parse fail.
    ASSERT_LT(line.size(), 4096u);
    EXPECT_EQ(Run(line), "ERROR: failed to parse JSON in line 1\n");
    EXPECT_EQ(Total(), 0u);
}

TEST_F(ConvertJsonTest, CharactersOutsideTheAlphabetDecodeAsZero)
{
    Run("{\"msg_type\":65535,\"payload\":\"!!!!*.,;\"}\n");
    // Eight characters decode to 6 bytes even when none is in the alphabet; 6 + 8 = 14.
    EXPECT_EQ(Counted(65535), (std::pair<uint32_t, uint64_t>{1, 6 + 8}));
}

TEST_F(ConvertJsonTest, KeyAsTheLastTokenHasNoValue)
{
    // The first line leaves more tokens behind than the second has; none of
    // them may stand in for the missing value.
    Run("{\"a\":1,\"b\":2,\"c\":\"wxyz\",\"msg_type\":65535,\"payload\":\"AAAAAA==\"}\n"
        "{\"msg_type\":259,\"xx\":1,\"payload\"}\n"
        "{\"sender\":1,\"payload\":\"AAAA\",\"msg_type\"}\n"
        "{\"msg_type\":257,\"payload\":\"AAAA\",\"sender\"}\n");
    // Bytes left from the first line's longer token list must not supply a value on later lines.
    EXPECT_EQ(Counted(65535).first, 1u);
    EXPECT_EQ(Counted(259).first, 0u);
    // A trailing "sender" without a value does not drop the line, since a sender may be absent.
    EXPECT_EQ(Counted(257).first, 1u);
    EXPECT_EQ(Total(), 2u);
}

TEST_F(ConvertJsonTest, StringValueThatSpellsAKeyIsTakenAsTheKey)
{
    Run("{\"note\":\"sender\",\"msg_type\":258,\"payload\":\"" + gps_time_b64 + "\"}\n"  // type eaten
        "{\"msg_type\":259,\"payload\":\"AAAA\",\"note\":\"msg_type\"}\n");
    // The value "sender" is taken as a key, so the msg_type after it is consumed and the line has
    // no type.
    EXPECT_EQ(Counted(258).first, 0u);
    // The trailing "msg_type" has no value after it, so the earlier 259 still counts.
    EXPECT_EQ(Counted(259).first, 1u);
}

TEST_F(ConvertJsonTest, SenderAndTypeMustFitSixteenBits)
{
    const std::string out = Run("{\"sender\":2147483648,\"msg_type\":258,\"payload\":\"AAAA\"}\n"
                                "{\"sender\":-1,\"msg_type\":258,\"payload\":\"AAAA\"}\n"
                                "{\"sender\":65536,\"msg_type\":258,\"payload\":\"AAAA\"}\n"
                                "{\"sender\":1,\"msg_type\":65794,\"payload\":\"AAAA\"}\n"
                                "{\"sender\":1,\"msg_type\":-258,\"payload\":\"AAAA\"}\n"
                                "{\"sender\":1,\"msg_type\":4294967554,\"payload\":\"AAAA\"}\n"
                                "{\"sender\":65535,\"msg_type\":65535,\"payload\":\"AAAA\"}\n"
                                "{\"sender\":0,\"msg_type\":1,\"payload\":\"AAAA\"}\n"
                                "{\"sender\":65536,\"msg_type\":0,\"payload\":\"AAAA\"}\n"  // no type: skipped silently
                                "{\"sender\":65536,\"msg_type\":1,\"payload\":\"\"}\n");  // no payload: skipped silently
    // 2^31, -1 and 65536 for sender, and 65794 = 65536 + 258, -258 and 4294967554 = 2^32 + 258 for
    // type, each fail; the last would read as 258 if cut to 32 bits.
    EXPECT_EQ(out, "ERROR: sender or msg_type out of range in line 1\n"
                   "ERROR: sender or msg_type out of range in line 2\n"
                   "ERROR: sender or msg_type out of range in line 3\n"
                   "ERROR: sender or msg_type out of range in line 4\n"
                   "ERROR: sender or msg_type out of range in line 5\n"
                   "ERROR: sender or msg_type out of range in line 6\n");
    EXPECT_EQ(Counted(65535).first, 1u);
    EXPECT_EQ(Counted(1).first, 1u);
    EXPECT_EQ(Total(), 2u);
    // Range errors are reported per line but not counted as bad data.
    EXPECT_EQ(summary_.error_count, 0u);
}

TEST_F(ConvertJsonTest, TowRangeGatesLinesByTheirGpsTime)
{
    options_.tow_range = {true, 100, 200};
    const auto time_line = [](uint32_t tow_ms) {
        return "{\"msg_type\":258,\"payload\":\"" +
               testsupport::base64(Payload().u16(2000).u32(tow_ms).i32(0).u8(1).data()) + "\"}\n";
    };
    const std::string beat = "{\"msg_type\":65535,\"payload\":\"AAAAAA==\"}\n";
    // First beat dropped; 150 s opens the gate and counts; two beats counted; 99 s lies outside
    // [100, 200], closes the gate and is dropped; last beat dropped.
    Run(beat + time_line(150000) + beat + beat + time_line(99000) + beat);
    EXPECT_EQ(Counted(258).first, 1u);
    EXPECT_EQ(Counted(65535).first, 2u);
}

TEST_F(ConvertJsonTest, PayloadTextBeyondItsBufferIsRejected)
{
    Run("{\"msg_type\":2,\"payload\":\"" + std::string(1028, 'A') + "\"}\n"
        "{\"msg_type\":3,\"payload\":\"" + std::string(1024, 'A') + "\"}\n");
    EXPECT_EQ(Counted(2).first, 0u);
    // 1028 characters are rejected; 1024 decode to 768 bytes, plus 8 is 776.
    EXPECT_EQ(Counted(3), (std::pair<uint32_t, uint64_t>{1, 768 + 8}));
}

// The message log and the reports (need every writer)

class ConvertReportsTest : public ConvertRunTest {
protected:
    static std::vector<std::string> MsgLog() { return testsupport::split_lines(testsupport::read_file("run-msg.csv")); }
};

const std::string msg_header = "Sender ID,Msg ID (dec),Msg ID (hex),Msg Name,Msg Length [B],TOW [s],Data";

TEST_F(ConvertReportsTest, JsonLineIsLoggedWithItsSenderAndFrameLength)
{
    testsupport::write_file("run.qbp.json", "{\"payload\":\"" + gps_time_b64 + "\",\"msg_type\":258,\"sender\":42}\n"
                                            "{\"sender\":2147483648,\"msg_type\":258,\"payload\":\"" +
                                                gps_time_b64 + "\"}\n");
    ASSERT_EQ(Convert("run.qbp.json"), Outcome::Done);
    // The second line fails the sender range and is not logged; TOW 123456 ms shows as 123.456.
    EXPECT_EQ(MsgLog(), (std::vector<std::string>{msg_header, "42,258,0x0102,GPS TIME,19,123.456,Wk: 2000 (GNSS)"}));
}

TEST_F(ConvertReportsTest, BinaryFramesAndBadDataInInputOrder)
{
    std::vector<uint8_t> input = {'A', 'B'};
    const std::vector<uint8_t> time = frame(qbp::msg::GPS_TIME, 4660, Payload().u16(2000).u32(123456).i32(0).u8(1).data());
    input.insert(input.end(), time.begin(), time.end());
    input.push_back(0x55);  // a tail too short for a frame
    testsupport::write_bytes("run.qbp", input);
    ASSERT_EQ(Convert("run.qbp"), Outcome::Done);
    // Bad data and frames appear in input order; "41 42" is the hex of the leading 'A' and 'B'.
    EXPECT_EQ(MsgLog(), (std::vector<std::string>{msg_header, ",,,Bad Data,2,,PACKET ERROR | Data (hex): 41 42",
                                                  "4660,258,0x0102,GPS TIME,19,123.456,Wk: 2000 (GNSS)",
                                                  ",,,Bad Data,1,,PACKET ERROR | Data (hex): 55"}));
    // The trailing 0x55 is logged as bad data but kept out of the errors file.
    EXPECT_EQ(testsupport::read_file("run-errors.bin"), "AB");
}

TEST_F(ConvertReportsTest, TowRangeWithoutGpsTimeLogsOnlyBadData)
{
    // The range covers the whole week, but no GPS time ever opens the gate, so only the 'Z'
    // passes.
    options_.tow_range = {true, 0, 604799};
    std::vector<uint8_t> input = frame(qbp::msg::HEARTBEAT, 1, Payload().u32(0).data());
    input.push_back('Z');
    const std::vector<uint8_t> beat = frame(qbp::msg::HEARTBEAT, 1, Payload().u32(0).data());
    input.insert(input.end(), beat.begin(), beat.end());
    testsupport::write_bytes("run.qbp", input);
    ASSERT_EQ(Convert("run.qbp"), Outcome::Done);
    // With a range set, the message log sits in the sub-directory and carries the range in its own
    // name too.
    const std::string log = testsupport::read_file("run-[000000-604799]/run-[000000-604799]-msg.csv");
    EXPECT_EQ(testsupport::split_lines(log),
              (std::vector<std::string>{msg_header, ",,,Bad Data,1,,PACKET ERROR | Data (hex): 5A"}));
}

TEST_F(ConvertReportsTest, OutputThatCannotBeCreatedStopsTheOpening)
{
    // A directory named run.csv makes creating the navigation CSV fail.
    ASSERT_EQ(mkdir("run.csv", 0755), 0);  // in the way of the navigation CSV
    testsupport::write_file("run.qbp", "");
    testsupport::write_file("run-msg.csv", "previous");
    testing::internal::CaptureStdout();
    EXPECT_EQ(Convert("run.qbp", RecordProgress), Outcome::Failed);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "\nERROR: Cannot create output file run.csv\n");
    EXPECT_EQ(summary_.failure, "run.csv: cannot create: Is a directory");
    // The message log, opened before, is not put in place.
    EXPECT_EQ(testsupport::read_file("run-msg.csv"), "previous");
    // The run.csv listed is the blocking directory; nothing new was added.
    EXPECT_EQ(Files(), (std::vector<std::string>{"run-msg.csv", "run.csv", "run.qbp"}));
    // The failure happens before any progress is reported.
    EXPECT_TRUE(progress_calls.empty());
}

}  // namespace
