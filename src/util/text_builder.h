// The one way the reports build their text: typed pieces appended into a
// range that the caller owns (a line buffer, or the free space of a report
// file's buffer), each piece the same characters as the printf conversion
// named beside it. A piece that does not fit is cut where the range ends;
// nothing is ever written at or after its end, and no terminator is added.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "util/fmt.h"
#include "util/fmt_digits.h"
#include "util/fmt_quarters.h"

namespace navdigest {

class TextBuilder {
public:
    TextBuilder(char* begin, char* end) : begin_(begin), pos_(begin), end_(end) {}

    // "%s"
    TextBuilder& text(std::string_view s)
    {
        // Inlined, the length of a literal is known when compiled, and so is
        // the copy unless it has to be cut.
        const size_t room = static_cast<size_t>(end_ - pos_);
        const size_t n = s.size() <= room ? s.size() : room;
        std::memcpy(pos_, s.data(), n);
        pos_ += n;
        return *this;
    }
    TextBuilder& text(const char* s) { return text(std::string_view(s != nullptr ? s : "(null)")); }
    // "%c"
    TextBuilder& chr(char c)
    {
        if (pos_ < end_) *pos_++ = c;
        return *this;
    }
    // "%*u", "%*llu", "%*d"
    TextBuilder& u32(uint32_t value, int width = 0)
    {
        if (value < 100 && width <= 0 && end_ - pos_ >= 2) return to(put_small_u32(pos_, value));
        return to(fmt::u32(pos_, end_, value, width));
    }
    TextBuilder& u64(uint64_t value, int width = 0) { return to(fmt::u64(pos_, end_, value, width)); }
    TextBuilder& i32(int32_t value, int width = 0) { return to(fmt::i32(pos_, end_, value, width)); }
    // "%0*u"
    TextBuilder& u32_zero(uint32_t value, int width) { return to(fmt::u32_zero(pos_, end_, value, width)); }
    // "%0*X"
    TextBuilder& hex(uint32_t value, int digits) { return to(fmt::hex(pos_, end_, value, digits)); }
    // "%*.*f"
    TextBuilder& fixed(double value, int decimals, int width = 0)
    {
        // Most values take the short way, without the checks of the general one.
        if (width <= 0 && end_ - pos_ >= FIXED_SHORT_ROOM) {
            if (char* const last = put_fixed_short(pos_, value, decimals)) return to(last);
        }
        return to(fmt::fixed(pos_, end_, value, decimals, width));
    }
    // "%.1f", quickest for quarters (signal strengths)
    TextBuilder& fixed1(double value) { return to(put_fixed1(pos_, end_, value)); }
    // "%0*.*f"
    TextBuilder& fixed_zero(double value, int decimals, int width)
    {
        return to(fmt::fixed_zero(pos_, end_, value, decimals, width));
    }
    // "%.3f" of ms / 1000.0: a time of week in seconds.
    TextBuilder& millis(uint32_t ms)
    {
        if (end_ - pos_ >= MILLIS_ROOM) return to(put_millis(pos_, ms));
        return to(fmt::millis(pos_, end_, ms));
    }
    TextBuilder& crlf() { return text("\r\n"); }

    // The escape hatch for rare lines: printf's own format, interpreted by
    // fmt::vformat (see util/fmt.h for the conversions it knows).
    TextBuilder& format(const char* fmt, ...) __attribute__((format(printf, 2, 3)))
    {
        va_list args;
        va_start(args, fmt);
        pos_ = fmt::vformat(pos_, end_, fmt, args);
        va_end(args);
        return *this;
    }
    TextBuilder& vformat(const char* fmt, va_list args) { return to(fmt::vformat(pos_, end_, fmt, args)); }

    // For a long run of short pieces: a cursor written up to end() and then
    // taken back with to().
    char* pos() const { return pos_; }
    char* end() const { return end_; }
    TextBuilder& to(char* p)
    {
        pos_ = p;
        return *this;
    }

    const char* data() const { return begin_; }
    size_t size() const { return static_cast<size_t>(pos_ - begin_); }
    std::string_view view() const { return {begin_, size()}; }
    bool full() const { return pos_ == end_; }
    // Starts over at the beginning of the range.
    void clear() { pos_ = begin_; }

private:
    char* begin_;
    char* pos_;
    char* end_;
};

}  // namespace navdigest
