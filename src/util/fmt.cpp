#include "util/fmt.h"

#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstring>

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
    std::memcpy(p, text, n);
    return p + n;
}

char* repeat(char* p, char* end, char c, size_t n)
{
    const size_t room = static_cast<size_t>(end - p);
    if (n > room) n = room;
    std::memset(p, c, n);
    return p + n;
}

char* put_field(char* p, char* end, const Spec& spec, const Field& f)
{
    const size_t len = (f.sign ? 1 : 0) + f.lead_zeros + f.body_len + f.trail_zeros;
    const size_t pad = spec.width > len ? spec.width - len : 0;
    const bool zero_pad = f.zero_pad && !spec.left;
    if (!spec.left && !zero_pad) p = repeat(p, end, ' ', pad);
    if (f.sign) p = repeat(p, end, f.sign, 1);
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
char* put_integer(char* p, char* end, const Spec& spec, uint64_t magnitude, char sign, unsigned base,
                  const char* digits = hex_upper)
{
    char text[24];
    char* last = text + sizeof text;
    char* first = last;
    if (base == 10) {
        first = text;
        last = std::to_chars(text, text + sizeof text, magnitude).ptr;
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

// "%.*f": the sign is the sign bit, so -0.0 and negatives that round to zero
// print "-0.00", and a NaN with its sign bit set prints "-nan".
char* put_fixed(char* p, char* end, const Spec& spec, double value, bool upper)
{
    Field f;
    f.sign = std::signbit(value) ? '-' : spec.plus;
    if (std::isnan(value) || std::isinf(value)) {
        f.body = std::isnan(value) ? (upper ? "NAN" : "nan") : (upper ? "INF" : "inf");
        f.body_len = 3;
        return put_field(p, end, spec, f);
    }
    const int precision = spec.precision < 0 ? 6 : spec.precision;
    const int decimals = precision < FIXED_DECIMALS_MAX ? precision : FIXED_DECIMALS_MAX;
    char text[FIXED_TEXT_MAX];
    const std::to_chars_result r =
        std::to_chars(text, text + sizeof text, std::fabs(value), std::chars_format::fixed, decimals);
    f.body = text;
    f.body_len = static_cast<size_t>(r.ptr - text);
    f.trail_zeros = static_cast<size_t>(precision - decimals);
    f.zero_pad = spec.zero;
    return put_field(p, end, spec, f);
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

}  // namespace

char* GT_UTIL_FmtChar(char* p, char* end, char c)
{
    if (p < end) *p++ = c;
    return p;
}

char* GT_UTIL_FmtText(char* p, char* end, const char* text)
{
    if (text == nullptr) text = "(null)";
    while (*text != '\0' && p < end) *p++ = *text++;
    return p;
}

char* GT_UTIL_FmtU32(char* p, char* end, uint32_t value, int width)
{
    return put_integer(p, end, width_spec(width), value, 0, 10);
}

char* GT_UTIL_FmtU64(char* p, char* end, uint64_t value, int width)
{
    return put_integer(p, end, width_spec(width), value, 0, 10);
}

char* GT_UTIL_FmtI32(char* p, char* end, int32_t value, int width)
{
    return put_signed(p, end, width_spec(width), value);
}

char* GT_UTIL_FmtU32Zero(char* p, char* end, uint32_t value, int width)
{
    Spec spec = width_spec(width);
    spec.zero = true;
    return put_integer(p, end, spec, value, 0, 10);
}

char* GT_UTIL_FmtHex(char* p, char* end, uint32_t value, int digits)
{
    Spec spec = width_spec(digits);
    spec.zero = true;
    return put_integer(p, end, spec, value, 0, 16);
}

char* GT_UTIL_FmtFixed(char* p, char* end, double value, int precision, int width)
{
    Spec spec = width_spec(width);
    spec.precision = precision < 0 ? -1 : precision;
    return put_fixed(p, end, spec, value, false);
}

char* GT_UTIL_FmtFixedZero(char* p, char* end, double value, int precision, int width)
{
    Spec spec = width_spec(width);
    spec.zero = true;
    spec.precision = precision < 0 ? -1 : precision;
    return put_fixed(p, end, spec, value, false);
}

char* GT_UTIL_Fmt(char* p, char* end, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    p = GT_UTIL_FmtV(p, end, format, args);
    va_end(args);
    return p;
}

char* GT_UTIL_FmtV(char* p, char* end, const char* format, va_list args)
{
    const char* f = format;
    while (*f != '\0') {
        const char* literal = f;
        while (*f != '\0' && *f != '%') ++f;
        p = put(p, end, literal, static_cast<size_t>(f - literal));
        if (*f == '\0') break;
        ++f;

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
        case 'F': p = put_fixed(p, end, spec, va_arg(args, double), conversion == 'F'); break;
        case '%': p = put(p, end, "%", 1); break;
        default: return p;  // not one of ours, or the format ends inside a conversion
        }
    }
    return p;
}
