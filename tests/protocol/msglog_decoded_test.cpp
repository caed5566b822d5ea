// The message log fed as the conversion run feeds it: payloads through the
// decoder, then the record (or none) to the log.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "protocol/decoder.h"
#include "protocol/msglog.h"
#include "protocol/qbp_records.h"
#include "support/support.h"

namespace {

using testsupport::message_part;
using testsupport::Payload;
using testsupport::read_file;
using testsupport::split_lines;
using testsupport::TempDir;

alignas(std::max_align_t) unsigned char record[QBP_RECORD_BUFFER_SIZE];

// A binary frame: decoded under its GTM identifier, length with the 3 bytes
// of preamble and checksum.
void log_frame(uint16_t type, uint16_t sender, const std::vector<uint8_t>& payload)
{
    const std::vector<uint8_t> part = message_part(type, sender, payload);
    uint32_t from = 0;
    uint32_t gtm_id = 0;
    uint32_t size = sizeof record;
    GT_PROTO_QBP_Decode(part.data(), static_cast<uint32_t>(part.size()), &from, &gtm_id, record, &size);
    GT_PROTO_QBP_CSV_Line(from, gtm_id, size != 0 ? record : nullptr, static_cast<uint32_t>(part.size() + 3));
}

// A JSON line: the bare type as key, the length a frame would have.
void log_json(uint16_t type, uint16_t sender, const std::vector<uint8_t>& payload)
{
    uint32_t size = sizeof record;
    GT_PROTO_QBP_DecodeMsg(payload.data(), static_cast<uint32_t>(payload.size()), type, record, &size);
    GT_PROTO_QBP_CSV_Line(sender, type, size != 0 ? record : nullptr, static_cast<uint32_t>(payload.size() + 8));
}

TEST(MsgLogDecoded, LinesFromPayloads)
{
    TempDir dir;
    const std::string path = dir.file("decoded-msg.csv");
    ASSERT_EQ(GT_PROTO_QBP_CSV_Open(path.c_str()), 0u);

    const Payload gps_time = Payload().u16(2000).u32(123456).i32(0).u8(1);
    log_frame(QBP_MSG_GPS_TIME, 4660, gps_time);
    log_json(QBP_MSG_GPS_TIME, 4660, gps_time);
    log_frame(QBP_MSG_OBS, 4660,
              Payload().u32(100000).i32(0).u16(2000).u8(0x10)
                  .u32(1000000).i32(0).u8(0).i16(0).u8(0).u8(180).u8(0).u8(0x0F).u8(5).u8(0));
    log_frame(QBP_MSG_IMU_AUX, 4660, Payload().u8(1).i16(-32768).u8(0x21));
    log_json(QBP_MSG_MEAS_STATE, 4660, Payload().zeros(258));
    log_frame(QBP_MSG_LOG, 4660, Payload().u8(6).str("a\r\nb", false));
    log_frame(QBP_MSG_DGNSS_STATUS, 4660, Payload().u8(2).u16(15).u8(5).str("base\r\n", false));
    log_frame(1026, 4660, Payload().zeros(4));  // FWD: no record
    ASSERT_EQ(GT_PROTO_QBP_CSV_Close(), 0u);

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
