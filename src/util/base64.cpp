/*
 * Converts bytes to Base64 text and back. Encoding reads characters from one alphabet string, and
 * decoding uses a 256-entry table built from that string at compile time. Each function checks the
 * capacity given in *out_size before writing anything, then replaces it with the count written.
 * Each returns 0 on success and 1 on refused input.
 */
#include "util/base64.h"

#include <array>

namespace navdigest {

namespace {

constexpr char encoding_table[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Padding characters by input length modulo 3.
constexpr uint32_t mod_table[] = {0, 2, 1};

// Entry c holds the 6-bit value of alphabet character c; every other entry keeps the 0 of the
// zero-initialised array.
constexpr std::array<uint8_t, 256> make_decoding_table()
{
    std::array<uint8_t, 256> table{};
    for (uint8_t i = 0; i < 64; ++i) table[static_cast<uint8_t>(encoding_table[i])] = i;
    return table;
}

// Bytes outside the alphabet, "=" among them, decode as 0.
constexpr auto decoding_table = make_decoding_table();

static_assert(decoding_table['A'] == 0 && decoding_table['/'] == 63 && decoding_table['='] == 0);

}  // namespace

uint32_t base64::encode(const uint8_t* in, uint32_t in_len, char* out, uint32_t* out_size)
{
    if (out == nullptr || out_size == nullptr) return 1;
    if (in == nullptr && in_len > 0) return 1;
    // 64-bit so that a huge input cannot wrap to a small length.
    const uint64_t encoded_len = (static_cast<uint64_t>(in_len) + 2) / 3 * 4;
    // The capacity is checked before *out_size is written, so on failure the caller's value is
    // left unchanged.
    if (encoded_len > *out_size) return 1;
    *out_size = static_cast<uint32_t>(encoded_len);

    uint32_t o = 0;
    for (uint32_t i = 0; i < in_len; i += 3) {
        const uint32_t a = in[i];
        // A missing second or third byte of the last group reads as 0, and the characters it
        // yields are replaced by '=' below; for example, "M" encodes as "TQ==".
        const uint32_t b = i + 1 < in_len ? in[i + 1] : 0;
        const uint32_t c = i + 2 < in_len ? in[i + 2] : 0;
        const uint32_t triple = (a << 16) | (b << 8) | c;
        out[o++] = encoding_table[(triple >> 18) & 0x3F];
        out[o++] = encoding_table[(triple >> 12) & 0x3F];
        out[o++] = encoding_table[(triple >> 6) & 0x3F];
        out[o++] = encoding_table[triple & 0x3F];
    }
    // This overwrites the last one or two characters; for example, an input of 4 bytes leaves 1
    // byte over and gets two '='.
    for (uint32_t p = 0; p < mod_table[in_len % 3]; ++p) out[o - 1 - p] = '=';
    return 0;
}

uint32_t base64::decode(const char* in, uint32_t in_len, uint8_t* out, uint32_t* out_size)
{
    if (out == nullptr || out_size == nullptr) return 1;
    // Only whole groups of four characters are accepted, so unpadded Base64 is refused.
    if (in_len % 4 != 0) return 1;
    if (in_len == 0) {
        *out_size = 0;
        return 0;
    }
    if (in == nullptr) return 1;

    uint32_t decoded_len = in_len / 4 * 3;
    // Each trailing '=' takes one byte off the count; for example, "TQ==" gives 3 - 2 = 1 byte.
    if (in[in_len - 1] == '=') --decoded_len;
    if (in[in_len - 2] == '=') --decoded_len;
    if (decoded_len > *out_size) return 1;
    *out_size = decoded_len;

    uint32_t o = 0;
    for (uint32_t i = 0; i < in_len; i += 4) {
        uint32_t quad = 0;
        for (uint32_t k = 0; k < 4; ++k) quad = (quad << 6) | decoding_table[static_cast<uint8_t>(in[i + k])];
        const uint8_t bytes[3] = {static_cast<uint8_t>(quad >> 16), static_cast<uint8_t>(quad >> 8),
                                  static_cast<uint8_t>(quad)};
        // Writing stops at decoded_len, so the zero bytes decoded from padding never reach out.
        for (uint32_t k = 0; k < 3 && o < decoded_len; ++k) out[o++] = bytes[k];
    }
    return 0;
}

}  // namespace navdigest
