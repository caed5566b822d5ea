/*
 * Prepares untrusted text for CSV cells and checks statistics JSON before parsing. csv_cell_text
 * walks the text one UTF-8 sequence at a time with utf8_sequence and swaps each bad byte for
 * REPLACEMENT. It then guards a cell whose first character a spreadsheet treats as a formula,
 * unless the cell is a plain number. json_depth_over tracks bracket nesting outside strings.
 */
#include "frontend/summary_text.h"

namespace navdigest {

namespace {

constexpr std::string_view REPLACEMENT = "\xEF\xBF\xBD";

// The length of the valid UTF-8 sequence at the start of text, 0 when there
// is none (an overlong form, a surrogate, a code point above U+10FFFF).
size_t utf8_sequence(std::string_view text)
{
    const auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
    // The caller must pass non-empty text. Leads 0xC0 and 0xC1 are rejected because they only
    // begin overlong two-byte forms.
    const uint8_t lead = byte(0);
    if (lead < 0x80) return 1;
    size_t length = 0;
    uint32_t code = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07u;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text counts as invalid.
    if (text.size() < length) return 0;
    for (size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0u) != 0x80u) return 0;
        code = (code << 6) | (byte(i) & 0x3Fu);
    }
    const uint32_t least[5] = {0, 0, 0x80, 0x800, 0x10000};
    // least is indexed by length: E0 80 80 decodes to 0, below 0x800, so it is an overlong form
    // and rejected.
    if (code < least[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return length;
}

// "-12", "+3.5", "-0.25": a number a spreadsheet reads as one.
bool is_plain_number(std::string_view text)
{
    size_t i = 0;
    // A lone sign, a lone point or a second point is not a number: "-" and "1.2.3" both give
    // false.
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
    size_t digits = 0;
    bool point = false;
    for (; i < text.size(); ++i) {
        if (text[i] >= '0' && text[i] <= '9') {
            ++digits;
        } else if (text[i] == '.' && !point) {
            point = true;
        } else {
            return false;
        }
    }
    return digits > 0;
}

}  // namespace

std::string stats_file_too_large()
{
    // Shifting by 20 converts bytes to whole MiB, rounded down.
    return "larger than " + std::to_string(STATISTICS_FILE_SIZE_MAX >> 20) + " MiB: no statistics file";
}

bool json_depth_over(std::string_view text, size_t max)
{
    size_t depth = 0;
    bool in_string = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (in_string) {
            // A backslash skips the next character, so \" does not end the string, and brackets
            // inside strings are not counted.
            if (c == '\\') ++i;
            else if (c == '"') in_string = false;
            continue;
        }
        if (c == '"') {
            in_string = true;
        } else if (c == '{' || c == '[') {
            if (++depth > max) return true;
        } else if ((c == '}' || c == ']') && depth > 0) {
            --depth;
        }
    }
    return false;
}

std::string csv_cell_text(std::string_view text)
{
    std::string cell;
    cell.reserve(text.size() + 1);
    while (!text.empty()) {
        const size_t length = utf8_sequence(text);
        // Bad bytes are replaced one at a time, so two stray bytes give two REPLACEMENT sequences;
        // a NUL is replaced too.
        if (length == 0 || text[0] == '\0') {
            cell += REPLACEMENT;
            text.remove_prefix(1);
            continue;
        }
        cell.append(text.substr(0, length));
        text.remove_prefix(length);
    }
    // "-12" stays as it is, but "-x" or "=A1" gets a leading apostrophe so it is shown as text.
    if (!cell.empty() && std::string_view("=+-@\t\r").find(cell[0]) != std::string_view::npos &&
        !is_plain_number(cell))
        cell.insert(0, 1, '\'');
    return cell;
}

}  // namespace navdigest
