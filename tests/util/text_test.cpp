/*
 * Tests two C-style helpers. The hex digit converter returns 0 and writes the value for 0-9, A-F
 * and a-f; for anything else it returns 1 and leaves the output untouched. The strsep-style
 * splitter cuts the given text in place at each delimiter and finally sets the cursor to null.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "util/text.h"

using namespace navdigest;

namespace {

TEST(HexCharToU8, Digits)
{
    const struct {
        char c;
        uint8_t value;
    } digits[] = {{'0', 0}, {'9', 9}, {'A', 10}, {'F', 15}, {'a', 10}, {'f', 15}, {'c', 12}};
    for (const auto& d : digits) {
        SCOPED_TRACE(d.c);
        // 0xEE is no value a hex digit can produce, so a missing write shows up.
        uint8_t out = 0xEE;
        EXPECT_EQ(GT_UTIL_HexCharToU8(d.c, &out), 0u);
        EXPECT_EQ(out, d.value);
    }
}

TEST(HexCharToU8, NonDigitsLeaveTheOutputAlone)
{
    for (const char c : {'g', 'G', '/', ':', '@', '`', ' ', '\0', '\xC3'}) {
        SCOPED_TRACE(static_cast<int>(c));
        uint8_t out = 0xEE;
        EXPECT_EQ(GT_UTIL_HexCharToU8(c, &out), 1u);
        EXPECT_EQ(out, 0xEE);
    }
}

// The text is taken by value so the splitter can write NULs into this copy. After the last token
// the cursor must be null, and further calls keep returning null.
std::vector<std::string> split_all(std::string text, const char* delims)
{
    std::vector<std::string> tokens;
    char* cursor = text.data();
    while (char* token = GT_UTIL_StrSep(&cursor, delims)) tokens.emplace_back(token);
    EXPECT_EQ(cursor, nullptr);
    EXPECT_EQ(GT_UTIL_StrSep(&cursor, delims), nullptr);  // stays at the end
    return tokens;
}

// Empty text still gives one empty token, and a lone delimiter gives two.
TEST(StrSep, SplitsAtEveryDelimiter)
{
    const struct {
        const char* text;
        const char* delims;
        std::vector<std::string> tokens;
    } cases[] = {
        {"a,b,,c", ",", {"a", "b", "", "c"}},
        {"abc", ",", {"abc"}},
        {"", ",", {""}},
        {",", ",", {"", ""}},
        {"x=1;y=2", "=;", {"x", "1", "y", "2"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(split_all(c.text, c.delims), c.tokens);
    }
}

TEST(StrSep, TokensLiveInTheGivenText)
{
    char text[] = "a,b";
    char* cursor = text;
    EXPECT_EQ(GT_UTIL_StrSep(&cursor, ","), text);
    EXPECT_EQ(cursor, text + 2);
    // The delimiter after 'a' is overwritten with NUL, so the first token ends in place.
    EXPECT_EQ(text[1], '\0');
    EXPECT_EQ(GT_UTIL_StrSep(&cursor, ","), text + 2);
    EXPECT_EQ(cursor, nullptr);
}

}  // namespace
