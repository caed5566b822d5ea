/*
 * Tests the qbpsynth log generator by running it and reading back what it writes. Binary logs go
 * through the project's parse_log and qbp::decode_payload; JSON logs are parsed line by line, with
 * the base64 payload of each line decoded. The tests check that a seed reproduces the same bytes,
 * and which message types a drive holds and how often. They also check UTC against GPS time and
 * week rollover. Further tests show that injected faults are the only bytes the parser rejects,
 * that JSON carries the same frames, and that size mode meets its target.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "protocol/decoder.h"
#include "model/qbp_records.h"
#include "support/support.h"
#include "util/base64.h"
#include "util/gnss_time.h"

using namespace navdigest;

using namespace testsupport;

namespace {

struct Message {
    uint32_t type;
    uint32_t sender;
    std::vector<uint8_t> payload;
};

// bad and tail hold what parse_log reports beside its frames.
struct Parsed {
    std::vector<Message> messages;
    std::vector<uint8_t> bad;
    uint32_t tail = 0;
};

Parsed parse_binary(const std::vector<uint8_t>& log)
{
    const ParsedLog parsed = parse_log(log);
    Parsed out{{}, parsed.bad, parsed.tail};
    for (const LogFrame& f : parsed.frames) out.messages.push_back({f.type, f.sender, f.payload});
    return out;
}

// The number starts three characters past the key: its two quotes and the colon. A missing key
// gives 0, and stoul throws if no digits follow.
uint32_t json_number(const std::string& line, const std::string& key)
{
    const size_t at = line.find("\"" + key + "\":");
    return at == std::string::npos ? 0 : static_cast<uint32_t>(std::stoul(line.substr(at + key.size() + 3)));
}

std::vector<Message> parse_json(const std::string& text)
{
    std::vector<Message> messages;
    for (const std::string& line : split_lines(text, "\n")) {
        const size_t at = line.find("\"payload\":\"");
        if (at == std::string::npos) continue;
        // 11 is the length of "payload":" with its quotes.
        const size_t start = at + 11;
        const size_t end = line.find('"', start);
        if (end == std::string::npos) continue;
        Message m;
        m.type = json_number(line, "msg_type");
        m.sender = json_number(line, "sender");
        // size goes in as the buffer's capacity and comes back as the decoded length. A non-zero
        // return skips the line, which would leave the message counts unequal.
        m.payload.resize(1024);
        uint32_t size = 1024;
        if (base64::decode(line.data() + start, static_cast<uint32_t>(end - start), m.payload.data(), &size))
            continue;
        m.payload.resize(size);
        messages.push_back(m);
    }
    return messages;
}

std::vector<uint8_t> synthesise(const TempDir& dir, const std::string& name, const std::string& options)
{
    const RunResult r = run_command(tool_path("qbpsynth") + " -o " + name + " " + options, dir.path());
    // EXPECT only, so the file is read and returned even after a failed run.
    EXPECT_EQ(r.status, 0) << r.output;
    return read_bytes(dir.file(name));
}

// Decodes into the caller's record and returns a reference into it, valid until the next decode
// into the same record. std::get throws if the type decoded is not R.
template <typename R>
const R& decode(const Message& m, qbp::Record& record)
{
    EXPECT_EQ(qbp::decode_payload(m.payload.data(), static_cast<uint32_t>(m.payload.size()), m.type, record), 0u)
        << m.type;
    return std::get<R>(record);
}

TEST(Qbpsynth, SameSeedSameBytesOtherSeedOtherBytes)
{
    TempDir dir;
    const auto a = synthesise(dir, "a.qbp", "--seconds 20 --seed 3");
    const auto b = synthesise(dir, "b.qbp", "--seconds 20 --seed 3");
    const auto c = synthesise(dir, "c.qbp", "--seconds 20 --seed 4");
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
}

TEST(Qbpsynth, DriveDecodesWithEveryFrameIntactAndTheScenarioFields)
{
    TempDir dir;
    // 10 Hz for 130 s gives 1300 epochs.
    const Parsed log = parse_binary(synthesise(dir, "drive.qbp", "--rate 10 --seconds 130 --seed 9"));
    EXPECT_TRUE(log.bad.empty());
    EXPECT_EQ(log.tail, 0u);

    std::map<uint32_t, uint32_t> counts;
    std::set<uint32_t> fix_modes, ins_modes;
    std::vector<uint32_t> tows;
    std::map<std::string, std::string> settings;
    qbp::Record buf;
    // One flag per constellation, keyed by signal code.
    bool constellations[5] = {};
    for (const Message& m : log.messages) {
        ++counts[m.type];
        switch (m.type) {
        case qbp::msg::GPS_TIME: {
            const auto& t = decode<qbp::GpsTime>(m, buf);
            // The low three flag bits of every GPS time message must be 1.
            EXPECT_EQ(t.flags & 7, 1);
            tows.push_back(t.tow_ms);
            break;
        }
        case qbp::msg::POS_LLA: {
            const auto& p = decode<qbp::PosLla>(m, buf);
            fix_modes.insert(p.flags & 7);
            // The INS mode sits in bits 3 and 4 of the position flags.
            ins_modes.insert((p.flags >> 3) & 3);
            EXPECT_NEAR(p.lat_deg, 48.14, 0.2);
            EXPECT_NEAR(p.lon_deg, 11.58, 0.2);
            break;
        }
        case qbp::msg::MEAS_STATE: {
            const auto& s = decode<qbp::MeasState>(m, buf);
            for (uint32_t i = 0; i < s.n_entries; ++i) {
                const uint8_t code = s.entries[i].code;
                if (code == 0 || code == 1) constellations[0] = true;
                // Assigned rather than set once, so the last entry with code 3 or 4 decides, by
                // whether its satellite lies in 93 to 106.
                if (code == 3 || code == 4) constellations[1] = s.entries[i].sat >= 93 && s.entries[i].sat <= 106;
                if (code == 14 || code == 20) constellations[2] = true;
                if (code == 12 || code == 13) constellations[3] = true;
                if (code == 2) constellations[4] = true;
            }
            break;
        }
        case qbp::msg::SETTINGS_READ_RESP: {
            const auto& s = decode<qbp::Settings>(m, buf);
            settings[std::string(s.section) + ":" + s.name] = s.value;
            break;
        }
        default:
            break;
        }
    }

    // Every epoch at the solution rate, 100 ms apart.
    ASSERT_EQ(tows.size(), 1300u);
    for (size_t i = 1; i < tows.size(); ++i) ASSERT_EQ(tows[i] - tows[i - 1], 100u) << i;

    const uint32_t per_epoch[] = {qbp::msg::GPS_TIME,     qbp::msg::UTC_TIME,     qbp::msg::POS_LLA, qbp::msg::VEL_NED,
                                  qbp::msg::DOPS,         qbp::msg::BASELINE_NED, qbp::msg::BASELINE_HDG,
                                  qbp::msg::CORR_AGE,     qbp::msg::ORIENT_EULER, qbp::msg::MEAS_STATE};
    for (uint32_t type : per_epoch) EXPECT_EQ(counts[type], 1300u) << type;
    // Four raw IMU messages per epoch.
    EXPECT_EQ(counts[qbp::msg::IMU_RAW], 1300u * 4);
    EXPECT_GT(counts[qbp::msg::MAG_RAW], 0u);
    EXPECT_GT(counts[qbp::msg::IMU_AUX], 0u);
    const uint32_t now_and_then[] = {qbp::msg::TRK_STATE, qbp::msg::BASE_POS_ECEF, qbp::msg::HEARTBEAT, qbp::msg::OBS,
                                     qbp::msg::LOG, qbp::msg::EXT_EVENT, qbp::msg::DEVICE_MONITOR, qbp::msg::THREAD_STATE,
                                     qbp::msg::UART_STATE, qbp::msg::DGNSS_STATUS, qbp::msg::INS_STATUS,
                                     qbp::msg::NET_BANDWIDTH_USAGE, qbp::msg::CELL_MODEM_STATUS, qbp::msg::STARTUP};
    for (uint32_t type : now_and_then) EXPECT_GT(counts[type], 0u) << type;

    EXPECT_EQ(fix_modes, (std::set<uint32_t>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(ins_modes, (std::set<uint32_t>{0, 1}));
    for (bool c : constellations) EXPECT_TRUE(c);
    EXPECT_EQ(settings["solution:soln_freq"], "10");
    EXPECT_EQ(settings["system_info:product_id"], "QX-2 RTK");
    EXPECT_EQ(settings["system_info:firmware_version"], "v4.11.3");
}

TEST(Qbpsynth, UtcTimeIsGpsTimeLessTheLeapSeconds)
{
    TempDir dir;
    // 5 Hz for 5 s gives the 25 UTC messages checked.
    const Parsed log = parse_binary(synthesise(dir, "drive.qbp", "--rate 5 --seconds 5 --faults rollover"));
    qbp::Record buf;
    uint32_t week = 0;
    uint32_t checked = 0;
    for (const Message& m : log.messages) {
        if (m.type == qbp::msg::GPS_TIME) week = decode<qbp::GpsTime>(m, buf).wn;
        if (m.type != qbp::msg::UTC_TIME) continue;
        const auto u = decode<qbp::UtcTime>(m, buf);
        uint16_t w = 0;
        double tow = 0;
        utc_to_gps_time(u.year, u.month, u.day, u.hours, u.minutes, &w, &tow, u.seconds);
        // A whole week boundary gives the earlier week with TOW 604800.
        const double gps = w * 604800.0 + tow;
        // Whole GPS seconds are compared, not week and TOW, so either form of a week boundary
        // passes.
        EXPECT_NEAR(gps, week * 604800.0 + u.tow_ms / 1000.0, 1e-6);
        ++checked;
    }
    EXPECT_EQ(checked, 25u);
}

TEST(Qbpsynth, RolloverStartsANewWeek)
{
    TempDir dir;
    const Parsed log = parse_binary(synthesise(dir, "drive.qbp", "--rate 2 --seconds 20 --faults rollover"));
    qbp::Record buf;
    std::set<uint32_t> weeks;
    bool wrapped = false;
    uint32_t prev = 0;
    for (const Message& m : log.messages) {
        if (m.type != qbp::msg::GPS_TIME) continue;
        const auto& t = decode<qbp::GpsTime>(m, buf);
        weeks.insert(t.wn);
        // TOW falling from one epoch to the next marks the wrap.
        if (t.tow_ms < prev) wrapped = true;
        prev = t.tow_ms;
    }
    EXPECT_EQ(weeks.size(), 2u);
    EXPECT_TRUE(wrapped);
}

TEST(Qbpsynth, FaultedLogDropsExactlyTheInjectedBytes)
{
    TempDir dir;
    const RunResult r = run_command(tool_path("qbpsynth") +
                                        " -o f.qbp --rate 10 --seconds 60 --faults junk,crc,truncate,unknown,gap "
                                        "--bad-bytes injected.bin",
                                    dir.path());
    ASSERT_EQ(r.status, 0) << r.output;
    const Parsed log = parse_binary(read_bytes(dir.file("f.qbp")));
    const std::vector<uint8_t> injected = read_bytes(dir.file("injected.bin"));
    EXPECT_GT(injected.size(), 100u);
    // The parser rejects exactly the bytes the generator says it injected, in the same order.
    EXPECT_EQ(log.bad, injected);
    // Non-zero only because the truncate fault is among those asked for.
    EXPECT_GT(log.tail, 0u);

    std::set<uint32_t> unknown;
    // The set holds one value if any frame of that type appears.
    for (const Message& m : log.messages)
        if (m.type == 0x7A31) unknown.insert(m.type);
    EXPECT_EQ(unknown.size(), 1u);
}

TEST(Qbpsynth, JsonFormCarriesTheSameMessages)
{
    TempDir dir;
    const Parsed bin = parse_binary(synthesise(dir, "d.qbp", "--rate 5 --seconds 30 --seed 2"));
    synthesise(dir, "d.qbp.json", "--json --rate 5 --seconds 30 --seed 2");
    const std::vector<Message> json = parse_json(read_file(dir.file("d.qbp.json")));
    // Same seed and options in both forms, so the frames pair up by index.
    ASSERT_EQ(json.size(), bin.messages.size());
    for (size_t i = 0; i < json.size(); ++i) {
        EXPECT_EQ(json[i].type, bin.messages[i].type) << i;
        EXPECT_EQ(json[i].sender, bin.messages[i].sender) << i;
        EXPECT_EQ(json[i].payload, bin.messages[i].payload) << i;
    }
}

TEST(Qbpsynth, SizeModeWritesAboutTheSizeAsked)
{
    TempDir dir;
    const auto log = synthesise(dir, "s.qbp", "--size-mb 3");
    // 3 << 20 is 3145728 bytes; the log may run up to 64 KiB past it.
    EXPECT_GE(log.size(), 3u << 20);
    EXPECT_LT(log.size(), (3u << 20) + 64 * 1024);
    EXPECT_EQ(parse_binary(log).bad.size(), 0u);
}

}  // namespace
