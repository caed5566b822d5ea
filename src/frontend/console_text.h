// Names in console and error lines: a file name may hold a line end or an
// escape sequence of the terminal, which must not split a line or act on
// the terminal.
#pragma once

#include <string>
#include <string_view>

namespace navdigest {

// The text with every control byte (below 0x20, and 0x7F) written as \xHH.
std::string console_text(std::string_view text);

// Prints "navdigest: <text>\n" on standard error, with the text's control
// bytes escaped, after what standard output holds.
void error_line(std::string_view text);

}  // namespace navdigest
