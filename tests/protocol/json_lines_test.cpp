#include "protocol/json_lines.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "support/support.h"

using namespace navdigest;

namespace {

using Result = JsonLineReader::Result;

struct Parsed {
    Result result;
    JsonMessage message;
    std::vector<uint8_t> payload;
};

Parsed parse(JsonLineReader& reader, const std::string& line)
{
    EXPECT_LT(line.size(), static_cast<size_t>(JsonLineReader::LINE_LEN));
    std::memcpy(reader.line(), line.c_str(), line.size() + 1);
    Parsed p{};
    p.result = reader.parse(p.message);
    if (p.result == Result::Message) p.payload.assign(p.message.payload, p.message.payload + p.message.payload_len);
    return p;
}

TEST(JsonLineReader, MessageWithItsSenderTypeAndDecodedPayload)
{
    JsonLineReader reader;
    const std::vector<uint8_t> bytes = {1, 2, 3, 250, 0};
    const Parsed p = parse(reader, "{\"sender\":42,\"msg_type\":\"258\",\"payload\":\"" + testsupport::base64(bytes) +
                                       "\"}\r\n");
    ASSERT_EQ(p.result, Result::Message);
    EXPECT_EQ(p.message.sender, 42u);
    EXPECT_EQ(p.message.msg_type, 258u);
    EXPECT_EQ(p.payload, bytes);
}

TEST(JsonLineReader, WhatALineCanBe)
{
    const struct {
        const char* line;
        Result result;
    } cases[] = {
        {"{\"msg_type\":65535,\"payload\":\"AAAAAA==\"}\n", Result::Message},  // no sender: 0
        {"{\"msg_type\":65535,\"payl\n", Result::ParseError},
        {"{\"msg_type\":65535}}\n", Result::ParseError},
        {"{\"msg_type\":258,\"payload\":\"\"}\n", Result::Skipped},
        {"{\"msg_type\":0,\"payload\":\"AAAA\"}\n", Result::Skipped},
        {"{\"msg_type\":258,\"payload\":\"AAAAA\"}\n", Result::Skipped},  // no multiple of 4
        {"{\"sender\":65536,\"msg_type\":258,\"payload\":\"AAAA\"}\n", Result::OutOfRange},
        {"{\"sender\":1,\"msg_type\":-258,\"payload\":\"AAAA\"}\n", Result::OutOfRange},
        {"{\"sender\":65536,\"msg_type\":0,\"payload\":\"AAAA\"}\n", Result::Skipped},  // no type: silently
        {"{}\n", Result::Skipped},
        {"\n", Result::Skipped},
    };
    JsonLineReader reader;
    for (const auto& c : cases) {
        EXPECT_EQ(parse(reader, c.line).result, c.result) << c.line;
    }
    EXPECT_EQ(parse(reader, cases[0].line).message.sender, 0u);
}

// Flat lines take a path of their own past the tokenizer: wherever it takes
// a line, its tokens must be the tokenizer's, token for token.

struct Tokens {
    int count;
    std::vector<jsmntok_t> tokens;
};

constexpr unsigned MAX_TOKENS = 1024;

Tokens jsmn_tokens(const std::string& line)
{
    Tokens t{0, std::vector<jsmntok_t>(MAX_TOKENS)};
    jsmn_parser parser;
    jsmn_init(&parser);
    t.count = jsmn_parse(&parser, line.data(), line.size(), t.tokens.data(), MAX_TOKENS);
    return t;
}

Tokens flat_tokens(const std::string& line, unsigned max = MAX_TOKENS)
{
    Tokens t{0, std::vector<jsmntok_t>(MAX_TOKENS)};
    t.count = json_flat_tokens(line.data(), line.size(), t.tokens.data(), max);
    return t;
}

// Checks one line; true when the flat path took it.
bool same_tokens(const std::string& line)
{
    const Tokens flat = flat_tokens(line);
    if (flat.count < 0) return false;
    const Tokens ref = jsmn_tokens(line);
    EXPECT_EQ(flat.count, ref.count) << line;
    for (int i = 0; i < flat.count && i < ref.count; ++i) {
        const jsmntok_t& a = flat.tokens[static_cast<size_t>(i)];
        const jsmntok_t& b = ref.tokens[static_cast<size_t>(i)];
        EXPECT_TRUE(a.type == b.type && a.start == b.start && a.end == b.end && a.size == b.size)
            << "token " << i << " of " << line;
    }
    return true;
}

// Flat objects of random members, keys and values of bytes that matter to
// the tokenizer, and each of them once more with a byte inserted, replaced
// or removed.
std::vector<std::string> random_lines(size_t n)
{
    std::mt19937 rng(1234);
    const std::string special = " \t\"\\:,{}[]x1-+.\x01\x7f\x80\xc3\xa9" "e";
    const std::vector<std::string> keys = {"sender", "msg_type", "payload", "crc", "length", "", "a b", "k:,{"};
    const auto pick = [&](size_t size) { return static_cast<size_t>(rng() % size); };
    const auto text = [&](size_t max) {
        std::string s;
        for (size_t i = pick(max + 1); i > 0; --i) s += rng() % 3 == 0 ? special[pick(special.size())] : 'A' + pick(26);
        return s;
    };
    std::vector<std::string> lines;
    for (size_t i = 0; i < n; ++i) {
        std::string line = "{";
        for (size_t m = pick(6); m > 0; --m) {
            if (line.size() > 1) line += ',';
            // Appended piece by piece: GCC 12 warns (-Wrestrict) about the
            // temporaries of "\"" + text + "\"" where there is no overlap.
            line += '"';
            line += rng() % 4 == 0 ? text(6) : keys[pick(keys.size())];
            line += "\":";
            if (rng() % 2 == 0) {
                line += '"';
                line += text(40);
                line += '"';
            } else {
                const std::string chars = "0123456789abcXYZ+-.";
                for (size_t c = 1 + pick(8); c > 0; --c) line += chars[pick(chars.size())];
            }
        }
        line += "}";
        lines.push_back(line);
        std::string mutated = line;
        const size_t at = pick(mutated.size() + 1);
        const char c = special[pick(special.size())];
        switch (rng() % 3) {
        case 0: mutated.insert(at, 1, c); break;
        case 1:
            if (at < mutated.size()) mutated[at] = c;
            break;
        default:
            if (at < mutated.size()) mutated.erase(at, 1);
            break;
        }
        lines.push_back(mutated);
    }
    return lines;
}

TEST(JsonFlatTokens, TokensAreTheTokenizersForEveryLineItTakes)
{
    size_t taken = 0;
    const std::vector<std::string> lines = random_lines(20000);
    for (const std::string& line : lines) taken += same_tokens(line) ? 1 : 0;
    // Most generated lines are flat; the mutations make many of them not.
    EXPECT_GT(taken, lines.size() / 3);
    EXPECT_LT(taken, lines.size());
}

TEST(JsonFlatTokens, TakesTheLinesOfALogAndLeavesTheRestToTheTokenizer)
{
    // As a receiver's log has them, and as the synthesiser writes them.
    for (const std::string line : {"{\"crc\":33143,\"length\":4,\"msg_type\":65280,\"payload\":\"AAAAAA==\","
                                   "\"preamble\":85,\"sender\":17057}",
                                   "{\"sender\":1,\"msg_type\":-258,\"payload\":\"AAAA\"}", "{}",
                                   "{\"payload\":\"\",\"msg_type\":1e3}"}) {
        EXPECT_TRUE(same_tokens(line)) << line;
    }
    // Blanks, escapes, nesting, text after the object, an unfinished line:
    // the tokenizer decides.
    for (const std::string line : {"{ \"sender\":1}", "{\"sender\": 1}", "{\"a\":\"x\\\"y\"}", "{\"a\":{\"b\":1}}",
                                   "{\"a\":[1,2]}", "{\"a\":1}x", "{\"a\":1}}", "{\"a\":1", "{\"a\":1,}", "{\"a\":1,",
                                   "{\"a\":true}", "{\"a\":1\"2}", "[1]", "{\"a\"}", "\"a\"", ""}) {
        if (line == "{\"a\":true}") {
            EXPECT_TRUE(same_tokens(line)) << line;  // letters make a primitive too
            continue;
        }
        EXPECT_LT(flat_tokens(line).count, 0) << line;
    }
    // More tokens than there is room for: the tokenizer's own error.
    EXPECT_LT(flat_tokens("{\"a\":1,\"b\":2}", 4).count, 0);
    EXPECT_EQ(flat_tokens("{\"a\":1,\"b\":2}", 5).count, 5);
}

TEST(JsonLineReader, ReadersShareNothing)
{
    JsonLineReader a;
    JsonLineReader b;
    const Parsed pa = parse(a, "{\"msg_type\":1,\"payload\":\"AQID\"}");
    const Parsed pb = parse(b, "{\"msg_type\":2,\"payload\":\"BAUG\"}");
    EXPECT_EQ(pa.payload, (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(pb.payload, (std::vector<uint8_t>{4, 5, 6}));
    EXPECT_NE(pa.message.payload, pb.message.payload);
}

}  // namespace
