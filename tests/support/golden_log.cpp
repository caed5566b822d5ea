// The hand-built log of the golden run, in its binary and its JSON-line form.
// The values are chosen so that every output number can be worked out by hand
// (see e2e/golden_test.cpp).

#include <cstdint>
#include <string>
#include <vector>

#include "golden_support.h"
#include "model/qbp_records.h"
#include "support.h"
#include "util/crc.h"

using namespace navdigest;

namespace testsupport {

namespace {

constexpr uint16_t sender = 4660;
constexpr uint16_t week = 2200;

using Bytes = std::vector<uint8_t>;

// Takes the log piece by piece and writes it in one of the two forms.
class LogSink {
public:
    virtual ~LogSink() = default;
    virtual void message(uint16_t type, const Bytes& payload) = 0;
    // Bytes between frames that form no frame.
    virtual void junk(const Bytes& bytes) = 0;
    // A frame whose checksum is wrong.
    virtual void bad_checksum(uint16_t type, const Bytes& payload) = 0;
    // The first bytes of a frame, as when the recording stopped in its middle.
    virtual void cut(uint16_t type, const Bytes& payload) = 0;
};

class BinarySink : public LogSink {
public:
    void message(uint16_t type, const Bytes& payload) override { append(frame(type, sender, payload)); }
    void junk(const Bytes& bytes) override { append(bytes); }
    void bad_checksum(uint16_t type, const Bytes& payload) override
    {
        Bytes f = frame(type, sender, payload);
        f[f.size() - 2] ^= 0x01;
        append(f);
    }
    void cut(uint16_t type, const Bytes& payload) override
    {
        const Bytes f = frame(type, sender, payload);
        append(Bytes(f.begin(), f.begin() + 6));
    }
    const Bytes& log() const { return log_; }

private:
    void append(const Bytes& b) { log_.insert(log_.end(), b.begin(), b.end()); }
    Bytes log_;
};

// One object per line as the receiver's tools record them (members in
// alphabetical order, the frame's checksum and length beside the payload).
// Junk becomes a line of hexadecimal digits, which holds no message; a frame
// with a bad checksum a line cut inside its payload; the cut frame a last
// line cut in its middle, without a line end.
class JsonSink : public LogSink {
public:
    void message(uint16_t type, const Bytes& payload) override { text_ += line(type, payload) + "\n"; }
    void junk(const Bytes& bytes) override
    {
        static const char digits[] = "0123456789abcdef";
        for (const uint8_t b : bytes) {
            text_ += digits[b >> 4];
            text_ += digits[b & 0xF];
        }
        text_ += "\n";
    }
    void bad_checksum(uint16_t type, const Bytes& payload) override
    {
        const std::string l = line(type, payload);
        text_ += l.substr(0, l.find("\"payload\":\"") + 13) + "\n";
    }
    void cut(uint16_t type, const Bytes& payload) override
    {
        const std::string l = line(type, payload);
        text_ += l.substr(0, l.size() / 2);
    }
    const std::string& text() const { return text_; }

private:
    static std::string line(uint16_t type, const Bytes& payload)
    {
        const Bytes m = message_part(type, sender, payload);
        const uint16_t crc = crc16(m.data(), static_cast<int32_t>(m.size()), 0);
        return "{\"crc\":" + std::to_string(crc) + ",\"length\":" + std::to_string(payload.size()) +
               ",\"msg_type\":" + std::to_string(type) + ",\"payload\":\"" + base64(payload) +
               "\",\"preamble\":85,\"sender\":" + std::to_string(sender) + "}";
    }
    std::string text_;
};

Payload setting(const std::string& section, const std::string& name, const std::string& value)
{
    return Payload().str(section).str(name).str(value);
}

Payload gps_time(uint32_t tow)
{
    return Payload().u16(week).u32(tow).i32(0).u8(1);
}

Payload utc_time(uint32_t tow, uint8_t seconds)
{
    return Payload().u8(0x11).u32(tow).u16(2022).u8(3).u8(4).u8(5).u8(6).u8(seconds).u32(890123456);
}

Payload pos_lla(uint32_t tow, double lat, double lon, double h, uint16_t hacc, uint16_t vacc, uint8_t sats,
                uint8_t flags)
{
    return Payload().u32(tow).f64(lat).f64(lon).f64(h).u16(hacc).u16(vacc).u8(sats).u8(flags);
}

Payload ned(uint32_t tow, int32_t n, int32_t e, int32_t d, uint8_t sats, uint8_t flags)
{
    return Payload().u32(tow).i32(n).i32(e).i32(d).u16(0).u16(0).u8(sats).u8(flags);
}

Payload dops(uint32_t tow)
{
    return Payload().u32(tow).u16(200).u16(150).u16(100).u16(90).u16(120).u8(1);
}

Payload hdg(uint32_t tow, uint32_t mdeg, uint8_t flags)
{
    return Payload().u32(tow).u32(mdeg).u8(10).u8(flags);
}

Payload corr_age(uint32_t tow, uint16_t age)
{
    return Payload().u32(tow).u16(age);
}

Payload euler(uint32_t tow, int32_t roll, int32_t pitch, int32_t yaw)
{
    return Payload().u32(tow).i32(roll).i32(pitch).i32(yaw).f32(0.5f).f32(0.5f).f32(1.25f).u8(1);
}

Payload meas_a()
{
    return Payload()
        .bytes({5, 0, 180, 5, 1, 160, 12, 0, 172, 93, 3, 168, 94, 4, 150, 11, 14, 172, 11, 20, 148, 7, 12, 140, 8, 13,
                136, 131, 2, 160, 9, 0, 40});
}

Payload meas_b()
{
    return Payload().bytes({5, 0, 184, 12, 0, 176, 12, 1, 156, 93, 3, 164, 11, 14, 168, 131, 2, 156});
}

Payload base_pos(double x, double y, double z)
{
    return Payload().f64(x).f64(y).f64(z);
}

Payload imu_raw(uint32_t tow)
{
    return Payload().u32(tow).u8(0).i16(8192).i16(-4096).i16(0).i16(16384).i16(-1638).i16(0);
}

// Four epochs at 1 Hz in week 2200 (TOW 100 to 103 s): SPS, RTK float, RTK
// fixed, then DR with inertial aiding; with junk, a bad checksum, an unknown
// message type and a cut-off frame at the end.
void golden_messages(LogSink& log)
{
    log.junk({0x01, 0x02, 0x03});
    log.message(qbp::msg::SETTINGS_READ_RESP, setting("system_info", "hw_revision", "QX-2 rev B"));
    log.message(qbp::msg::SETTINGS_READ_RESP, setting("system_info", "product_id", "QX-2 RTK"));
    log.message(qbp::msg::SETTINGS_READ_RESP, setting("system_info", "serial_number", "SN1234"));
    log.message(qbp::msg::SETTINGS_READ_RESP, setting("system_info", "firmware_version", "v4.11.3"));
    log.message(qbp::msg::SETTINGS_READ_RESP, setting("system_info", "firmware_build_date", "2024-01-15"));
    log.message(qbp::msg::SETTINGS_READ_RESP, setting("system_info", "pfwp_build_id", "pf-77"));
    log.message(qbp::msg::SETTINGS_READ_RESP, setting("solution", "soln_freq", "1"));

    // Epoch 1: SPS, moving north and climbing.
    log.message(qbp::msg::GPS_TIME, gps_time(100000));
    log.message(qbp::msg::UTC_TIME, utc_time(100000, 7));
    log.message(qbp::msg::POS_LLA, pos_lla(100000, 48.0, 11.0, 500.0, 1500, 2500, 8, 0x01));
    log.message(qbp::msg::VEL_NED, ned(100000, 3000, 0, -4000, 8, 0x01));
    log.message(qbp::msg::DOPS, dops(100000));
    log.message(qbp::msg::MEAS_STATE, meas_a());
    log.message(qbp::msg::IMU_AUX, Payload().u8(1).i16(1024).u8(0x11));
    log.message(qbp::msg::IMU_RAW, imu_raw(100000));
    log.message(qbp::msg::MAG_RAW, Payload().u32(100000).u8(0).i16(100).i16(-200).i16(300));
    log.message(qbp::msg::HEARTBEAT, Payload().u32(0x80000000u));

    // Epoch 2: RTK float, moving east; tracking from both tracking messages.
    log.message(qbp::msg::GPS_TIME, gps_time(101000));
    log.message(qbp::msg::UTC_TIME, utc_time(101000, 8));
    log.message(qbp::msg::POS_LLA, pos_lla(101000, 48.0001, 11.0, 500.5, 50, 80, 10, 0x03));
    log.message(qbp::msg::VEL_NED, ned(101000, 0, 2000, 0, 10, 0x02));
    log.message(qbp::msg::BASELINE_NED, ned(101000, 3000, 4000, 0, 10, 0x03));
    log.message(qbp::msg::BASELINE_HDG, hdg(101000, 0, 0x03));
    log.message(qbp::msg::CORR_AGE, corr_age(101000, 15));
    log.message(qbp::msg::DOPS, dops(101000));
    log.message(qbp::msg::MEAS_STATE, meas_b());
    log.message(qbp::msg::TRK_STATE, Payload().bytes({3, 0, 0, 180, 0, 3, 5, 160, 133, 2, 0, 150}));
    log.message(qbp::msg::BASE_POS_ECEF, base_pos(4193000.0, 811000.0, 4723000.0));
    log.junk({0xAA, 0xBB, 0xCC});
    log.message(qbp::msg::LOG, Payload().u8(6).str("RTK float, \"base 1\"\r\n", false));
    log.message(qbp::msg::IMU_RAW, imu_raw(101000));

    // Epoch 3: RTK fixed with heading and attitude.
    log.message(qbp::msg::GPS_TIME, gps_time(102000));
    log.message(qbp::msg::UTC_TIME, utc_time(102000, 9));
    log.message(qbp::msg::POS_LLA, pos_lla(102000, 48.0002, 11.0001, 501.0, 14, 20, 12, 0x04));
    log.message(qbp::msg::VEL_NED, ned(102000, 1000, 1000, 500, 12, 0x01));
    log.message(qbp::msg::BASELINE_NED, ned(102000, 30000, 40000, -12000, 12, 0x04));
    log.message(qbp::msg::BASELINE_HDG, hdg(102000, 45000, 0x04));
    log.message(qbp::msg::CORR_AGE, corr_age(102000, 10));
    log.message(qbp::msg::ORIENT_EULER, euler(102000, 1500000, -2500000, 45000000));
    log.message(qbp::msg::DOPS, dops(102000));
    log.message(qbp::msg::MEAS_STATE, meas_a());
    log.message(qbp::msg::BASE_POS_ECEF, base_pos(4193000.0, 811000.0, 4723000.0));
    log.message(4000, Payload().bytes({1, 2, 3}));
    log.bad_checksum(qbp::msg::HEARTBEAT, Payload().u32(0x80000000u));

    // Epoch 4: dead reckoning with inertial aiding, moving west.
    log.message(qbp::msg::GPS_TIME, gps_time(103000));
    log.message(qbp::msg::POS_LLA, pos_lla(103000, 48.0003, 11.0002, 501.5, 5000, 6000, 0, 0x0D));
    log.message(qbp::msg::VEL_NED, ned(103000, 0, -1000, 0, 0, 0x0B));
    log.message(qbp::msg::ORIENT_EULER, euler(103000, 0, 0, -90000000));
    log.message(qbp::msg::BASE_POS_ECEF, base_pos(4193100.0, 811100.0, 4722900.0));

    log.cut(qbp::msg::GPS_TIME, gps_time(104000));
}

}  // namespace

std::vector<uint8_t> golden_log()
{
    BinarySink sink;
    golden_messages(sink);
    return sink.log();
}

std::string golden_log_json()
{
    JsonSink sink;
    golden_messages(sink);
    return sink.text();
}

}  // namespace testsupport
