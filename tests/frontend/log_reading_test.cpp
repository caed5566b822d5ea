/*
 * Drives LogReading, which reads a binary or JSON log and hands its epochs, inertial samples, bad
 * bytes and bad lines to a LogSink without writing any file. The Recorder sink keeps what each
 * call hands over, so each test can compare it with the bytes it built, with the reading's summary
 * and statistics, or with what a Conversion of the same log counts. Failures, the log-name check
 * and a stop asked for before the run are covered too.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <string>
#include <vector>

#include "navdigest.h"
#include "protocol/parser.h"
#include "support/support.h"

using namespace testsupport;

namespace {

// Counts what a reading hands on, and keeps the bad data and lines.
class Recorder : public navdigest::LogSink {
public:
    // Answers streams() with the bits given here; the default 0 asks for none.
    explicit Recorder(uint32_t streams = 0) : streams_(streams) {}
    uint32_t streams() const override { return streams_; }
    // An epoch without a valid time of week is kept as 0, so tows still holds one entry per epoch.
    void epoch(const navdigest::Epoch& e) override { tows.push_back(e.gps_tow_ms_valid ? e.gps_tow_ms : 0); }
    void epoch_detail(const navdigest::Epoch& e, const navdigest::EpochDetail& detail) override
    {
        // Detailed epochs go through epoch() too, so tows has every epoch whichever call delivered
        // it, and signals sums the tracked signal counts.
        epoch(e);
        if (detail.signals != nullptr) signals += detail.signals->count;
    }
    void inertial(const navdigest::InertialSample&) override { ++inertial_lines; }
    void inertial_detail(const navdigest::InertialSample&, const navdigest::RecordTime&) override
    {
        ++inertial_lines;
    }
    void bad_data(uint64_t offset, uint32_t length, uint32_t code) override
    {
        bad.push_back({offset, length, code});
    }
    void bad_line(uint32_t line, uint64_t offset, uint32_t length, bool not_json) override
    {
        lines.push_back({line, offset, length, not_json});
    }

    struct Bad {
        uint64_t offset;
        uint32_t length;
        uint32_t code;
    };
    struct Line {
        uint32_t line;
        uint64_t offset;
        uint32_t length;
        bool not_json;
    };
    std::vector<uint32_t> tows;
    uint32_t signals = 0;
    uint32_t inertial_lines = 0;
    std::vector<Bad> bad;
    std::vector<Line> lines;

private:
    const uint32_t streams_;
};

std::vector<uint8_t> gps_time_frame(uint32_t tow_ms)
{
    return frame(258, 4660, Payload().u16(2000).u32(tow_ms).i32(0).u8(1));
}

void append(std::vector<uint8_t>& to, const std::vector<uint8_t>& bytes)
{
    to.insert(to.end(), bytes.begin(), bytes.end());
}

TEST(LogReading, EpochsAndBadBytesWithTheirOffsetsAndNoFileWritten)
{
    TempDir dir;
    std::vector<uint8_t> log = gps_time_frame(1000);
    // The junk starts right after the first frame, so its expected offset is that frame's size; it
    // is not a message, so three frames give three messages and three error bytes.
    const uint64_t junk_at = log.size();
    append(log, {0x01, 0x02, 0x03});
    append(log, gps_time_frame(2000));
    append(log, gps_time_frame(3000));
    write_bytes(dir.file("run.qbp"), log);

    navdigest::LogReading reading(dir.file("run.qbp"), {});
    Recorder sink;
    ASSERT_EQ(reading.run(sink), navdigest::Outcome::Done);
    EXPECT_EQ(sink.tows, (std::vector<uint32_t>{1000, 2000, 3000}));
    ASSERT_EQ(sink.bad.size(), 1u);
    EXPECT_EQ(sink.bad[0].offset, junk_at);
    EXPECT_EQ(sink.bad[0].length, 3u);
    EXPECT_EQ(sink.bad[0].code, navdigest::qbp::PACKET_ERROR);
    EXPECT_EQ(reading.summary().epochs, 3u);
    EXPECT_EQ(reading.summary().error_bytes, 3u);
    EXPECT_EQ(reading.summary().messages, 3u);
    navdigest::StatsFigures figures;
    // statistics() gives figures after this complete reading; the stopped reading below gets
    // false.
    ASSERT_TRUE(reading.statistics(figures));
    EXPECT_EQ(figures.data.first_tow_ms, 1000u);
    EXPECT_EQ(figures.data.last_tow_ms, 3000u);
    // Only the log is in the directory: nothing was written.
    EXPECT_EQ(list_dir(dir.path()), (std::vector<std::string>{"run.qbp"}));
}

TEST(LogReading, TheSampleDriveGivesWhatItsConversionCounts)
{
    const std::string drive = std::string(NAVDIGEST_SOURCE_DIR) + "/examples/drive.qbp";
    navdigest::LogReading reading(drive, {});
    // Asks for time and signals so that epochs come through epoch_detail with their signals to
    // sum.
    Recorder sink(navdigest::STREAM_TIME | navdigest::STREAM_SIGNALS);
    ASSERT_EQ(reading.run(sink), navdigest::Outcome::Done);
    TempDir out;
    navdigest::Options options;
    options.output_dir = out.path();
    navdigest::Conversion conversion(drive, options);
    ASSERT_EQ(conversion.run(), navdigest::Outcome::Done);
    // The reading and a full conversion of the sample must count the same epochs, valid bytes and
    // errors, with one bad_data call per error.
    EXPECT_EQ(reading.summary().epochs, conversion.summary().epochs);
    EXPECT_EQ(reading.summary().valid_bytes, conversion.summary().valid_bytes);
    EXPECT_EQ(reading.summary().error_count, conversion.summary().error_count);
    EXPECT_EQ(sink.bad.size(), conversion.summary().error_count);
    EXPECT_GT(sink.signals, 0u);
    EXPECT_GT(sink.inertial_lines, 0u);
}

TEST(LogReading, JsonLinesThatCannotBeReadAreNamedByLineAndOffset)
{
    TempDir dir;
    const std::string good = R"({"sender":4660,"msg_type":258,"payload":"0AcAAAAAAAAAAAE="})";
    // Three lines: a good message, a line cut off inside its JSON, and a JSON line with message
    // type 70000.
    const std::string lines = good + "\n{\"sender\":4660,\n" + R"({"sender":4660,"msg_type":70000,"payload":"AA=="})" + "\n";
    write_file(dir.file("run.qbp.json"), lines);
    navdigest::LogReading reading(dir.file("run.qbp.json"), {});
    Recorder sink;
    ASSERT_EQ(reading.run(sink), navdigest::Outcome::Done);
    ASSERT_EQ(sink.lines.size(), 2u);
    EXPECT_EQ(sink.lines[0].line, 2u);
    EXPECT_EQ(sink.lines[0].offset, good.size() + 1);
    EXPECT_EQ(sink.lines[0].length, 16u);  // with its line end
    EXPECT_TRUE(sink.lines[0].not_json);
    EXPECT_EQ(sink.lines[1].line, 3u);
    // The third line is reported too, but as JSON, so not_json is false.
    EXPECT_FALSE(sink.lines[1].not_json);
}

TEST(LogReading, FailuresSayWhy)
{
    TempDir dir;
    Recorder sink;
    navdigest::LogReading missing(dir.file("gone.qbp"), {});
    EXPECT_EQ(missing.run(sink), navdigest::Outcome::Failed);
    // A missing file fails with ENOENT and the failure text names the file.
    EXPECT_EQ(missing.error(), ENOENT);
    EXPECT_NE(missing.summary().failure.find("gone.qbp"), std::string::npos);

    write_file(dir.file("notes.txt"), "text\n");
    navdigest::LogReading text(dir.file("notes.txt"), {});
    EXPECT_EQ(text.run(sink), navdigest::Outcome::Failed);
    // A name that is not a log fails without a system error, so error() is 0; is_log_name takes
    // the extension in any case and with a directory in front.
    EXPECT_EQ(text.error(), 0);
    EXPECT_FALSE(navdigest::LogReading::is_log_name("notes.txt"));
    EXPECT_TRUE(navdigest::LogReading::is_log_name("RUN.QBP"));
    EXPECT_TRUE(navdigest::LogReading::is_log_name("dir/run.qbp.json"));
}

TEST(LogReading, TheStopFlagStopsIt)
{
    TempDir dir;
    std::vector<uint8_t> log;
    for (uint32_t i = 0; i < 2000; ++i) append(log, gps_time_frame(i * 100));
    write_bytes(dir.file("run.qbp"), log);
    // The stop is set before run, so no epoch reaches the sink.
    const std::atomic<bool> stop{true};
    navdigest::LogReading reading(dir.file("run.qbp"), {});
    Recorder sink;
    EXPECT_EQ(reading.run(sink, &stop), navdigest::Outcome::Stopped);
    EXPECT_TRUE(sink.tows.empty());
    navdigest::StatsFigures figures;
    EXPECT_FALSE(reading.statistics(figures));
}

}  // namespace
