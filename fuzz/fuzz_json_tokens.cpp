// The flat-line path of the JSON-line reader against the tokenizer: for any
// line the flat path takes, its count and every token must be the ones
// jsmn_parse gives the same line. The line is a copy of exactly its bytes,
// so a read past its end is caught.

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "fuzz_check.h"
#include "protocol/json_lines.h"

using namespace navdigest;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A line as the reader has it: up to its first NUL, CR or LF.
    size_t len = 0;
    while (len < size && data[len] != '\0' && data[len] != '\r' && data[len] != '\n') ++len;
    const std::unique_ptr<char[]> line(new char[len == 0 ? 1 : len]);
    std::memcpy(line.get(), data, len);

    // A small room now and then, to cover the refusal of too many tokens.
    const unsigned max = size > 0 && data[size - 1] == '#' ? 5 : 1024;
    std::vector<jsmntok_t> flat(1024);
    const int count = json_flat_tokens(line.get(), len, flat.data(), max);
    if (count < 0) return 0;

    std::vector<jsmntok_t> ref(1024);
    jsmn_parser parser;
    jsmn_init(&parser);
    FUZZ_REQUIRE(jsmn_parse(&parser, line.get(), len, ref.data(), max) == count);
    for (int i = 0; i < count; ++i) {
        const jsmntok_t& a = flat[static_cast<size_t>(i)];
        const jsmntok_t& b = ref[static_cast<size_t>(i)];
        FUZZ_REQUIRE(a.type == b.type && a.start == b.start && a.end == b.end && a.size == b.size);
    }
    return 0;
}
