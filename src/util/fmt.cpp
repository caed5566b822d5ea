#include "util/fmt.h"
#include "util/fmt_digits.h"
#include "util/fmt_quarters.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstring>

namespace navdigest {

namespace {

// A double's exact decimal expansion ends by the 1074th decimal (2^-1074 is
// the smallest one), so every further decimal of "%.*f" is a zero.
constexpr int FIXED_DECIMALS_MAX = 1074;
// Sign, 309 integer digits (DBL_MAX), point and decimals.
constexpr size_t FIXED_TEXT_MAX = 1 + 309 + 1 + FIXED_DECIMALS_MAX;

constexpr char hex_upper[] = "0123456789ABCDEF";
constexpr char hex_lower[] = "0123456789abcdef";

// One conversion's flags, width and precision.
struct Spec {
    bool left = false;   // '-': pad on the right
    bool zero = false;   // '0': pad with zeros after the sign
    char plus = 0;       // '+' or ' ': printed in front of a non-negative signed number
    size_t width = 0;
    int precision = -1;  // none given
};

// The pieces of one printed field, padded to the width as printf pads it:
// blanks in front, or zeros between the sign and the digits, or blanks after
// it for the '-' flag.
struct Field {
    char sign = 0;
    size_t lead_zeros = 0;
    const char* body = "";
    size_t body_len = 0;
    size_t trail_zeros = 0;
    bool zero_pad = false;
};

char* put(char* p, char* end, const char* text, size_t n)
{
    const size_t room = static_cast<size_t>(end - p);
    if (n > room) n = room;
    if (n != 0) std::memcpy(p, text, n);
    return p + n;
}

char* repeat(char* p, char* end, char c, size_t n)
{
    const size_t room = static_cast<size_t>(end - p);
    if (n > room) n = room;
    if (n != 0) std::memset(p, c, n);
    return p + n;
}

char* put_field(char* p, char* end, const Spec& spec, const Field& f)
{
    const size_t len = (f.sign ? 1 : 0) + f.lead_zeros + f.body_len + f.trail_zeros;
    const size_t pad = spec.width > len ? spec.width - len : 0;
    const bool zero_pad = f.zero_pad && !spec.left;
    if (!spec.left && !zero_pad) p = repeat(p, end, ' ', pad);
    if (f.sign && p < end) *p++ = f.sign;
    if (zero_pad) p = repeat(p, end, '0', pad);
    p = repeat(p, end, '0', f.lead_zeros);
    p = put(p, end, f.body, f.body_len);
    p = repeat(p, end, '0', f.trail_zeros);
    if (spec.left) p = repeat(p, end, ' ', pad);
    return p;
}

// "%u", "%x", "%X" and, with the sign given, "%d". A precision is the least
// number of digits (and none at all for 0 with precision 0); it turns the '0'
// flag off.
// Out of line, like put_fixed: inlined, its stack frame would be set up on
// the fast paths of the public functions too.
[[gnu::noinline]] char* put_integer(char* p, char* end, const Spec& spec, uint64_t magnitude, char sign, unsigned base,
                  const char* digits = hex_upper)
{
    char text[24];
    char* last = text + sizeof text;
    char* first = last;
    if (base == 10) {
        first = text;
        // The 32-bit conversion divides faster; most numbers printed are small.
        last = magnitude <= UINT32_MAX ? std::to_chars(text, last, static_cast<uint32_t>(magnitude)).ptr
                                       : std::to_chars(text, last, magnitude).ptr;
    } else {
        do {
            *--first = digits[magnitude % base];
            magnitude /= base;
        } while (magnitude != 0);
    }
    Field f;
    f.sign = sign;
    f.body = first;
    f.body_len = static_cast<size_t>(last - first);
    if (spec.precision >= 0) {
        if (spec.precision == 0 && f.body_len == 1 && *first == '0') f.body_len = 0;
        const size_t precision = static_cast<size_t>(spec.precision);
        if (precision > f.body_len) f.lead_zeros = precision - f.body_len;
    } else {
        f.zero_pad = spec.zero;
    }
    return put_field(p, end, spec, f);
}

char* put_signed(char* p, char* end, const Spec& spec, int64_t value)
{
    const uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    return put_integer(p, end, spec, magnitude, value < 0 ? '-' : spec.plus, 10);
}

// Decimals that the integer path below handles: 10^19 still fits 64 bits.
constexpr int EXACT_DECIMALS_MAX = 19;
static_assert(std::size(pow10_u64) == EXACT_DECIMALS_MAX + 1);
// Integer digits, point and decimals of the integer path.
constexpr size_t EXACT_TEXT_MAX = 20 + 1 + EXACT_DECIMALS_MAX;

// Exactly count digits of v < 10^count, zero-filled, ending at last. UInt is
// 32-bit whenever the value allows: its divisions are the cheaper ones.
template <typename UInt>
void put_digits(char* last, UInt v, int count)
{
    char* const first = last - count;
    while (last - first >= 2) {
        last -= 2;
        std::memcpy(last, digit_pairs + 2 * (v % 100), 2);
        v /= 100;
    }
    if (last != first) *first = static_cast<char>('0' + v);
}

// "%u" of v at p, which must have room for ten characters.
char* put_u32(char* p, uint32_t v)
{
    if (v < 100) return put_small_u32(p, v);
    const int n = decimal_length(v);
    if (v < EIGHT_DIGITS) {
        put_last_digits(p, eight_digits(v), n);
        return p + n;
    }
    put_digits(p + n, v, n);
    return p + n;
}

constexpr uint64_t HALF_64 = uint64_t{1} << 63;

// The last printed digit decides a tie: the integer's without decimals.
bool last_digit_odd(uint64_t integer, uint64_t decimal, int decimals)
{
    return ((decimals == 0 ? integer : decimal) & 1) != 0;
}

void round_half_even(uint64_t& integer, uint64_t& decimal, int decimals, bool up)
{
    if (!up) return;
    if (decimals == 0) {
        ++integer;
    } else if (++decimal == pow10_u64[decimals]) {
        decimal = 0;
        ++integer;
    }
}

// The integer part and the decimals of "%.*f" for a non-negative finite
// value a, computed exactly with integers: a = m * 2^e, its integer part must
// fit 64 bits and its fraction f / 2^k must have k <= 127, so that
// f * 10^decimals fits 128 bits. That covers every value the reports print.
// The decimals are the quotient of f * 10^decimals by 2^k, rounded half to
// even by the remainder, as printf rounds. False for other values.
//
// This is the path of zero, of whole numbers from 2^52 up and of values below
// 2^-11; fixed_parts below takes the others.
[[gnu::noinline]] bool fixed_parts_wide(double a, int decimals, uint64_t& integer, uint64_t& decimal)
{
    uint64_t bits = 0;
    std::memcpy(&bits, &a, sizeof bits);
    const int biased_exponent = static_cast<int>(bits >> 52);
    const uint64_t mantissa = (bits & ((uint64_t{1} << 52) - 1)) | (uint64_t{1} << 52);
    const int e = biased_exponent - 1075;

    integer = 0;
    decimal = 0;
    if (bits == 0) return true;  // 0.0: all digits are zero
    if (biased_exponent == 0) return false;  // subnormal
    if (e >= 0) {
        if (e > 11) return false;  // 2^64 or more
        integer = mantissa << e;
        return true;
    }
    // Below 2^-11 the whole mantissa is fraction, shifted by k bits.
    const int k = -e;
    if (k > 127) return false;
    const unsigned __int128 scaled = static_cast<unsigned __int128>(mantissa) * pow10_u64[decimals];
    decimal = static_cast<uint64_t>(scaled >> k);
    const unsigned __int128 rest = scaled & ((static_cast<unsigned __int128>(1) << k) - 1);
    const unsigned __int128 half = static_cast<unsigned __int128>(1) << (k - 1);
    const bool up = rest > half || (rest == half && last_digit_odd(integer, decimal, decimals));
    round_half_even(integer, decimal, decimals, up);
    return true;
}

// As fixed_parts_wide, for decimals up to EXACT_DECIMALS_MAX. Most values lie
// between 2^-11 and 2^52: their fraction fits one 64-bit word as a binary
// fixed-point number F / 2^64, so the decimals are the high word of
// F * 10^decimals and the low word is the remainder.
bool fixed_parts(double a, int decimals, uint64_t& integer, uint64_t& decimal)
{
    uint64_t bits = 0;
    std::memcpy(&bits, &a, sizeof bits);
    const int e = static_cast<int>(bits >> 52) - 1075;
    if (e >= 0 || e < -64 || bits == 0) return fixed_parts_wide(a, decimals, integer, decimal);

    const uint64_t mantissa = (bits & ((uint64_t{1} << 52) - 1)) | (uint64_t{1} << 52);
    const int k = -e;
    integer = k < 64 ? mantissa >> k : 0;
    const uint64_t fraction = mantissa << (64 - k);  // the integer bits drop out
    const unsigned __int128 scaled = static_cast<unsigned __int128>(fraction) * pow10_u64[decimals];
    decimal = static_cast<uint64_t>(scaled >> 64);
    const uint64_t rest = static_cast<uint64_t>(scaled);
    const bool up = rest > HALF_64 || (rest == HALF_64 && last_digit_odd(integer, decimal, decimals));
    round_half_even(integer, decimal, decimals, up);
    return true;
}

// The text of the parts: the integer, and the point and decimals unless there
// are none. Out of line for integer parts beyond 32 bits and more than nine
// decimals.
[[gnu::noinline]] char* put_fixed_parts_wide(char* out, uint64_t integer, uint64_t decimal, int decimals)
{
    char* p = std::to_chars(out, out + 20, integer).ptr;
    if (decimals == 0) return p;
    *p++ = '.';
    put_digits(p + decimals, decimal, decimals);
    return p + decimals;
}

char* put_fixed_parts(char* out, uint64_t integer, uint64_t decimal, int decimals)
{
    if (integer > UINT32_MAX || decimals > 9) return put_fixed_parts_wide(out, integer, decimal, decimals);
    char* p = put_u32(out, static_cast<uint32_t>(integer));
    if (decimals == 0) return p;
    *p++ = '.';
    put_digits(p + decimals, static_cast<uint32_t>(decimal), decimals);
    return p + decimals;
}

// The digits of "%.*f" for a non-negative finite value a, or null when
// fixed_parts cannot compute them. Returns the end of the text in out.
char* fixed_exact(char* out, double a, int decimals)
{
    if (decimals > EXACT_DECIMALS_MAX) return nullptr;
    uint64_t integer = 0;
    uint64_t decimal = 0;
    if (!fixed_parts(a, decimals, integer, decimal)) return nullptr;
    return put_fixed_parts(out, integer, decimal, decimals);
}

// "%.*f": the sign is the sign bit, so -0.0 and negatives that round to zero
// print "-0.00", and a NaN with its sign bit set prints "-nan".
[[gnu::noinline]] char* put_fixed(char* p, char* end, const Spec& spec, double value, bool upper)
{
    Field f;
    f.sign = std::signbit(value) ? '-' : spec.plus;
    f.zero_pad = spec.zero;
    if (!std::isfinite(value)) {
        f.body = std::isnan(value) ? (upper ? "NAN" : "nan") : (upper ? "INF" : "inf");
        f.body_len = 3;
        f.zero_pad = false;
        return put_field(p, end, spec, f);
    }
    const int precision = spec.precision < 0 ? 6 : spec.precision;
    const double a = std::fabs(value);
    if (spec.width == 0 && static_cast<size_t>(end - p) > EXACT_TEXT_MAX) {
        // Room enough for any text of the integer path: no copy needed.
        char* const first = f.sign ? p + 1 : p;
        if (char* const last = fixed_exact(first, a, precision)) {
            if (f.sign) *p = f.sign;
            return last;
        }
    }
    char exact[EXACT_TEXT_MAX];
    if (const char* last = fixed_exact(exact, a, precision)) {
        f.body = exact;
        f.body_len = static_cast<size_t>(last - exact);
        return put_field(p, end, spec, f);
    }
    const int decimals = precision < FIXED_DECIMALS_MAX ? precision : FIXED_DECIMALS_MAX;
    char text[FIXED_TEXT_MAX];
    const std::to_chars_result r = std::to_chars(text, text + sizeof text, a, std::chars_format::fixed, decimals);
    f.body = text;
    f.body_len = static_cast<size_t>(r.ptr - text);
    f.trail_zeros = static_cast<size_t>(precision - decimals);
    return put_field(p, end, spec, f);
}

// "%.*f" without width or flags, the common case: the sign and the exact
// digits straight into the text, which must have room for EXACT_TEXT_MAX + 1
// characters. Null for what the general path must print (not finite, too
// many decimals, too large, too small).
char* fixed_plain(char* p, double value, int precision)
{
    if (char* const last = put_fixed_short(p, value, precision)) return last;
    if (static_cast<unsigned>(precision) > EXACT_DECIMALS_MAX || !std::isfinite(value)) return nullptr;
    const bool negative = std::signbit(value);
    *p = '-';
    return fixed_exact(p + negative, std::fabs(value), precision);
}

char* put_text(char* p, char* end, const Spec& spec, const char* text)
{
    // printf prints a null text as "(null)", or nothing when the precision
    // leaves less room than that.
    if (text == nullptr) text = (spec.precision < 0 || spec.precision >= 6) ? "(null)" : "";
    Field f;
    f.body = text;
    f.body_len = spec.precision < 0 ? std::strlen(text) : strnlen(text, static_cast<size_t>(spec.precision));
    return put_field(p, end, spec, f);
}

Spec width_spec(int width)
{
    Spec spec;
    spec.width = width > 0 ? static_cast<size_t>(width) : 0;
    return spec;
}

enum class Length { None, Char, Short, Long, LongLong, Size, Max, Ptrdiff };

// The text of put_fixed_short, right-aligned in width characters (below
// FIXED_SHORT_ROOM): blanks in front, or with zero_pad zeros between the sign
// and the digits. Null, with nothing written, where put_fixed_short has
// none. The padding and the text go in as whole words, without a call:
// p must have room for PADDED_ROOM characters.
constexpr ptrdiff_t PADDED_ROOM = 48;

char* fixed_short_padded(char* p, double value, int precision, int width, bool zero_pad)
{
    char text[32] = {};
    const char* const last = put_fixed_short(text, value, precision);
    if (last == nullptr) return nullptr;
    const char* digits = text;
    const ptrdiff_t length = last - text;
    const ptrdiff_t pad = width > length ? width - length : 0;
    if (zero_pad && *digits == '-') *p++ = *digits++;
    const uint64_t fill = zero_pad ? 0x3030303030303030ull : 0x2020202020202020ull;
    for (int word = 0; word < 3; ++word) std::memcpy(p + 8 * word, &fill, sizeof fill);
    p += pad;
    std::memcpy(p, digits, 24);
    return p + (last - digits);
}

}  // namespace

// Out of line: put_fixed_short is inlined wherever the reports print a value,
// and this rarer path is kept out of those copies.
char* put_many_fixed_digits(char* p, uint64_t digits, int decimals)
{
    if (decimals <= 8) {
        // The point among the last eight digits, or right in front of them,
        // and as many digits in front of those as there are (a zero at least).
        const uint64_t low = eight_digits(static_cast<uint32_t>(digits % EIGHT_DIGITS));
        p = put_u32(p, static_cast<uint32_t>(digits / EIGHT_DIGITS));
        if (decimals == 0) {
            std::memcpy(p, &low, sizeof low);
            return p + 8;
        }
        put_digits_with_point(p, low, decimals);
        return p + 9;
    }
    // Nine or ten decimals: at most seven digits in front of the point, and
    // one or two of the decimals in front of the last eight. Each count of
    // decimals divides by its own constant.
    const auto whole = static_cast<uint32_t>(decimals == 9 ? digits / pow10_u64[9] : digits / pow10_u64[10]);
    const uint64_t fraction = digits - whole * pow10_u64[decimals];
    const auto fraction_high = static_cast<uint32_t>(fraction / EIGHT_DIGITS);
    const uint64_t fraction_low = eight_digits(static_cast<uint32_t>(fraction % EIGHT_DIGITS));
    p = put_u32(p, whole);
    *p++ = '.';
    if (decimals == 9) {
        *p++ = static_cast<char>('0' + fraction_high);
    } else {
        std::memcpy(p, digit_pairs + 2 * fraction_high, 2);
        p += 2;
    }
    std::memcpy(p, &fraction_low, sizeof fraction_low);
    return p + 8;
}

char* fmt::chr(char* p, char* end, char c)
{
    if (p < end) *p++ = c;
    return p;
}

char* fmt::text(char* p, char* end, const char* text)
{
    if (text == nullptr) text = "(null)";
    while (*text != '\0' && p < end) *p++ = *text++;
    return p;
}

char* fmt::u32(char* p, char* end, uint32_t value, int width)
{
    // Ten digits at most: with that much room, straight into the text.
    if (width <= 0 && end - p >= 10) return put_u32(p, value);
    return put_integer(p, end, width_spec(width), value, 0, 10);
}

char* fmt::u64(char* p, char* end, uint64_t value, int width)
{
    return put_integer(p, end, width_spec(width), value, 0, 10);
}

char* fmt::i32(char* p, char* end, int32_t value, int width)
{
    return put_signed(p, end, width_spec(width), value);
}

char* fmt::u32_zero(char* p, char* end, uint32_t value, int width)
{
    // Dates, times and milliseconds: a few digits, zeros in front.
    if (width <= 10 && end - p >= 10) {
        // Zero-filled to the width: as many digits as the width asks for.
        if (width == 2 && value < 100) {
            std::memcpy(p, digit_pairs + 2 * value, 2);
            return p + 2;
        }
        const int len = std::max(width, decimal_length(value));
        put_digits(p + len, value, len);
        return p + len;
    }
    Spec spec = width_spec(width);
    spec.zero = true;
    return put_integer(p, end, spec, value, 0, 10);
}

char* fmt::millis(char* p, char* end, uint32_t ms)
{
    if (end - p >= MILLIS_ROOM) return put_millis(p, ms);
    char text[MILLIS_ROOM];
    return put(p, end, text, static_cast<size_t>(put_millis(text, ms) - text));
}

char* fmt::hex(char* p, char* end, uint32_t value, int digits)
{
    // Every message-log line has its identifier in hexadecimal.
    if (digits <= 8 && end - p >= 8) {
        const int n = (static_cast<int>(std::bit_width(value | 1u)) + 3) / 4;
        const int len = digits > n ? digits : n;
        for (char* q = p + len; q > p; value >>= 4) *--q = hex_upper[value & 0x0F];
        return p + len;
    }
    Spec spec = width_spec(digits);
    spec.zero = true;
    return put_integer(p, end, spec, value, 0, 16);
}

char* fmt::fixed(char* p, char* end, double value, int precision, int width)
{
    if (width <= 0 && end - p > static_cast<ptrdiff_t>(EXACT_TEXT_MAX)) {
        if (char* const last = fixed_plain(p, value, precision)) return last;
    }
    if (width > 0 && width < FIXED_SHORT_ROOM && end - p >= PADDED_ROOM) {
        if (char* const last = fixed_short_padded(p, value, precision, width, false)) return last;
    }
    Spec spec = width_spec(width);
    spec.precision = precision < 0 ? -1 : precision;
    return put_fixed(p, end, spec, value, false);
}

char* fmt::fixed1(char* p, char* end, double value)
{
    return put_fixed1(p, end, value);
}

char* fmt::fixed_zero(char* p, char* end, double value, int precision, int width)
{
    // Without a width the zero padding has nothing to fill.
    if (width <= 0 && end - p > static_cast<ptrdiff_t>(EXACT_TEXT_MAX)) {
        if (char* const last = fixed_plain(p, value, precision)) return last;
    }
    if (width > 0 && width < FIXED_SHORT_ROOM && end - p >= PADDED_ROOM) {
        if (char* const last = fixed_short_padded(p, value, precision, width, true)) return last;
    }
    Spec spec = width_spec(width);
    spec.zero = true;
    spec.precision = precision < 0 ? -1 : precision;
    return put_fixed(p, end, spec, value, false);
}

char* fmt::format(char* p, char* end, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    p = fmt::vformat(p, end, format, args);
    va_end(args);
    return p;
}

char* fmt::vformat(char* p, char* end, const char* format, va_list args)
{
    const char* f = format;
    while (*f != '\0') {
        if (*f != '%') {
            if (p < end) *p++ = *f;
            ++f;
            continue;
        }
        ++f;

        // The bare conversions are the most common ones: straight to the text.
        switch (*f) {
        case 'c':
            p = fmt::chr(p, end, static_cast<char>(va_arg(args, int)));
            ++f;
            continue;
        case 's':
            p = fmt::text(p, end, va_arg(args, const char*));
            ++f;
            continue;
        case 'u':
            p = fmt::u32(p, end, va_arg(args, unsigned));
            ++f;
            continue;
        default: break;
        }

        Spec spec;
        for (;; ++f) {
            if (*f == '-') spec.left = true;
            else if (*f == '0') spec.zero = true;
            else if (*f == '+') spec.plus = '+';
            else if (*f == ' ') spec.plus = spec.plus ? spec.plus : ' ';
            else break;
        }
        if (*f == '*') {
            const int width = va_arg(args, int);
            // A negative width from the arguments is the '-' flag.
            if (width < 0) spec.left = true;
            spec.width = width < 0 ? 0u - static_cast<unsigned>(width) : static_cast<unsigned>(width);
            ++f;
        } else {
            while (*f >= '0' && *f <= '9') spec.width = spec.width * 10 + static_cast<size_t>(*f++ - '0');
        }
        if (*f == '.') {
            ++f;
            if (*f == '*') {
                const int precision = va_arg(args, int);
                spec.precision = precision < 0 ? -1 : precision;  // as if none were given
                ++f;
            } else {
                int precision = 0;
                while (*f >= '0' && *f <= '9') precision = precision * 10 + (*f++ - '0');
                spec.precision = precision;
            }
        }

        Length length = Length::None;
        switch (*f) {
        case 'h':
            length = f[1] == 'h' ? Length::Char : Length::Short;
            f += f[1] == 'h' ? 2 : 1;
            break;
        case 'l':
            length = f[1] == 'l' ? Length::LongLong : Length::Long;
            f += f[1] == 'l' ? 2 : 1;
            break;
        case 'z': length = Length::Size; ++f; break;
        case 'j': length = Length::Max; ++f; break;
        case 't': length = Length::Ptrdiff; ++f; break;
        default: break;
        }

        const char conversion = *f++;
        switch (conversion) {
        case 'd':
        case 'i': {
            int64_t value = 0;
            switch (length) {
            case Length::None: value = va_arg(args, int); break;
            case Length::Char: value = static_cast<signed char>(va_arg(args, int)); break;
            case Length::Short: value = static_cast<short>(va_arg(args, int)); break;
            case Length::Long: value = va_arg(args, long); break;
            case Length::LongLong: value = va_arg(args, long long); break;
            case Length::Size: value = static_cast<int64_t>(va_arg(args, size_t)); break;
            case Length::Max: value = va_arg(args, intmax_t); break;
            case Length::Ptrdiff: value = va_arg(args, ptrdiff_t); break;
            }
            p = put_signed(p, end, spec, value);
            break;
        }
        case 'u':
        case 'x':
        case 'X': {
            uint64_t value = 0;
            switch (length) {
            case Length::None: value = va_arg(args, unsigned); break;
            case Length::Char: value = static_cast<unsigned char>(va_arg(args, unsigned)); break;
            case Length::Short: value = static_cast<unsigned short>(va_arg(args, unsigned)); break;
            case Length::Long: value = va_arg(args, unsigned long); break;
            case Length::LongLong: value = va_arg(args, unsigned long long); break;
            case Length::Size: value = va_arg(args, size_t); break;
            case Length::Max: value = va_arg(args, uintmax_t); break;
            case Length::Ptrdiff: value = static_cast<uint64_t>(va_arg(args, ptrdiff_t)); break;
            }
            if (conversion == 'u') p = put_integer(p, end, spec, value, 0, 10);
            else p = put_integer(p, end, spec, value, 0, 16, conversion == 'X' ? hex_upper : hex_lower);
            break;
        }
        case 'c': {
            const char c = static_cast<char>(va_arg(args, int));
            Field field;
            field.body = &c;
            field.body_len = 1;
            p = put_field(p, end, spec, field);
            break;
        }
        case 's': p = put_text(p, end, spec, va_arg(args, const char*)); break;
        case 'f':
        case 'F': {
            const double value = va_arg(args, double);
            char* const last = spec.width == 0 && spec.plus == 0 && end - p > static_cast<ptrdiff_t>(EXACT_TEXT_MAX)
                                   ? fixed_plain(p, value, spec.precision < 0 ? 6 : spec.precision)
                                   : nullptr;
            p = last != nullptr ? last : put_fixed(p, end, spec, value, conversion == 'F');
            break;
        }
        case '%': p = put(p, end, "%", 1); break;
        default: return p;  // not one of ours, or the format ends inside a conversion
        }
    }
    return p;
}

}  // namespace navdigest
