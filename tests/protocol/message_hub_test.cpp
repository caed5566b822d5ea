#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "model/assembler.h"
#include "model/qbp_records.h"
#include "protocol/counters.h"
#include "protocol/message_hub.h"
#include "protocol/parser.h"
#include "support/support.h"

using namespace navdigest;

namespace {

using testsupport::message_part;
using testsupport::Payload;

class NoEpochs : public EpochSink {
public:
    void epoch(const Epoch&) override {}
};

// The message hub of a conversion, with its counters and assembler, and no
// message log.
struct Hub {
    explicit Hub(const Options& o) : options(o) {}
    Options options;
    MessageCounters counters;
    NoEpochs no_epochs;
    EpochAssembler assembler{options, no_epochs};
    MessageHub hub{options, assembler, counters};
};

struct GateStep {
    uint32_t msg_type;
    uint32_t tow_ms;
    uint8_t flags;
    bool passes;
};

// Feeds each step as a JSON message whose payload reads as a GPS time with
// the time of week and flags given, and tells from the counters whether it
// passed the logging gate.
bool RunGate(const Options& options, const std::vector<GateStep>& steps)
{
    Hub hub(options);
    for (size_t i = 0; i < steps.size(); ++i) {
        const std::vector<uint8_t> payload = Payload().u16(2000).u32(steps[i].tow_ms).i32(0).u8(steps[i].flags);
        const uint64_t before = hub.counters.totals().valid_length;
        hub.hub.json_message({1, steps[i].msg_type, payload.data(), static_cast<uint32_t>(payload.size())});
        const bool passes = hub.counters.totals().valid_length != before;
        if (passes != steps[i].passes) {
            ADD_FAILURE() << "step " << i;
            return false;
        }
    }
    return true;
}

TEST(HubLogGate, FollowsTheGpsTimeWithATimeSource)
{
    Options options;
    options.tow_range = {true, 100, 200};
    EXPECT_TRUE(RunGate(options, {
                                     {qbp::msg::POS_LLA, 150000, 1, false},    // closed until a GPS time
                                     {qbp::msg::GPS_TIME, 150000, 0, false},   // no time source: ignored
                                     {qbp::msg::GPS_TIME, 99999, 1, false},
                                     {qbp::msg::GPS_TIME, 100000, 1, true},
                                     {qbp::msg::POS_LLA, 500000, 1, true},     // only GPS time moves it
                                     {qbp::msg::UTC_TIME, 500000, 1, true},
                                     {qbp::msg::GPS_TIME, 199999, 2, true},
                                     {qbp::msg::GPS_TIME, 200000, 4, false},
                                     {qbp::msg::GPS_TIME, 150000, 8, false},   // bit 3 is no time source
                                 }));
}

TEST(HubLogGate, RangeOverTheEndOfTheWeekAndNoRange)
{
    Options options;
    options.tow_range = {true, 604000, 100};
    EXPECT_TRUE(RunGate(options, {
                                     {qbp::msg::GPS_TIME, 604000000, 1, true},
                                     {qbp::msg::GPS_TIME, 100000, 1, false},
                                     {qbp::msg::GPS_TIME, 99999, 1, true},
                                     {qbp::msg::GPS_TIME, 603999999, 1, false},
                                 }));
    Options empty_range;
    empty_range.tow_range = {true, 100, 100};
    EXPECT_TRUE(RunGate(empty_range, {{qbp::msg::GPS_TIME, 100000, 1, false}}));
    const Options none;
    EXPECT_TRUE(RunGate(none, {{qbp::msg::POS_LLA, 0, 0, true}, {qbp::msg::GPS_TIME, 0, 0, true}}));
}

TEST(Hub, FramesAndJsonMessagesAreCountedUnderTheirOwnKeys)
{
    Hub h{Options{}};
    const std::vector<uint8_t> payload = Payload().u16(2000).u32(1000).i32(0).u8(1);
    const std::vector<uint8_t> part = message_part(qbp::msg::GPS_TIME, 7, payload);
    h.hub.frame(part.data(), static_cast<uint32_t>(part.size()), static_cast<uint32_t>(part.size() + 3));
    h.hub.json_message({7, qbp::msg::GPS_TIME, payload.data(), static_cast<uint32_t>(payload.size())});
    // A frame counts under its identifier with the family tag, a JSON line
    // under the bare type; both with the length of the whole frame.
    ASSERT_EQ(h.counters.entry_count(), 2u);
    EXPECT_EQ(h.counters.entries()[0].id, MESSAGE_FAMILY_QBP + qbp::msg::GPS_TIME);
    EXPECT_EQ(h.counters.entries()[0].bytes, 19u);
    EXPECT_EQ(h.counters.entries()[1].id, qbp::msg::GPS_TIME);
    EXPECT_EQ(h.counters.entries()[1].bytes, 19u);

    const uint8_t junk[] = {'x', 'y'};
    h.hub.bad_data(qbp::PACKET_ERROR, junk, sizeof junk);
    EXPECT_EQ(h.counters.totals().error_count, 1u);
    EXPECT_EQ(h.counters.totals().error_length, 2u);
    EXPECT_EQ(h.counters.totals().valid_length, 38u);
}

}  // namespace
