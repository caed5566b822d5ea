// "%.1f" of a signal strength, inlined where it is printed most (the
// tracking CSV's columns, the message log's observations): C/N0 comes in
// quarters of a dB-Hz, and the text of each quarter from 0 to 255.75 is
// looked up. Every other value goes the general way (fmt::fixed).
#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "util/fmt.h"

namespace navdigest {

// The text of k / 4, padded to eight bytes, its length in the last. A
// quarter is exact in binary, so .25 and .75 are true ties, which round to
// the even digit: ".2" and ".8".
struct QuarterText {
    char text[7];
    uint8_t length;
};
static_assert(sizeof(QuarterText) == 8);

constexpr size_t QUARTER_TEXTS = 1024;

constexpr std::array<QuarterText, QUARTER_TEXTS> make_quarter_texts()
{
    std::array<QuarterText, QUARTER_TEXTS> texts{};
    for (size_t k = 0; k < QUARTER_TEXTS; ++k) {
        QuarterText& t = texts[k];
        const size_t whole = k / 4;
        size_t n = 0;
        if (whole >= 100) t.text[n++] = static_cast<char>('0' + whole / 100);
        if (whole >= 10) t.text[n++] = static_cast<char>('0' + whole / 10 % 10);
        t.text[n++] = static_cast<char>('0' + whole % 10);
        t.text[n++] = '.';
        t.text[n++] = "0258"[k % 4];
        t.length = static_cast<uint8_t>(n);
    }
    return texts;
}

inline constexpr std::array<QuarterText, QUARTER_TEXTS> quarter_texts = make_quarter_texts();

// The "%.1f" text of value at p when it is a quarter from 0 to 255.75 and p
// has room for eight bytes; null, with nothing written, otherwise.
inline char* put_quarter(char* p, const char* end, double value)
{
    const double quarters = value * 4.0;  // exact: a power of two
    if (!(quarters >= 0.0 && quarters < static_cast<double>(QUARTER_TEXTS)) || std::signbit(value) ||
        end - p < static_cast<ptrdiff_t>(sizeof(QuarterText)))
        return nullptr;
    const auto k = static_cast<uint32_t>(quarters);
    if (static_cast<double>(k) != quarters) return nullptr;
    const QuarterText& t = quarter_texts[k];
    std::memcpy(p, t.text, sizeof t);
    return p + t.length;
}

// "%.1f" of value at p, cut at end: fmt::fixed1 inlined.
inline char* put_fixed1(char* p, char* end, double value)
{
    if (char* const last = put_quarter(p, end, value)) return last;
    return fmt::fixed(p, end, value, 1);
}

}  // namespace navdigest
