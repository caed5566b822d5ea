// The bounded formatter against the C library: every fmt::format* function,
// and TextBuilder's fixed as the reports call it, must write exactly the
// characters snprintf prints for the same conversion, cut to the room given,
// and never a byte past it. The output buffer is an allocation of exactly
// that room, so a write past its end is caught.

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>

#include "fuzz_check.h"
#include "util/fmt.h"
#include "util/text_builder.h"

using namespace navdigest;

namespace {

// snprintf writes the reference text here. Output that does not fit this buffer makes expected
// abort, so a comparison never uses a cut reference.
constexpr size_t reference_size = 4096;
char reference[reference_size];

// What snprintf printed, cut to room characters.
std::string expected(int printed, size_t room)
{
    // printed is the length snprintf wanted. Cutting it to room gives the prefix the bounded
    // formatter must write, e.g. printed 10 and room 4 expect the first 4 characters.
    FUZZ_REQUIRE(printed >= 0 && static_cast<size_t>(printed) < reference_size);
    return std::string(reference, std::min(static_cast<size_t>(printed), room));
}

void check(const char* what, const std::string& want, const char* buf, const char* end)
{
    // got spans buf up to the pointer the formatter returned. Comparing strings also compares
    // lengths, so output that stops short of the cut or runs past it both fail.
    const std::string got(buf, end);
    if (got != want) {
        std::fprintf(stderr, "%s: want \"%s\", got \"%s\"\n", what, want.c_str(), got.c_str());
        std::abort();
    }
}

double pick_double(FuzzedDataProvider& in)
{
    // Doubles come from four sources: any value, a moderate range, values near rounding ties, and
    // raw bit patterns, which also reach NaN, infinities and subnormals.
    switch (in.ConsumeIntegralInRange<int>(0, 3)) {
    case 0: return in.ConsumeFloatingPoint<double>();
    case 1: return in.ConsumeFloatingPointInRange<double>(-1e6, 1e6);
    case 2: {
        // Values near a rounding tie of the printed decimals.
        const double base = static_cast<double>(in.ConsumeIntegralInRange<int64_t>(-1000000, 1000000));
        const int scale = in.ConsumeIntegralInRange<int>(0, 9);
        // Example: base 12 and scale 2 give 0.125, a tie at two decimals; nextafter towards zero
        // moves it just below.
        double v = (base + 0.5) / std::pow(10.0, scale);
        return in.ConsumeBool() ? std::nextafter(v, 0.0) : v;
    }
    default: {
        uint64_t bits = in.ConsumeIntegral<uint64_t>();
        double v;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    }
    }
}

// One conversion built from flags, width and precision, run both
// through fmt::format and snprintf.
void fmt_format(FuzzedDataProvider& in, char* buf, size_t room)
{
    // Flags come from a fixed list. The width and precision are each optional and range from 0 to
    // 40, giving e.g. "%0+12.3" before the conversion letter.
    static const char* const flag_sets[] = {"", "-", "0", "+", " ", "-+", "0+", "0 ", "- "};
    const char* flags = flag_sets[in.ConsumeIntegralInRange<size_t>(0, std::size(flag_sets) - 1)];
    std::string format = std::string("%") + flags;
    if (in.ConsumeBool()) format += std::to_string(in.ConsumeIntegralInRange<int>(0, 40));
    if (in.ConsumeBool()) format += "." + std::to_string(in.ConsumeIntegralInRange<int>(0, 40));
    // Kinds 0 to 5 each pair a conversion with a matching argument type. The last kind passes the
    // width and precision as * arguments.
    const int kind = in.ConsumeIntegralInRange<int>(0, 6);
    // end is the end of the room-byte allocation. Only the text from buf to the returned pointer
    // is judged.
    char* end = buf + room;
    char* p = buf;
    int printed = 0;
    switch (kind) {
    case 0: {
        const double v = pick_double(in);
        format += in.ConsumeBool() ? "f" : "F";
        printed = std::snprintf(reference, reference_size, format.c_str(), v);
        p = fmt::format(buf, end, format.c_str(), v);
        break;
    }
    case 1: {
        const int v = in.ConsumeIntegral<int>();
        format += in.ConsumeBool() ? "d" : "i";
        printed = std::snprintf(reference, reference_size, format.c_str(), v);
        p = fmt::format(buf, end, format.c_str(), v);
        break;
    }
    case 2: {
        const unsigned v = in.ConsumeIntegral<unsigned>();
        static const char* const conv[] = {"u", "x", "X"};
        format += conv[in.ConsumeIntegralInRange<int>(0, 2)];
        printed = std::snprintf(reference, reference_size, format.c_str(), v);
        p = fmt::format(buf, end, format.c_str(), v);
        break;
    }
    case 3: {
        const unsigned long long v = in.ConsumeIntegral<unsigned long long>();
        format += in.ConsumeBool() ? "llu" : "llX";
        printed = std::snprintf(reference, reference_size, format.c_str(), v);
        p = fmt::format(buf, end, format.c_str(), v);
        break;
    }
    case 4: {
        const long long v = in.ConsumeIntegral<long long>();
        format += "lld";
        printed = std::snprintf(reference, reference_size, format.c_str(), v);
        p = fmt::format(buf, end, format.c_str(), v);
        break;
    }
    case 5: {
        const std::string text = in.ConsumeRandomLengthString(64);
        // The '0' flag with %s and %c is undefined for printf: leave it out.
        if (std::strchr(flags, '0') != nullptr) return;
        format += "s|%c|%%";
        const char c = static_cast<char>(in.ConsumeIntegralInRange<int>(1, 255));
        printed = std::snprintf(reference, reference_size, format.c_str(), text.c_str(), c);
        p = fmt::format(buf, end, format.c_str(), text.c_str(), c);
        break;
    }
    default: {
        const double v = pick_double(in);
        // Through *, a negative width means left alignment with its magnitude, and a negative
        // precision counts as none given, as printf defines. The trailing %d prints the width
        // again.
        const int width = in.ConsumeIntegralInRange<int>(-40, 40);
        const int precision = in.ConsumeIntegralInRange<int>(-1, 40);
        format = "%*.*f|%d";
        printed = std::snprintf(reference, reference_size, format.c_str(), width, precision, v, width);
        p = fmt::format(buf, end, format.c_str(), width, precision, v, width);
        break;
    }
    }
    // The returned pointer must lie within the room before the text is compared.
    FUZZ_REQUIRE(p >= buf && p <= end);
    check(format.c_str(), expected(printed, room), buf, p);
}

void fmt_direct(FuzzedDataProvider& in, char* buf, size_t room)
{
    char* end = buf + room;
    char* p = buf;
    int printed = 0;
    const char* what = "";
    switch (in.ConsumeIntegralInRange<int>(0, 8)) {
    case 0: {
        const double v = pick_double(in);
        // The precision goes up to 12, or in about half the calls up to 400, which is far more
        // decimals than a double carries.
        const int precision = in.ConsumeIntegralInRange<int>(0, in.ConsumeBool() ? 12 : 400);
        const int width = in.ConsumeIntegralInRange<int>(0, 30);
        what = "FmtFixed";
        printed = std::snprintf(reference, reference_size, "%*.*f", width, precision, v);
        p = fmt::fixed(buf, end, v, precision, width);
        break;
    }
    case 1: {
        const double v = pick_double(in);
        const int precision = in.ConsumeIntegralInRange<int>(0, 12);
        const int width = in.ConsumeIntegralInRange<int>(0, 30);
        what = "FmtFixedZero";
        printed = std::snprintf(reference, reference_size, "%0*.*f", width, precision, v);
        p = fmt::fixed_zero(buf, end, v, precision, width);
        break;
    }
    case 2: {
        const uint32_t v = in.ConsumeIntegral<uint32_t>();
        const int width = in.ConsumeIntegralInRange<int>(0, 30);
        what = "FmtU32";
        printed = std::snprintf(reference, reference_size, "%*u", width, v);
        p = fmt::u32(buf, end, v, width);
        break;
    }
    case 3: {
        const uint64_t v = in.ConsumeIntegral<uint64_t>();
        const int width = in.ConsumeIntegralInRange<int>(0, 30);
        what = "FmtU64";
        printed = std::snprintf(reference, reference_size, "%*llu", width, static_cast<unsigned long long>(v));
        p = fmt::u64(buf, end, v, width);
        break;
    }
    case 4: {
        const int32_t v = in.ConsumeIntegral<int32_t>();
        const int width = in.ConsumeIntegralInRange<int>(0, 30);
        what = "FmtI32";
        printed = std::snprintf(reference, reference_size, "%*d", width, v);
        p = fmt::i32(buf, end, v, width);
        break;
    }
    case 5: {
        const uint32_t v = in.ConsumeIntegral<uint32_t>();
        const int width = in.ConsumeIntegralInRange<int>(0, 12);
        what = "FmtU32Zero";
        printed = std::snprintf(reference, reference_size, "%0*u", width, v);
        p = fmt::u32_zero(buf, end, v, width);
        break;
    }
    case 6: {
        const uint32_t v = in.ConsumeIntegral<uint32_t>();
        const int digits = in.ConsumeIntegralInRange<int>(0, 12);
        what = "FmtHex";
        // %0*X uses digits as its width: uppercase hex padded with zeros to at least that many
        // digits, e.g. 4 digits of 522 give 020A.
        printed = std::snprintf(reference, reference_size, "%0*X", digits, v);
        p = fmt::hex(buf, end, v, digits);
        break;
    }
    case 7: {
        // The reports' way in: the short way where the room allows, the
        // general one (and its cut) where it does not.
        const double v = pick_double(in);
        const int precision = in.ConsumeIntegralInRange<int>(0, 12);
        what = "TextBuilder::fixed";
        printed = std::snprintf(reference, reference_size, "%.*f", precision, v);
        TextBuilder line(buf, end);
        // pos() is where the builder's text ends.
        p = line.fixed(v, precision).pos();
        break;
    }
    default: {
        const std::string text = in.ConsumeRandomLengthString(64);
        what = "FmtText";
        printed = std::snprintf(reference, reference_size, "%s", text.c_str());
        p = fmt::text(buf, end, text.c_str());
        break;
    }
    }
    FUZZ_REQUIRE(p >= buf && p <= end);
    check(what, expected(printed, room), buf, p);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // %f output depends on LC_NUMERIC. Setting the C locale once makes snprintf print '.' as the
    // decimal point.
    std::setlocale(LC_NUMERIC, "C");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    // Mostly room to spare, sometimes a cut anywhere in the text.
    const size_t room = in.ConsumeBool() ? 2048 : in.ConsumeIntegralInRange<size_t>(0, 80);
    // direct picks fmt_direct, which tests the single-conversion functions, over fmt_format, which
    // tests the printf-style one.
    const bool direct = in.ConsumeBool();
    // buf holds exactly room bytes on the heap, so a sanitizer catches any write past it. With
    // room 0 it has no usable byte at all.
    const std::unique_ptr<char[]> buf(new char[room]);
    if (direct) fmt_direct(in, buf.get(), room);
    else fmt_format(in, buf.get(), room);
    return 0;
}
