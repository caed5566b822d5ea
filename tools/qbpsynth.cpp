// qbpsynth: writes realistic QBP logs (binary frames or JSON lines) from a
// seeded vehicle-drive scenario, for the sample log, the tests and the
// benchmarks. The same options and seed always give the same bytes.
//
// The payload encoders below are the inverse of the decoder's layouts: every
// multi-byte field little-endian, offsets from the start of the payload.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "util/base64.h"
#include "util/crc.h"
#include "util/gnss_time.h"

using namespace navdigest;

namespace {

constexpr double pi = 3.141592653589793;
constexpr double earth_radius_m = 6371008.8;
// Default sender ID for every message except base_pos, which sends with sender 0.
constexpr uint16_t receiver_sender = 0x42A1;
// GPS - UTC that the synthesised receiver reports.
constexpr int32_t receiver_gps_utc_s = 18;

// Defaults as set here. main validates rate_hz (1 to 100), seconds (> 0) and start_tow_ms (below
// one GPS week) before any of these reach Drive.
struct Options {
    uint64_t seed = 1;
    double rate_hz = 10.0;
    double seconds = 120.0;
    uint32_t imu_rate_hz = 0;  // 0: four times the solution rate, at most 200 Hz
    bool json = false;
    // Set from --size-mb shifted left by 20, so it is always a whole number of MiB; the check runs
    // between epochs, so the log can run past it by one epoch's output.
    uint64_t size_bytes = 0;  // size mode: stop once the log is this large
    uint16_t start_week = 2345;
    uint32_t start_tow_ms = 302400000;
    bool junk = false;
    bool bad_crc = false;
    bool truncate = false;
    bool unknown = false;
    bool rollover = false;
    bool gap = false;
    const char* output = nullptr;
    const char* bad_bytes_output = nullptr;  // the injected bytes that form no frame
};

// splitmix64: fixed, portable, so a seed gives the same log everywhere.
class Rng {
public:
    // Any seed works, including 0: next() adds a fixed odd step to the state before mixing, so the
    // output never sticks.
    explicit Rng(uint64_t seed) : state_(seed) {}
    uint64_t next()
    {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Keeps the top 53 bits and scales them into [0, 1), so 1.0 is never returned.
    double uniform() { return (next() >> 11) * (1.0 / 9007199254740992.0); }
    double range(double lo, double hi) { return lo + (hi - lo) * uniform(); }
    // Takes the draw modulo n, so n must be non-zero.
    uint32_t below(uint32_t n) { return static_cast<uint32_t>(next() % n); }

private:
    uint64_t state_;
};

// Builds one payload in a fixed 512-byte buffer. encode_frame stores the length in one byte and
// uses a 263-byte frame, so callers keep every payload at 255 bytes or fewer.
class Payload {
public:
    Payload& u8(uint32_t v)
    {
        bytes_[len_++] = static_cast<uint8_t>(v);
        return *this;
    }
    // Little-endian comes from the chaining: the low byte is written first, so u16(0x1234) appends
    // 34 12, and u32 and u64 build on this the same way.
    Payload& u16(uint32_t v) { return u8(v).u8(v >> 8); }
    Payload& u32(uint32_t v) { return u16(v).u16(v >> 16); }
    Payload& u64(uint64_t v) { return u32(static_cast<uint32_t>(v)).u32(static_cast<uint32_t>(v >> 32)); }
    Payload& i8(int32_t v) { return u8(static_cast<uint32_t>(v)); }
    Payload& i16(int32_t v) { return u16(static_cast<uint32_t>(v)); }
    // Takes int64_t so std::lround results pass straight in; only the low 32 bits are kept, so -1
    // becomes FF FF FF FF.
    Payload& i32(int64_t v) { return u32(static_cast<uint32_t>(v)); }
    // Copies the float's bit pattern rather than converting its value, then writes it
    // little-endian like any u32.
    Payload& f32(float v)
    {
        uint32_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        return u32(bits);
    }
    Payload& f64(double v)
    {
        uint64_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        return u64(bits);
    }
    // Also copies the terminating NUL, so "abc" adds 4 bytes; the settings messages rely on these
    // NUL separators.
    Payload& str(const char* s)
    {
        const size_t n = std::strlen(s);
        std::memcpy(bytes_ + len_, s, n + 1);
        len_ += static_cast<uint32_t>(n + 1);
        return *this;
    }
    const uint8_t* data() const { return bytes_; }
    uint32_t size() const { return len_; }

private:
    uint8_t bytes_[512];
    uint32_t len_ = 0;
};

// Writes frames or JSON lines through one large buffer.
class Writer {
public:
    // Does not own either FILE; main closes them only after this object is destroyed.
    Writer(FILE* out, FILE* bad_out, bool json) : out_(out), bad_out_(bad_out), json_(json) {}
    // The destructor flushes the bytes still buffered, so the Writer must be destroyed before out_
    // is closed.
    ~Writer() { flush(); }

    void message(uint16_t type, const Payload& p, uint16_t sender = receiver_sender)
    {
        // 263 bytes = 6 header bytes + at most 255 payload bytes + 2 CRC bytes.
        uint8_t frame[263];
        const uint32_t n = encode_frame(type, sender, p, frame);
        if (!json_) {
            put(frame, n);
            ++frames_;
            return;
        }
        // A 255-byte payload encodes to 340 base64 characters, which leaves room for the
        // terminator; b64_len goes in as the capacity and comes back as the encoded length.
        char b64[400];
        uint32_t b64_len = sizeof b64;
        base64::encode(p.data(), p.size(), b64, &b64_len);
        b64[b64_len] = '\0';
        // Reads the CRC from the binary frame, so a JSON line carries the same checksum the frame
        // would have.
        const uint16_t crc = static_cast<uint16_t>(frame[n - 2] | (frame[n - 1] << 8));
        char line[512];
        // The JSON preamble 85 equals the 0x55 written at frame[0].
        const int len = std::snprintf(line, sizeof line,
                                      "{\"crc\":%u,\"length\":%u,\"msg_type\":%u,\"payload\":\"%s\","
                                      "\"preamble\":85,\"sender\":%u}\n",
                                      crc, p.size(), type, b64, sender);
        put(reinterpret_cast<const uint8_t*>(line), static_cast<uint32_t>(len));
        ++frames_;
    }

    // A frame whose CRC is wrong: every byte of it is dropped by a reader. In a
    // JSON log, a line cut in the middle of its payload.
    void corrupt_message(uint16_t type, const Payload& p)
    {
        uint8_t frame[263];
        const uint32_t n = encode_frame(type, receiver_sender, p, frame);
        if (json_) {
            // In JSON mode the payload is ignored: the same fixed, unterminated line is written
            // every time, and it is neither counted in frames_ nor copied to the bad-bytes file.
            static const char line[] = "{\"crc\":0,\"length\":34,\"msg_type\":522,\"payload\":\"AAAA\n";
            put(reinterpret_cast<const uint8_t*>(line), sizeof line - 1);
            return;
        }
        // Flips bits in the high CRC byte so the checksum no longer matches. The frame is not
        // counted in frames_, and it is also copied to the bad-bytes file.
        frame[n - 1] ^= 0x5A;
        put(frame, n);
        bad(frame, n);
    }

    // Bytes between frames; none of them is a preamble, so a reader drops
    // exactly these bytes. In a JSON log, a line of noise.
    void junk(Rng& rng, uint32_t n)
    {
        // n must be at most 64; the only caller passes 1 to 40.
        uint8_t bytes[64];
        for (uint32_t i = 0; i < n; ++i) {
            uint8_t b = static_cast<uint8_t>(rng.below(256));
            // Any 0x55 preamble byte becomes 0x2A. In JSON mode, non-printable bytes are replaced
            // too, so the noise stays on one line.
            if (b == 0x55 || (json_ && (b < 0x20 || b > 0x7E))) b = 0x2A;
            bytes[i] = b;
        }
        put(bytes, n);
        if (json_) put(reinterpret_cast<const uint8_t*>("\n"), 1);
        else bad(bytes, n);
    }

    // The first bytes of a frame (or of a line), as when a recording stops mid-frame.
    void truncated_tail(uint16_t type, const Payload& p)
    {
        // A fixed partial JSON line with no newline, not counted and not copied to the bad-bytes
        // file.
        if (json_) {
            static const char line[] = "{\"crc\":0,\"length\":11,\"msg_type\":258,\"pay";
            put(reinterpret_cast<const uint8_t*>(line), sizeof line - 1);
            return;
        }
        uint8_t frame[263];
        const uint32_t n = encode_frame(type, receiver_sender, p, frame);
        // Writes half the frame, rounded down. A GPS TIME payload is 11 bytes, giving a 19-byte
        // frame, so 9 bytes are written: the header and the first payload bytes.
        put(frame, n / 2);
    }

    // Includes the bytes still in the buffer, so size mode sees progress before any flush happens.
    uint64_t written() const { return written_ + fill_; }
    uint64_t frames() const { return frames_; }

private:
    // Frame layout: 0x55, type (LE), sender (LE), a one-byte length, the payload, then the CRC
    // (LE). It returns the frame length, which is always the payload size + 8.
    static uint32_t encode_frame(uint16_t type, uint16_t sender, const Payload& p, uint8_t* frame)
    {
        frame[0] = 0x55;
        frame[1] = static_cast<uint8_t>(type);
        frame[2] = static_cast<uint8_t>(type >> 8);
        frame[3] = static_cast<uint8_t>(sender);
        frame[4] = static_cast<uint8_t>(sender >> 8);
        frame[5] = static_cast<uint8_t>(p.size());
        std::memcpy(frame + 6, p.data(), p.size());
        // The CRC covers the type, sender and length bytes plus the payload, with initial value 0;
        // the preamble is left out.
        const uint16_t crc = crc16(frame + 1, static_cast<int32_t>(p.size() + 5), 0);
        frame[6 + p.size()] = static_cast<uint8_t>(crc);
        frame[7 + p.size()] = static_cast<uint8_t>(crc >> 8);
        return p.size() + 8;
    }

    void put(const uint8_t* data, uint32_t n)
    {
        // Flushes first when the data would overflow the buffer, so the buffer holds as many whole
        // writes as fit before each fwrite.
        if (fill_ + n > sizeof buffer_) flush();
        std::memcpy(buffer_ + fill_, data, n);
        fill_ += n;
    }

    void bad(const uint8_t* data, uint32_t n)
    {
        if (bad_out_) std::fwrite(data, 1, n, bad_out_);
    }

    void flush()
    {
        if (fill_ == 0) return;
        std::fwrite(buffer_, 1, fill_, out_);
        written_ += fill_;
        fill_ = 0;
    }

    FILE* out_;
    FILE* bad_out_;
    bool json_;
    uint8_t buffer_[1 << 20];
    uint32_t fill_ = 0;
    uint64_t written_ = 0;
    uint64_t frames_ = 0;
};

// GPS fix modes along the drive, repeating every two minutes.
struct Segment {
    // until_s is the end of the segment in seconds within the 120-second cycle. fix and ins go
    // into the low three bits and bit 3 of the position and velocity flags.
    double until_s;
    uint8_t fix;
    uint8_t ins;
};
// segment() takes the first entry whose until_s exceeds the cycle time, so the table must stay
// sorted by until_s and end at 120.
const Segment segments[] = {
    {10, 1, 0},  // SPS
    {20, 6, 0},  // SBAS
    {30, 2, 0},  // DGNSS
    {45, 3, 0},  // RTK float
    {70, 4, 0},  // RTK fixed
    {90, 4, 1},  // RTK fixed, inertially aided
    {100, 5, 1}, // dead reckoning
    {120, 1, 1}, // SPS, inertially aided
};

// Position is kept in metres north and east of lat0_/lon0_, and Drive::advance is the only code
// that changes it.
struct State {
    double north_m = 0.0;
    double east_m = 0.0;
    double heading_deg = 35.0;
    double speed_mps = 0.0;
    double height_m = 521.3;
};

class Drive {
public:
    Drive(const Options& opt, Writer& w) : opt_(opt), w_(w), rng_(opt.seed)
    {
        // With no --imu-rate, the default is four times the solution rate, capped at 200 Hz: 10 Hz
        // gives 40 Hz, and 100 Hz gives 200 Hz.
        imu_rate_ = opt.imu_rate_hz ? opt.imu_rate_hz : static_cast<uint32_t>(std::min(200.0, opt.rate_hz * 4));
        // Keeps imu_rate_ non-zero, because imu() takes imu_count_ modulo it.
        if (imu_rate_ == 0) imu_rate_ = 1;
        // For rollover, the start is placed half the drive before the end of the week, with the
        // drive counted as at most 600 s: 120 s starts 60 s before the week ends, so week_
        // increments mid-log.
        tow_ms_ = opt.rollover ? GPS_WEEK_MILLIS - static_cast<uint32_t>(std::min(opt.seconds, 600.0) * 500.0)
                               : opt.start_tow_ms;
        // Rounds the start down to a whole second, for example 302400123 becomes 302400000.
        tow_ms_ -= tow_ms_ % 1000;
        week_ = opt.start_week;
        for (int i = 0; i < 3; ++i) base_ecef_[i] = 0.0;
        // The base station sits at the origin at 512 m height; base_d in epoch() uses the same
        // height.
        lla_to_ecef(lat0_, lon0_, 512.0, base_ecef_);
    }

    void run()
    {
        startup();
        settings();
        // The step is rounded to whole milliseconds, so 3 Hz gives 333 ms, and t and the time of
        // week advance by exactly that step.
        const uint32_t step_ms = static_cast<uint32_t>(std::lround(1000.0 / opt_.rate_hz));
        // Size mode sets no epoch limit; the written() check inside the loop is what ends it.
        // Otherwise 120 s at 10 Hz gives 1200 epochs.
        const uint64_t epochs = opt_.size_bytes ? UINT64_MAX : static_cast<uint64_t>(opt_.seconds * opt_.rate_hz);
        double t = 0.0;
        for (uint64_t i = 0; i < epochs; ++i) {
            if (opt_.size_bytes && w_.written() >= opt_.size_bytes) break;
            // Order matters. The epoch messages use the current state, imu() then fills the
            // interval up to the next epoch, and only then does advance() move the state and time
            // of week.
            epoch(t, i);
            imu(step_ms);
            advance(step_ms);
            t += step_ms / 1000.0;
        }
        if (opt_.truncate) {
            Payload p;
            gps_time_payload(p);
            w_.truncated_tail(258, p);
        }
    }

private:
    // Standard geodetic-to-ECEF conversion on the WGS-84 ellipsoid; n is the prime-vertical radius
    // at the given latitude.
    static void lla_to_ecef(double lat_deg, double lon_deg, double h, double out[3])
    {
        const double a = 6378137.0;
        const double e2 = 0.006694379990141316;
        const double lat = lat_deg * pi / 180.0;
        const double lon = lon_deg * pi / 180.0;
        const double n = a / std::sqrt(1.0 - e2 * std::sin(lat) * std::sin(lat));
        out[0] = (n + h) * std::cos(lat) * std::cos(lon);
        out[1] = (n + h) * std::cos(lat) * std::sin(lon);
        out[2] = (n * (1.0 - e2) + h) * std::sin(lat);
    }

    // Flat-earth offset: 1000 m north adds about 0.008993 degrees of latitude.
    double lat() const { return lat0_ + s_.north_m / earth_radius_m * 180.0 / pi; }
    // East metres are scaled by cos(lat0_) at the origin, not at the current latitude.
    double lon() const { return lon0_ + s_.east_m / (earth_radius_m * std::cos(lat0_ * pi / 180.0)) * 180.0 / pi; }

    // Repeats the segment table every 120 s; for example, t = 215 s gives a cycle time of 95 s,
    // which falls in the dead-reckoning entry (mode 5, ins 1).
    const Segment& segment(double t) const
    {
        const double c = std::fmod(t, 120.0);
        for (const Segment& s : segments)
            if (c < s.until_s) return s;
        return segments[0];
    }

    // True for seconds 150 to 160 of every 300-second block, and only when the gap fault is
    // enabled.
    bool in_gap(double t) const { return opt_.gap && std::fmod(t, 300.0) >= 150.0 && std::fmod(t, 300.0) < 160.0; }

    void advance(uint32_t step_ms)
    {
        const double dt = step_ms / 1000.0;
        // t is taken before elapsed_ms_ is incremented, so the speed and heading targets use the
        // time at the start of the step.
        const double t = elapsed_ms_ / 1000.0;
        // Stop for ten seconds every three minutes, otherwise cruise near 14 m/s.
        const bool stopping = std::fmod(t, 180.0) > 170.0;
        const double target = stopping ? 0.0 : 12.0 + 4.0 * std::sin(t / 23.0);
        // Acceleration is limited to +1.5 and -2.5 m/s², which at 10 Hz means +0.15 or -0.25 m/s
        // per step, toward a target between 8 and 16 m/s.
        s_.speed_mps += std::clamp(target - s_.speed_mps, -2.5 * dt, 1.5 * dt);
        // While stopping, a speed below 0.05 m/s snaps to exactly 0, so the vehicle truly halts.
        if (s_.speed_mps < 0.05 && stopping) s_.speed_mps = 0.0;
        // Adding 360 before fmod keeps the heading in [0, 360) after a small negative turn; the
        // turn is at most 6 degrees per second times dt.
        s_.heading_deg = std::fmod(s_.heading_deg + 6.0 * std::sin(t / 17.0) * dt + 360.0, 360.0);
        const double h = s_.heading_deg * pi / 180.0;
        s_.north_m += s_.speed_mps * std::cos(h) * dt;
        s_.east_m += s_.speed_mps * std::sin(h) * dt;
        s_.height_m += 0.3 * std::sin(t / 11.0) * dt;
        elapsed_ms_ += step_ms;
        tow_ms_ += step_ms;
        // The time of week wraps at the week length and the week number advances, which produces
        // the rollover scenario.
        if (tow_ms_ >= GPS_WEEK_MILLIS) {
            tow_ms_ -= GPS_WEEK_MILLIS;
            ++week_;
        }
    }

    // An 11-byte GPS TIME payload: week, time of week, a zero i32 and a flag byte of 1.
    // truncated_tail uses the same payload.
    void gps_time_payload(Payload& p) const
    {
        p.u16(week_).u32(tow_ms_).i32(0).u8(1);
    }

    void epoch(double t, uint64_t index)
    {
        const Segment& seg = segment(t);
        const bool gap = in_gap(t);
        // During a gap, both the mode and the inertial flag are forced to 0 for every message in
        // this epoch.
        const uint8_t fix = gap ? 0 : seg.fix;
        const uint8_t ins = gap ? 0 : seg.ins;
        const bool rtk = fix >= 2 && fix <= 4;
        // True when the elapsed whole second changes, and on epoch 0; at 10 Hz that means epochs
        // 0, 10, 20 and so on.
        const bool once_a_second = index == 0 || elapsed_ms_ / 1000 != last_second_;
        last_second_ = elapsed_ms_ / 1000;

        // Junk bytes draw from fault_rng_, so enabling them does not shift rng_ or the rest of the
        // drive.
        if (opt_.junk && index % 97 == 13) w_.junk(fault_rng_, 1 + fault_rng_.below(40));
        if (opt_.unknown && index % 53 == 7) {
            Payload p;
            p.u32(tow_ms_).u32(0xDEADBEEF);
            w_.message(0x7A31, p);
        }

        Payload gps;
        gps_time_payload(gps);
        w_.message(258, gps);

        utc_time();

        // Noise scale by mode: 0.01 when fixed (4), 0.3 when float (3), otherwise 1.5. For mode 4,
        // the horizontal accuracy field is 10 + 0..49, giving 10 to 59.
        const double noise_h = fix == 4 ? 0.01 : fix == 3 ? 0.3 : 1.5;
        Payload pos;
        pos.u32(tow_ms_)
            .f64(lat() + rng_.range(-1, 1) * noise_h * 1e-7)
            .f64(lon() + rng_.range(-1, 1) * noise_h * 1e-7)
            .f64(s_.height_m + rng_.range(-1, 1) * noise_h)
            .u16(static_cast<uint32_t>(noise_h * 1000 + rng_.below(50)))
            .u16(static_cast<uint32_t>(noise_h * 1500 + rng_.below(80)))
            .u8(fix ? 14 + rng_.below(8) : 0)
            .u8(fix | (ins << 3));
        // The corrupted frame replaces the good one, so that epoch has no valid position. The rng_
        // draws above still happen, so later values are unchanged.
        if (opt_.bad_crc && index % 89 == 31) w_.corrupt_message(522, pos);
        else w_.message(522, pos);

        const double h = s_.heading_deg * pi / 180.0;
        // Velocity mode is 3 in dead reckoning, 0 during a gap and 1 otherwise; the flags byte
        // packs it with ins exactly like the position flags.
        const uint8_t vel_mode = gap ? 0 : (fix == 5 ? 3 : 1);
        Payload vel;
        // North, east and down in mm/s. Down is the negative of the 0.3·sin(t/11) height rate used
        // in advance().
        vel.u32(tow_ms_)
            .i32(std::lround(s_.speed_mps * std::cos(h) * 1000.0))
            .i32(std::lround(s_.speed_mps * std::sin(h) * 1000.0))
            .i32(std::lround(-0.3 * std::sin(t / 11.0) * 1000.0))
            .u16(40 + rng_.below(20))
            .u16(60 + rng_.below(30))
            .u8(fix ? 14 : 0)
            .u8(vel_mode | (ins << 3));
        w_.message(526, vel);

        Payload dops;
        const uint32_t pdop = 140 + rng_.below(60);
        // All the DOP fields derive from one draw, pdop = 140 to 199, so they keep fixed offsets
        // from each other; the mode byte is 0 in dead reckoning.
        dops.u32(tow_ms_).u16(pdop + 40).u16(pdop).u16(90).u16(pdop - 50).u16(110).u8(fix == 5 ? 0 : fix);
        w_.message(520, dops);

        const double base_n = s_.north_m + 850.0;
        const double base_e = s_.east_m - 420.0;
        // Height is measured against the 512 m base height, so a rover at 521.3 m gives a down
        // component of -9.3 m, or -9300 mm.
        const double base_d = -(s_.height_m - 512.0);
        Payload bsl;
        bsl.u32(tow_ms_)
            .i32(std::lround(base_n * 1000.0))
            .i32(std::lround(base_e * 1000.0))
            .i32(std::lround(base_d * 1000.0))
            .u16(rtk ? 15 : 0)
            .u16(rtk ? 25 : 0)
            .u8(rtk ? 12 : 0)
            .u8(rtk ? fix : 0);
        w_.message(524, bsl);

        // Heading is only valid in RTK float or fixed mode. It is offset by 0.8 degrees, rewrapped
        // and sent in millidegrees: 359.5 becomes 0.3, which is sent as 300.
        const uint8_t hdg_fix = (fix == 4 || fix == 3) ? fix : 0;
        Payload hdg;
        hdg.u32(tow_ms_)
            .u32(static_cast<uint32_t>(std::lround(std::fmod(s_.heading_deg + 0.8 + 360.0, 360.0) * 1000.0)))
            .u8(hdg_fix ? 10 : 0)
            .u8(hdg_fix);
        w_.message(527, hdg);

        Payload age;
        // Correction age is 5 to 19 while in an RTK mode, and 0xFFFF otherwise.
        age.u32(tow_ms_).u16(rtk ? 5 + rng_.below(15) : 0xFFFF);
        w_.message(528, age);

        // Roll, pitch and yaw in microdegrees; yaw is mapped to (-180, 180], so 350 degrees is
        // sent as -10000000.
        Payload euler;
        euler.u32(tow_ms_)
            .i32(std::lround(1.5 * std::sin(t / 5.0) * 1e6))
            .i32(std::lround(-0.8 * std::cos(t / 7.0) * 1e6))
            .i32(std::lround((s_.heading_deg > 180 ? s_.heading_deg - 360 : s_.heading_deg) * 1e6))
            .f32(0.2f)
            .f32(0.2f)
            .f32(0.5f)
            .u8(ins ? 1 : 0);
        w_.message(545, euler);

        // MEAS STATE goes out every epoch; tracking, observations and the heartbeat follow only on
        // a new second.
        meas_state(gap);
        if (once_a_second) {
            // An older receiver's tracking message now and then: it replaces the
            // epoch's band counts, so most epochs keep those of MEAS STATE.
            if (last_second_ % 10 == 5) trk_state(gap);
            obs();
            heartbeat();
        }
        // The base position is sent every 10 s of epochs, starting at index 0.
        if (index % static_cast<uint64_t>(std::max(1.0, opt_.rate_hz * 10)) == 0) base_pos();
        // Status messages are sent every 5 s of epochs, at offset 3; at 10 Hz that means indices
        // 3, 53, 103 and so on.
        if (index % static_cast<uint64_t>(std::max(1.0, opt_.rate_hz * 5)) == 3) status_messages(index);
    }

    void utc_time()
    {
        // Converts GPS week and time of week to UTC, applying the 18-second offset declared above.
        const UtcDateTime utc = unix_ms_to_utc(gps_to_unix_ms(week_, tow_ms_, receiver_gps_utc_s));
        Payload p;
        p.u8(1 | (2 << 3))
            .u32(tow_ms_)
            .u16(static_cast<uint32_t>(utc.year))
            .u8(utc.month)
            .u8(utc.day)
            .u8(utc.hour)
            .u8(utc.minute)
            .u8(utc.second)
            .u32(utc.millisecond * 1000000u);
        w_.message(259, p);
    }

    // Returns C/N0 rounded to 0.25 so the ×4 byte encoding is exact. At elapsed 0, satellite 0 on
    // band 0 gives 40.0, and band 1 is 4 lower.
    float cn0(uint32_t sat, uint32_t band) const
    {
        // Steady per satellite, slowly changing, lower on the second band.
        const double phase = sat * 0.7 + elapsed_ms_ / 60000.0;
        return static_cast<float>(std::round((40.0 + 8.0 * std::sin(phase) - band * 4.0) * 4.0) / 4.0);
    }

    // Each entry is 3 bytes (ID, code, C/N0 × 4). The entries total 48, which makes 144 bytes. rot
    // changes every 40 s, rotating which IDs appear.
    void meas_state(bool gap)
    {
        Payload p;
        const uint32_t rot = static_cast<uint32_t>(elapsed_ms_ / 40000);
        // During a gap, the satellites are still listed but every C/N0 is 0.
        auto entry = [&](uint32_t sat, uint32_t code, float c) { p.u8(sat).u8(code).u8(gap ? 0 : static_cast<uint32_t>(c * 4)); };
        for (uint32_t i = 0; i < 9; ++i) {
            const uint32_t sat = 1 + (i * 3 + rot) % 32;
            entry(sat, 0, cn0(sat, 0));
            if (i < 6) entry(sat, 1, cn0(sat, 1));
        }
        for (uint32_t i = 0; i < 6; ++i) {
            const uint32_t slot = 1 + (i * 2 + rot) % 14;
            // The ID is offset by 92, while the C/N0 phase uses 100 + slot, so these signals get
            // their own steady levels.
            entry(92 + slot, 3, cn0(100 + slot, 0));
            if (i < 4) entry(92 + slot, 4, cn0(100 + slot, 1));
        }
        for (uint32_t i = 0; i < 7; ++i) {
            const uint32_t sat = 1 + (i * 5 + rot) % 36;
            entry(sat, 14, cn0(200 + sat, 0));
            if (i < 5) entry(sat, 20, cn0(200 + sat, 1));
        }
        for (uint32_t i = 0; i < 6; ++i) {
            const uint32_t sat = 1 + (i * 6 + rot) % 36;
            entry(sat, 12, cn0(300 + sat, 0));
            if (i < 3) entry(sat, 13, cn0(300 + sat, 1));
        }
        entry(131, 2, cn0(131, 0));
        // A weak signal below the tracking threshold.
        entry(17, 5, 9.5f);
        w_.message(97, p);
    }

    // Each entry is 4 bytes, and there are 16 entries, which makes 64 bytes; it reuses
    // meas_state's rotation so the two messages list overlapping satellites.
    void trk_state(bool gap)
    {
        Payload p;
        const uint32_t rot = static_cast<uint32_t>(elapsed_ms_ / 40000);
        auto entry = [&](uint32_t sat, uint32_t code, uint32_t fcn, float c) {
            p.u8(sat).u8(code).u8(fcn).u8(gap ? 0 : static_cast<uint32_t>(c * 4));
        };
        for (uint32_t i = 0; i < 9; ++i) {
            const uint32_t sat = 1 + (i * 3 + rot) % 32;
            entry(sat, 0, 0, cn0(sat, 0));
        }
        for (uint32_t i = 0; i < 6; ++i) {
            const uint32_t slot = 1 + (i * 2 + rot) % 14;
            // The slot number serves as both the ID and the fcn byte.
            entry(slot, 3, slot, cn0(100 + slot, 0));
        }
        entry(133, 2, 0, cn0(133, 0));
        w_.message(65, p);
    }

    // Sends two parts per second, each with an 11-byte header and eight 17-byte observations, 147
    // bytes in total. The header's high nibble is 2, matching the loop, and its low nibble is the
    // part index.
    void obs()
    {
        const uint32_t rot = static_cast<uint32_t>(elapsed_ms_ / 40000);
        for (uint32_t part = 0; part < 2; ++part) {
            Payload p;
            p.u32(tow_ms_).i32(-123456).u16(week_).u8((2 << 4) | part);
            for (uint32_t i = 0; i < 8; ++i) {
                const uint32_t sat = 1 + ((part * 8 + i) * 3 + rot) % 32;
                // Every fourth observation uses code 1, and its C/N0 then comes from the band-1
                // level.
                const uint32_t code = i % 4 == 3 ? 1 : 0;
                // The range grows by 0.8 per millisecond and is stored in steps of 0.02; for
                // satellite 1 at elapsed 0, (2.1e7 + 1.3e5) / 0.02 = 1056500000.
                p.u32(static_cast<uint32_t>((2.1e7 + sat * 1.3e5 + elapsed_ms_ * 0.8) / 0.02))
                    .i32(110000000 + sat * 1000 + static_cast<int64_t>(elapsed_ms_ / 10))
                    .u8(rng_.below(256))
                    .i16(-2000 + static_cast<int32_t>(sat) * 97)
                    .u8(rng_.below(256))
                    .u8(static_cast<uint32_t>(cn0(sat, code) * 4))
                    .u8(15)
                    .u8(i == 5 ? 0x0B : 0x0F)
                    .u8(sat)
                    .u8(code);
            }
            w_.message(74, p);
        }
    }

    void heartbeat()
    {
        Payload p;
        p.u32(0x80000000u);
        w_.message(65535, p);
    }

    // Sent with sender 0, unlike every other message, which uses receiver_sender.
    void base_pos()
    {
        Payload p;
        p.f64(base_ecef_[0]).f64(base_ecef_[1]).f64(base_ecef_[2]);
        w_.message(72, p, 0);
    }

    void imu(uint32_t step_ms)
    {
        // Samples per step: 40 Hz with a 100 ms step gives 4, spaced 25 ms apart. At least one
        // sample is always sent, even when the product rounds to 0.
        const uint32_t samples = std::max<uint32_t>(1, imu_rate_ * step_ms / 1000);
        for (uint32_t i = 0; i < samples; ++i) {
            // Wrapped separately, because the time of week plus an intra-step offset can pass the
            // week end before advance() wraps tow_ms_.
            const uint32_t tow = (tow_ms_ + i * step_ms / samples) % GPS_WEEK_MILLIS;
            // imu_count_ persists across epochs, so this message goes out once every imu_rate_
            // samples, which is about once a second.
            if ((imu_count_++ % imu_rate_) == 0) {
                Payload aux;
                aux.u8(1).i16(static_cast<int32_t>((31.5 - 23.0) * 512 + rng_.below(64))).u8(0x11);
                w_.message(2305, aux);
            }
            const double t = (elapsed_ms_ + i * step_ms / samples) / 1000.0;
            Payload raw;
            raw.u32(tow)
                .u8(0)
                .i16(static_cast<int32_t>(800 * std::sin(t)) + static_cast<int32_t>(rng_.below(40)))
                .i16(static_cast<int32_t>(500 * std::cos(t / 3)))
                .i16(8192 + static_cast<int32_t>(rng_.below(60)))
                .i16(static_cast<int32_t>(200 * std::sin(t / 2)))
                .i16(static_cast<int32_t>(-150 * std::cos(t / 5)))
                .i16(static_cast<int32_t>(330 * std::sin(t / 17)));
            w_.message(2304, raw);
            // Sent on every other sample, which is half the IMU rate.
            if (i % 2 == 0) {
                Payload mag;
                mag.u32(tow).u8(0).i16(21 + static_cast<int32_t>(rng_.below(3))).i16(-2).i16(-43);
                w_.message(2306, mag);
            }
        }
    }

    void startup()
    {
        Payload p;
        p.u8(0).u8(0).u16(0);
        w_.message(65280, p);
    }

    // Three NUL-terminated strings in one payload, using str().
    void setting(const char* section, const char* name, const char* value)
    {
        Payload p;
        p.str(section).str(name).str(value);
        w_.message(165, p);
    }

    void settings()
    {
        char freq[16];
        // %g drops trailing zeros: 10 becomes "10" and 2.5 becomes "2.5".
        std::snprintf(freq, sizeof freq, "%g", opt_.rate_hz);
        setting("system_info", "hw_revision", "Quill QX-2 rev C");
        setting("system_info", "product_id", "QX-2 RTK");
        setting("system_info", "serial_number", "QX2-0042-1187");
        setting("system_info", "firmware_version", "v4.11.3");
        setting("system_info", "firmware_build_date", "2026-09-14");
        setting("system_info", "pfwp_build_id", "pfwp-7c1e2a9");
        setting("solution", "soln_freq", freq);
        setting("solution", "elevation_mask", "10");
    }

    void status_messages(uint64_t index)
    {
        // The case comes from index/3 mod 8. At 10 Hz, index 3 gives case 1, and index 103 gives
        // case 2.
        switch ((index / 3) % 8) {
        case 0: {
            Payload p;
            p.u8(2).u16(12).u8(18);
            // The text bytes are written without a terminating NUL.
            for (const char* c = "NTRIP caster 1"; *c; ++c) p.u8(static_cast<uint8_t>(*c));
            w_.message(65282, p);
            break;
        }
        case 1: {
            Payload p;
            p.u32(2 | (0 << 3) | (1 << 8));
            w_.message(65283, p);
            break;
        }
        case 2: {
            Payload p;
            p.i16(12150).i16(1001).i16(1803).i16(4625).i16(3980);
            w_.message(181, p);
            break;
        }
        case 3: {
            Payload p;
            const char name[20] = "nav engine";
            // Writes all 20 bytes of the array, including the zero padding after the text.
            for (char c : name) p.u8(static_cast<uint8_t>(c));
            p.u16(153).u32(2816);
            w_.message(23, p);
            break;
        }
        case 4: {
            Payload p;
            for (int ch = 0; ch < 3; ++ch) p.f32(0.5f + ch).f32(1.25f * ch).u16(ch).u16(0).u8(12).u8(30);
            for (int i = 0; i < 8; ++i) p.i32(1000 * (i + 1));
            w_.message(29, p);
            break;
        }
        case 5: {
            Payload p;
            p.u8(6);
            p.str(index % 2 ? "Position accuracy degraded" : "Corrections restored");
            w_.message(1025, p);
            break;
        }
        case 6: {
            Payload p;
            p.u16(week_).u32(tow_ms_ + 37).i32(250000).u8(3).u8(1);
            w_.message(257, p);
            break;
        }
        default: {
            Payload p;
            p.u64(elapsed_ms_ + 3600000).u64(8812345).u32(612345).u32(8200000);
            const char ifname[16] = "ppp0";
            // Likewise writes the full 16-byte zero-padded name.
            for (char c : ifname) p.u8(static_cast<uint8_t>(c));
            w_.message(189, p);
            Payload modem;
            modem.i8(-71).f32(0.5f);
            w_.message(190, modem);
            break;
        }
        }
    }

    const Options& opt_;
    Writer& w_;
    Rng rng_;
    // Seeded apart from the drive, so any fault bytes never consume draws from rng_.
    Rng fault_rng_{0x5EED};  // faults draw apart, so the drive is the same with or without them
    State s_;
    const double lat0_ = 48.1374;
    const double lon0_ = 11.5755;
    double base_ecef_[3];
    uint32_t imu_rate_;
    uint64_t imu_count_ = 0;
    // elapsed_ms_ is the drive time since the start; it never wraps with the week, unlike tow_ms_.
    uint64_t elapsed_ms_ = 0;
    // Holds the elapsed whole second of the previous epoch, which is what once_a_second compares
    // against.
    uint64_t last_second_ = 0;
    uint32_t tow_ms_;
    uint32_t week_;
};

void usage()
{
    std::fputs(
        "Usage: qbpsynth [options] -o FILE\n"
        "  -o FILE          output log (binary frames, or JSON lines with --json)\n"
        "  --json           write JSON lines instead of binary frames\n"
        "  --seed N         scenario seed (default 1)\n"
        "  --rate HZ        solution rate, 1 to 100 Hz (default 10)\n"
        "  --seconds S      length of the drive (default 120)\n"
        "  --imu-rate HZ    inertial sample rate (default four times the solution rate, at most 200)\n"
        "  --size-mb N      write about N megabytes, whatever --seconds says\n"
        "  --start-week W   GPS week of the first epoch (default 2345)\n"
        "  --start-tow S    GPS time of week of the first epoch in seconds (default 302400)\n"
        "  --faults LIST    comma-separated: junk,crc,truncate,unknown,rollover,gap\n"
        "  --bad-bytes FILE also write the injected bytes that form no frame to FILE\n",
        stderr);
}

// Returns false on any unknown name. Empty items are skipped, so "junk,,crc", "gap," and "" are
// all accepted.
bool parse_faults(const char* list, Options& o)
{
    std::string s(list);
    size_t start = 0;
    // Using <= lets an empty item after a trailing comma be read once before the npos break.
    while (start <= s.size()) {
        const size_t end = s.find(',', start);
        const std::string f = s.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (f == "junk") o.junk = true;
        else if (f == "crc") o.bad_crc = true;
        else if (f == "truncate") o.truncate = true;
        else if (f == "unknown") o.unknown = true;
        else if (f == "rollover") o.rollover = true;
        else if (f == "gap") o.gap = true;
        else if (!f.empty()) return false;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // An option that needs a value but comes last falls through to usage() and exit code 2.
        const bool has_value = i + 1 < argc;
        if (a == "--json") o.json = true;
        else if (a == "-o" && has_value) o.output = argv[++i];
        else if (a == "--seed" && has_value) o.seed = std::strtoull(argv[++i], nullptr, 10);
        else if (a == "--rate" && has_value) o.rate_hz = std::atof(argv[++i]);
        else if (a == "--seconds" && has_value) o.seconds = std::atof(argv[++i]);
        else if (a == "--imu-rate" && has_value) o.imu_rate_hz = static_cast<uint32_t>(std::atoi(argv[++i]));
        else if (a == "--size-mb" && has_value) o.size_bytes = std::strtoull(argv[++i], nullptr, 10) << 20;
        else if (a == "--start-week" && has_value) o.start_week = static_cast<uint16_t>(std::atoi(argv[++i]));
        else if (a == "--start-tow" && has_value) o.start_tow_ms = static_cast<uint32_t>(std::atof(argv[++i]) * 1000.0);
        else if (a == "--bad-bytes" && has_value) o.bad_bytes_output = argv[++i];
        else if (a == "--faults" && has_value) {
            if (!parse_faults(argv[++i], o)) {
                usage();
                return 2;
            }
        } else {
            usage();
            return 2;
        }
    }
    // Size mode still requires --seconds > 0, and a start time at or past one week is rejected;
    // exit code 2 means bad usage, 1 means an I/O failure.
    if (!o.output || o.rate_hz < 1.0 || o.rate_hz > 100.0 || o.seconds <= 0.0 || o.start_tow_ms >= GPS_WEEK_MILLIS) {
        usage();
        return 2;
    }
    FILE* out = std::fopen(o.output, "wb");
    if (!out) {
        std::fprintf(stderr, "qbpsynth: cannot create %s\n", o.output);
        return 1;
    }
    FILE* bad = nullptr;
    if (o.bad_bytes_output) {
        bad = std::fopen(o.bad_bytes_output, "wb");
        if (!bad) {
            std::fprintf(stderr, "qbpsynth: cannot create %s\n", o.bad_bytes_output);
            std::fclose(out);
            return 1;
        }
    }
    // Allocated on the heap because its 1 MiB buffer is part of the object.
    auto writer = std::make_unique<Writer>(out, bad, o.json);
    Drive drive(o, *writer);
    drive.run();
    std::fprintf(stderr, "qbpsynth: %llu messages, %llu bytes\n", static_cast<unsigned long long>(writer->frames()),
                 static_cast<unsigned long long>(writer->written()));
    // Destroying the Writer flushes its buffer, so it must happen before either file is closed.
    writer.reset();
    if (bad) std::fclose(bad);
    // The exit status reports whether closing the output succeeded.
    return std::fclose(out) == 0 ? 0 : 1;
}
