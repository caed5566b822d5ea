/*
 * Checks a bounded text builder against vsnprintf. Each chained piece must print what the matching
 * printf conversion prints, and format passes a printf format straight through. A builder given
 * too little room must keep exactly the prefix that fits and write nothing past its end.
 * printf_text renders the expected text into a 1024-byte stack buffer, so expected strings must
 * stay shorter than that.
 */
#include "util/text_builder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

using namespace navdigest;

using navdigest::TextBuilder;

namespace {

std::string printf_text(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string printf_text(const char* format, ...)
{
    char buf[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buf, sizeof buf, format, args);
    va_end(args);
    return buf;
}

TEST(TextBuilder, PiecesAreThePrintfConversions)
{
    char buf[512];
    TextBuilder b(buf, buf + sizeof buf);
    // The chain covers unsigned with width, zero-padded unsigned, signed with width, the largest
    // 64-bit value, upper-case hex, negative rounding, zero-padded fixed, NaN and milliseconds
    // printed as seconds.
    b.text("lat ").fixed(47.123456789, 7).chr(',').u32(42, 5).chr('|').u32_zero(7, 2).chr('|').i32(-12, 4);
    b.chr('|').u64(18446744073709551615ull).chr('|').hex(0x1aB, 4).chr('|').fixed(-0.0001, 2).chr('|');
    b.fixed_zero(5.25, 3, 6).chr('|').fixed(NAN, 1).chr('|').millis(302400123).crlf();
    const std::string expected =
        printf_text("lat %.7f,%5u|%02u|%4d|%llu|%04X|%.2f|%06.3f|%.1f|%.3f\r\n", 47.123456789, 42u, 7u, -12,
                    18446744073709551615ull, 0x1ABu, -0.0001, 5.25, NAN, 302400123 / 1000.0);
    EXPECT_EQ(std::string(b.view()), expected);
}

TEST(TextBuilder, FormatIsTheEscapeHatch)
{
    char buf[128];
    TextBuilder b(buf, buf + sizeof buf);
    b.text("[").format("%10.7f|%-4s|%08X|%7u  (%6.2f %%)", 3.5, "ab", 0xFF0000FFu, 12u, 12.345).text("]");
    EXPECT_EQ(std::string(b.view()),
              std::string("[")
                  .append(printf_text("%10.7f|%-4s|%08X|%7u  (%6.2f %%)", 3.5, "ab", 0xFF0000FFu, 12u, 12.345))
                  .append("]"));
}

// Whatever the pieces, nothing lands at or after the end, and the text kept
// is the one snprintf keeps for a buffer one byte larger.
TEST(TextBuilder, CutAtTheEndNeverOverrun)
{
    // Rooms 0 to 40 cut the text inside every piece, including a builder whose end equals its
    // start. The whole text is 33 characters, so rooms 34 to 40 hold all of it.
    for (size_t room = 0; room <= 40; ++room) {
        char buf[64];
        std::memset(buf, '#', sizeof buf);
        TextBuilder b(buf, buf + room);
        b.text("abc").u32(123456).chr('-').fixed(-3.14159, 4, 12).format("%s=%u", "key", 99u).millis(1500);
        const std::string whole = printf_text("abc%u-%12.4f%s=%u%.3f", 123456u, -3.14159, "key", 99u, 1.5);
        EXPECT_EQ(std::string(b.view()), whole.substr(0, room)) << room;
        // full() holds while room <= 33, even when room equals the text length exactly. It is
        // false from 34 on.
        EXPECT_EQ(b.full(), room <= whole.size());
        for (size_t i = room; i < sizeof buf; ++i) ASSERT_EQ(buf[i], '#') << room;
    }
}

TEST(TextBuilder, CursorAndClear)
{
    char buf[16];
    TextBuilder b(buf, buf + 8);
    // The test writes through pos() directly, then moves the cursor with to(p). Text added once
    // the cursor is at end() is dropped.
    char* p = b.pos();
    while (p < b.end()) *p++ = 'x';
    b.to(p).text("more");
    EXPECT_EQ(std::string(b.view()), "xxxxxxxx");
    b.clear();
    EXPECT_EQ(b.size(), 0u);
    b.text(nullptr);
    EXPECT_EQ(std::string(b.view()), "(null)");
}

}  // namespace
