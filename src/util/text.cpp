/*
 * Two filters for text read from a log. One copies into a fixed buffer and keeps only printable
 * ASCII, so the copy may be shorter. The other returns a string of the same length with its
 * control bytes replaced.
 */
#include "util/text.h"

#include <cstring>

namespace navdigest {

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
