/*
 * Compares every writer of the fmt module, and put_fixed_short, with the C library's printf family
 * over large sets of doubles and integers, and over texts and characters. Each writer takes a
 * start and an end pointer and returns the end of what it wrote. Mismatches compares the text
 * between start and returned end with printf_text's output. The sample builders put boundary
 * values first, then seeded random ones, so every run checks the same values. Further tests pin
 * corner cases as literal text, stopping at unknown conversions and cutting text short when the
 * room ends.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "util/fmt.h"
#include "util/fmt_digits.h"

using namespace navdigest;

// Every function of the module is compared with the C library's snprintf over
// a large, fixed set of values: boundaries, random bit patterns, decimals just
// beside and exactly on rounding ties, in every form the writers print.

namespace {

// Room for every text compared here; printf_text expects each to fit, including %f of values near
// DBL_MAX, which have over 300 integer digits.
constexpr size_t BUF = 2048;

// Collects mismatches and reports the first few, so that a fault in a
// million comparisons prints a readable failure.
class Mismatches {
public:
    // Counts every comparison; only the first ten mismatches are reported one by one, the rest are
    // only counted.
    void check(const std::string& expected, const char* first, const char* last, const std::string& what)
    {
        ++compared_;
        const std::string got(first, last);
        if (got == expected) return;
        if (++count_ <= 10) ADD_FAILURE() << what << ": expected \"" << expected << "\", got \"" << got << "\"";
    }
    // Reports when the object leaves the test's scope: any mismatch fails the test, and so does a
    // test that compared nothing.
    ~Mismatches()
    {
        EXPECT_EQ(count_, 0u) << "mismatches out of " << compared_;
        EXPECT_GT(compared_, 0u);
    }

private:
    size_t count_ = 0;
    size_t compared_ = 0;
};

// The format attribute lets the compiler check each call's arguments against its format string.
std::string printf_text(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string printf_text(const char* format, ...)
{
    char buf[BUF];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(buf, sizeof buf, format, args);
    va_end(args);
    // A negative count would mean an output error, and one at or over BUF a cut text; either would
    // make the comparison meaningless.
    EXPECT_GE(n, 0);
    EXPECT_LT(n, static_cast<int>(sizeof buf));
    return std::string(buf, static_cast<size_t>(n));
}

// Reinterprets a 64-bit pattern as a double through memcpy, giving exact control of sign, exponent
// and mantissa.
double from_bits(uint64_t bits)
{
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

std::vector<double> boundary_doubles()
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Hand-picked values: decimal and binary ties, small negatives whose rounding keeps a minus
    // sign on zero, carries that add a digit, limits of double and float, and infinities and NaNs
    // with signs and payloads.
    std::vector<double> values = {
        0.0, -0.0, 1.0, -1.0, 0.5, 1.5, 2.5, -2.5, 0.125, 0.375, -0.625, 0.05, 0.15, 0.25, 0.35, 0.45,
        1e-5, 5e-6, 0.0005, -0.0005, -0.0004, -0.004, -0.04, -0.4, -0.5, -0.5000001, 9.5, 99.95, 999.9995,
        9.9999999999, 99.999999, 0.9999995, 604799.9995, 604800.0, 4294967.295, 123.456, 45.3, 40.0,
        3.14159265358979, -122.4194155, 37.7749295, 6378137.0, -4000000.123456789, 1e15 + 0.5, 1e16, 1e17,
        4503599627370495.5, 9007199254740992.0, 9007199254740994.0, 9223372036854775808.0, 18446744073709551616.0,
        1e22, 1e23, 1e100, 1e300, -1e300, 1.7976931348623157e308, DBL_MAX, -DBL_MAX, DBL_MIN, -DBL_MIN,
        std::numeric_limits<double>::denorm_min(), -std::numeric_limits<double>::denorm_min(), DBL_EPSILON,
        inf, -inf, nan, -nan, from_bits(0x7FF0000000000001ull), from_bits(0xFFF8000000000123ull),
        static_cast<double>(FLT_MAX), static_cast<double>(FLT_MIN), static_cast<double>(45.3f),
        static_cast<double>(0.1f), static_cast<double>(-0.05f),
        // Carries into a ninth integer digit, and ties there.
        99999999.5, 99999998.5, 99999999.995, -99999999.9999999, 0.000244140625, 0.0004882812,
    };
    // Powers of two and their neighbours, from the tiny to beyond 64-bit
    // integers: where the exact integer computation hands over.
    for (int e = -80; e <= 70; ++e) {
        // Five values per exponent from 2^-80 to 2^70: the power, one and a half times it, both
        // neighbours and its negative.
        const double v = std::ldexp(1.0, e);
        values.insert(values.end(), {v, 1.5 * v, std::nextafter(v, 0.0), std::nextafter(v, 4 * v), -v});
    }
    // Powers of ten and their neighbours: where the digit count changes.
    for (int e = -12; e <= 25; ++e) {
        // Four values per power from 10^-12 to 10^25: the double pow returns, both its neighbours
        // and its negative.
        const double v = std::pow(10.0, e);
        values.push_back(v);
        values.push_back(std::nextafter(v, 0.0));
        values.push_back(std::nextafter(v, 2 * v));
        values.push_back(-v);
    }
    return values;
}

// Random bit patterns (every exponent, NaN payloads, subnormals), random
// decimals k / 10^d (beside the decimal ties), exact binary ties k / 2^m,
// random floats widened as a float argument is, and the values the writers
// see most: times of week, coordinates, C/N0.
std::vector<double> sample_doubles(size_t n)
{
    // Each round adds seven values; the fixed seed keeps the sample the same on every run.
    std::mt19937_64 rng(0x5EED0F0F);
    std::vector<double> values = boundary_doubles();
    for (size_t i = 0; i < n; ++i) {
        values.push_back(from_bits(rng()));
        // k in [-10^9, 10^9], divided by 10^0 to 10^10: decimals that cannot be stored exactly
        // land just beside a tie.
        const int64_t k = static_cast<int64_t>(rng() % 2000000001ull) - 1000000000;
        values.push_back(static_cast<double>(k) / std::pow(10.0, static_cast<double>(rng() % 11)));
        // t in [-2^20, 2^20] times 2^-1 to 2^-24: exactly representable values, many of them exact
        // ties when printed with fewer decimals.
        const int64_t t = static_cast<int64_t>(rng() % 2097153ull) - 1048576;
        values.push_back(std::ldexp(static_cast<double>(t), -static_cast<int>(1 + rng() % 24)));
        const uint32_t fbits = static_cast<uint32_t>(rng());
        float f;
        std::memcpy(&f, &fbits, sizeof f);
        values.push_back(static_cast<double>(f));
        // A time of week, whole milliseconds below 604800000, as seconds.
        values.push_back(static_cast<double>(rng() % 604800000ull) / 1000.0);
        // A coordinate in [-180, 180] degrees with nine decimals.
        values.push_back((static_cast<double>(rng() % 360000000001ull) - 180000000000.0) * 1e-9);
        // A multiple of 0.25 from 0 to 63.75, computed in float and then widened.
        values.push_back(static_cast<double>(rng() % 256) * 0.25f);
    }
    return values;
}

TEST(FmtFixed, MatchesPrintfForEveryPrecisionAndWidth)
{
    const std::vector<double> values = sample_doubles(2000);
    std::mt19937 rng(7);
    Mismatches m;
    char buf[BUF];
    for (const double v : values) {
        for (int precision = 0; precision <= 21; ++precision) {
            // Width 0 to 15 changes with each precision, falling below and above the length of the
            // text.
            const int width = static_cast<int>(rng() % 16);
            char* end = buf + sizeof buf;
            // The label prints the value with %a, so a failure shows it exactly.
            m.check(printf_text("%.*f", precision, v), buf, fmt::fixed(buf, end, v, precision),
                    printf_text("%%.%df of %a", precision, v));
            m.check(printf_text("%*.*f", width, precision, v), buf, fmt::fixed(buf, end, v, precision, width),
                    printf_text("%%%d.%df of %a", width, precision, v));
            // fixed_zero is compared with the 0 flag, including for infinities and NaNs, which the
            // corner cases below show padded with spaces.
            m.check(printf_text("%0*.*f", width, precision, v), buf,
                    fmt::fixed_zero(buf, end, v, precision, width), printf_text("%%0%d.%df of %a", width, precision, v));
        }
    }
}

// The forms the writers use, written out, through both the direct functions
// and the printf-like one.
TEST(FmtFixed, MatchesPrintfInTheWritersForms)
{
    // Each form is written by the direct writer, with precision, width and zero flag from the
    // table, and by fmt::format with the format string itself; %f means precision 6.
    const struct {
        const char* format;
        int precision;
        int width;
        bool zero;
    } forms[] = {
        {"%.1f", 1, 0, false},   {"%.2f", 2, 0, false},   {"%.3f", 3, 0, false},   {"%.4f", 4, 0, false},
        {"%.5f", 5, 0, false},   {"%.7f", 7, 0, false},   {"%.8f", 8, 0, false},   {"%.9f", 9, 0, false},
        {"%.10f", 10, 0, false}, {"%06.3f", 3, 6, true},  {"%10.3f", 3, 10, false}, {"%6.2f", 2, 6, false},
        {"%6.1f", 1, 6, false},  {"%4.1f", 1, 4, false},  {"%7.1f", 1, 7, false},  {"%2.0f", 0, 2, false},
        {"%10.7f", 7, 10, false}, {"%11.7f", 7, 11, false}, {"%f", 6, 0, false},
    };
    const std::vector<double> values = sample_doubles(400);
    Mismatches m;
    char buf[BUF];
    char* const end = buf + sizeof buf;
    for (const auto& form : forms) {
        for (const double v : values) {
            char expected[BUF];
            const int n = std::snprintf(expected, sizeof expected, form.format, v);
            const std::string want(expected, static_cast<size_t>(n));
            const std::string what = printf_text("%s of %a", form.format, v);
            char* q = form.zero ? fmt::fixed_zero(buf, end, v, form.precision, form.width)
                                : fmt::fixed(buf, end, v, form.precision, form.width);
            m.check(want, buf, q, what);
            // The same expectation checks format's parsing of the string against the direct writer
            // given explicit arguments.
            m.check(want, buf, fmt::format(buf, end, form.format, v), what);
        }
    }
}

// The cases where a home-made formatter most easily differs from printf,
// written out as the C library prints them.
TEST(FmtFixed, CornerCasesAsTheCLibraryPrintsThem)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Each line is checked twice: the writer must give the expected text and so must the C
    // library. Exact ties round to even: 0.125 to 0.12, 0.375 to 0.38, 2.5 to 2, 0.25 to 0.2.
    // 0.15, 0.35 and 9.9995 are stored just below the decimal, so they round down. Negative values
    // rounding to zero keep the minus sign, and NaN and infinity are padded with spaces even under
    // the zero flag.
    const struct {
        double value;
        int precision;
        int width;
        bool zero;
        const char* expected;
    } cases[] = {
        {-0.0, 2, 0, false, "-0.00"},         {-0.004, 2, 0, false, "-0.00"},     {-0.0049, 0, 0, false, "-0"},
        {0.125, 2, 0, false, "0.12"},         {0.375, 2, 0, false, "0.38"},       {2.5, 0, 0, false, "2"},
        {3.5, 0, 0, false, "4"},              {-0.5, 0, 0, false, "-0"},          {0.15, 1, 0, false, "0.1"},
        {0.25, 1, 0, false, "0.2"},           {0.35, 1, 0, false, "0.3"},         {999.9995, 3, 0, false, "1000.000"},
        {9.9995, 3, 0, false, "9.999"},         {nan, 3, 0, false, "nan"},          {-nan, 3, 0, false, "-nan"},
        {inf, 3, 0, false, "inf"},            {-inf, 1, 0, false, "-inf"},        {nan, 3, 6, true, "   nan"},
        {-inf, 3, 6, true, "  -inf"},         {-1.25, 3, 6, true, "-1.250"},      {1.25, 3, 6, true, "01.250"},
        {59.9999, 3, 6, true, "60.000"},      {-12.5, 7, 11, false, "-12.5000000"}, {4.5, 2, 6, false, "  4.50"},
        {1e300, 3, 0, false, "1000000000000000052504760255204420248704468581108159154915854115511802457988908195786371375080447864"
                              "0437044438328838781769425232353604305756447921847867069828483872009265758037378302337947880900593689"
                              "5323497079994508111903896764088007465274278014249457925878882005684283811566947219638686545940054016"
                              "0.000"},
    };
    char buf[BUF];
    char* const end = buf + sizeof buf;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        const std::string got(buf, c.zero ? fmt::fixed_zero(buf, end, c.value, c.precision, c.width)
                                          : fmt::fixed(buf, end, c.value, c.precision, c.width));
        EXPECT_EQ(got, c.expected);
        const std::string libc = c.zero ? printf_text("%0*.*f", c.width, c.precision, c.value)
                                        : printf_text("%*.*f", c.width, c.precision, c.value);
        EXPECT_EQ(libc, c.expected);
    }
}

// Powers of ten from 1 to 10^19 with both neighbours, the limits of 8, 16, 24, 31 and 32 bits and
// UINT64_MAX. Each round then adds a full random 64-bit value and one shifted right by 0 to 63
// bits, so every magnitude appears.
std::vector<uint64_t> sample_integers(size_t n)
{
    std::vector<uint64_t> values;
    uint64_t p = 1;
    for (int i = 0; i < 20; ++i, p *= 10) {
        values.insert(values.end(), {p - 1, p, p + 1});
    }
    values.insert(values.end(), {0xFFull, 0x100ull, 0xFFFFull, 0x10000ull, 0xFFFFFFull, 0x1000000ull,
                                 0x7FFFFFFFull, 0x80000000ull, 0xFFFFFFFFull, 0x100000000ull, UINT64_MAX});
    std::mt19937_64 rng(11);
    for (size_t i = 0; i < n; ++i) {
        values.push_back(rng());
        values.push_back(rng() >> (rng() % 64));
    }
    return values;
}

TEST(FmtInteger, MatchesPrintfInEveryForm)
{
    Mismatches m;
    char buf[BUF];
    char* const end = buf + sizeof buf;
    for (const uint64_t v64 : sample_integers(20000)) {
        // u keeps the low 32 bits and i reads the same bits as signed, so large values become
        // negative numbers for %d.
        const uint32_t u = static_cast<uint32_t>(v64);
        const int32_t i = static_cast<int32_t>(u);
        const std::string of = printf_text(" of %llu", static_cast<unsigned long long>(v64));
        m.check(printf_text("%u", u), buf, fmt::u32(buf, end, u), "%u" + of);
        // Widths below, at and above the ten digits a 32-bit value can have.
        for (const int w : {2, 5, 6, 7, 8, 12}) {
            m.check(printf_text("%*u", w, u), buf, fmt::u32(buf, end, u, w), printf_text("%%%du", w) + of);
            m.check(printf_text("%0*u", w, u), buf, fmt::u32_zero(buf, end, u, w), printf_text("%%0%du", w) + of);
        }
        for (const int digits : {2, 4, 6, 8}) {
            m.check(printf_text("%0*X", digits, u), buf, fmt::hex(buf, end, u, digits),
                    printf_text("%%0%dX", digits) + of);
        }
        m.check(printf_text("%d", i), buf, fmt::i32(buf, end, i), "%d" + of);
        m.check(printf_text("%5d", i), buf, fmt::i32(buf, end, i, 5), "%5d" + of);
        m.check(printf_text("%llu", static_cast<unsigned long long>(v64)), buf, fmt::u64(buf, end, v64),
                "%llu" + of);
        // One long format string checks that format walks many conversions in turn, including
        // lowercase %x.
        m.check(printf_text("%5u|%6u|%7u|%8u|%02u|%06u|%04X|%06X|%08X|%02X|%d|%x", u, u, u, u, u, u, u, u, u, u, i,
                            u),
                buf,
                fmt::format(buf, end, "%5u|%6u|%7u|%8u|%02u|%06u|%04X|%06X|%08X|%02X|%d|%x", u, u, u, u, u, u, u, u,
                            u, u, i, u),
                "integer forms" + of);
    }
}

TEST(FmtText, MatchesPrintf)
{
    Mismatches m;
    char buf[BUF];
    char* const end = buf + sizeof buf;
    const char* const texts[] = {"", "a", "SPS", " + INS", "RTK Fixed", "100%", "quote\"comma,", "0123456789ABCDEF"};
    for (const char* t : texts) {
        m.check(printf_text("%s", t), buf, fmt::text(buf, end, t), t);
        // Precision cuts the text (%.3s), width pads on the left, '-' pads on the right, and %-*s
        // takes its width, 7, from the argument list.
        m.check(printf_text("[%s|%10s|%-10s|%.3s|%8.2s|%-*s]", t, t, t, t, t, 7, t), buf,
                fmt::format(buf, end, "[%s|%10s|%-10s|%.3s|%8.2s|%-*s]", t, t, t, t, t, 7, t), t);
    }
    for (const char c : {'G', 'R', '?', ',', ' '}) {
        m.check(printf_text("%c", c), buf, fmt::chr(buf, end, c), "char");
        m.check(printf_text("[%c|%3c|%-3c]", c, c, c), buf, fmt::format(buf, end, "[%c|%3c|%-3c]", c, c, c), "char");
    }
}

// The message log's renderings and line prefix, with random arguments.
TEST(FmtV, MatchesPrintfInTheMessageLogForms)
{
    const std::vector<double> d = sample_doubles(200);
    const std::vector<uint64_t> u = sample_integers(200);
    const char* const names[] = {"SPS", "RTK Fixed", "", "GPS TIME", "Unknown", " + INS"};
    std::mt19937 rng(3);
    auto pick_d = [&] { return d[rng() % d.size()]; };
    auto pick_u = [&] { return static_cast<unsigned>(u[rng() % u.size()]); };
    auto pick_s = [&] { return names[rng() % std::size(names)]; };
    Mismatches m;
    char buf[BUF];
    char* const end = buf + sizeof buf;

// Passes the same arguments to printf_text and fmt::format and uses the stringified arguments as
// the failure label.
#define EXPECT_AS_PRINTF(...) m.check(printf_text(__VA_ARGS__), buf, fmt::format(buf, end, __VA_ARGS__), #__VA_ARGS__)
    for (int i = 0; i < 4000; ++i) {
        const unsigned a = pick_u(), b = pick_u(), c = pick_u();
        const double x = pick_d(), y = pick_d(), z = pick_d(), w = pick_d();
        const char *s = pick_s(), *t = pick_s();
        // An unsigned sample converted to int, which wraps values above INT_MAX to negative ones.
        const int si = static_cast<int>(pick_u());
        EXPECT_AS_PRINTF("%u,%u,0x%04X,%s,%u,", a, b, b, s, c);
        EXPECT_AS_PRINTF("%s%s | Lat: %.7f deg | Lon: %.7f deg | Alt: %.3f m | Used SVs: %u", s, t, x, y, z, a);
        // a % 24 and b % 60 keep hours and minutes in range, while the seconds field takes any
        // sampled double through %06.3f.
        EXPECT_AS_PRINTF("%u-%02u-%02u %02u:%02u:%06.3f (%s) | UTC Offset: %s", a, b, c, a % 24, b % 60, x, s, t);
        EXPECT_AS_PRINTF(" [%c%u-%s:%c%c%c%c%c:%.1f]", 'G', a, s, 'P', 'c', 'D', 'a', 'R', x);
        EXPECT_AS_PRINTF(" [%c%u %u %d]", '?', a, b, si);
        EXPECT_AS_PRINTF("%s | %.1f %% | %u B", s, x, a);
        EXPECT_AS_PRINTF("Roll: %.1f | Pitch: %.1f | Yaw: %.1f | (%.2f | %.2f | %.2f) [deg]", x, y, z, w, x, y);
        EXPECT_AS_PRINTF("%.9f|%F|%f", x, y, z);
        // Flags '+' and space put a sign before positive numbers, '-' pads on the right, and '0'
        // is combined with '+'. An integer precision pads with zeros, and %.0u of zero prints
        // nothing.
        EXPECT_AS_PRINTF("%+d|% d|%+.2f|% .1f|%-8.3f|%-+6d|%+05d|%-8u|%.0u|%.5u|%8.3u", si, si, x, y, z, si, si, a,
                         a % 2, a, b);
        // Negative widths from the argument list left-justify as '-' does, so -5 with precision 2
        // puts y left-aligned in five characters; the negative width for %-*d repeats the '-'
        // flag.
        EXPECT_AS_PRINTF("%*u|%-*d|%.*f|%*.*f", static_cast<int>(a % 12), b, -static_cast<int>(a % 9), si,
                         static_cast<int>(a % 11), x, -5, 2, y);
        // Length modifiers from hh to j; each argument is cast to the type its modifier expects,
        // since variadic arguments are read as that type.
        EXPECT_AS_PRINTF("%hhu|%hu|%lu|%llu|%zu|%hhd|%hd|%ld|%lld|%jd", a, b, static_cast<unsigned long>(u[i % u.size()]),
                         static_cast<unsigned long long>(u[(i + 1) % u.size()]), static_cast<size_t>(c), si, si,
                         static_cast<long>(u[i % u.size()]), static_cast<long long>(u[(i + 2) % u.size()]),
                         static_cast<intmax_t>(si));
    }
#undef EXPECT_AS_PRINTF
}

// format writes everything before the first conversion it does not handle and then stops: %e, the
// # flag and the L modifier each end the text, while %% prints one percent sign.
TEST(FmtV, StopsAtAConversionItDoesNotKnow)
{
    char buf[64];
    char* const end = buf + sizeof buf;
    EXPECT_EQ(std::string(buf, fmt::format(buf, end, "a%ub%e c", 5u, 1.0)), "a5b");
    EXPECT_EQ(std::string(buf, fmt::format(buf, end, "x%#xy", 255u)), "x");
    EXPECT_EQ(std::string(buf, fmt::format(buf, end, "%Lf", 1.0L)), "");
    EXPECT_EQ(std::string(buf, fmt::format(buf, end, "100%%")), "100%");
}

// Where the integer and the decimals together have eight digits or fewer
// they come from one word of digits: around that limit for every count of
// decimals, with the carries that add a digit.
TEST(FmtFixed, MatchesPrintfWhereTheDigitsFillOneWord)
{
    Mismatches m;
    std::mt19937_64 rng(0xD16175);
    for (int decimals = 1; decimals <= 8; ++decimals) {
        const double scale = std::pow(10.0, decimals);
        for (int whole_digits = 1; whole_digits <= 9; ++whole_digits) {
            const double limit = std::pow(10.0, whole_digits);
            // For d decimals and n whole digits the values are the limit 10^n, limit - 1, and a
            // half step 0.5/10^d and a full step below the limit, where rounding may carry into a
            // new digit. They also include limit/10, a half step below it, and one and a half
            // steps above limit - 1.
            const double half_step = 0.5 / scale;
            std::vector<double> values = {limit - 1, limit, limit - half_step, limit - 2 * half_step, limit / 10,
                                          limit / 10 - half_step, limit - 1 + 3 * half_step};
            for (int i = 0; i < 200; ++i)
                values.push_back(std::ldexp(static_cast<double>(rng() >> 11), -53) * limit);
            for (const double v : values) {
                // Each value is also checked negated and at both neighbouring doubles.
                for (const double x : {v, -v, std::nextafter(v, 0.0), std::nextafter(v, 2 * v + 1)}) {
                    char buf[BUF];
                    m.check(printf_text("%.*f", decimals, x), buf, fmt::fixed(buf, buf + sizeof buf, x, decimals),
                            "%.*f of " + printf_text("%a", x));
                }
            }
        }
    }
}

// 10^n by repeated multiplication; exact for n up to 19.
uint64_t power_of_ten(int n)
{
    uint64_t p = 1;
    while (n-- > 0) p *= 10;
    return p;
}

// The short way of the report writers: printf's text within its room for
// every value it takes (the ties of every count of decimals among them), and
// for the rest nothing at all, so that the general way can print them.
TEST(FmtFixedShort, MatchesPrintfWithinItsRoomOrWritesNothing)
{
    Mismatches m;
    std::mt19937_64 rng(0x5407);
    std::vector<double> values = boundary_doubles();
    for (int i = 0; i < 20000; ++i) {
        const double v = std::ldexp(static_cast<double>(rng() >> 11), -53);
        // The exponent -14 to 29 spreads values from below the smallest taken value, 2^-12, to
        // beyond the limit for seven or more decimals (2^29 for seven).
        values.push_back(std::ldexp(v, static_cast<int>(rng() % 44) - 14));
    }
    // Ties of every count of decimals d: odd multiples of 2^-(d + 1).
    for (int d = 0; d <= 11; ++d) {
        for (int n = 0; n < 200; ++n) {
            // An odd multiple of 2^-(d+1) ends in a 5 at decimal place d+1, so it is an exact tie
            // at d decimals: for d = 1, 0.25 and 0.75.
            values.push_back(std::ldexp(2.0 * n + 1, -(d + 1)));
            values.push_back(std::ldexp(2.0 * n * 7919 + 1, -(d + 1)));
        }
    }
    for (int decimals = 0; decimals <= 11; ++decimals) {
        // The limit and both neighbours for each count of decimals: for 3 decimals, 10^3 is 10
        // bits long, so the limit is 2^43.
        const double limit = std::ldexp(1.0, 53 - static_cast<int>(std::bit_width(power_of_ten(decimals))));
        values.insert(values.end(), {limit, std::nextafter(limit, 0.0), std::nextafter(limit, 1e300)});
    }
    const double smallest = std::ldexp(1.0, -12);
    // The lower bound, 2^-12, and both its neighbours.
    values.insert(values.end(), {smallest, std::nextafter(smallest, 0.0), std::nextafter(smallest, 1.0)});
    values.insert(values.end(), {99999999.99999999, 0.5, 0.05, 5e-10, 1.5e-10, 9.5, 99.5});
    for (const double v : values) {
        for (const double x : {v, -v}) {
            const double a = std::fabs(x);
            for (int decimals = 0; decimals <= 11; ++decimals) {
                char buf[64];
                std::memset(buf, '#', sizeof buf);
                // Returns nullptr when it declines, otherwise the end of its text; the eight
                // characters after FIXED_SHORT_ROOM must keep their fill.
                char* const last = put_fixed_short(buf, x, decimals);
                // Taken: 2^-12 <= a < 2^53 / 2^(bit length of 10^decimals).
                const double largest = std::ldexp(1.0, 53 - static_cast<int>(std::bit_width(power_of_ten(decimals))));
                // Eleven decimals are never taken, whatever the value, and neither are infinities
                // and NaNs.
                const bool taken = std::isfinite(a) && a >= smallest && a < largest && decimals <= 10;
                const std::string what = "%." + std::to_string(decimals) + "f of " + printf_text("%a", x);
                if (last == nullptr) {
                    EXPECT_FALSE(taken) << what << " declined";
                    // Declining must leave the first eight characters unwritten.
                    EXPECT_EQ(std::string(buf, 8), "########") << what << " declined but wrote";
                    continue;
                }
                EXPECT_TRUE(taken) << what << " taken";
                m.check(printf_text("%.*f", decimals, x), buf, last, what);
                EXPECT_EQ(std::string(buf + FIXED_SHORT_ROOM, 8), "########") << what << " wrote past its room";
            }
        }
    }
}

// Signal strengths in quarters come from a table; anything else is computed.
TEST(FmtFixed1, MatchesPrintfForQuartersAndEverythingElse)
{
    Mismatches m;
    std::vector<double> values = boundary_doubles();
    for (int k = -8; k <= 1100; ++k) {
        const double v = k / 4.0;
        // Every quarter from -2 to 275, its neighbours on both sides, and the quarter plus 0.05 in
        // float precision.
        values.insert(values.end(), {v, std::nextafter(v, -1e9), std::nextafter(v, 1e9), static_cast<float>(v) + 0.05f});
    }
    std::mt19937 rng(0xC40);
    for (int i = 0; i < 20000; ++i) {
        uint32_t bits = static_cast<uint32_t>(rng());
        float f;
        std::memcpy(&f, &bits, sizeof f);
        values.push_back(f);
        // Hundredths from 0 to 399.99 held as float.
        values.push_back(static_cast<float>(rng() % 40000) / 100.0f);
    }
    for (const double v : values) {
        char buf[BUF];
        m.check(printf_text("%.1f", v), buf, fmt::fixed1(buf, buf + sizeof buf, v), "%.1f of " + printf_text("%a", v));
    }
}

// Cut like snprintf: for every room from nothing to more than enough, the
// text is the leading part of the whole text and nothing is written past end.
TEST(FmtCut, KeepsTheLeadingCharactersAndNeverWritesPastEnd)
{
    // Each case pairs the text printf gives with a captureless lambda that writes it, held as a
    // plain function pointer.
    struct Case {
        std::string whole;
        char* (*write)(char* p, char* end);
    };
    // INT32_MIN is spelled -2147483647 - 1 for printf, since 2147483648 does not fit in int.
    const Case cases[] = {
        {printf_text("%.3f", -1234.5678), [](char* p, char* e) { return fmt::fixed(p, e, -1234.5678, 3); }},
        {printf_text("%11.7f", -12.5), [](char* p, char* e) { return fmt::fixed(p, e, -12.5, 7, 11); }},
        {printf_text("%06.3f", -1.25), [](char* p, char* e) { return fmt::fixed_zero(p, e, -1.25, 3, 6); }},
        {printf_text("%.3f", 1e300), [](char* p, char* e) { return fmt::fixed(p, e, 1e300, 3); }},
        {printf_text("%8u", 4294967295u), [](char* p, char* e) { return fmt::u32(p, e, 4294967295u, 8); }},
        {printf_text("%08X", 0xABCu), [](char* p, char* e) { return fmt::hex(p, e, 0xABCu, 8); }},
        {printf_text("%d", -2147483647 - 1), [](char* p, char* e) { return fmt::i32(p, e, INT32_MIN, 0); }},
        {"RTK Fixed", [](char* p, char* e) { return fmt::text(p, e, "RTK Fixed"); }},
        {printf_text("%.1f", 255.75), [](char* p, char* e) { return fmt::fixed1(p, e, 255.75); }},
        {printf_text("%.1f", 7.25), [](char* p, char* e) { return fmt::fixed1(p, e, 7.25); }},
        {printf_text("%.3f", 604799.999), [](char* p, char* e) { return fmt::millis(p, e, 604799999u); }},
        {printf_text("%.3f", 4294967.295), [](char* p, char* e) { return fmt::millis(p, e, 4294967295u); }},
        {printf_text("%.3f", 0.007), [](char* p, char* e) { return fmt::millis(p, e, 7u); }},
        {printf_text("%.5f", -12.34567), [](char* p, char* e) { return fmt::fixed(p, e, -12.34567, 5); }},
        {printf_text("%u,%u,0x%04X,%s,%u,", 4660u, 258u, 258u, "GPS TIME", 19u),
         [](char* p, char* e) { return fmt::format(p, e, "%u,%u,0x%04X,%s,%u,", 4660u, 258u, 258u, "GPS TIME", 19u); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.whole);
        // Room runs from zero to two past the whole text, so both cut and uncut writes are
        // checked.
        for (size_t room = 0; room <= c.whole.size() + 2; ++room) {
            char buf[BUF];
            std::memset(buf, '#', sizeof buf);
            char* const end = buf + room;
            char* const q = c.write(buf, end);
            // Expected end: the whole text when it fits, otherwise exactly room characters; for
            // example, room 4 of "-1234.568" keeps "-123".
            const size_t kept = room < c.whole.size() ? room : c.whole.size();
            ASSERT_EQ(q, buf + kept) << "room " << room;
            EXPECT_EQ(std::string(buf, kept), c.whole.substr(0, kept)) << "room " << room;
            // The byte at end lies outside the room, so it must still hold the fill.
            EXPECT_EQ(buf[room], '#') << "room " << room;
        }
    }
}

}  // namespace
