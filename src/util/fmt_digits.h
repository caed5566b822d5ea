// Decimal digits eight at a time in one 64-bit word, and the short way of
// "%.*f" built on them: the integer and fixed-point formatting of util/fmt,
// and inlined where the reports print most (TextBuilder::fixed).
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "util/fmt.h"

namespace navdigest {

inline constexpr uint64_t pow10_u64[20] = {
    1ull,
    10ull,
    100ull,
    1000ull,
    10000ull,
    100000ull,
    1000000ull,
    10000000ull,
    100000000ull,
    1000000000ull,
    10000000000ull,
    100000000000ull,
    1000000000000ull,
    10000000000000ull,
    100000000000000ull,
    1000000000000000ull,
    10000000000000000ull,
    100000000000000000ull,
    1000000000000000000ull,
    10000000000000000000ull,
};

inline constexpr uint32_t pow10_u32[10] = {1,       10,       100,       1000,      10000,
                                           100000,  1000000,  10000000,  100000000, 1000000000};

// "00" to "99": the digits are written two at a time.
inline constexpr char digit_pairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Number of decimal digits of v, 1 to 10, without a branch (the lengths of
// the numbers a report prints in turn are as good as random): the values of
// one bit length have k or k + 1 digits, and adding 2^32 * (k + 1) - 10^k
// carries into the high word exactly when v >= 10^k.
constexpr std::array<uint64_t, 32> make_digit_count_table()
{
    std::array<uint64_t, 32> table{};
    for (int bits = 0; bits < 32; ++bits) {
        int k = 1;
        uint64_t power = 10;
        while (power <= (uint64_t{1} << bits)) {
            power *= 10;
            ++k;
        }
        table[static_cast<size_t>(bits)] = k < 10 ? (uint64_t(k + 1) << 32) - power : uint64_t(k) << 32;
    }
    return table;
}
inline constexpr std::array<uint64_t, 32> digit_count_table = make_digit_count_table();

inline int decimal_length(uint32_t v)
{
    const int log2 = 31 - std::countl_zero(v | 1u);
    return static_cast<int>((v + digit_count_table[static_cast<size_t>(log2)]) >> 32);
}

inline constexpr uint32_t EIGHT_DIGITS = 100000000;

// The eight decimal digits of v < 10^8 as characters, the first in the
// lowest byte: the two halves of four digits, each split into two pairs and
// each pair into two digits, side by side in one 64-bit word, the divisions
// by 100 and 10 done as multiplications that are exact in these ranges
// (x * 10486 >> 20 is x / 100 for x < 10^4, y * 103 >> 10 is y / 10 for y < 100).
inline uint64_t eight_digits(uint32_t v)
{
    const uint64_t halves = (v / 10000) | (static_cast<uint64_t>(v % 10000) << 32);
    const uint64_t hundreds = ((halves * 10486) >> 20) & 0x0000007F0000007Full;
    const uint64_t pairs = hundreds | ((halves - hundreds * 100) << 16);
    const uint64_t tens = ((pairs * 103) >> 10) & 0x000F000F000F000Full;
    const uint64_t digits = tens | ((pairs - tens * 10) << 8);
    return digits | 0x3030303030303030ull;
}

// The last count (1 to 8) of the eight digits of a word from eight_digits at
// p: eight bytes are written, the ones after the digits zero.
inline void put_last_digits(char* p, uint64_t digits, int count)
{
    const uint64_t last = digits >> (8 * (8 - count));
    std::memcpy(p, &last, sizeof last);
}

// The eight digits of a word from eight_digits as nine characters at p, a
// point put before the last count (1 to 8) of them.
inline void put_digits_with_point(char* p, uint64_t digits, int count)
{
    const int before = 8 - count;  // digits in front of the point, 0 to 7
    const uint64_t first = before == 0 ? 0 : digits & (~uint64_t{0} >> (8 * count));
    const uint64_t after = before == 7 ? 0 : (digits << 8) & (~uint64_t{0} << (8 * (before + 1)));
    const uint64_t word = first | (uint64_t{'.'} << (8 * before)) | after;
    std::memcpy(p, &word, sizeof word);
    p[8] = static_cast<char>(digits >> 56);
}

// "%u" of v < 100 at p, which must have room for two characters: counts and
// satellite numbers, most numbers printed. The pair of digits, the first of
// them skipped below ten, without a branch.
inline char* put_small_u32(char* p, uint32_t v)
{
    const int tens = v >= 10;
    std::memcpy(p, digit_pairs + 2 * v + 1 - tens, 2);
    return p + 1 + tens;
}

// "%.3f" of ms / 1000.0 at p, which must have room for MILLIS_ROOM
// characters (the text is at most 11, the words written past it are cut
// off): the digits of ms, at least four, with the point before the last
// three. A time of week has eight or nine digits, so all but the first go in
// one word.
inline constexpr ptrdiff_t MILLIS_ROOM = 16;

inline char* put_millis(char* p, uint32_t ms)
{
    if (ms < EIGHT_DIGITS) {
        const uint64_t digits = eight_digits(ms);
        const int length = std::max(decimal_length(ms), 4);
        put_last_digits(p, digits, length);
        p += length - 3;
        *p = '.';
        put_last_digits(p + 1, digits, 3);
        return p + 4;
    }
    const uint32_t high = ms / EIGHT_DIGITS;  // 1 to 42
    p = put_small_u32(p, high);
    put_digits_with_point(p, eight_digits(ms - high * EIGHT_DIGITS), 3);
    return p + 9;
}

// The room at p that put_fixed_short needs.
constexpr std::ptrdiff_t FIXED_SHORT_ROOM = 20;

// The most decimals put_fixed_short prints; the text of its largest value,
// sign, sixteen digits and point, fits its FIXED_SHORT_ROOM characters.
inline constexpr int SHORT_DECIMALS_MAX = 10;

// The least k of a value mantissa / 2^k that put_fixed_short takes with this
// many decimals: the bit length of 10^decimals, so that 10^decimals *
// 2^(64 - k) fits 64 bits, and the printed digits stay below 2^53.
constexpr std::array<uint8_t, SHORT_DECIMALS_MAX + 1> make_short_k_min()
{
    std::array<uint8_t, SHORT_DECIMALS_MAX + 1> k_min{};
    for (size_t d = 0; d < k_min.size(); ++d) k_min[d] = static_cast<uint8_t>(std::bit_width(pow10_u64[d]));
    return k_min;
}
inline constexpr std::array<uint8_t, SHORT_DECIMALS_MAX + 1> short_k_min = make_short_k_min();

// The text of put_fixed_short for more than eight digits, or eight decimals
// or more (digits < 2^53, so at most sixteen of them); out of line, in
// util/fmt.cpp.
char* put_many_fixed_digits(char* p, uint64_t digits, int decimals);

// "%.*f" of the values the reports print: at most ten decimals and a
// magnitude from 2^-12 to below 2^53 / 2^bit_width(10^decimals) (2^26 with
// eight decimals, 2^19 with ten), that is value = mantissa / 2^k with k from
// short_k_min[decimals] to 64. The sign, the digits and the decimals,
// rounded half to even as printf rounds, straight into the text, which must
// have room for FIXED_SHORT_ROOM characters; null, with nothing written, for
// any other value.
inline char* put_fixed_short(char* p, double value, int decimals)
{
    const auto bits = std::bit_cast<uint64_t>(value);
    const int k = 1075 - static_cast<int>((bits >> 52) & 0x7FF);
    if (static_cast<unsigned>(decimals) > SHORT_DECIMALS_MAX || k > 64 ||
        k < short_k_min[static_cast<size_t>(decimals)])
        return nullptr;
    const uint64_t mantissa = (bits & ((uint64_t{1} << 52) - 1)) | (uint64_t{1} << 52);

    // All the printed digits as one number, value * 10^decimals, in the high
    // word of one product, the bits below the point in its low word; the
    // multiplier 10^decimals * 2^(64 - k) fits 64 bits by the limit on k.
    const unsigned __int128 scaled =
        static_cast<unsigned __int128>(mantissa) * (pow10_u64[static_cast<size_t>(decimals)] << (64 - k));
    uint64_t digits = static_cast<uint64_t>(scaled >> 64);
    const auto rest = static_cast<uint64_t>(scaled);
    // Rounded half to even: the carry of rest + 2^63 - 1 + the last digit's
    // parity. Whether a value rounds up is as good as random: no branch on it.
    uint64_t sum = 0;
    digits += __builtin_add_overflow(rest, (uint64_t{1} << 63) - 1 + (digits & 1), &sum);

    *p = '-';
    p += bits >> 63;
    if (digits >= EIGHT_DIGITS || decimals >= 8) return put_many_fixed_digits(p, digits, decimals);
    // Eight digits or fewer in all, and a zero in front of the point at
    // least: below 10^decimals as many digits as 10^decimals has.
    const uint32_t shown = std::max(static_cast<uint32_t>(digits), pow10_u32[decimals]);
    const uint64_t text = eight_digits(static_cast<uint32_t>(digits));
    const int length = decimal_length(shown);
    put_last_digits(p, text, length);
    if (decimals == 0) return p + length;
    p += length - decimals;
    *p++ = '.';
    put_last_digits(p, text, decimals);
    return p + decimals;
}

}  // namespace navdigest
