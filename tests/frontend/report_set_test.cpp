/*
 * Checks how ReportSet shares epochs and inertial samples among its reports by the streams each
 * asks for. Four rows build Listener reports, each tied to a global Calls record and a stream
 * mask; the set is made from them, opened, fed two detailed epochs and one timed inertial sample,
 * and the records show which call each report received.
 */
#include <gtest/gtest.h>

#include <string>

#include "frontend/report_set.h"
#include "model/assembler.h"
#include "protocol/counters.h"
#include "protocol/message_hub.h"

using namespace navdigest;

namespace {

// What each kind of report below was handed.
struct Calls {
    int epochs = 0;
    int detailed_epochs = 0;
    int lines = 0;
    int timed_lines = 0;
    bool signals = false;
    bool sky = false;
};

Calls plain_calls, signals_calls, timed_calls, sky_calls;

// The Calls record and the mask are template arguments because a row's factory is a plain function
// pointer with nothing to capture; each instantiation is its own report class.
template <Calls& calls, uint32_t asked>
class Listener : public Report {
public:
    bool open(const char*) override { return true; }
    uint32_t streams() const override { return asked; }
    void epoch(const Epoch&) override { ++calls.epochs; }
    void epoch_detail(const Epoch&, const EpochDetail& d) override
    {
        ++calls.detailed_epochs;
        calls.signals = d.signals != nullptr;
        calls.sky = d.sky != nullptr;
    }
    void inertial(const InertialSample&) override { ++calls.lines; }
    void inertial_detail(const InertialSample&, const RecordTime&) override { ++calls.timed_lines; }
    int close() override { return 0; }
    int publish() override { return 0; }
    void discard() override {}
};

template <Calls& calls, uint32_t asked>
std::unique_ptr<Report> make_listener(const ReportContext&)
{
    return std::make_unique<Listener<calls, asked>>();
}

const ReportRow rows[] = {
    {"plain", "-a", ".x", 0, false, {}, make_listener<plain_calls, STREAM_EPOCHS | STREAM_INERTIAL>},
    {"signals", "-b", ".x", 0, false, {}, make_listener<signals_calls, STREAM_SIGNALS | STREAM_INERTIAL>},
    {"timed", "-c", ".x", 0, false, {}, make_listener<timed_calls, STREAM_TIME | STREAM_INERTIAL>},
    {"sky at the end", "-d", ".x", 0, true, {}, make_listener<sky_calls, STREAM_SKY>},
};

TEST(ReportSet, DetailGoesToTheReportsThatAskForIt)
{
    const Options options;
    ReportSet set;
    EpochAssembler assembler(options, set);
    MessageCounters counters;
    MessageHub hub(options, assembler, counters);
    StatsAccumulator stats;
    NameParts parts{};
    set.make(rows, {options, "run.qbp", hub, stats}, parts);
    // The report made at the end listens from the start.
    EXPECT_EQ(set.detail_streams(), STREAM_SKY);
    ASSERT_TRUE(set.open()) << set.failure();
    // After open the mask is the union of the detail bits asked for, SIGNALS, TIME and SKY; the
    // EPOCHS and INERTIAL bits of the rows do not appear in it.
    EXPECT_EQ(set.detail_streams(), STREAM_SIGNALS | STREAM_TIME | STREAM_SKY);

    const Epoch epoch{};
    const InertialSample sample{};
    const RecordTime time{};
    TrackedSignals signals{};
    // Time and signals are given but no sky, so sky_calls is handed a null sky although it asked
    // for it.
    const EpochDetail detail{&time, &signals, nullptr};
    set.epoch_detail(epoch, detail);
    set.epoch_detail(epoch, detail);
    set.inertial_detail(sample, time);
    EXPECT_EQ(set.epochs(), 2u);
    EXPECT_EQ(stats.data().epochs, 2u);  // the statistics count them too

    // The plain report asked for no detail, so it gets each epoch without it.
    EXPECT_EQ(plain_calls.epochs, 2);
    EXPECT_EQ(plain_calls.detailed_epochs, 0);
    EXPECT_EQ(plain_calls.lines, 1);
    EXPECT_EQ(signals_calls.epochs, 0);
    EXPECT_EQ(signals_calls.detailed_epochs, 2);
    EXPECT_TRUE(signals_calls.signals);
    EXPECT_FALSE(signals_calls.sky);
    EXPECT_EQ(signals_calls.lines, 1);  // its lines without their time
    EXPECT_EQ(signals_calls.timed_lines, 0);
    // STREAM_TIME is what turns an inertial sample into the timed call.
    EXPECT_EQ(timed_calls.detailed_epochs, 2);
    EXPECT_EQ(timed_calls.lines, 0);
    EXPECT_EQ(timed_calls.timed_lines, 1);
    EXPECT_EQ(sky_calls.detailed_epochs, 2);
    EXPECT_EQ(sky_calls.lines + sky_calls.timed_lines, 0);  // it did not ask for them
    set.close();
}

}  // namespace
