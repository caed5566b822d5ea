// The message log fed as a conversion feeds it: frames and JSON messages
// through the message hub, which decodes them and logs the record (or none).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/assembler.h"
#include "protocol/counters.h"
#include "protocol/message_hub.h"
#include "protocol/msglog.h"
#include "support/support.h"

using namespace navdigest;

namespace {

using testsupport::message_part;
using testsupport::Payload;
using testsupport::read_file;
using testsupport::split_lines;
using testsupport::TempDir;

class NoEpochs : public EpochSink {
public:
    void epoch(const Epoch&) override {}
};

// The message hub of a conversion with its log, without a TOW range.
class Hub {
public:
    explicit Hub(MessageLog& log) { hub.log_to(&log); }

    // A binary frame: its message part, its length with the 3 bytes of
    // preamble and checksum.
    void frame(uint16_t type, uint16_t sender, const std::vector<uint8_t>& payload)
    {
        const std::vector<uint8_t> part = message_part(type, sender, payload);
        hub.frame(part.data(), static_cast<uint32_t>(part.size()), static_cast<uint32_t>(part.size() + 3));
    }
    // A JSON line's message.
    void json(uint16_t type, uint16_t sender, const std::vector<uint8_t>& payload)
    {
        hub.json_message({sender, type, payload.data(), static_cast<uint32_t>(payload.size())});
    }

    Options options;
    MessageCounters counters;
    NoEpochs no_epochs;
    EpochAssembler assembler{options, no_epochs};
    MessageHub hub{options, assembler, counters};
};

TEST(MsgLogDecoded, LinesFromPayloads)
{
    TempDir dir;
    const std::string path = dir.file("decoded-msg.csv");
    MessageLog log;
    ASSERT_TRUE(log.open(path.c_str()));
    Hub hub(log);

    const Payload gps_time = Payload().u16(2000).u32(123456).i32(0).u8(1);
    hub.frame(qbp::msg::GPS_TIME, 4660, gps_time);
    hub.json(qbp::msg::GPS_TIME, 4660, gps_time);
    hub.frame(qbp::msg::OBS, 4660,
              Payload().u32(100000).i32(0).u16(2000).u8(0x10)
                  .u32(1000000).i32(0).u8(0).i16(0).u8(0).u8(180).u8(0).u8(0x0F).u8(5).u8(0));
    hub.frame(qbp::msg::IMU_AUX, 4660, Payload().u8(1).i16(-32768).u8(0x21));
    hub.json(qbp::msg::MEAS_STATE, 4660, Payload().zeros(258));
    hub.frame(qbp::msg::LOG, 4660, Payload().u8(6).str("a\r\nb", false));
    hub.frame(qbp::msg::DGNSS_STATUS, 4660, Payload().u8(2).u16(15).u8(5).str("base\r\n", false));
    hub.frame(1026, 4660, Payload().zeros(4));  // FWD: no record
    ASSERT_EQ(log.close(), 0);
    ASSERT_EQ(log.publish(), 0);

    const std::vector<std::string> expected = {
        "Sender ID,Msg ID (dec),Msg ID (hex),Msg Name,Msg Length [B],TOW [s],Data",
        "4660,258,0x0102,GPS TIME,19,123.456,Wk: 2000 (GNSS)",
        "4660,258,0x0102,GPS TIME,19,123.456,Wk: 2000 (GNSS)",
        "4660,74,0x004A,OBS,36,100.000,Msg 1 of 1 (1) [G5-L1C:PCDAr:45.0]",
        "4660,2305,0x0901,IMU AUX,12,,Acc: 4 g | Gyr: 500 deg/s",
        "4660,97,0x0061,MEAS STATE,266,,Total SVs: 0 | L1: 0 | L2: 0 | G1: 0 | G2: 0 | E1: 0 | E2: 0 | B1: 0 | "
        "B2: 0 | SBAS: 0",
        "4660,1025,0x0401,LOG,13,,INFO: \"ab\"",
        "4660,65282,0xFF02,DGNSS STATUS,18,,RTK | Signals: 5 | Latency: 1.5 s | \"base\"",
        "4660,1026,0x0402,FWD,12,,",
    };
    EXPECT_EQ(split_lines(read_file(path)), expected);
}

}  // namespace
