#include "util/text.h"

#include <cstring>

namespace navdigest {

uint32_t GT_UTIL_HexCharToU8(char c, uint8_t* out)
{
    if (c >= '0' && c <= '9') {
        *out = static_cast<uint8_t>(c - '0');
        return 0;
    }
    if (c >= 'A' && c <= 'F') {
        *out = static_cast<uint8_t>(c - 'A' + 10);
        return 0;
    }
    if (c >= 'a' && c <= 'f') {
        *out = static_cast<uint8_t>(c - 'a' + 10);
        return 0;
    }
    return 1;
}

char* GT_UTIL_StrSep(char** cursor, const char* delims)
{
    if (cursor == nullptr || *cursor == nullptr) return nullptr;
    char* const token = *cursor;
    char* const end = delims ? std::strpbrk(token, delims) : nullptr;
    if (end == nullptr) {
        *cursor = nullptr;
        return token;
    }
    *end = '\0';
    *cursor = end + 1;
    return token;
}

void copy_printable(char* dst, size_t dst_size, const char* src, size_t src_max)
{
    if (dst_size == 0) return;
    size_t out = 0;
    for (size_t i = 0; i < src_max && src[i] != '\0' && out + 1 < dst_size; ++i) {
        const unsigned char c = static_cast<unsigned char>(src[i]);
        if (c >= 0x20 && c <= 0x7E) dst[out++] = static_cast<char>(c);
    }
    dst[out] = '\0';
}

std::string without_controls(std::string_view text)
{
    std::string out(text);
    for (char& ch : out) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == 0x7F) ch = '?';
    }
    return out;
}

}  // namespace navdigest
