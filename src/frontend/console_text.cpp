/*
 * Escapes the control bytes of a text for the console, and prints error lines on standard error
 * only after standard output is flushed, so the two streams keep their order.
 */
#include "frontend/console_text.h"

#include <cstdio>

#include "util/version.h"

namespace navdigest {

std::string console_text(std::string_view text)
{
    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte != 0x7F) {
            out += c;
            continue;
        }
        // For example, a line feed (0x0A) becomes \x0a and DEL becomes \x7f.
        out += "\\x";
        out += hex[byte >> 4];
        out += hex[byte & 0xF];
    }
    return out;
}

void error_line(std::string_view text)
{
    std::fflush(stdout);
    std::fprintf(stderr, "%s: %s\n", PROGRAM_NAME, console_text(text).c_str());
    std::fflush(stderr);
}

}  // namespace navdigest
