// The time of every epoch and inertial line over whole logs: one axis that
// never runs back, across gaps and week rollovers, that agrees with the UTC
// date and time the epochs carry, and with their GPS time less the GPS - UTC
// offset.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "model/assembler.h"
#include "model/report.h"
#include "support/assembler_support.h"
#include "support/support.h"
#include "util/gnss_time.h"

using namespace navdigest;

namespace {

using testsupport::TempDir;

struct Timed {
    Epoch epoch;
    RecordTime time;
};

class Clock : public EpochSink {
public:
    void epoch(const Epoch&) override { ADD_FAILURE() << "an epoch without its detail"; }
    void epoch_detail(const Epoch& e, const EpochDetail& d) override { epochs.push_back({e, *d.time}); }
    void inertial_detail(const InertialSample&, const RecordTime& t) override { lines.push_back(t); }
    std::vector<Timed> epochs;
    std::vector<RecordTime> lines;
};

struct LogCase {
    const char* name;
    // A log of the source tree, or made in a temporary directory by this
    // command of tools/ (writing "log.qbp"; @SOURCE@ is the source tree).
    const char* path;
    const char* command;
    bool rollover;
    bool inertial;
};

class RecordTimeOverLogs : public testing::TestWithParam<LogCase> {};

TEST_P(RecordTimeOverLogs, OneAxisThatAgreesWithTheEpochs)
{
    const LogCase& c = GetParam();
    TempDir dir;
    std::string path = testsupport::source_dir() + "/" + c.path;
    if (c.command != nullptr) {
        std::string command = c.command;
        const size_t source = command.find("@SOURCE@");
        if (source != std::string::npos) command.replace(source, 8, testsupport::source_dir());
        const std::string tool = command.substr(0, command.find(' '));
        const testsupport::RunResult r =
            testsupport::run_command(testsupport::tool_path(tool) + command.substr(tool.size()), dir.path());
        ASSERT_EQ(r.status, 0) << r.output;
        path = dir.file("log.qbp");
    }
    const std::vector<uint8_t> log = testsupport::read_bytes(path);
    ASSERT_FALSE(log.empty()) << path;
    Clock clock;
    const Options options;
    EpochAssembler assembler(options, clock);
    assembler.provide(STREAM_TIME);
    testsupport::feed_log(log, assembler);

    ASSERT_GT(clock.epochs.size(), 50u);
    int64_t previous = INT64_MIN;
    int64_t first = 0;
    size_t with_utc = 0;
    size_t from_message = 0;
    std::set<uint32_t> weeks;
    for (size_t i = 0; i < clock.epochs.size(); ++i) {
        SCOPED_TRACE("epoch " + std::to_string(i));
        const Epoch& e = clock.epochs[i].epoch;
        const RecordTime& t = clock.epochs[i].time;
        if (t.gps_week_valid) weeks.insert(t.gps_week);
        // Every epoch with a time of week has a time once a week is known.
        if (e.gps_tow_ms_valid && t.gps_week_valid) {
            EXPECT_TRUE(t.utc_valid);
        }
        if (!t.utc_valid) continue;
        if (with_utc++ == 0) first = t.utc_ms;
        EXPECT_GE(t.utc_ms, previous);
        if (c.rollover && previous != INT64_MIN) {
            EXPECT_LE(t.utc_ms - previous, 2000);
        }
        previous = t.utc_ms;
        if (t.utc_source != UtcSource::Message) continue;
        ++from_message;
        // The epoch's own date and time, to the millisecond.
        const UtcDateTime u = unix_ms_to_utc(t.utc_ms);
        EXPECT_EQ(u.year, e.utc_year);
        EXPECT_EQ(u.month, e.utc_month);
        EXPECT_EQ(u.day, e.utc_day);
        EXPECT_EQ(u.hour, e.utc_hour);
        EXPECT_EQ(u.minute, e.utc_min);
        EXPECT_EQ(u.second * 1000 + u.millisecond, static_cast<uint32_t>(std::llround(e.utc_sec * 1000)));
        // And its GPS time less the offset the log shows.
        if (t.gps_week_valid && t.week_source != WeekSource::Utc) {
            EXPECT_EQ(gps_to_unix_ms(t.gps_week, e.gps_tow_ms, t.gps_utc_offset_s), t.utc_ms);
        }
        if (HasFailure()) return;
    }
    EXPECT_GT(with_utc, clock.epochs.size() / 2);
    EXPECT_GT(from_message, 0u);
    EXPECT_EQ(weeks.size(), c.rollover ? 2u : 1u);

    if (!c.inertial) return;
    ASSERT_GT(clock.lines.size(), clock.epochs.size());
    int64_t previous_line = INT64_MIN;
    for (const RecordTime& t : clock.lines) {
        if (!t.gps_tow_ms_valid) continue;
        ASSERT_TRUE(t.utc_valid);
        EXPECT_GE(t.utc_ms, previous_line);
        EXPECT_GE(t.utc_ms, first - 2000);
        EXPECT_LE(t.utc_ms, previous + 2000);
        previous_line = t.utc_ms;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Logs, RecordTimeOverLogs,
    testing::Values(LogCase{"SynthesisedDrive", "examples/drive.qbp", nullptr, false, true},
                    LogCase{"SynthesisedRollover", "", "qbpsynth -o log.qbp --rate 10 --seconds 60 --imu-rate 40 "
                            "--faults rollover,gap", true, true},
                    LogCase{"RealMultiGnss", "examples/real/multi-gnss-1hz.qbp", nullptr, false, false},
                    LogCase{"RealWithGap", "examples/real/rtk-10hz.qbp", nullptr, false, false},
                    LogCase{"RealRollover", "", "nmea2qbp -o log.qbp --start-week 2300 --start-tow 604780 "
                            "@SOURCE@/tests/data/real-nmea/haicom-305N.nmea", true, false}),
    [](const testing::TestParamInfo<LogCase>& info) { return std::string(info.param.name); });

}  // namespace
