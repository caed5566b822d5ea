#include "writers/gnuplot/plot_text.h"

#include <iterator>

namespace navdigest {

namespace {

const char* const mode_labels[] = {
    "set label 'Purple - SBAS' at graph 0.03, graph 0.16",
    "set label 'Cyan - DGPS' at graph 0.03, graph 0.13",
    "set label 'Blue - RTK Float' at graph 0.03, graph 0.10",
    "set label 'Green - RTK Fixed' at graph 0.03, graph 0.07",
    "set label 'Black - DR' at graph 0.03, graph 0.04",
};

const char* const correction_labels[] = {
    "set label 'Cyan - DGPS' at graph 0.03, graph 0.10",
    "set label 'Blue - RTK Float' at graph 0.03, graph 0.07",
    "set label 'Green - RTK Fixed' at graph 0.03, graph 0.04",
};

// Two doubles of up to 309 digits each, the colour and the line end.
constexpr size_t DATA_LINE_MAX = 767;

void put_rgb(TextBuilder& line, uint32_t color)
{
    line.text("0x").hex(color, 6);
}

// A line end or any other control byte, written into a script as such,
// would end the command it stands in; the next line is then the script's
// own, and gnuplot runs a line starting with '!' in a shell.
bool is_control(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
}

}  // namespace

void plt_first_line(OutputFile& file)
{
    file.write("#!/usr/local/bin/gnuplot\n");
}

bool plt_create(OutputFile& file, const char* path)
{
    if (!file.create(path)) return false;
    plt_first_line(file);
    return true;
}

void plt_end_line(OutputFile& file, TextBuilder& line)
{
    // The room reserved for the line has two bytes more than the builder.
    char* p = line.pos();
    *p++ = '\r';
    *p++ = '\n';
    file.commit(p);
}

void plt_text_line(OutputFile& file, std::string_view text)
{
    TextBuilder line = plt_line(file);
    line.text(text);
    plt_end_line(file, line);
}

void plt_quoted(TextBuilder& line, const char* text)
{
    if (text == nullptr) return;
    const char* p = text;
    // Gnuplot reads '' right after the opening apostrophe as the empty
    // string, not as an apostrophe: one there is joined on as "'".
    while (*p == '\'' && line.pos() > line.data() && line.pos()[-1] == '\'') {
        line.text("'.\"'\".'");
        ++p;
    }
    for (; *p != '\0'; ++p) {
        if (is_control(*p)) {
            line.chr('?');
            continue;
        }
        if (*p == '\'') line.chr('\'');
        line.chr(*p);
    }
}

// The escapes are read after backquotes and macros are expanded, so nothing
// of the name is ever run. Apostrophes go into the escapes too, as gnuplot
// does not read '' at the start of a single-quoted string as an apostrophe.
void plt_quoted_file_name(TextBuilder& line, const char* name)
{
    if (name == nullptr) return;
    if (name[0] == '<' || name[0] == '$') line.text("./");
    bool has_control = false;
    for (const char* p = name; *p != '\0' && !has_control; ++p) has_control = is_control(*p);
    if (!has_control) {
        plt_quoted(line, name);
        return;
    }
    const auto escaped = [](char c) { return c != '\0' && (is_control(c) || c == '\''); };
    for (const char* p = name; *p != '\0'; ++p) {
        if (!escaped(*p)) {
            line.chr(*p);
            continue;
        }
        if (p == name || !escaped(p[-1])) line.text("'.\"");
        // "\%03o": a byte is at most three octal digits.
        const unsigned byte = static_cast<unsigned char>(*p);
        line.chr('\\').chr(static_cast<char>('0' + (byte >> 6))).chr(static_cast<char>('0' + ((byte >> 3) & 7)));
        line.chr(static_cast<char>('0' + (byte & 7)));
        if (!escaped(p[1])) line.text("\".'");
    }
}

void plt_legend(OutputFile& file, PltLegend legend)
{
    switch (legend) {
    case PltLegend::SixAltitude:
        plt_text_line(file, "set label 'Red - SPS' at graph 0.03, graph 0.19");
        for (const char* label : mode_labels) plt_text_line(file, label);
        break;
    case PltLegend::Six:
        plt_text_line(file, "set label 'Red  - SPS' at graph 0.03, graph 0.19");
        for (const char* label : mode_labels) plt_text_line(file, label);
        break;
    case PltLegend::Corrections:
        for (const char* label : correction_labels) plt_text_line(file, label);
        break;
    }
}

void plt_file_label(OutputFile& file, const char* input_path)
{
    TextBuilder line = plt_line(file);
    line.text("set label 'File: ");
    plt_quoted(line, input_path);
    line.text("' at graph 0, graph -0.06");
    plt_end_line(file, line);
}

void plt_data(OutputFile& file, double x, int x_decimals, double y, int y_decimals, uint32_t color)
{
    TextBuilder line = file.line(DATA_LINE_MAX);
    line.fixed(x, x_decimals).chr(' ').fixed(y, y_decimals).chr(' ');
    put_rgb(line, color);
    line.crlf();
    file.commit(line);
}

void plt_data_at_millis(OutputFile& file, uint32_t x_ms, double y, int y_decimals, uint32_t color)
{
    TextBuilder line = file.line(DATA_LINE_MAX);
    line.millis(x_ms).chr(' ').fixed(y, y_decimals).chr(' ');
    put_rgb(line, color);
    line.crlf();
    file.commit(line);
}

void plt_finish(OutputFile& file)
{
    file.write("e\r\n");
    plt_finish_no_data(file);
}

void plt_finish_no_data(OutputFile& file)
{
    file.write("pause mouse keypress 'Press ENTER to quit gnuplot'\r\n");
}

}  // namespace navdigest
