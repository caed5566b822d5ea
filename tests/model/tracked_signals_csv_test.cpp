// The tracked signals of every epoch against the fixed columns of the
// tracking CSV, over whole logs: wherever the CSV has a satellite and band,
// the signals hold the same C/N0, and where it has none, they hold none.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "model/assembler.h"
#include "model/report.h"
#include "support/assembler_support.h"
#include "support/support.h"
#include "writers/csv/csv_trk.h"

using namespace navdigest;

namespace {

using testsupport::TempDir;

// Hands every epoch to the tracking CSV and keeps the signals of those that
// give a CSV line.
class Collector : public EpochSink {
public:
    explicit Collector(TrackingCsvReport& csv) : csv_(csv) {}
    void epoch(const Epoch&) override { ADD_FAILURE() << "an epoch without its detail"; }
    void epoch_detail(const Epoch& epoch, const EpochDetail& detail) override
    {
        csv_.epoch(epoch);
        ASSERT_NE(detail.signals, nullptr);
        if (!epoch.svs_tracked_valid) return;
        const TrackedSignals& s = *detail.signals;
        EXPECT_EQ(s.dropped, 0u);
        lines.emplace_back(s.signals, s.signals + s.count);
    }
    std::vector<std::vector<TrackedSignal>> lines;

private:
    TrackingCsvReport& csv_;
};

std::string cn0_text(float cn0)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.1f", cn0);
    return text;
}

// The C/N0 columns of the tracking CSV, in their order.
struct Block {
    GnssSystem system;
    uint32_t satellites;
    std::vector<uint8_t> band_codes[2];
};
const Block blocks[] = {
    {GnssSystem::Gps, 32, {{0, 5}, {1, 6}}},
    {GnssSystem::Glonass, 14, {{3}, {4}}},
    {GnssSystem::Galileo, 36, {{14}, {20}}},
    {GnssSystem::BeiDou, 36, {{12}, {13}}},
};
constexpr size_t FIRST_CN0_COLUMN = 13;

// The tracking CSV keys GLONASS by slot, the others by satellite number.
uint32_t column_key(const TrackedSignal& s)
{
    return s.system == GnssSystem::Glonass ? s.glo_slot : s.sat;
}

struct Tally {
    size_t cells = 0;     // C/N0 cells with a value
    size_t beyond = 0;    // signals that no fixed column holds
};

void compare_line(const std::vector<std::string>& row, const std::vector<TrackedSignal>& signals, Tally& tally)
{
    size_t column = FIRST_CN0_COLUMN;
    size_t in_columns = 0;
    for (const Block& block : blocks) {
        for (uint32_t sat = 1; sat <= block.satellites; ++sat) {
            for (const std::vector<uint8_t>& codes : block.band_codes) {
                std::vector<std::string> values;
                for (const TrackedSignal& s : signals) {
                    if (s.system != block.system || column_key(s) != sat) continue;
                    if (std::find(codes.begin(), codes.end(), s.code) == codes.end()) continue;
                    values.push_back(cn0_text(s.cn0_dbhz));
                }
                in_columns += values.size();
                const std::string& cell = row.at(column++);
                if (values.empty()) {
                    EXPECT_EQ(cell, "") << gnss_system_name(block.system) << " " << sat;
                    continue;
                }
                ++tally.cells;
                // Two codes of one band (L1C and L1P) share a column: it holds
                // the one that came last.
                EXPECT_NE(std::find(values.begin(), values.end(), cell), values.end())
                    << gnss_system_name(block.system) << " " << sat << ": " << cell;
                if (values.size() == 1) {
                    EXPECT_EQ(cell, values[0]);
                }
            }
        }
    }
    // The one SBAS satellite of the CSV is among the signals, with its value.
    const std::string& sbas_sv = row.at(column);
    const std::string& sbas_cn0 = row.at(column + 1);
    size_t sbas = 0;
    bool found = false;
    for (const TrackedSignal& s : signals) {
        if (s.system != GnssSystem::Sbas) continue;
        ++sbas;
        if (std::to_string(s.sat) == sbas_sv && cn0_text(s.cn0_dbhz) == sbas_cn0) found = true;
    }
    EXPECT_EQ(sbas_sv.empty(), sbas == 0);
    if (sbas != 0) {
        EXPECT_TRUE(found) << "SBAS " << sbas_sv;
        ++in_columns;
    }
    tally.beyond += signals.size() - in_columns;
}

struct LogCase {
    const char* name;
    const char* path;  // below the source tree
    bool signals_beyond_columns;
};

class TrackedSignalsCsv : public testing::TestWithParam<LogCase> {};

TEST_P(TrackedSignalsCsv, SameValuesAsTheFixedColumns)
{
    TempDir dir;
    const std::string csv_path = dir.file("trk.csv");
    TrackingCsvReport csv;
    ASSERT_TRUE(csv.open(csv_path.c_str()));
    Collector collector(csv);
    const Options options;
    EpochAssembler assembler(options, collector);
    assembler.provide(STREAM_SIGNALS);
    const std::vector<uint8_t> log = testsupport::read_bytes(testsupport::source_dir() + "/" + GetParam().path);
    ASSERT_FALSE(log.empty());
    testsupport::feed_log(log, assembler);
    ASSERT_EQ(csv.close(), 0);
    ASSERT_EQ(csv.publish(), 0);

    const std::vector<std::vector<std::string>> rows = testsupport::csv_rows(csv_path);
    ASSERT_EQ(rows.size(), collector.lines.size());
    ASSERT_GT(rows.size(), 10u);
    Tally tally;
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE("tracking CSV line " + std::to_string(i + 2));
        compare_line(rows[i], collector.lines[i], tally);
        if (HasFailure()) return;
    }
    EXPECT_GT(tally.cells, rows.size());
    RecordProperty("cells", static_cast<int>(tally.cells));
    RecordProperty("signals_beyond_columns", static_cast<int>(tally.beyond));
    if (GetParam().signals_beyond_columns)
        EXPECT_GT(tally.beyond, 0u);
    else
        EXPECT_EQ(tally.beyond, 0u);
}

INSTANTIATE_TEST_SUITE_P(Logs, TrackedSignalsCsv,
                         testing::Values(LogCase{"SynthesisedDrive", "examples/drive.qbp", true},
                                         LogCase{"RealMultiGnss", "examples/real/multi-gnss-1hz.qbp", true},
                                         LogCase{"RealGpsOnly", "examples/real/moving-1hz.qbp", false}),
                         [](const testing::TestParamInfo<LogCase>& info) { return std::string(info.param.name); });

}  // namespace
