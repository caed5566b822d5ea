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

}  // namespace navdigest
