#include "protocol/json_lines.h"

#include <gtest/gtest.h>

#include <cstring>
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
