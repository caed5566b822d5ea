/*
 * Turns NMEA, GPX and CSV text into reference samples. read_reference_text cuts the file into
 * lines and feeds each to a format parser's line(), then calls finish(). Each parser hands its
 * positions to its collector, which rejects coordinates that are not finite or lie off the globe
 * and time that goes backwards. The collector counts dropped lines by reason, remembering the
 * first line of each, and keeps only the first error. A false from line(), add() or fail() stops
 * the reading, and every format's time ends as GPS microseconds since week 0.
 */
#include "model/reference_read.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <strings.h>

#include "platform/input_file.h"
#include "util/gnss_time.h"

namespace navdigest {

namespace {

constexpr int64_t US_PER_DAY = 86400000000;
constexpr int64_t US_PER_WEEK = int64_t{GPS_WEEK_SECONDS} * 1000000;

// Indexed by the ReferenceSkip value cast to size_t, so its order has to follow that enum's.
const char* const skip_texts[REFERENCE_SKIP_KINDS] = {
    "with a wrong checksum",
    "without a fix",
    "without a latitude, longitude or height",
    "without a time",
    "repeating the time before",
};

bool blank(char c)
{
    // The double quote counts as blank, so trim also strips CSV quoting around a cell.
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '"';
}

// Without blanks and CSV quotes around it.
std::string_view trim(std::string_view s)
{
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

// The whole text as a number; false when it is none (empty included).
bool to_double(std::string_view s, double& value)
{
    s = trim(s);
    // from_chars does not take a leading plus, so it is dropped first. The whole text must be
    // consumed, so "1.5m" fails; inf and nan still parse and are caught later by the collector's
    // finiteness check.
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty()) return false;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    return ec == std::errc() && end == s.data() + s.size();
}

bool to_u32(std::string_view s, uint32_t& value)
{
    s = trim(s);
    if (s.empty()) return false;
    // A sign or any trailing character fails, and a value that does not fit 32 bits reports an
    // error.
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    return ec == std::errc() && end == s.data() + s.size();
}

// The fields of a comma-separated line.
void split(std::string_view line, std::vector<std::string_view>& fields)
{
    // An empty line gives one empty field and a trailing comma gives an empty last field, so
    // fields is never empty after a call; NmeaParser relies on this when it reads f_[0].
    fields.clear();
    for (;;) {
        const size_t comma = line.find(',');
        fields.push_back(line.substr(0, comma));
        if (comma == std::string_view::npos) return;
        line.remove_prefix(comma + 1);
    }
}

bool iequal(std::string_view a, std::string_view b)
{
    // Lengths are compared first, so strncasecmp never reads past the end of either view.
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

std::string quoted(std::string_view s)
{
    // At most 40 characters of the offending text go into an error message.
    return "\"" + std::string(s.substr(0, 40)) + "\"";
}

// ISO 8601 UTC: "2024-05-01T12:00:00.25Z", a blank for the T, the zone Z,
// none (UTC), or +hh:mm / -hhmm.
bool parse_iso_utc(std::string_view s, int64_t& gps_us)
{
    s = trim(s);
    uint32_t year = 0, month = 0, day = 0, hour = 0, minute = 0;
    // Dashes at 4 and 7, the date-time separator at 10 and colons at 13 and 16 are required; the
    // seconds begin at 17.
    if (s.size() < 19 || s[4] != '-' || s[7] != '-' || (s[10] != 'T' && s[10] != 't' && s[10] != ' ') ||
        s[13] != ':' || s[16] != ':')
        return false;
    if (!to_u32(s.substr(0, 4), year) || !to_u32(s.substr(5, 2), month) || !to_u32(s.substr(8, 2), day) ||
        !to_u32(s.substr(11, 2), hour) || !to_u32(s.substr(14, 2), minute))
        return false;
    // The seconds run over digits and dots, and everything after them is the zone.
    size_t end = 17;
    while (end < s.size() && (std::isdigit(static_cast<unsigned char>(s[end])) || s[end] == '.')) ++end;
    double second = 0.0;
    if (!to_double(s.substr(17, end - 17), second)) return false;
    int64_t zone_us = 0;
    const std::string_view zone = s.substr(end);
    if (zone == "Z" || zone == "z" || zone.empty()) {
    } else if ((zone[0] == '+' || zone[0] == '-') && (zone.size() == 6 || zone.size() == 5 || zone.size() == 3)) {
        // The hours are the two digits after the sign and the minutes the last two, so +05:30,
        // +0530 and +05 all parse.
        uint32_t zh = 0, zm = 0;
        if (!to_u32(zone.substr(1, 2), zh)) return false;
        if (zone.size() > 3 && !to_u32(zone.substr(zone.size() - 2), zm)) return false;
        // Local time minus the offset is UTC: 12:00+02:00 gives zone_us of +7200 s, and
        // subtracting it below yields 10:00 UTC.
        zone_us = (zh * int64_t{3600} + zm * int64_t{60}) * 1000000 * (zone[0] == '+' ? 1 : -1);
    } else {
        return false;
    }
    // A calendar field out of range fails the whole time instead of being converted.
    if (!utc_fields_valid(static_cast<int32_t>(year), month, day, hour, minute, second)) return false;
    gps_us = utc_to_gps_us(static_cast<int32_t>(year), month, day, hour, minute, second) - zone_us;
    return true;
}

// NMEA 0183 ----------------------------------------------------------------

// ddmm.mmmm (latitude) or dddmm.mmmm (longitude) with its hemisphere.
bool nmea_angle(std::string_view value, std::string_view hemisphere, double& deg)
{
    double v = 0.0;
    if (!to_double(value, v) || !std::isfinite(v)) return false;
    // The degrees are the hundreds and above: 4807.038 gives 48 degrees plus 7.038/60, about
    // 48.1173.
    const double whole = std::floor(v / 100.0);
    deg = whole + (v - whole * 100.0) / 60.0;
    // An empty or unknown hemisphere rejects the angle.
    if (hemisphere == "S" || hemisphere == "W") deg = -deg;
    else if (hemisphere != "N" && hemisphere != "E") return false;
    return true;
}

// hhmmss.ss as microseconds of the day.
bool nmea_time(std::string_view s, int64_t& us_of_day)
{
    s = trim(s);
    uint32_t h = 0, m = 0;
    double sec = 0.0;
    if (s.size() < 6 || !to_u32(s.substr(0, 2), h) || !to_u32(s.substr(2, 2), m) || !to_double(s.substr(4), sec))
        return false;
    // Fractional seconds are optional; seconds up to just under 61 allow a leap second.
    if (h > 23 || m > 59 || !(sec >= 0.0 && sec < 61.0)) return false;
    // Example: 123519.5 is 12 h, 35 min and 19.5 s, which is 45319.5 s or 45319500000 µs.
    us_of_day = h * int64_t{3600000000} + m * int64_t{60000000} + std::llround(sec * 1e6);
    return true;
}

// Reads positions from GGA and the date from RMC or ZDA. GGA lines that arrive before any date
// wait in pending_ and are dated once one arrives; any still waiting at finish count as having no
// time.
class NmeaParser : public ReferenceParser {
public:
    using ReferenceParser::ReferenceParser;

    bool line(std::string_view text, uint64_t number) override
    {
        text = trim(text);
        // Text before the $ is ignored, and a line without a $ is passed over without counting a
        // skip.
        const size_t dollar = text.find('$');
        if (dollar == std::string_view::npos) return true;
        text.remove_prefix(dollar + 1);
        const size_t star = text.find('*');
        if (star != std::string_view::npos) {
            uint8_t sum = 0;
            // The checksum is the XOR of the characters between $ and *, compared with the two hex
            // digits after the star. A sentence without a * is accepted unchecked.
            for (size_t i = 0; i < star; ++i) sum ^= static_cast<uint8_t>(text[i]);
            const std::string_view given = text.substr(star + 1, 2);
            uint32_t value = 0;
            const auto [end, ec] = std::from_chars(given.data(), given.data() + given.size(), value, 16);
            if (given.size() != 2 || ec != std::errc() || end != given.data() + 2 || value != sum) {
                collector_.skip(ReferenceSkip::BadChecksum, number);
                return true;
            }
            text = text.substr(0, star);
        }
        split(text, f_);
        // The sentence type is the last three characters of the address field, so any talker
        // prefix is accepted; an address shorter than five characters is ignored.
        if (f_[0].size() < 5) return true;
        const std::string_view type = f_[0].substr(f_[0].size() - 3);
        if (type == "GGA") return gga(number);
        // RMC carries ddmmyy in field 9 with the time in field 1, and ZDA carries day, month and
        // year in fields 2 to 4. A date only sets the day for later GGA lines, which carry none.
        if (type == "RMC" && f_.size() > 9) date(f_[1], f_[9].substr(0, 2), f_[9].substr(2, 2), f_[9].substr(4, 2));
        if (type == "ZDA" && f_.size() > 4) date(f_[1], f_[2], f_[3], f_[4]);
        return true;
    }

    bool finish() override
    {
        for (const Pending& p : pending_) collector_.skip(ReferenceSkip::NoTime, p.line);
        pending_.clear();
        // This fails only when nothing was collected and positions were dropped for lack of a
        // time, which points to a missing date rather than to a file without GGA.
        if (collector_.samples().empty() && collector_.skipped(ReferenceSkip::NoTime) != 0)
            return collector_.fail(0, "no date (RMC or ZDA) for the GGA positions");
        return collector_.finish();
    }

private:
    // A GGA position and its time of day, held until a date is known; line is kept for skip counts
    // and error messages.
    struct Pending {
        int64_t us_of_day;
        double lat, lon, height;
        uint64_t line;
    };

    bool gga(uint64_t number)
    {
        // The geoid separation is field 11, so a sentence needs 12 fields; a shorter one counts as
        // without a position.
        if (f_.size() < 12) {
            collector_.skip(ReferenceSkip::NoPosition, number);
            return true;
        }
        uint32_t quality = 0;
        // Fix quality 0 is no fix, 7 is manual input and 8 is simulation, and none of these is a
        // measured position.
        if (!to_u32(f_[6], quality) || quality == 0 || quality == 7 || quality == 8) {
            collector_.skip(ReferenceSkip::NoFix, number);
            return true;
        }
        Pending p{0, 0.0, 0.0, 0.0, number};
        double altitude = 0.0;
        double separation = 0.0;
        if (!nmea_time(f_[1], p.us_of_day)) {
            collector_.skip(ReferenceSkip::NoTime, number);
            return true;
        }
        if (!nmea_angle(f_[2], f_[3], p.lat) || !nmea_angle(f_[4], f_[5], p.lon) || !to_double(f_[9], altitude)) {
            collector_.skip(ReferenceSkip::NoPosition, number);
            return true;
        }
        // Without a geoid separation the altitude is taken as the height.
        if (!trim(f_[11]).empty() && !to_double(f_[11], separation))
            return collector_.fail(number, "geoid separation " + quoted(f_[11]) + " is no number");
        // Field 9 is the altitude above mean sea level and field 11 the geoid separation; their
        // sum is the ellipsoidal height the samples hold.
        p.height = altitude + separation;
        if (!date_known_) {
            pending_.push_back(p);
            return true;
        }
        return add(p);
    }

    // The day of a time of day: the one that puts it nearest to the last date's time.
    bool add(const Pending& p)
    {
        // Example: with a date at 23:59:50 and a GGA at 00:00:05, diff is -86385 s, below minus
        // half a day, so the point falls on the next day.
        int64_t day = date_day_;
        const int64_t diff = p.us_of_day - date_us_of_day_;
        if (diff > US_PER_DAY / 2) --day;
        if (diff < -US_PER_DAY / 2) ++day;
        return collector_.add(utc_day_to_gps_us(day, p.us_of_day), p.lat, p.lon, p.height, p.line);
    }

    void date(std::string_view time, std::string_view dd, std::string_view mm, std::string_view yy)
    {
        uint32_t d = 0, m = 0, y = 0;
        int64_t us_of_day = 0;
        if (!nmea_time(time, us_of_day) || !to_u32(dd, d) || !to_u32(mm, m) || !to_u32(yy, y)) return;
        // Two-digit years 80 to 99 become 19xx and the rest become 20xx; a year written with four
        // digits stays as it is.
        if (trim(yy).size() == 2) y += y >= 80 ? 1900 : 2000;
        if (!utc_fields_valid(static_cast<int32_t>(y), m, d, 0, 0, 0.0)) return;
        date_day_ = days_from_civil(static_cast<int32_t>(y), m, d);
        date_us_of_day_ = us_of_day;
        date_known_ = true;
        // Points held back before the first date are now placed relative to this date. A failing
        // add stops the flush, and the collector keeps the error.
        for (const Pending& p : pending_)
            if (!add(p)) break;
        pending_.clear();
    }

    // Views into the current line's text, valid only during line().
    std::vector<std::string_view> f_;
    bool date_known_ = false;
    int64_t date_day_ = 0;
    int64_t date_us_of_day_ = 0;
    std::vector<Pending> pending_;
};

// GPX 1.1 ------------------------------------------------------------------

// The value of an attribute of an element's start tag.
bool attribute(std::string_view tag, std::string_view name, std::string_view& value)
{
    // The name must follow whitespace, so lat does not match at the end of a longer attribute
    // name. A match that is not followed by = and a quoted value is passed over, and the search
    // goes on.
    size_t at = 0;
    while ((at = tag.find(name, at)) != std::string_view::npos) {
        const bool starts = at > 0 && (tag[at - 1] == ' ' || tag[at - 1] == '\t' || tag[at - 1] == '\n');
        size_t p = at + name.size();
        while (p < tag.size() && tag[p] == ' ') ++p;
        if (starts && p + 1 < tag.size() && tag[p] == '=') {
            ++p;
            while (p < tag.size() && tag[p] == ' ') ++p;
            const char quote = tag[p];
            const size_t end = tag.find(quote, p + 1);
            if ((quote == '"' || quote == '\'') && end != std::string_view::npos) {
                value = tag.substr(p + 1, end - p - 1);
                return true;
            }
        }
        at += name.size();
    }
    return false;
}

// The text of the first child element of that name.
bool child(std::string_view body, std::string_view name, std::string_view& value)
{
    const std::string open = "<" + std::string(name);
    size_t at = 0;
    while ((at = body.find(open, at)) != std::string_view::npos) {
        const size_t after = at + open.size();
        // The name must end at > or a space, so <time does not match <timezone. The value is the
        // text up to the first closing tag of that name after the start tag.
        if (after < body.size() && (body[after] == '>' || body[after] == ' ')) {
            const size_t start = body.find('>', after);
            const size_t end = body.find("</" + std::string(name), start);
            if (start == std::string_view::npos || end == std::string_view::npos) return false;
            value = trim(body.substr(start + 1, end - start - 1));
            return true;
        }
        at = after;
    }
    return false;
}

// Gathers lines in text_ until a whole trkpt is present, so a point may span several lines or
// share one with others. first_line_ is the line number of text_'s first character and gives each
// point its line in messages.
class GpxParser : public ReferenceParser {
public:
    using ReferenceParser::ReferenceParser;

    bool line(std::string_view text, uint64_t number) override
    {
        if (text_.empty()) first_line_ = number;
        text_.append(text);
        text_.push_back('\n');
        size_t done = 0;
        for (;;) {
            const size_t start = text_.find("<trkpt", done);
            if (start == std::string::npos) break;
            const size_t end = text_.find("</trkpt>", start);
            const size_t tag_end = text_.find('>', start);
            if (tag_end == std::string::npos) break;
            // A start tag ending in /> has no body, and therefore no ele or time, so that point
            // counts as without a position.
            const bool empty = text_[tag_end - 1] == '/';
            if (!empty && end == std::string::npos) break;
            // The point's line is the buffer's first line plus the newlines before the point's
            // start.
            const uint64_t at = first_line_ + std::count(text_.begin(), text_.begin() + static_cast<std::ptrdiff_t>(start), '\n');
            const std::string_view all(text_);
            if (!point(all.substr(start, tag_end - start), empty ? std::string_view() : all.substr(tag_end + 1, end - tag_end - 1), at))
                return false;
            // 8 is the length of "</trkpt>".
            done = empty ? tag_end + 1 : end + 8;
        }
        // Keeps what may begin a point: from its start, else nothing.
        const size_t keep = text_.find("<trkpt", done);
        const size_t drop = keep == std::string::npos ? text_.size() : keep;
        // The newlines in the dropped text advance first_line_; a partial <trkpt is kept together
        // with everything after it.
        first_line_ += std::count(text_.begin(), text_.begin() + static_cast<std::ptrdiff_t>(drop), '\n');
        text_.erase(0, drop);
        return true;
    }

private:
    bool point(std::string_view tag, std::string_view body, uint64_t at)
    {
        std::string_view lat_text, lon_text, ele_text, time_text;
        double lat = 0.0, lon = 0.0, ele = 0.0;
        // A missing lat, lon or ele only counts as a skip, but a value that is present and is not
        // a number fails the whole file.
        if (!attribute(tag, "lat", lat_text) || !attribute(tag, "lon", lon_text) || !child(body, "ele", ele_text)) {
            collector_.skip(ReferenceSkip::NoPosition, at);
            return true;
        }
        if (!to_double(lat_text, lat) || !to_double(lon_text, lon) || !to_double(ele_text, ele))
            return collector_.fail(at, "a coordinate of the point is no number");
        if (!child(body, "time", time_text)) {
            collector_.skip(ReferenceSkip::NoTime, at);
            return true;
        }
        int64_t gps_us = 0;
        if (!parse_iso_utc(time_text, gps_us)) return collector_.fail(at, "time " + quoted(time_text) + " is no ISO 8601 UTC time");
        return collector_.add(gps_us, lat, lon, ele, at);
    }

    std::string text_;
    uint64_t first_line_ = 1;
};

// CSV ------------------------------------------------------------------------

class CsvParser : public ReferenceParser {
public:
    using ReferenceParser::ReferenceParser;

    // The first nonblank line is the header. Each later line is read by the columns the header
    // found, and a missing cell reads as empty.
    bool line(std::string_view text, uint64_t number) override
    {
        if (trim(text).empty()) return true;
        split(text, f_);
        if (!header_) return header(number);
        const auto cell = [&](int column) { return column < static_cast<int>(f_.size()) ? trim(f_[column]) : std::string_view(); };
        // With a Pos Mode column, a mode that is not a positive whole number drops the line as
        // without a fix.
        if (mode_ >= 0) {
            uint32_t mode = 0;
            if (!to_u32(cell(mode_), mode) || mode == 0) {
                collector_.skip(ReferenceSkip::NoFix, number);
                return true;
            }
        }
        if (cell(lat_).empty() || cell(lon_).empty() || cell(height_).empty()) {
            collector_.skip(ReferenceSkip::NoPosition, number);
            return true;
        }
        double lat = 0.0, lon = 0.0, height = 0.0;
        if (!number_of(cell(lat_), lat, number) || !number_of(cell(lon_), lon, number) ||
            !number_of(cell(height_), height, number))
            return false;
        int64_t gps_us = 0;
        // A utc column takes precedence over gps_week and tow_s when both are present.
        if (utc_ >= 0) {
            if (cell(utc_).empty()) {
                collector_.skip(ReferenceSkip::NoTime, number);
                return true;
            }
            if (!parse_iso_utc(cell(utc_), gps_us))
                return collector_.fail(number, "time " + quoted(cell(utc_)) + " is no ISO 8601 UTC time");
        } else {
            if (cell(week_).empty() || cell(tow_).empty()) {
                collector_.skip(ReferenceSkip::NoTime, number);
                return true;
            }
            uint32_t week = 0;
            double tow = 0.0;
            if (!to_u32(cell(week_), week)) return collector_.fail(number, "GPS week " + quoted(cell(week_)) + " is no whole number");
            if (!number_of(cell(tow_), tow, number)) return false;
            if (!(tow >= 0.0 && tow < GPS_WEEK_SECONDS))
                return collector_.fail(number, "time of week " + quoted(cell(tow_)) + " is outside 0 to 604800 s");
            // The uint32_t week is multiplied by the 64-bit US_PER_WEEK in 64 bits, so a large
            // week does not overflow.
            gps_us = week * US_PER_WEEK + std::llround(tow * 1e6);
        }
        return collector_.add(gps_us, lat, lon, height, number);
    }

    bool finish() override
    {
        // An input with no nonblank line never reaches header(), so it fails here.
        if (!header_) return collector_.fail(0, "empty: no header line");
        return collector_.finish();
    }

private:
    bool number_of(std::string_view text, double& value, uint64_t number)
    {
        if (to_double(text, value)) return true;
        return collector_.fail(number, quoted(text) + " is no number");
    }

    int column(std::string_view name) const
    {
        for (size_t i = 0; i < f_.size(); ++i)
            if (iequal(trim(f_[i]), name)) return static_cast<int>(i);
        return -1;
    }

    bool header(uint64_t number)
    {
        header_ = true;
        // Names match case-insensitively and ignore blanks and quotes around them; the first
        // column of a name wins.
        utc_ = column("utc");
        week_ = column("gps_week");
        tow_ = column("tow_s");
        lat_ = column("lat_deg");
        lon_ = column("lon_deg");
        height_ = column("height_m");
        // The navigation CSV of this program.
        if (lat_ < 0 && column("Lat [deg]") >= 0) {
            week_ = column("GPS Week");
            tow_ = column("GPS TOW [s]");
            lat_ = column("Lat [deg]");
            lon_ = column("Lon [deg]");
            height_ = column("Alt Ellips [m]");
            // mode_ is set only for this layout, so other CSVs take every line as a fix.
            mode_ = column("Pos Mode");
        }
        std::string missing;
        if (utc_ < 0 && (week_ < 0 || tow_ < 0)) missing += ", utc (or gps_week and tow_s)";
        if (lat_ < 0) missing += ", lat_deg";
        if (lon_ < 0) missing += ", lon_deg";
        if (height_ < 0) missing += ", height_m";
        // Each missing name was added with a leading ", ", which substr(2) removes from the first
        // one.
        if (!missing.empty()) return collector_.fail(number, "the header lacks the column(s) " + missing.substr(2));
        return true;
    }

    std::vector<std::string_view> f_;
    bool header_ = false;
    int utc_ = -1, week_ = -1, tow_ = -1, lat_ = -1, lon_ = -1, height_ = -1, mode_ = -1;
};

}  // namespace

const char* reference_skip_text(ReferenceSkip skip)
{
    return skip_texts[static_cast<size_t>(skip)];
}

ReferenceCollector::ReferenceCollector(std::string path, const char* where) : path_(std::move(path)), where_(where) {}

bool ReferenceCollector::fail(uint64_t at, const std::string& what)
{
    // Only the first error is kept, and the result is always false so that callers can return it
    // directly. at 0 means no line or epoch, as from finish(). where_ "line" yields "path:12"; any
    // other value yields "path: epoch 12".
    if (!error_.empty()) return false;
    error_ = path_;
    if (at != 0) error_ += std::string(std::string_view(where_) == "line" ? ":" : ": epoch ") + std::to_string(at);
    error_ += ": " + what;
    return false;
}

bool ReferenceCollector::fail_as(const std::string& line)
{
    // Takes a finished message, such as the input file's own failure text, but still only when no
    // error is kept yet.
    if (error_.empty()) error_ = line;
    return false;
}

void ReferenceCollector::skip(ReferenceSkip why, uint64_t at)
{
    const size_t i = static_cast<size_t>(why);
    // The position of each reason's first occurrence is remembered for skipped_text.
    if (skips_[i]++ == 0) first_skip_[i] = at;
}

bool ReferenceCollector::add(int64_t gps_us, double lat_deg, double lon_deg, double height_m, uint64_t at)
{
    if (!std::isfinite(lat_deg) || !std::isfinite(lon_deg) || !std::isfinite(height_m))
        return fail(at, "a coordinate is no finite number");
    if (std::fabs(lat_deg) > 90.0 || std::fabs(lon_deg) > 180.0)
        return fail(at, "the position lies off the globe (latitude beyond 90 or longitude beyond 180 degrees)");
    // Times must strictly increase, as Reference requires. An equal time is dropped as a repeat
    // and the first sample stays; an earlier time fails.
    if (!samples_.empty() && gps_us <= samples_.back().gps_us) {
        if (gps_us == samples_.back().gps_us) {
            skip(ReferenceSkip::RepeatedTime, at);
            return true;
        }
        return fail(at, "the time goes backwards");
    }
    samples_.push_back({gps_us, lat_deg, lon_deg, height_m});
    return true;
}

bool ReferenceCollector::finish()
{
    // A parser that skipped every line fails here, and an error recorded earlier makes the result
    // false even when there are samples.
    if (samples_.empty()) return fail(0, "no usable position in it");
    return error_.empty();
}

std::string ReferenceCollector::skipped_text() const
{
    std::string text;
    for (size_t i = 0; i < REFERENCE_SKIP_KINDS; ++i) {
        if (skips_[i] == 0) continue;
        if (!text.empty()) text += ", ";
        text += std::to_string(skips_[i]) + " " + skip_texts[i] + " (first at " + where_ + " " +
                std::to_string(first_skip_[i]) + ")";
    }
    return text;
}

ReferenceKind reference_kind(std::string_view path)
{
    const auto ends = [&](std::string_view ext) {
        // The path must be longer than the extension, so a bare ".csv" is unknown; case is
        // ignored.
        return path.size() > ext.size() && iequal(path.substr(path.size() - ext.size()), ext);
    };
    if (ends(".qbp") || ends(".qbp.json")) return ReferenceKind::Qbp;
    if (ends(".nmea")) return ReferenceKind::Nmea;
    if (ends(".gpx")) return ReferenceKind::Gpx;
    if (ends(".csv")) return ReferenceKind::Csv;
    return ReferenceKind::Unknown;
}

const char* reference_kind_name(ReferenceKind kind)
{
    switch (kind) {
    case ReferenceKind::Qbp: return "qbp";
    case ReferenceKind::Nmea: return "nmea";
    case ReferenceKind::Gpx: return "gpx";
    case ReferenceKind::Csv: return "csv";
    case ReferenceKind::Unknown: break;
    }
    return "unknown";
}

std::unique_ptr<ReferenceParser> make_reference_parser(ReferenceKind kind, std::string path)
{
    switch (kind) {
    case ReferenceKind::Nmea: return std::make_unique<NmeaParser>(std::move(path));
    case ReferenceKind::Gpx: return std::make_unique<GpxParser>(std::move(path));
    case ReferenceKind::Csv: return std::make_unique<CsvParser>(std::move(path));
    // Qbp and Unknown have no text parser here, and null is returned for both.
    default: return nullptr;
    }
}

bool read_reference_text(const char* path, ReferenceParser& parser)
{
    InputFile input;
    if (!input.open(path)) return parser.collector().fail_as(input.failure());
    // The file is read in 64 KiB blocks. pending keeps the text after the last newline, so a line
    // split across two blocks is joined before parsing.
    constexpr size_t BLOCK = 64 * 1024;
    std::unique_ptr<char[]> block = std::make_unique<char[]>(BLOCK);
    std::string pending;
    uint64_t number = 0;
    for (;;) {
        const size_t got = input.read(block.get(), BLOCK);
        if (got == 0) break;
        pending.append(block.get(), got);
        size_t start = 0;
        // Each line goes to the parser without its newline. A carriage return before it stays and
        // is removed by trim.
        for (size_t nl; (nl = pending.find('\n', start)) != std::string::npos; start = nl + 1) {
            if (!parser.line(std::string_view(pending).substr(start, nl - start), ++number)) return false;
        }
        pending.erase(0, start);
    }
    // A read error is reported with the input's own message.
    if (input.error() != 0) return parser.collector().fail_as(input.failure());
    // A last line without a final newline is still passed on.
    if (!pending.empty() && !parser.line(pending, ++number)) return false;
    return parser.finish();
}

}  // namespace navdigest
