// nmea2qbp: turns an NMEA 0183 recording of a real receiver into a QBP log
// (binary frames or JSON lines), so that the reports can be tried on real
// fix-mode sequences, no-fix stretches, C/N0 values, sky geometry, rates and
// gaps.
//
// The sentences that share one UTC time form an epoch. Each epoch becomes the
// messages a receiver sends per solution, in this order: GPS TIME, UTC TIME,
// POS LLA, VEL NED, DOPS, BASELINE HDG, CORR AGE, MEAS STATE and SV AZ EL;
// settings with the receiver's identity and solution rate open the log.
//
// Mapping, NMEA to QBP:
//   time of day (GGA, RMC, GLL, GST, ZDA) + date (RMC, ZDA; carried on, and
//     taken back to epochs before the first date)   -> GPS TIME, UTC TIME
//   GGA quality (else RMC or GLL mode) -> fix mode: 1, 3 SPS; 2 DGNSS;
//     4 RTK fixed; 5 RTK float; 6 DR; 9 SBAS; 0, 7, 8 no fix
//   GGA lat/lon (else RMC, GLL); altitude + geoid separation -> POS LLA height
//   GGA satellites used (else the ids of the GSAs)    -> POS LLA, VEL NED n_sats
//   GST latitude, longitude and altitude sigmas       -> POS LLA accuracies
//   RMC speed and course (else VTG)                   -> VEL NED north, east; down 0
//   GSA PDOP, HDOP (else GGA HDOP), VDOP              -> DOPS (epochs with a GSA)
//   THS / HDT true heading                            -> BASELINE HDG (fix 4 when valid)
//   GGA age of differential data                      -> CORR AGE
//   GSV C/N0 per satellite and signal                 -> MEAS STATE
//   GSV elevation and azimuth per satellite           -> SV AZ EL
//
// Every multi-byte payload field is little-endian, offsets from the start of
// the payload, as the decoder reads them.

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/base64.h"
#include "util/crc.h"
#include "util/geodesy.h"
#include "util/gnss_time.h"

using namespace navdigest;

namespace {

constexpr uint16_t default_sender = 0x4E4D;
constexpr int64_t ns_per_ms = 1000000;
constexpr int64_t ns_per_s = 1000000000;
constexpr int64_t ns_per_hour = 3600 * ns_per_s;
constexpr int64_t ns_per_day = 86400 * ns_per_s;
constexpr int64_t ns_per_week = GPS_WEEK_SECONDS * ns_per_s;
constexpr double knot_mps = 1852.0 / 3600.0;
constexpr double pi = 3.141592653589793;

enum : uint16_t {
    msg_meas_state = 97,
    msg_sv_az_el = 151,
    msg_settings = 165,
    msg_gps_time = 258,
    msg_utc_time = 259,
    msg_dops = 520,
    msg_pos_lla = 522,
    msg_vel_ned = 526,
    msg_baseline_hdg = 527,
    msg_corr_age = 528,
};

// Entries that fit one payload of at most 255 bytes.
constexpr uint32_t max_meas_entries = 85;
constexpr uint32_t max_az_el_entries = 63;

// ---------------------------------------------------------------- output

class Payload {
public:
    Payload& u8(uint32_t v)
    {
        if (len_ < sizeof bytes_) bytes_[len_++] = static_cast<uint8_t>(v);
        return *this;
    }
    Payload& u16(uint32_t v) { return u8(v).u8(v >> 8); }
    Payload& u32(uint32_t v) { return u16(v).u16(v >> 16); }
    Payload& i8(int32_t v) { return u8(static_cast<uint32_t>(v)); }
    Payload& i32(int64_t v) { return u32(static_cast<uint32_t>(v)); }
    Payload& f64(double v)
    {
        uint64_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        return u32(static_cast<uint32_t>(bits)).u32(static_cast<uint32_t>(bits >> 32));
    }
    Payload& str(std::string_view s)
    {
        for (char c : s) u8(static_cast<uint8_t>(c));
        return u8(0);
    }
    const uint8_t* data() const { return bytes_; }
    uint32_t size() const { return len_; }

private:
    uint8_t bytes_[255];
    uint32_t len_ = 0;
};

// Writes frames or JSON lines through one large buffer.
class Writer {
public:
    Writer(FILE* out, bool json, uint16_t sender) : out_(out), json_(json), sender_(sender) {}
    ~Writer() { flush(); }

    void message(uint16_t type, const Payload& p)
    {
        uint8_t frame[263];
        frame[0] = 0x55;
        frame[1] = static_cast<uint8_t>(type);
        frame[2] = static_cast<uint8_t>(type >> 8);
        frame[3] = static_cast<uint8_t>(sender_);
        frame[4] = static_cast<uint8_t>(sender_ >> 8);
        frame[5] = static_cast<uint8_t>(p.size());
        std::memcpy(frame + 6, p.data(), p.size());
        const uint16_t crc = crc16(frame + 1, static_cast<int32_t>(p.size() + 5), 0);
        frame[6 + p.size()] = static_cast<uint8_t>(crc);
        frame[7 + p.size()] = static_cast<uint8_t>(crc >> 8);
        ++messages_;
        if (!json_) {
            put(frame, p.size() + 8);
            return;
        }
        char b64[400];
        uint32_t b64_len = sizeof b64 - 1;
        base64::encode(p.data(), p.size(), b64, &b64_len);
        b64[b64_len] = '\0';
        char line[512];
        const int len = std::snprintf(line, sizeof line,
                                      "{\"crc\":%u,\"length\":%u,\"msg_type\":%u,\"payload\":\"%s\","
                                      "\"preamble\":85,\"sender\":%u}\n",
                                      crc, p.size(), type, b64, sender_);
        put(reinterpret_cast<const uint8_t*>(line), static_cast<uint32_t>(len));
    }

    void flush()
    {
        if (fill_ == 0) return;
        if (std::fwrite(buffer_, 1, fill_, out_) != fill_) failed_ = true;
        written_ += fill_;
        fill_ = 0;
    }

    uint64_t written() const { return written_ + fill_; }
    uint64_t messages() const { return messages_; }
    bool failed() const { return failed_; }

private:
    void put(const uint8_t* data, uint32_t n)
    {
        if (fill_ + n > sizeof buffer_) flush();
        std::memcpy(buffer_ + fill_, data, n);
        fill_ += n;
    }

    FILE* out_;
    bool json_;
    uint16_t sender_;
    uint8_t buffer_[1 << 20];
    uint32_t fill_ = 0;
    uint64_t written_ = 0;
    uint64_t messages_ = 0;
    bool failed_ = false;
};

// ---------------------------------------------------------------- time

struct Date {
    int32_t year = 0;
    uint32_t month = 0;
    uint32_t day = 0;
};

// The civil date of a day since 1970-01-01.
Date date_of_day(int64_t day)
{
    Date d;
    civil_from_days(day, d.year, d.month, d.day);
    return d;
}

int64_t day_of(const Date& d) { return days_from_civil(d.year, d.month, d.day); }

int64_t floor_div(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// GPS - UTC in seconds on a UTC day.
int64_t leap_seconds(int64_t utc_day)
{
    return gps_utc_offset_at_unix_ms(utc_day * MS_PER_DAY);
}

constexpr int64_t gps_epoch_day = GPS_EPOCH_UNIX_MS / MS_PER_DAY;

// GPS time in nanoseconds since the GPS epoch of a UTC date and time of day.
int64_t gps_ns_of(const Date& date, int64_t tod_ns)
{
    const int64_t whole_s = tod_ns / ns_per_s;
    uint16_t week = 0;
    double tow_s = 0.0;
    utc_to_gps_time(static_cast<uint16_t>(date.year), static_cast<uint8_t>(date.month), static_cast<uint8_t>(date.day),
                    static_cast<uint8_t>(whole_s / 3600), static_cast<uint8_t>(whole_s / 60 % 60), &week, &tow_s,
                    static_cast<double>(whole_s % 60));
    const int64_t gps_s = week * int64_t{GPS_WEEK_SECONDS} + std::llround(tow_s);
    return gps_s * ns_per_s + tod_ns % ns_per_s;
}

// The UTC date and time of day of a GPS time.
void utc_of_gps(int64_t gps_ns, Date& date, int64_t& tod_ns)
{
    int64_t leap = 18;
    for (int i = 0; i < 2; ++i) {
        const int64_t unix_ns = gps_ns + gps_epoch_day * ns_per_day - leap * ns_per_s;
        leap = leap_seconds(floor_div(unix_ns, ns_per_day));
    }
    const int64_t unix_ns = gps_ns + gps_epoch_day * ns_per_day - leap * ns_per_s;
    const int64_t day = floor_div(unix_ns, ns_per_day);
    date = date_of_day(day);
    tod_ns = unix_ns - day * ns_per_day;
}

// ---------------------------------------------------------------- fields

std::optional<double> to_double(std::string_view s)
{
    double v = 0.0;
    if (s.empty()) return std::nullopt;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    if (r.ec != std::errc() || r.ptr != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

std::optional<uint32_t> to_uint(std::string_view s, int base = 10)
{
    uint32_t v = 0;
    if (s.empty()) return std::nullopt;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v, base);
    if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return std::nullopt;
    return v;
}

std::optional<int64_t> to_int(std::string_view s)
{
    int64_t v = 0;
    if (s.empty()) return std::nullopt;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return std::nullopt;
    return v;
}

bool all_digits(std::string_view s)
{
    return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "hhmmss" with an optional fraction of any length, as nanoseconds of the day.
std::optional<int64_t> parse_time(std::string_view s)
{
    const size_t dot = s.find('.');
    const std::string_view whole = s.substr(0, dot);
    if (whole.size() != 6 || !all_digits(whole)) return std::nullopt;
    const int64_t h = (whole[0] - '0') * 10 + (whole[1] - '0');
    const int64_t m = (whole[2] - '0') * 10 + (whole[3] - '0');
    const int64_t sec = (whole[4] - '0') * 10 + (whole[5] - '0');
    if (h > 23 || m > 59 || sec > 60) return std::nullopt;
    int64_t frac_ns = 0;
    if (dot != std::string_view::npos) {
        const std::string_view frac = s.substr(dot + 1);
        if (!all_digits(frac)) return std::nullopt;
        int64_t scale = ns_per_s / 10;
        for (char c : frac) {
            frac_ns += (c - '0') * scale;
            scale /= 10;
        }
    }
    return ((h * 60 + m) * 60 + sec) * ns_per_s + frac_ns;
}

std::optional<Date> make_date(int64_t year, int64_t month, int64_t day)
{
    if (month < 1 || month > 12 || day < 1 || day > 31 || year < 1980 || year > 2200) return std::nullopt;
    const Date d{static_cast<int32_t>(year), static_cast<uint32_t>(month), static_cast<uint32_t>(day)};
    if (date_of_day(day_of(d)).day != d.day) return std::nullopt;  // 31 June and the like
    if (day_of(d) < gps_epoch_day) return std::nullopt;
    return d;
}

// "ddmmyy"; two-digit years from 80 on are of the 1900s.
std::optional<Date> parse_ddmmyy(std::string_view s)
{
    if (s.size() != 6 || !all_digits(s)) return std::nullopt;
    const int64_t yy = (s[4] - '0') * 10 + (s[5] - '0');
    return make_date(yy < 80 ? 2000 + yy : 1900 + yy, (s[2] - '0') * 10 + (s[3] - '0'),
                     (s[0] - '0') * 10 + (s[1] - '0'));
}

// "dddmm.mmmm" with its hemisphere letter, as signed degrees.
std::optional<double> parse_angle(std::string_view s, std::string_view hemisphere, bool latitude)
{
    const size_t dot = std::min(s.find('.'), s.size());
    if (dot < 3) return std::nullopt;
    const std::string_view degrees = s.substr(0, dot - 2);
    if (!all_digits(degrees)) return std::nullopt;
    const std::optional<uint32_t> deg = to_uint(degrees);
    const std::optional<double> min = to_double(s.substr(dot - 2));
    if (!deg || !min || *min < 0.0 || *min >= 60.0 || s[dot - 2] == '-') return std::nullopt;
    const double v = *deg + *min / 60.0;
    if (v > (latitude ? 90.0 : 180.0)) return std::nullopt;
    if (hemisphere == (latitude ? "S" : "W")) return -v;
    if (hemisphere == (latitude ? "N" : "E")) return v;
    return std::nullopt;
}

struct LatLon {
    double lat;
    double lon;
};

std::optional<LatLon> parse_position(std::string_view lat, std::string_view ns, std::string_view lon,
                                     std::string_view ew)
{
    const std::optional<double> la = parse_angle(lat, ns, true);
    const std::optional<double> lo = parse_angle(lon, ew, false);
    if (!la || !lo) return std::nullopt;
    return LatLon{*la, *lo};
}

std::optional<char> one_letter(std::string_view s)
{
    if (s.size() != 1) return std::nullopt;
    return s[0];
}

// The comma-separated fields after the address of a sentence.
class Fields {
public:
    explicit Fields(std::string_view text)
    {
        size_t start = 0;
        while (n_ < max_fields) {
            const size_t comma = text.find(',', start);
            f_[n_++] = text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
            if (comma == std::string_view::npos) break;
            start = comma + 1;
        }
    }
    std::string_view operator[](uint32_t i) const { return i < n_ ? f_[i] : std::string_view(); }
    uint32_t size() const { return n_; }

private:
    static constexpr uint32_t max_fields = 80;
    std::string_view f_[max_fields];
    uint32_t n_ = 0;
};

// ---------------------------------------------------------------- sentences

struct ReadCounts {
    uint64_t sentences = 0;     // good checksum
    uint64_t bad_checksum = 0;
    uint64_t malformed = 0;     // no or broken checksum, bytes that are no text, too long
};

// Finds the sentences in a byte stream: "$" (or "!") up to the line end, the
// checksum "*hh" verified. Anything else between them (comment lines, JSON
// lines, binary messages of other protocols) is passed over; a "$" always
// starts a new candidate, so a sentence right after binary bytes is found.
class SentenceReader {
public:
    explicit SentenceReader(FILE* in) : in_(in) {}

    // The next sentence with a good checksum: its text between "$" and "*".
    bool next(std::string_view& body)
    {
        for (;;) {
            const int c = get();
            if (c < 0) {
                const bool found = state_ == State::sentence && check(body);
                state_ = State::between;
                if (found) return true;
                return false;
            }
            if (c == '\r' || c == '\n') {
                const bool was_sentence = state_ == State::sentence;
                if (state_ == State::comment) comment_line();
                state_ = State::between;
                line_start_ = true;
                if (was_sentence && check(body)) return true;
                continue;
            }
            const bool at_line_start = line_start_;
            line_start_ = false;
            if (state_ == State::comment) {
                // A real comment is text; anything else is binary data.
                if (c < 0x20 || c > 0x7E) state_ = State::between;
                else if (comment_len_ < sizeof comment_) comment_[comment_len_++] = static_cast<char>(c);
                continue;
            }
            if (c == '$' || c == '!') {
                if (state_ == State::sentence) ++counts_.malformed;
                state_ = State::sentence;
                len_ = 0;
                line_[len_++] = static_cast<char>(c);
                continue;
            }
            if (state_ == State::sentence) {
                if (len_ == sizeof line_) {
                    ++counts_.malformed;
                    state_ = State::between;
                } else {
                    line_[len_++] = static_cast<char>(c);
                }
                continue;
            }
            if (at_line_start && c == '#') {
                state_ = State::comment;
                comment_[0] = '#';
                comment_len_ = 1;
            }
        }
    }

    const ReadCounts& counts() const { return counts_; }
    // The receiver's name from a "# Name:" comment line, if there was one.
    const std::string& receiver_name() const { return receiver_name_; }

private:
    enum class State { between, comment, sentence };

    int get()
    {
        if (pos_ == len_in_) {
            len_in_ = std::fread(buffer_, 1, sizeof buffer_, in_);
            pos_ = 0;
            if (len_in_ == 0) return -1;
        }
        return buffer_[pos_++];
    }

    bool check(std::string_view& body)
    {
        const std::string_view s(line_, len_);
        const size_t star = s.find('*');
        const bool printable = std::all_of(s.begin(), s.end(), [](char c) { return c >= 0x20 && c <= 0x7E; });
        if (star == std::string_view::npos || !printable || s.size() < star + 3) {
            ++counts_.malformed;
            return false;
        }
        const std::optional<uint32_t> sum = to_uint(s.substr(star + 1, 2), 16);
        const std::string_view rest = s.substr(star + 3);
        if (!sum || !std::all_of(rest.begin(), rest.end(), [](char c) { return c == ' ' || c == '\t'; })) {
            ++counts_.malformed;
            return false;
        }
        uint32_t x = 0;
        for (size_t i = 1; i < star; ++i) x ^= static_cast<uint8_t>(s[i]);
        if (x != *sum) {
            ++counts_.bad_checksum;
            return false;
        }
        ++counts_.sentences;
        body = s.substr(1, star - 1);
        return true;
    }

    void comment_line()
    {
        std::string_view text(comment_, comment_len_);
        constexpr std::string_view key = "# Name:";
        if (!receiver_name_.empty() || text.substr(0, key.size()) != key) return;
        text.remove_prefix(key.size());
        while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
        while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
        receiver_name_ = std::string(text.substr(0, 63));
    }

    FILE* in_;
    uint8_t buffer_[1 << 16];
    size_t pos_ = 0;
    size_t len_in_ = 0;
    State state_ = State::between;
    bool line_start_ = true;
    char line_[1024];  // a sentence is at most 82 characters; proprietary ones run longer
    size_t len_ = 0;
    char comment_[256];
    size_t comment_len_ = 0;
    ReadCounts counts_;
    std::string receiver_name_;
};

// ---------------------------------------------------------------- satellites

// QBP signal codes written.
enum : uint8_t {
    code_gps_l1c = 0,
    code_gps_l2c = 1,
    code_sbas_l1c = 2,
    code_glo_g1 = 3,
    code_glo_g2 = 4,
    code_gps_l1p = 5,
    code_gps_l2p = 6,
    code_gps_l5i = 9,
    code_gps_l5q = 10,
    code_bds_b1 = 12,
    code_bds_b2 = 13,
    code_gal_e1b = 14,
    code_gal_e6b = 17,
    code_gal_e7i = 20,
};

enum class System { gps, sbas, glonass, galileo, beidou, other };

// GLONASS frequency channel of each orbital slot 1 to 24 (antipodal slots
// share one channel), as broadcast through the 2010s and 2020s.
constexpr int8_t glonass_channel[24] = {1,  -4, 5,  6, 1,  -4, 5, 6, -2, -7, 0, -1,
                                        -2, -7, 0, -1, 4, -3, 3, 2, 4,  -3, 3, 2};

struct SatId {
    System system;
    uint32_t number;  // PRN, or the GLONASS slot
};

// The satellite of a GSV entry: the talker names the system; the numbers of
// the GP and GN talkers tell it themselves (1-32 GPS, 33-64 SBAS PRN 120-151,
// 65-96 GLONASS, 120-158 SBAS, 193-199 QZSS, 201-263 BeiDou, 301-336 Galileo).
SatId satellite_of(std::string_view talker, uint32_t id)
{
    auto in = [id](uint32_t lo, uint32_t hi) { return id >= lo && id <= hi; };
    if (talker == "GL") return in(65, 96) ? SatId{System::glonass, id - 64} : SatId{System::other, id};
    if (talker == "GA") {
        if (in(1, 36)) return {System::galileo, id};
        return in(301, 336) ? SatId{System::galileo, id - 300} : SatId{System::other, id};
    }
    if (talker == "GB" || talker == "BD") {
        if (in(1, 63)) return {System::beidou, id};
        return in(201, 263) ? SatId{System::beidou, id - 200} : SatId{System::other, id};
    }
    if (talker != "GP" && talker != "GN") return {System::other, id};
    if (in(1, 32)) return {System::gps, id};
    if (in(33, 64)) return {System::sbas, id + 87};
    if (in(65, 96)) return {System::glonass, id - 64};
    if (in(120, 158)) return {System::sbas, id};
    if (in(201, 263)) return {System::beidou, id - 200};
    if (in(301, 336)) return {System::galileo, id - 300};
    return {System::other, id};
}

struct QbpSignal {
    uint8_t sat;
    uint8_t code;
};

// The QBP satellite and signal code of a satellite on an NMEA signal id
// (-1: the sentence names no signal, an older receiver's first band; 0: the
// satellite without a tracked signal). GLONASS is keyed by frequency channel,
// as satellite 100 + channel (93 to 106).
std::optional<QbpSignal> qbp_signal_of(const SatId& s, int32_t signal)
{
    const bool first = signal <= 1;
    switch (s.system) {
    case System::gps: {
        uint8_t code;
        switch (signal) {
        case 2: code = code_gps_l1p; break;
        case 4: code = code_gps_l2p; break;
        case 5: case 6: code = code_gps_l2c; break;
        case 7: code = code_gps_l5i; break;
        case 8: code = code_gps_l5q; break;
        default:
            if (!first) return std::nullopt;
            code = code_gps_l1c;
        }
        return QbpSignal{static_cast<uint8_t>(s.number), code};
    }
    case System::sbas:
        if (!first) return std::nullopt;
        return QbpSignal{static_cast<uint8_t>(s.number), code_sbas_l1c};
    case System::glonass: {
        if (s.number < 1 || s.number > 24) return std::nullopt;
        const uint8_t sat = static_cast<uint8_t>(100 + glonass_channel[s.number - 1]);
        if (first || signal == 2) return QbpSignal{sat, code_glo_g1};
        if (signal == 3 || signal == 4) return QbpSignal{sat, code_glo_g2};
        return std::nullopt;
    }
    case System::galileo: {
        const uint8_t sat = static_cast<uint8_t>(s.number);
        if (signal <= 0 || signal == 7) return QbpSignal{sat, code_gal_e1b};
        if (signal == 2) return QbpSignal{sat, code_gal_e7i};
        if (signal == 5) return QbpSignal{sat, code_gal_e6b};
        return std::nullopt;
    }
    case System::beidou: {
        const uint8_t sat = static_cast<uint8_t>(s.number);
        if (first) return QbpSignal{sat, code_bds_b1};
        if (signal == 0xB) return QbpSignal{sat, code_bds_b2};
        return std::nullopt;
    }
    case System::other:
        break;
    }
    return std::nullopt;
}

// The constellation a code belongs to, so that one satellite gets one sky position.
char constellation_of(uint8_t code)
{
    if (code == code_sbas_l1c) return 'S';
    if (code == code_glo_g1 || code == code_glo_g2) return 'R';
    if (code == code_bds_b1 || code == code_bds_b2) return 'B';
    if (code >= code_gal_e1b) return 'E';
    return 'G';
}

// ---------------------------------------------------------------- epochs

struct Signal {
    QbpSignal id;
    std::optional<uint32_t> cn0_dbhz;
    std::optional<int64_t> elevation_deg;
    std::optional<int64_t> azimuth_deg;
};

// Sentence kinds that a receiver sends once per epoch: a second one starts
// the next epoch even when the sentences carry no time (a receiver without
// a fix yet).
enum : uint32_t {
    kind_gga = 1u << 0,
    kind_rmc = 1u << 1,
    kind_gll = 1u << 2,
    kind_vtg = 1u << 3,
    kind_gst = 1u << 4,
    kind_zda = 1u << 5,
    kind_hdt = 1u << 6,
    kind_ths = 1u << 7,
};

struct Epoch {
    uint32_t kinds = 0;
    std::optional<int64_t> tod_ns;   // UTC time of day
    std::optional<Date> date;        // recorded, or resolved from the dates around
    bool has_position_sentence = false;

    bool has_gga = false;
    std::optional<uint32_t> quality;
    std::optional<LatLon> gga_position;
    std::optional<uint32_t> gga_sats;
    std::optional<double> gga_hdop;
    std::optional<double> altitude_m;
    std::optional<double> geoid_separation_m;
    std::optional<double> corr_age_s;

    std::optional<char> rmc_status, rmc_mode;
    std::optional<LatLon> rmc_position;
    std::optional<char> gll_status, gll_mode;
    std::optional<LatLon> gll_position;

    std::optional<double> rmc_speed_mps, rmc_course_deg;
    std::optional<double> vtg_speed_mps, vtg_course_deg;

    bool has_gsa = false;
    std::optional<double> pdop, hdop, vdop;
    uint32_t gsa_used = 0;

    std::optional<double> sigma_lat_m, sigma_lon_m, sigma_alt_m;

    std::optional<double> hdt_deg, ths_deg;
    std::optional<char> ths_mode;

    std::vector<Signal> signals;
};

struct DatedTime {
    Date date;
    int64_t tod_ns;
};

// The date of a time of day next to a known date and time: the same day, or
// the day before or after when the times are more than twelve hours apart.
Date date_near(const DatedTime& ref, int64_t tod_ns)
{
    int64_t day = day_of(ref.date);
    if (tod_ns + 12 * ns_per_hour < ref.tod_ns) ++day;
    else if (tod_ns > ref.tod_ns + 12 * ns_per_hour) --day;
    return date_of_day(day);
}

struct BuildCounts {
    uint64_t other_kinds = 0;        // proprietary and unknown sentences
    uint64_t unmapped_signals = 0;   // GSV entries of systems or signals without a QBP code
    uint64_t epochs = 0;
};

// Gathers sentences into epochs and hands each finished one to the sink.
class EpochBuilder {
public:
    using Sink = std::function<void(Epoch&)>;

    EpochBuilder(std::optional<DatedTime> date_hint, Sink sink) : hint_(date_hint), sink_(std::move(sink))
    {
        epoch_.signals.reserve(256);
    }

    void sentence(std::string_view body);

    void finish() { flush(); }

    const BuildCounts& counts() const { return counts_; }
    // The first date the recording gave, with its time of day.
    const std::optional<DatedTime>& first_date() const { return first_date_; }

private:
    struct Handler {
        std::string_view kind;
        void (EpochBuilder::*handle)(std::string_view talker, const Fields& f);
    };
    static const Handler handlers[];

    // Joins a sentence to the open epoch or starts the next one.
    Epoch& begin(uint32_t kind, const std::optional<int64_t>& tod_ns)
    {
        if (open_ && ((epoch_.kinds & kind) || (tod_ns && epoch_.tod_ns && *tod_ns != *epoch_.tod_ns))) flush();
        open_ = true;
        epoch_.kinds |= kind;
        if (tod_ns && !epoch_.tod_ns) epoch_.tod_ns = tod_ns;
        return epoch_;
    }

    void flush()
    {
        if (!open_) return;
        Epoch& e = epoch_;
        if (e.tod_ns) {
            if (!e.date && last_date_) e.date = date_near(*last_date_, *e.tod_ns);
            else if (!e.date && hint_) e.date = date_near(*hint_, *e.tod_ns);
            if (e.date) {
                last_date_ = DatedTime{*e.date, *e.tod_ns};
                if (!first_date_) first_date_ = last_date_;
            }
        }
        ++counts_.epochs;
        sink_(e);
        std::vector<Signal> signals = std::move(e.signals);
        signals.clear();
        e = Epoch{};
        e.signals = std::move(signals);
        open_ = false;
    }

    void gga(std::string_view, const Fields& f)
    {
        Epoch& e = begin(kind_gga, parse_time(f[0]));
        e.has_position_sentence = true;
        e.has_gga = true;
        e.gga_position = parse_position(f[1], f[2], f[3], f[4]);
        e.quality = to_uint(f[5]);
        e.gga_sats = to_uint(f[6]);
        e.gga_hdop = to_double(f[7]);
        e.altitude_m = to_double(f[8]);
        e.geoid_separation_m = to_double(f[10]);
        e.corr_age_s = to_double(f[12]);
    }

    void rmc(std::string_view, const Fields& f)
    {
        Epoch& e = begin(kind_rmc, parse_time(f[0]));
        e.has_position_sentence = true;
        e.rmc_status = one_letter(f[1]);
        e.rmc_position = parse_position(f[2], f[3], f[4], f[5]);
        if (const auto knots = to_double(f[6]); knots && *knots >= 0.0) e.rmc_speed_mps = *knots * knot_mps;
        e.rmc_course_deg = to_double(f[7]);
        if (const auto d = parse_ddmmyy(f[8])) e.date = d;
        e.rmc_mode = one_letter(f[11]);
    }

    void gll(std::string_view, const Fields& f)
    {
        Epoch& e = begin(kind_gll, parse_time(f[4]));
        e.has_position_sentence = true;
        e.gll_position = parse_position(f[0], f[1], f[2], f[3]);
        e.gll_status = one_letter(f[5]);
        e.gll_mode = one_letter(f[6]);
    }

    void vtg(std::string_view, const Fields& f)
    {
        Epoch& e = begin(kind_vtg, std::nullopt);
        e.vtg_course_deg = to_double(f[0]);
        if (const auto knots = to_double(f[4]); knots && *knots >= 0.0) e.vtg_speed_mps = *knots * knot_mps;
        else if (const auto kmh = to_double(f[6]); kmh && *kmh >= 0.0) e.vtg_speed_mps = *kmh / 3.6;
    }

    void gsa(std::string_view, const Fields& f)
    {
        Epoch& e = begin(0, std::nullopt);
        for (uint32_t i = 2; i < 14; ++i)
            if (to_uint(f[i])) ++e.gsa_used;
        // Every GSA of an epoch repeats the same DOPs; the first gives them.
        if (e.has_gsa) return;
        e.has_gsa = true;
        e.pdop = to_double(f[14]);
        e.hdop = to_double(f[15]);
        e.vdop = to_double(f[16]);
    }

    void gsv(std::string_view talker, const Fields& f)
    {
        Epoch& e = begin(0, std::nullopt);
        // Four fields per satellite after the three of the header; one more
        // at the end names the signal (from NMEA 4.10 on).
        const uint32_t n = f.size();
        if (n < 3) return;
        int32_t signal = -1;
        uint32_t end = n;
        if ((n - 3) % 4 == 1) {
            end = n - 1;
            const std::optional<uint32_t> s = to_uint(f[n - 1], 16);
            if (!s) return;
            signal = static_cast<int32_t>(*s);
        }
        for (uint32_t i = 3; i + 4 <= end; i += 4) {
            const std::optional<uint32_t> id = to_uint(f[i]);
            if (!id) continue;
            const std::optional<QbpSignal> q = qbp_signal_of(satellite_of(talker, *id), signal);
            if (!q) {
                ++counts_.unmapped_signals;
                continue;
            }
            Signal s{*q, to_uint(f[i + 3]), to_int(f[i + 1]), to_int(f[i + 2])};
            if (s.elevation_deg && (*s.elevation_deg < -90 || *s.elevation_deg > 90)) s.elevation_deg.reset();
            if (s.azimuth_deg && (*s.azimuth_deg < 0 || *s.azimuth_deg > 360)) s.azimuth_deg.reset();
            if (s.cn0_dbhz && *s.cn0_dbhz > 99) s.cn0_dbhz.reset();
            // A satellite on one signal once per epoch: the later report wins.
            auto same = [&](const Signal& o) { return o.id.sat == q->sat && o.id.code == q->code; };
            const auto it = std::find_if(e.signals.begin(), e.signals.end(), same);
            if (it != e.signals.end()) *it = s;
            else e.signals.push_back(s);
        }
    }

    void gst(std::string_view, const Fields& f)
    {
        Epoch& e = begin(kind_gst, parse_time(f[0]));
        e.sigma_lat_m = to_double(f[5]);
        e.sigma_lon_m = to_double(f[6]);
        e.sigma_alt_m = to_double(f[7]);
    }

    void zda(std::string_view, const Fields& f)
    {
        Epoch& e = begin(kind_zda, parse_time(f[0]));
        const std::optional<uint32_t> day = to_uint(f[1]);
        const std::optional<uint32_t> month = to_uint(f[2]);
        const std::optional<uint32_t> year = to_uint(f[3]);
        if (day && month && year && f[3].size() == 4)
            if (const auto d = make_date(*year, *month, *day)) e.date = d;
    }

    void hdt(std::string_view, const Fields& f) { begin(kind_hdt, std::nullopt).hdt_deg = to_double(f[0]); }

    void ths(std::string_view, const Fields& f)
    {
        Epoch& e = begin(kind_ths, std::nullopt);
        e.ths_deg = to_double(f[0]);
        e.ths_mode = one_letter(f[1]);
    }

    std::optional<DatedTime> hint_;
    Sink sink_;
    Epoch epoch_;
    bool open_ = false;
    std::optional<DatedTime> last_date_;
    std::optional<DatedTime> first_date_;
    BuildCounts counts_;
};

const EpochBuilder::Handler EpochBuilder::handlers[] = {
    {"GGA", &EpochBuilder::gga}, {"RMC", &EpochBuilder::rmc}, {"GLL", &EpochBuilder::gll},
    {"VTG", &EpochBuilder::vtg}, {"GSA", &EpochBuilder::gsa}, {"GSV", &EpochBuilder::gsv},
    {"GST", &EpochBuilder::gst}, {"ZDA", &EpochBuilder::zda}, {"HDT", &EpochBuilder::hdt},
    {"THS", &EpochBuilder::ths},
};

void EpochBuilder::sentence(std::string_view body)
{
    const size_t comma = body.find(',');
    const std::string_view address = body.substr(0, comma);
    const std::string_view rest = comma == std::string_view::npos ? std::string_view() : body.substr(comma + 1);
    if (address.size() == 5 && address[0] != 'P') {
        const std::string_view talker = address.substr(0, 2);
        const std::string_view kind = address.substr(2);
        for (const Handler& h : handlers) {
            if (kind == h.kind) {
                (this->*h.handle)(talker, Fields(rest));
                return;
            }
        }
    }
    ++counts_.other_kinds;
}

// ---------------------------------------------------------------- QBP messages

// QBP fix mode of a GGA quality indicator: 0 none, 1 SPS, 2 DGNSS, 3 RTK
// float, 4 RTK fixed, 5 dead reckoning, 6 SBAS.
uint8_t fix_of_quality(uint32_t quality)
{
    static constexpr uint8_t fix[] = {0, 1, 2, 1, 4, 3, 5, 0, 0, 6};
    return quality < sizeof fix ? fix[quality] : 0;
}

// QBP fix mode of the status and mode letters of RMC and GLL.
uint8_t fix_of_letters(const std::optional<char>& status, const std::optional<char>& mode)
{
    if (mode == 'E') return 5;
    if (status != 'A') return 0;
    if (!mode) return 1;
    switch (*mode) {
    case 'A': case 'P': return 1;
    case 'D': return 2;
    case 'F': return 3;
    case 'R': return 4;
    default: return 0;
    }
}

uint32_t clamp_u16(double v) { return static_cast<uint32_t>(std::clamp(std::lround(v), 0l, 65535l)); }

class Emitter {
public:
    explicit Emitter(Writer& w) : w_(w) {}

    void setting(std::string_view section, std::string_view name, std::string_view value)
    {
        Payload p;
        p.str(section).str(name).str(value.substr(0, 127));
        w_.message(msg_settings, p);
    }

    // One epoch's messages; gps_ns is its GPS time, absent when the recording
    // has no time for it.
    void epoch(const Epoch& e, const std::optional<int64_t>& gps_ns)
    {
        const uint8_t fix = gps_ns ? fix_mode(e) : 0;
        const uint32_t tow_ms = gps_ns ? static_cast<uint32_t>(*gps_ns % ns_per_week / ns_per_ms) : 0;
        // Time without a fix comes from the receiver's clock.
        const uint8_t time_source = !gps_ns ? 0 : fix ? 1 : 2;

        Payload gps;
        gps.u16(gps_ns ? static_cast<uint32_t>(*gps_ns / ns_per_week) : 0)
            .u32(tow_ms)
            .i32(gps_ns ? *gps_ns % ns_per_ms : 0)
            .u8(time_source);
        w_.message(msg_gps_time, gps);
        utc_time(gps_ns, tow_ms, time_source);

        const uint32_t sats = e.gga_sats ? *e.gga_sats : e.gsa_used;
        if (e.has_position_sentence) position(e, fix, tow_ms, sats);
        velocity(e, fix, tow_ms, sats);
        dops(e, fix, tow_ms);
        if (gps_ns) heading(e, tow_ms, sats);
        if (e.has_gga) {
            Payload age;
            age.u32(tow_ms).u16(e.corr_age_s && *e.corr_age_s >= 0.0
                                    ? std::min<uint32_t>(clamp_u16(*e.corr_age_s * 10.0), 0xFFFE)
                                    : 0xFFFF);
            w_.message(msg_corr_age, age);
        }
        tracking(e);
    }

    uint64_t dropped_signals() const { return dropped_signals_; }

private:
    static uint8_t fix_mode(const Epoch& e)
    {
        if (e.quality) return fix_of_quality(*e.quality);
        if (e.rmc_status || e.rmc_mode) return fix_of_letters(e.rmc_status, e.rmc_mode);
        if (e.gll_status || e.gll_mode) return fix_of_letters(e.gll_status, e.gll_mode);
        return 0;
    }

    void utc_time(const std::optional<int64_t>& gps_ns, uint32_t tow_ms, uint8_t time_source)
    {
        Date d;
        int64_t tod_ns = 0;
        if (gps_ns) utc_of_gps(*gps_ns, d, tod_ns);
        const int64_t s = tod_ns / ns_per_s;
        Payload p;
        p.u8(time_source | (time_source ? 2 << 3 : 0))  // leap seconds: decoded
            .u32(tow_ms)
            .u16(static_cast<uint32_t>(d.year))
            .u8(d.month)
            .u8(d.day)
            .u8(static_cast<uint32_t>(s / 3600))
            .u8(static_cast<uint32_t>(s / 60 % 60))
            .u8(static_cast<uint32_t>(s % 60))
            .u32(static_cast<uint32_t>(tod_ns % ns_per_s));
        w_.message(msg_utc_time, p);
    }

    void position(const Epoch& e, uint8_t fix, uint32_t tow_ms, uint32_t sats)
    {
        const std::optional<LatLon>& pos = e.gga_position ? e.gga_position
                                           : e.rmc_position ? e.rmc_position
                                                            : e.gll_position;
        // An epoch without GGA keeps the height of the last one that had it.
        if (e.altitude_m) height_m_ = *e.altitude_m + e.geoid_separation_m.value_or(0.0);
        if (!pos) fix = 0;
        const double h_acc = e.sigma_lat_m && e.sigma_lon_m ? std::hypot(*e.sigma_lat_m, *e.sigma_lon_m) : 0.0;
        const double v_acc = e.sigma_alt_m.value_or(0.0);
        Payload p;
        p.u32(tow_ms)
            .f64(fix ? pos->lat : 0.0)
            .f64(fix ? pos->lon : 0.0)
            .f64(fix ? height_m_ : 0.0)
            .u16(fix ? clamp_u16(h_acc * 1000.0) : 0)
            .u16(fix ? clamp_u16(v_acc * 1000.0) : 0)
            .u8(fix ? std::min<uint32_t>(sats, 255) : 0)
            .u8(fix);
        w_.message(msg_pos_lla, p);
    }

    // Speed over ground along the course, down 0. A speed without a course
    // (a receiver standing still) is written only when it is 0.
    void velocity(const Epoch& e, uint8_t fix, uint32_t tow_ms, uint32_t sats)
    {
        const std::optional<double>& speed = e.rmc_speed_mps ? e.rmc_speed_mps : e.vtg_speed_mps;
        const std::optional<double>& course = e.rmc_course_deg ? e.rmc_course_deg : e.vtg_course_deg;
        if (!speed || (!course && std::lround(*speed * 1000.0) != 0)) return;
        const double c = course.value_or(0.0) * pi / 180.0;
        const uint8_t mode = fix == 0 ? 0 : fix == 5 ? 3 : 1;
        Payload p;
        p.u32(tow_ms)
            .i32(mode ? std::lround(*speed * std::cos(c) * 1000.0) : 0)
            .i32(mode ? std::lround(*speed * std::sin(c) * 1000.0) : 0)
            .i32(0)
            .u16(0)
            .u16(0)
            .u8(mode ? std::min<uint32_t>(sats, 255) : 0)
            .u8(mode);
        w_.message(msg_vel_ned, p);
    }

    // Only an epoch with a GSA has its PDOP; without one a PDOP of 0 would be
    // a false value, so no DOPS is written. GDOP and TDOP are not in NMEA (0).
    void dops(const Epoch& e, uint8_t fix, uint32_t tow_ms)
    {
        if (!e.pdop) return;
        const std::optional<double>& hdop = e.hdop ? e.hdop : e.gga_hdop;
        Payload p;
        p.u32(tow_ms)
            .u16(0)
            .u16(clamp_u16(e.pdop.value_or(0.0) * 100.0))
            .u16(0)
            .u16(clamp_u16(hdop.value_or(0.0) * 100.0))
            .u16(clamp_u16(e.vdop.value_or(0.0) * 100.0))
            .u8(fix);
        w_.message(msg_dops, p);
    }

    // A valid true heading of a two-antenna receiver comes from an
    // integer-fixed baseline between its antennas.
    void heading(const Epoch& e, uint32_t tow_ms, uint32_t sats)
    {
        const std::optional<double>& deg = e.ths_deg ? e.ths_deg : e.hdt_deg;
        if (!(e.kinds & (kind_hdt | kind_ths))) return;
        const bool valid = deg && *deg >= 0.0 && *deg <= 360.0 && (e.ths_deg ? e.ths_mode == 'A' : true);
        const uint32_t mdeg = valid ? static_cast<uint32_t>(std::lround(*deg * 1000.0)) % 360000 : 0;
        Payload p;
        p.u32(tow_ms).u32(mdeg).u8(valid ? std::min<uint32_t>(sats, 255) : 0).u8(valid ? 4 : 0);
        w_.message(msg_baseline_hdg, p);
    }

    void tracking(const Epoch& e)
    {
        if (e.signals.empty()) return;
        Payload meas;
        uint32_t n = 0;
        for (const Signal& s : e.signals) {
            if (!s.cn0_dbhz) continue;
            if (n++ == max_meas_entries) {
                ++dropped_signals_;
                continue;
            }
            meas.u8(s.id.sat).u8(s.id.code).u8(std::min<uint32_t>(*s.cn0_dbhz * 4, 255));
        }
        if (meas.size()) w_.message(msg_meas_state, meas);

        Payload sky;
        n = 0;
        for (size_t i = 0; i < e.signals.size(); ++i) {
            const Signal& s = e.signals[i];
            if (!s.elevation_deg || !s.azimuth_deg) continue;
            auto same_sat = [&](const Signal& o) {
                return o.id.sat == s.id.sat && constellation_of(o.id.code) == constellation_of(s.id.code) &&
                       o.elevation_deg && o.azimuth_deg;
            };
            if (std::find_if(e.signals.begin(), e.signals.begin() + static_cast<std::ptrdiff_t>(i), same_sat) !=
                e.signals.begin() + static_cast<std::ptrdiff_t>(i))
                continue;
            if (n++ == max_az_el_entries) break;
            // Azimuth in steps of 2 degrees, to the nearest.
            sky.u8(s.id.sat).u8(s.id.code).u8(static_cast<uint32_t>((*s.azimuth_deg + 1) / 2 % 180))
                .i8(static_cast<int32_t>(*s.elevation_deg));
        }
        if (sky.size()) w_.message(msg_sv_az_el, sky);
    }

    Writer& w_;
    double height_m_ = 0.0;
    uint64_t dropped_signals_ = 0;
};

// ---------------------------------------------------------------- the run

struct Gap {
    int64_t start_ns;
    int64_t length_ns;
};

struct Options {
    const char* input = nullptr;
    const char* output = nullptr;
    bool json = false;
    uint16_t sender = default_sender;
    std::vector<Gap> gaps;
    std::optional<int64_t> start_week;
    std::optional<int64_t> start_tow_ns;
    int64_t shift_days = 0;
    uint32_t repeat = 1;
};

struct Scan {
    ReadCounts reads;
    BuildCounts builds;
    std::string receiver_name;
    std::optional<DatedTime> first_date;
    int64_t step_ns = ns_per_s;  // the most common time between epochs
};

// Reads the whole recording once, handing every epoch to the sink.
bool read_epochs(const char* path, const std::optional<DatedTime>& hint, const EpochBuilder::Sink& sink,
                 Scan* scan = nullptr)
{
    FILE* in = std::fopen(path, "rb");
    if (!in) return false;
    auto reader = std::make_unique<SentenceReader>(in);
    EpochBuilder builder(hint, sink);
    std::string_view body;
    while (reader->next(body)) builder.sentence(body);
    builder.finish();
    std::fclose(in);
    if (scan) {
        scan->reads = reader->counts();
        scan->builds = builder.counts();
        scan->receiver_name = reader->receiver_name();
        scan->first_date = builder.first_date();
    }
    return true;
}

bool scan_log(const char* path, Scan& scan)
{
    std::map<int64_t, uint64_t> steps_ms;
    std::optional<int64_t> prev;
    const auto sink = [&](Epoch& e) {
        if (!e.tod_ns) return;
        if (prev) {
            int64_t d = *e.tod_ns - *prev;
            if (d < -12 * ns_per_hour) d += ns_per_day;
            if (d > 0 && d < ns_per_hour) ++steps_ms[(d + ns_per_ms / 2) / ns_per_ms];
        }
        prev = e.tod_ns;
    };
    if (!read_epochs(path, std::nullopt, sink, &scan)) return false;
    uint64_t best = 0;
    for (const auto& [ms, count] : steps_ms) {
        if (count > best && ms > 0) {
            best = count;
            scan.step_ns = ms * ns_per_ms;
        }
    }
    return true;
}

std::string base_name(const char* path)
{
    const std::string p(path);
    const size_t slash = p.find_last_of('/');
    return slash == std::string::npos ? p : p.substr(slash + 1);
}

int convert(const Options& o)
{
    Scan scan;
    if (!scan_log(o.input, scan)) {
        std::fprintf(stderr, "nmea2qbp: cannot open %s\n", o.input);
        return 1;
    }
    std::optional<DatedTime> hint = scan.first_date;
    if (!hint) {
        if (!o.start_week) {
            std::fprintf(stderr, "nmea2qbp: %s has no date (RMC or ZDA); give --start-week and --start-tow\n",
                         o.input);
            return 1;
        }
        hint = DatedTime{Date{2000, 1, 1}, 0};  // only the times between epochs count
    }

    FILE* out = std::fopen(o.output, "wb");
    if (!out) {
        std::fprintf(stderr, "nmea2qbp: cannot create %s\n", o.output);
        return 1;
    }
    auto writer = std::make_unique<Writer>(out, o.json, o.sender);
    Emitter emitter(*writer);
    if (!scan.receiver_name.empty()) emitter.setting("system_info", "hw_revision", scan.receiver_name);
    emitter.setting("system_info", "product_id", base_name(o.input).substr(0, 63));
    char freq[32];
    std::snprintf(freq, sizeof freq, "%g", static_cast<double>(ns_per_s) / static_cast<double>(scan.step_ns));
    emitter.setting("solution", "soln_freq", freq);

    int64_t offset_ns = o.shift_days * ns_per_day;
    std::optional<int64_t> first_in, last_in, first_out;
    uint64_t epochs = 0, dropped = 0;
    bool out_of_range = false;
    int64_t period_ns = 0;
    for (uint32_t pass = 0; pass < o.repeat && !out_of_range; ++pass) {
        const int64_t pass_offset = pass * period_ns;
        bool in_gap = false;
        const auto sink = [&](Epoch& e) {
            std::optional<int64_t> t;
            if (e.tod_ns && e.date) {
                const int64_t in = gps_ns_of(*e.date, *e.tod_ns);
                if (pass == 0) {
                    if (!first_in) {
                        first_in = in;
                        if (o.start_week) offset_ns = *o.start_week * ns_per_week + *o.start_tow_ns - in;
                    }
                    last_in = in;
                }
                t = in + offset_ns + pass_offset;
                if (!first_out) first_out = t;
                const int64_t since = *t - *first_out;
                in_gap = std::any_of(o.gaps.begin(), o.gaps.end(), [&](const Gap& g) {
                    return since >= g.start_ns && since < g.start_ns + g.length_ns;
                });
                if (*t < 0 || *t / ns_per_week > 65535) out_of_range = true;
            }
            // An epoch without time shares the fate of the one before it.
            if (in_gap || out_of_range) {
                ++dropped;
                return;
            }
            ++epochs;
            emitter.epoch(e, t);
        };
        if (!read_epochs(o.input, hint, sink)) {
            std::fprintf(stderr, "nmea2qbp: cannot open %s\n", o.input);
            return 1;
        }
        if (pass == 0 && first_in) period_ns = *last_in - *first_in + scan.step_ns;
    }
    writer->flush();
    const bool write_failed = writer->failed();
    const uint64_t messages = writer->messages(), bytes = writer->written();
    writer.reset();
    const bool close_failed = std::fclose(out) != 0;

    std::fprintf(stderr,
                 "nmea2qbp: %llu sentences read, %llu with a bad checksum, %llu '$' runs that were no sentence, "
                 "%llu of other kinds ignored; %llu GSV entries without a QBP signal, %llu C/N0 values beyond one MEAS STATE\n",
                 static_cast<unsigned long long>(scan.reads.sentences),
                 static_cast<unsigned long long>(scan.reads.bad_checksum),
                 static_cast<unsigned long long>(scan.reads.malformed),
                 static_cast<unsigned long long>(scan.builds.other_kinds),
                 static_cast<unsigned long long>(scan.builds.unmapped_signals),
                 static_cast<unsigned long long>(emitter.dropped_signals()));
    std::fprintf(stderr, "nmea2qbp: %llu epochs written, %llu left out; %llu messages, %llu bytes\n",
                 static_cast<unsigned long long>(epochs), static_cast<unsigned long long>(dropped),
                 static_cast<unsigned long long>(messages), static_cast<unsigned long long>(bytes));
    if (out_of_range) {
        std::fprintf(stderr, "nmea2qbp: a time falls outside GPS weeks 0 to 65535\n");
        return 1;
    }
    if (write_failed || close_failed) {
        std::fprintf(stderr, "nmea2qbp: cannot write %s\n", o.output);
        return 1;
    }
    return 0;
}

void usage()
{
    std::fputs(
        "Usage: nmea2qbp [options] -o FILE INPUT\n"
        "Turns an NMEA 0183 recording into a QBP log, one solution per epoch of sentences.\n"
        "  -o FILE             output log (binary frames, or JSON lines with --json)\n"
        "  --json              write JSON lines instead of binary frames\n"
        "  --sender N          sender identifier of every message, 0 to 65535 (default 20045)\n"
        "  --gap START:SECONDS leave out the epochs from START seconds after the first one, for\n"
        "                      SECONDS seconds (may be given more than once)\n"
        "  --start-week W      GPS week of the first epoch (with --start-tow)\n"
        "  --start-tow S       GPS time of week of the first epoch in seconds (with --start-week)\n"
        "  --shift-days D      move every time by D days, D may be negative\n"
        "  --repeat N          play the recording N times in a row, the time running on (default 1)\n",
        stderr);
}

std::optional<int64_t> seconds_ns(std::string_view s)
{
    const std::optional<double> v = to_double(s);
    if (!v || *v < 0.0 || *v > 1e9) return std::nullopt;
    return std::llround(*v * ns_per_s);
}

bool parse_options(int argc, char** argv, Options& o)
{
    std::optional<int64_t> week, tow;
    bool shift = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        const bool has_value = i + 1 < argc;
        if (a == "--json") {
            o.json = true;
        } else if (a == "-o" && has_value) {
            o.output = argv[++i];
        } else if (a == "--sender" && has_value) {
            const std::optional<uint32_t> v = to_uint(argv[++i]);
            if (!v || *v > 65535) return false;
            o.sender = static_cast<uint16_t>(*v);
        } else if (a == "--gap" && has_value) {
            const std::string_view g = argv[++i];
            const size_t colon = g.find(':');
            if (colon == std::string_view::npos) return false;
            const std::optional<int64_t> start = seconds_ns(g.substr(0, colon));
            const std::optional<int64_t> length = seconds_ns(g.substr(colon + 1));
            if (!start || !length) return false;
            o.gaps.push_back({*start, *length});
        } else if (a == "--start-week" && has_value) {
            const std::optional<uint32_t> v = to_uint(argv[++i]);
            if (!v || *v > 65535) return false;
            week = *v;
        } else if (a == "--start-tow" && has_value) {
            tow = seconds_ns(argv[++i]);
            if (!tow || *tow >= ns_per_week) return false;
        } else if (a == "--shift-days" && has_value) {
            const std::optional<int64_t> v = to_int(argv[++i]);
            if (!v || *v < -100000 || *v > 100000) return false;
            o.shift_days = *v;
            shift = true;
        } else if (a == "--repeat" && has_value) {
            const std::optional<uint32_t> v = to_uint(argv[++i]);
            if (!v || *v < 1 || *v > 100000) return false;
            o.repeat = *v;
        } else if (!a.empty() && a[0] != '-' && !o.input) {
            o.input = argv[i];
        } else {
            return false;
        }
    }
    if (week.has_value() != tow.has_value() || (week && shift)) return false;
    o.start_week = week;
    o.start_tow_ns = tow;
    return o.input && o.output;
}

}  // namespace

int main(int argc, char** argv)
{
    Options o;
    if (!parse_options(argc, argv, o)) {
        usage();
        return 2;
    }
    return convert(o);
}
