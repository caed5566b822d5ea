// Time per formatted line, snprintf against util/fmt, for the lines that make
// up most of the output: message-log lines (a position and an observation
// set) and tracking CSV lines. Both paths build the same bytes, which is
// checked before timing.
//
//   fmt_bench                     the line timings
//   fmt_bench --msglog LOG.qbp [OUT.csv]
//                                 instead: frames, decoding and the message log
//                                 of a binary log, in input MB/s; the log is
//                                 written to OUT.csv, or to a temporary file
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "model/records.h"
#include "protocol/decoder.h"
#include "protocol/msglog.h"
#include "protocol/parser.h"
#include "util/fmt.h"
#include "util/text_builder.h"

using namespace navdigest;

namespace {

// Appends with vsnprintf, cut as the message log cuts.
struct PrintfPath {
    static const char* name() { return "snprintf"; }
    // end points at the last usable byte, not one past it, so vsnprintf gets end - p + 1 bytes:
    // the text is cut to end - p characters and the terminating NUL lands on end itself. The
    // returned pointer moves by what snprintf wanted, clamped to what fit, so a cut line stays cut
    // at the same place. Example: end - p is 3 and "%.3f" of 302400.0 wants 10 characters, so
    // "302" and a NUL are written and p + 3 is returned.
    static char* append(char* p, char* end, const char* fmt, ...) __attribute__((format(printf, 3, 4)))
    {
        // Once p has reached end nothing more is written, not even the NUL.
        if (p >= end) return p;
        va_list args;
        va_start(args, fmt);
        const int n = std::vsnprintf(p, static_cast<size_t>(end - p) + 1, fmt, args);
        va_end(args);
        // A zero or negative result from vsnprintf leaves p where it was.
        if (n <= 0) return p;
        return p + std::min(static_cast<ptrdiff_t>(n), end - p);
    }
};

// Same contract as PrintfPath, with end as the last usable byte, so either struct can be passed as
// the Path argument of the line builders below. The returned pointer of fmt::vformat becomes the
// new write position.
struct FmtPath {
    static const char* name() { return "util/fmt"; }
    static char* append(char* p, char* end, const char* fmt, ...) __attribute__((format(printf, 3, 4)))
    {
        va_list args;
        va_start(args, fmt);
        p = fmt::vformat(p, end, fmt, args);
        va_end(args);
        return p;
    }
};

// Number of precomputed inputs. Every builder takes its index modulo this, so the check in compare
// covers each value once and the timed loops reuse the same set.
constexpr size_t VALUES = 1024;

// One column per field, filled once by make_inputs and only read by the builders.
struct Inputs {
    double tow_s[VALUES];
    double lat[VALUES];
    double lon[VALUES];
    double alt[VALUES];
    float cno[VALUES];
    uint32_t sats[VALUES];
};

Inputs make_inputs()
{
    Inputs in{};
    // A fixed seed means each run formats the same values, so timings and the equality check can
    // be repeated.
    std::mt19937_64 rng(42);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (size_t i = 0; i < VALUES; ++i) {
        // TOW starts at 302400 s and steps 0.1 s per index, e.g. index 3 gives 302400300 / 1000 =
        // 302400.3.
        in.tow_s[i] = static_cast<double>(302400000 + 100 * i) / 1000.0;
        in.lat[i] = 48.0 + unit(rng) * 0.1;
        in.lon[i] = 11.0 + unit(rng) * 0.1;
        in.alt[i] = 500.0 + unit(rng) * 50.0;
        // C/N0 lies on a grid of quarters: an integer from 80 to 199 times 0.25, so 20.0 to 49.75,
        // e.g. 131 gives 32.75.
        in.cno[i] = static_cast<float>(static_cast<int>(unit(rng) * 120 + 80)) * 0.25f;
        // Satellite numbers run from 1 to 32.
        in.sats[i] = 1 + static_cast<uint32_t>(unit(rng) * 32);
    }
    return in;
}

// The rest of a message-log line after its prefix, copied as the log copies it.
size_t finish_line(char* buf, char* p, const char* tow, const char* tow_end, const char* data, const char* data_end)
{
    // p points just past the prefix. No bound is checked here, so buf must have room for the
    // prefix, both texts and three more bytes. The returned length counts from buf.
    std::memcpy(p, tow, static_cast<size_t>(tow_end - tow));
    p += tow_end - tow;
    *p++ = ',';
    std::memcpy(p, data, static_cast<size_t>(data_end - data));
    p += data_end - data;
    *p++ = '\r';
    *p++ = '\n';
    return static_cast<size_t>(p - buf);
}

// A POS LLA line of the message log: prefix, TOW text and Data text.
template <class Path>
size_t pos_lla_line(char* buf, size_t size, const Inputs& in, size_t i)
{
    // TOW and Data are built in their own arrays, each bounded one byte short of its end. Their
    // end pointers, not a NUL, mark where the text stops.
    char tow[50];
    char data[5000];
    char* const tow_end = Path::append(tow, tow + sizeof tow - 1, "%.3f", in.tow_s[i]);
    char* const data_end = Path::append(data, data + sizeof data - 1,
                                        "%s%s | Lat: %.7f deg | Lon: %.7f deg | Alt: %.3f m | Used SVs: %u",
                                        "RTK Fixed", " + INS", in.lat[i], in.lon[i], in.alt[i], in.sats[i]);
    // Only TOW and Data vary with i; the prefix numbers are fixed. 0x%04X prints 522 as 0x020A.
    char* p = Path::append(buf, buf + size - 1, "%u,%u,0x%04X,%s,%u,", 4660u, 522u, 522u, "POS LLA", 42u);
    return finish_line(buf, p, tow, tow_end, data, data_end);
}

// An OBS line with 20 observations.
template <class Path>
size_t obs_line(char* buf, size_t size, const Inputs& in, size_t i)
{
    char tow[50];
    char data[5000];
    char* const tow_end = Path::append(tow, tow + sizeof tow - 1, "%.3f", in.tow_s[i]);
    char* d = Path::append(data, data + sizeof data - 1, "Msg %u of %u (%u)", 1u, 2u, 20u);
    for (uint32_t k = 0; k < 20; ++k) {
        // Observation k reads index (i + k) % VALUES, so neighbouring lines share most values and
        // indexes near the end wrap to the start.
        const size_t j = (i + k) % VALUES;
        // d advances while the bound stays at the end of data, so the room left shrinks with each
        // observation.
        d = Path::append(d, data + sizeof data - 1, " [%c%u-%s:%c%c%c%c%c:%.1f]", 'G', in.sats[j], "L1C", 'P', 'C',
                         'D', 'A', 'r', static_cast<double>(in.cno[j]));
    }
    char* p = Path::append(buf, buf + size - 1, "%u,%u,0x%04X,%s,%u,", 4660u, 74u, 74u, "OBS", 251u);
    return finish_line(buf, p, tow, tow_end, data, d);
}

// The writers' line builder as it was, on snprintf.
class PrintfLine {
public:
    // buf holds size bytes, and one of them is always kept for the terminator.
    PrintfLine(char* buf, size_t size) : buf_(buf), size_(size) {}
    PrintfLine& put(char c)
    {
        // The test len_ + 1 < size_ keeps that byte free. A character that does not fit is dropped
        // without any error.
        if (len_ + 1 < size_) buf_[len_++] = c;
        return *this;
    }
    PrintfLine& put(const char* text)
    {
        while (*text && len_ + 1 < size_) buf_[len_++] = *text++;
        return *this;
    }
    // Width 0 prints the plain number, since %0*u then pads nothing; u32(5, 2) prints 05.
    PrintfLine& u32(uint32_t value, int width = 0) { return print("%0*u", width, value); }
    // %0*.*f pads with zeros to the full width, counting the point and the decimals: 5.7 with 3
    // decimals and width 6 gives 05.700.
    PrintfLine& fixed(double value, int decimals, int width = 0) { return print("%0*.*f", width, decimals, value); }
    PrintfLine& crlf() { return put("\r\n"); }
    size_t length() const { return len_; }

private:
    // Takes the part of snprintf's output that fit.
    PrintfLine& print(const char* fmt, ...) __attribute__((format(printf, 2, 3)))
    {
        // len_ never goes past size_ - 1, so room is at least 1 and vsnprintf always has space for
        // its NUL.
        const size_t room = size_ - len_;
        va_list args;
        va_start(args, fmt);
        const int wanted = std::vsnprintf(buf_ + len_, room, fmt, args);
        va_end(args);
        // vsnprintf returns the length it would have printed. Adding only the part that fit, at
        // most room - 1, leaves len_ on the cut. Example: room 4 and "56.700" wants 6, so "56." is
        // written and len_ grows by 3.
        if (wanted > 0) len_ += std::min(static_cast<size_t>(wanted), room - 1);
        return *this;
    }
    char* buf_;
    size_t size_;
    size_t len_ = 0;
};

// The writers' line builder now: util/fmt through TextBuilder, the line cut
// where snprintf would cut it.
class BuilderLine {
public:
    // TextBuilder gets the last usable byte as its end, leaving size - 1 characters of room, as
    // PrintfLine does.
    BuilderLine(char* buf, size_t size) : text_(buf, buf + size - 1) {}
    BuilderLine& put(char c)
    {
        text_.chr(c);
        return *this;
    }
    BuilderLine& put(const char* text)
    {
        text_.text(text);
        return *this;
    }
    BuilderLine& u32(uint32_t value, int width = 0)
    {
        // u32_zero and fixed_zero stand in for the %0* conversions of PrintfLine. compare requires
        // the same bytes from both builders.
        text_.u32_zero(value, width);
        return *this;
    }
    BuilderLine& fixed(double value, int decimals, int width = 0)
    {
        text_.fixed_zero(value, decimals, width);
        return *this;
    }
    BuilderLine& crlf() { return put("\r\n"); }
    size_t length() const { return text_.size(); }

private:
    TextBuilder text_;
};

// A tracking CSV line as the tracking writer builds it: time, date, mode,
// band counts, the C/N0 columns (20 of 236 present) and the SBAS pair.
template <class Line>
size_t trk_line(char* buf, size_t size, const Epoch& d)
{
    // Line is PrintfLine or BuilderLine. Both offer the same chainable calls, so this one template
    // builds the line either way.
    Line line(buf, size);
    // Milliseconds become seconds with three decimals, e.g. 302400100 gives 302400.100.
    line.u32(d.gps_week).put(',').fixed(d.gps_tow_ms / 1000.0, 3).put(',');
    line.u32(d.utc_year).put('-').u32(d.utc_month, 2).put('-').u32(d.utc_day, 2).put(',');
    // The seconds are cut to whole milliseconds, not rounded, before printing, so 56.7999 becomes
    // 56.799 and not 56.800. Width 6 keeps a leading zero, e.g. 5.5 prints as 05.500.
    line.u32(d.utc_hour, 2).put(':').u32(d.utc_min, 2).put(':').fixed(std::floor(d.utc_sec * 1000) / 1000, 3, 6);
    line.put(',').u32(mode_code(d.pos_mode));
    const uint8_t counts[] = {d.svs_gps_l1, d.svs_gps_l2, d.svs_glo_g1, d.svs_glo_g2,
                              d.svs_gal_e1, d.svs_gal_e2, d.svs_bds_b1, d.svs_bds_b2};
    for (const uint8_t count : counts) {
        line.put(',');
        // A zero count leaves its column empty; only the comma is written.
        if (count != 0) line.u32(count);
    }
    line.put(',');
    const float* const bands[] = {d.cno_gps_l1, d.cno_gps_l2, d.cno_glo_g1, d.cno_glo_g2,
                                  d.cno_gal_e1, d.cno_gal_e2, d.cno_bds_b1, d.cno_bds_b2};
    // The loop walks the bands two at a time, and bands b and b + 1 share the count at sats[b].
    // The columns therefore interleave the two bands of a system per satellite: 2 x (32 + 14 + 36
    // + 36) = 236.
    const uint32_t sats[] = {32, 32, 14, 14, 36, 36, 36, 36};
    for (size_t b = 0; b < 8; b += 2) {
        for (uint32_t i = 0; i < sats[b]; ++i) {
            // Only a positive C/N0 is printed; zero leaves the column empty.
            if (bands[b][i] > 0.0f) line.fixed(bands[b][i], 1);
            line.put(',');
            if (bands[b + 1][i] > 0.0f) line.fixed(bands[b + 1][i], 1);
            line.put(',');
        }
    }
    line.u32(d.sbas_sv).put(',').fixed(d.sbas_cno, 1).crlf();
    return line.length();
}

// Date and mode are fixed and a few fields vary with i. The C/N0 slots set here, 8 + 6 + 6, are
// the 20 present columns of the tracking line.
Epoch make_epoch(const Inputs& in, size_t i)
{
    Epoch d{};
    d.gps_week = 2345;
    d.gps_tow_ms = 302400000u + static_cast<uint32_t>(100 * i);
    d.utc_year = 2024;
    d.utc_month = 12;
    d.utc_day = 1;
    d.utc_hour = 12;
    d.utc_min = 34;
    // utc_sec cycles through 56.7, 56.8 and 56.9 as i grows.
    d.utc_sec = 56.7 + static_cast<double>(i % 3) * 0.1;
    d.pos_mode = PositionMode::RtkFixed;
    d.svs_gps_l1 = 8;
    d.svs_gps_l2 = 6;
    d.svs_gal_e1 = 6;
    // GPS L1 fills slots 0, 3, ..., 21, GPS L2 fills 0 to 15 in steps of 3, and Galileo E1 fills
    // 1, 6, ..., 26. Their values come from the consecutive inputs i to i + 19.
    for (uint32_t k = 0; k < 8; ++k) d.cno_gps_l1[3 * k] = in.cno[(i + k) % VALUES];
    for (uint32_t k = 0; k < 6; ++k) d.cno_gps_l2[3 * k] = in.cno[(i + 8 + k) % VALUES];
    for (uint32_t k = 0; k < 6; ++k) d.cno_gal_e1[5 * k + 1] = in.cno[(i + 14 + k) % VALUES];
    d.sbas_sv = 131;
    d.sbas_cno = 40.0f;
    return d;
}

// Each run's summed lengths are written here. A volatile write counts as used, so the builds
// cannot be left out.
volatile size_t sink;

// Best of five runs of n lines, in nanoseconds per line.
template <class Build>
double ns_per_line(size_t n, Build build)
{
    // best starts high so that the first run always replaces it. Only the fastest of the five runs
    // is reported.
    double best = 1e30;
    for (int run = 0; run < 5; ++run) {
        size_t total = 0;
        const auto t0 = std::chrono::steady_clock::now();
        // build gets i % VALUES, so n may exceed the number of inputs. The lengths are summed so
        // that each result is used.
        for (size_t i = 0; i < n; ++i) total += build(i % VALUES);
        const auto t1 = std::chrono::steady_clock::now();
        sink = total;
        best = std::min(best, std::chrono::duration<double, std::nano>(t1 - t0).count() / static_cast<double>(n));
    }
    return best;
}

template <class Old, class New>
void compare(const char* what, size_t n, Old old_line, New new_line)
{
    // Static, so the two 16 KB buffers are not on the stack. sizeof a is the size each builder is
    // given.
    static char a[16384];
    static char b[16384];
    // Every input index is built both ways before any timing. A differing length or byte prints
    // both lines and exits with status 1, so paths that disagree get no figures.
    for (size_t i = 0; i < VALUES; ++i) {
        const size_t la = old_line(a, sizeof a, i);
        const size_t lb = new_line(b, sizeof b, i);
        if (la != lb || std::memcmp(a, b, la) != 0) {
            std::printf("%s: the two paths differ at value %zu:\n%.*s\n%.*s\n", what, i, static_cast<int>(la), a,
                        static_cast<int>(lb), b);
            std::exit(1);
        }
    }
    // The size shown is the length of the index 0 line; other indexes can give slightly different
    // lengths.
    const size_t bytes = old_line(a, sizeof a, 0);
    const double t_old = ns_per_line(n, [&](size_t i) { return old_line(a, sizeof a, i); });
    const double t_new = ns_per_line(n, [&](size_t i) { return new_line(b, sizeof b, i); });
    // The speed-up is the old time over the new one, so a value above 1 means util/fmt is faster.
    std::printf("%-26s %6zu B %12.0f %12.0f %8.1fx\n", what, bytes, t_old, t_new, t_old / t_new);
}

int msglog_file(const char* path, const char* keep_path)
{
    FILE* in = std::fopen(path, "rb");
    if (!in) {
        std::printf("cannot read %s\n", path);
        return 1;
    }
    std::vector<uint8_t> log;
    uint8_t block[16384];
    // The whole log is read into memory before the clock starts.
    for (size_t n; (n = std::fread(block, 1, sizeof block, in)) > 0;) log.insert(log.end(), block, block + n);
    std::fclose(in);

    // mkstemp replaces the XXXXXX in place, so the array must be writable. Only the name is used
    // afterwards: the descriptor is closed at once and MessageLog opens the file by its path.
    char temp_path[] = "/tmp/fmt_bench-XXXXXX";
    const char* out_path = keep_path;
    if (!keep_path) {
        const int fd = mkstemp(temp_path);
        if (fd < 0) {
            std::printf("cannot create a temporary file\n");
            return 1;
        }
        close(fd);
        out_path = temp_path;
    }
    MessageLog msglog;
    if (!msglog.open(out_path)) {
        std::printf("cannot create %s\n", out_path);
        return 1;
    }

    qbp::Record record;
    uint32_t frames = 0;
    const auto t0 = std::chrono::steady_clock::now();
    const uint8_t* p = log.data();
    uint32_t left = static_cast<uint32_t>(log.size());
    while (left > 0) {
        uint32_t consumed = 0;
        uint32_t msg_len = 0;
        const uint8_t* frame = nullptr;
        // parse_frame reports how many bytes it took, and the loop advances by that amount for a
        // frame and for bad data alike.
        const uint32_t r = qbp::parse_frame(p, left, &consumed, &frame, &msg_len);
        // No more bytes follow the end of the log, so an incomplete frame is logged as bad data
        // with all the bytes left, and the loop stops.
        if (r == qbp::NEED_MORE_DATA) {
            msglog.bad_data(qbp::PACKET_ERROR, p, left);
            break;
        }
        if (r == 0) {
            uint32_t sender = 0;
            uint32_t id = 0;
            // A frame that fails to decode is still logged, with an empty record.
            if (qbp::decode_frame(frame, msg_len, &sender, &id, record) != 0) record = std::monostate{};
            msglog.message(sender, id, record, consumed);
            ++frames;
        } else {
            // Any other result is an error code; the consumed bytes are logged as bad data under
            // it.
            msglog.bad_data(r, p, consumed);
        }
        p += consumed;
        left -= consumed;
    }
    // The log is closed before the clock is read, so closing is part of the measured time.
    msglog.close();
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();

    // The output size is read back from the closed file. The temporary file is then removed,
    // unless an output path was given.
    FILE* out = std::fopen(out_path, "rb");
    std::fseek(out, 0, SEEK_END);
    const long out_bytes = std::ftell(out);
    std::fclose(out);
    if (!keep_path) std::remove(out_path);
    const double mb = static_cast<double>(log.size()) / 1048576.0;
    std::printf("\nmessage log of %s: %.1f MB in, %u frames, %.1f MB out, %.2f s: %.1f MB/s of input\n", path, mb,
                frames, static_cast<double>(out_bytes) / 1048576.0, s, mb / s);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    // --msglog takes the log path and an optional output path. Any other arguments run the line
    // timings.
    if ((argc == 3 || argc == 4) && std::strcmp(argv[1], "--msglog") == 0)
        return msglog_file(argv[2], argc == 4 ? argv[3] : nullptr);

    // Static, so the roughly 40 KB of arrays are not on main's stack. It also lets the
    // capture-less lambdas below use in.
    static const Inputs in = make_inputs();
    std::printf("%-26s %8s %12s %12s %9s\n", "line", "size", "snprintf ns", "util/fmt ns", "speed-up");

    compare("message log, POS LLA", 400000, [](char* buf, size_t size, size_t i) {
        return pos_lla_line<PrintfPath>(buf, size, in, i);
    }, [](char* buf, size_t size, size_t i) { return pos_lla_line<FmtPath>(buf, size, in, i); });

    compare("message log, OBS x20", 50000, [](char* buf, size_t size, size_t i) {
        return obs_line<PrintfPath>(buf, size, in, i);
    }, [](char* buf, size_t size, size_t i) { return obs_line<FmtPath>(buf, size, in, i); });

    // The epochs are built before timing, so make_epoch stays out of the measured loops.
    static Epoch epochs[VALUES];
    for (size_t i = 0; i < VALUES; ++i) epochs[i] = make_epoch(in, i);
    compare("tracking CSV line", 200000, [](char* buf, size_t size, size_t i) {
        return trk_line<PrintfLine>(buf, size, epochs[i]);
    }, [](char* buf, size_t size, size_t i) { return trk_line<BuilderLine>(buf, size, epochs[i]); });

    compare("\"%.3f\" alone", 2000000, [](char* buf, size_t size, size_t i) {
        // With 16 KB of room, snprintf's return value, the length it wanted, equals what it wrote.
        return static_cast<size_t>(std::snprintf(buf, size, "%.3f", in.tow_s[i]));
    }, [](char* buf, size_t size, size_t i) {
        // fmt::fixed gets buf + size - 1 as its end, which leaves the byte snprintf uses for its
        // NUL.
        return static_cast<size_t>(fmt::fixed(buf, buf + size - 1, in.tow_s[i], 3) - buf);
    });

    compare("\"%.7f\" alone", 2000000, [](char* buf, size_t size, size_t i) {
        return static_cast<size_t>(std::snprintf(buf, size, "%.7f", in.lat[i]));
    }, [](char* buf, size_t size, size_t i) {
        return static_cast<size_t>(fmt::fixed(buf, buf + size - 1, in.lat[i], 7) - buf);
    });
    return 0;
}
