// Numbers and texts formatted into a bounded buffer, byte for byte as the C
// library's printf prints them in the "C" locale, at a fraction of its cost.
// The writers print several bytes of text per byte of input, so this is where
// most of a conversion's time would otherwise go.
//
// Every function appends at p and returns the position after the last
// character it wrote. Nothing is ever written at or after end: a text that
// does not fit is cut after its first (end - p) characters, the same
// characters that snprintf keeps when it cuts, and the result is then end.
// No terminator is written; p must not be past end.
#pragma once

#include <cstdarg>
#include <cstdint>

namespace navdigest::fmt {

// "%c" and "%s".
char* chr(char* p, char* end, char c);
char* text(char* p, char* end, const char* text);

// "%*u", "%*llu" and "%*d": right-aligned in width characters with blanks.
char* u32(char* p, char* end, uint32_t value, int width = 0);
char* u64(char* p, char* end, uint64_t value, int width = 0);
char* i32(char* p, char* end, int32_t value, int width = 0);

// "%0*u": padded with zeros to width digits ("%02u", "%06u").
char* u32_zero(char* p, char* end, uint32_t value, int width);

// "%.3f" of ms / 1000.0 for a count of milliseconds (times of week). That
// quotient is within 5e-10 of the exact decimal ms / 1000, far from any
// rounding boundary of three decimals, so the text is the whole seconds and
// three digits of milliseconds, computed without floating point.
char* millis(char* p, char* end, uint32_t ms);

// "%0*X": upper-case hexadecimal, padded with zeros to digits ("%04X", "%06X").
char* hex(char* p, char* end, uint32_t value, int digits);

// "%*.*f": the value exactly rounded to precision decimals (ties to even, as
// the C library rounds), right-aligned in width characters with blanks.
// Negative values keep their sign even when they round to zero ("-0.00");
// not-a-number prints "nan" or "-nan", infinities "inf" or "-inf".
char* fixed(char* p, char* end, double value, int precision, int width = 0);

// "%.1f": the text of fmt::fixed(p, end, value, 1). Signal strengths
// come in quarters of a dB-Hz, and the text of a quarter from 0 to 255.75 is
// looked up instead of computed.
char* fixed1(char* p, char* end, double value);

// "%0*.*f": as above, padded with zeros after the sign ("%06.3f" gives
// "05.250"); "nan" and "inf" are padded with blanks, as printf pads them.
char* fixed_zero(char* p, char* end, double value, int precision, int width);

// printf for the conversions c s d i u x X f F and %%, with the flags - 0 + and
// blank, a width and a precision (digits or *), and the length modifiers hh h
// l ll z j t. A conversion outside this set (e, g, a, o, p, n, the flag # or
// the modifier L) ends the text there: what came before it is kept.
char* format(char* p, char* end, const char* format, ...) __attribute__((format(printf, 3, 4)));
char* vformat(char* p, char* end, const char* format, va_list args);

}  // namespace navdigest::fmt
