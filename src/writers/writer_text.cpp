#include "writers/writer_text.h"

#include <clocale>
#include <cstdarg>
#include <iterator>

#include "util/fmt.h"

namespace {

// A line end or any other control byte, written into a script as such,
// would end the command it stands in; the next line is then the script's
// own, and gnuplot runs a line starting with '!' in a shell.
bool is_control(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
}

// Text inside a single-quoted gnuplot string, where only the apostrophe is
// special (written twice). A control byte becomes '?'.
void put_quoted(FILE* file, const char* text)
{
    if (!text) return;
    for (const char* p = text; *p; ++p) {
        if (is_control(*p)) {
            std::fputc('?', file);
            continue;
        }
        if (*p == '\'') std::fputc('\'', file);
        std::fputc(*p, file);
    }
}

// The start of a data file name inside a single-quoted gnuplot string. The
// file must still be found, so a name with control bytes is written in
// pieces joined with '.': runs of control bytes and apostrophes as octal
// escapes in a double-quoted string, the rest in single quotes:
// 'a'."\012".'b'. The escapes are read after backquotes and macros are
// expanded, so nothing of the name is ever run. Apostrophes go into the
// escapes too, as gnuplot does not read '' at the start of a single-quoted
// string as an apostrophe. Gnuplot reads a name starting with '<' as a
// shell command whose output is the data, and one starting with '$' as a
// data block of the script; "./" keeps such a name a file.
void put_quoted_file_name(FILE* file, const char* name)
{
    if (!name) return;
    if (name[0] == '<' || name[0] == '$') std::fputs("./", file);
    bool has_control = false;
    for (const char* p = name; *p && !has_control; ++p) has_control = is_control(*p);
    if (!has_control) {
        put_quoted(file, name);
        return;
    }
    const auto escaped = [](char c) { return c != '\0' && (is_control(c) || c == '\''); };
    for (const char* p = name; *p; ++p) {
        if (!escaped(*p)) {
            std::fputc(*p, file);
            continue;
        }
        if (p == name || !escaped(p[-1])) std::fputs("'.\"", file);
        std::fprintf(file, "\\%03o", static_cast<unsigned>(static_cast<unsigned char>(*p)));
        if (!escaped(p[1])) std::fputs("\".'", file);
    }
}

void put_line(FILE* file, void (*put_text)(FILE*, const char*), const char* format, va_list args)
{
    for (const char* p = format; *p; ++p) {
        if (p[0] == '%' && p[1] == 's') {
            put_text(file, va_arg(args, const char*));
            ++p;
        } else if (p[0] == '%' && p[1] == 'u') {
            char buf[16];
            TextLine(buf, sizeof buf).u32(va_arg(args, unsigned)).write(file);
            ++p;
        } else {
            std::fputc(*p, file);
        }
    }
    std::fputs("\r\n", file);
}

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

void put_lines(FILE* file, const char* const* lines, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        std::fputs(lines[i], file);
        std::fputs("\r\n", file);
    }
}

}  // namespace

TextLine& TextLine::put(const char* text)
{
    while (*text && len_ + 1 < size_) buf_[len_++] = *text++;
    return *this;
}

TextLine& TextLine::u32(uint32_t value, int width)
{
    len_ = static_cast<size_t>(GT_UTIL_FmtU32Zero(buf_ + len_, end(), value, width) - buf_);
    return *this;
}

TextLine& TextLine::fixed(double value, int decimals, int width)
{
    len_ = static_cast<size_t>(GT_UTIL_FmtFixedZero(buf_ + len_, end(), value, decimals, width) - buf_);
    return *this;
}

TextLine& TextLine::millis(uint32_t ms)
{
    len_ = static_cast<size_t>(GT_UTIL_FmtMillis(buf_ + len_, end(), ms) - buf_);
    return *this;
}

TextLine& TextLine::rgb(uint32_t color)
{
    put("0x");
    len_ = static_cast<size_t>(GT_UTIL_FmtHex(buf_ + len_, end(), color, 6) - buf_);
    return *this;
}

FILE* GT_GTM_CreateReport(const char* path, GT_GTM_FileBuffer& buffer)
{
    FILE* file = std::fopen(path, "wb");
    if (file) std::setvbuf(file, buffer, _IOFBF, sizeof buffer);
    return file;
}

FILE* GT_GTM_PLT_CreateScript(const char* path, GT_GTM_FileBuffer* buffer)
{
    std::setlocale(LC_NUMERIC, "C");
    FILE* file = buffer ? GT_GTM_CreateReport(path, *buffer) : std::fopen(path, "wb");
    if (!file) return nullptr;
    std::fputs("#!/usr/local/bin/gnuplot\n", file);
    return file;
}

void GT_GTM_PLT_Line(FILE* file, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    put_line(file, put_quoted, format, args);
    va_end(args);
}

void GT_GTM_PLT_DataFileLine(FILE* file, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    put_line(file, put_quoted_file_name, format, args);
    va_end(args);
}

void GT_GTM_PLT_Legend(FILE* file, PltLegend legend)
{
    switch (legend) {
    case PltLegend::SixAltitude:
        GT_GTM_PLT_Line(file, "set label 'Red - SPS' at graph 0.03, graph 0.19");
        put_lines(file, mode_labels, std::size(mode_labels));
        break;
    case PltLegend::Six:
        GT_GTM_PLT_Line(file, "set label 'Red  - SPS' at graph 0.03, graph 0.19");
        put_lines(file, mode_labels, std::size(mode_labels));
        break;
    case PltLegend::Corrections:
        put_lines(file, correction_labels, std::size(correction_labels));
        break;
    }
}

void GT_GTM_PLT_FileLabel(FILE* file, const char* input_path)
{
    GT_GTM_PLT_Line(file, "set label 'File: %s' at graph 0, graph -0.06", input_path);
}

void GT_GTM_PLT_Data(FILE* file, double x, int x_decimals, double y, int y_decimals, uint32_t color)
{
    // Two doubles of up to 309 digits each, the colour and the line end.
    char buf[768];
    TextLine line(buf, sizeof buf);
    line.fixed(x, x_decimals).put(' ').fixed(y, y_decimals).put(' ').rgb(color).crlf();
    line.write(file);
}

void GT_GTM_PLT_DataAtMillis(FILE* file, uint32_t x_ms, double y, int y_decimals, uint32_t color)
{
    char buf[768];
    TextLine line(buf, sizeof buf);
    line.millis(x_ms).put(' ').fixed(y, y_decimals).put(' ').rgb(color).crlf();
    line.write(file);
}

void GT_GTM_PLT_Finish(FILE* file)
{
    std::fputs("e\r\n", file);
    GT_GTM_PLT_FinishNoData(file);
}

void GT_GTM_PLT_FinishNoData(FILE* file)
{
    std::fputs("pause mouse keypress 'Press ENTER to quit gnuplot'\r\n", file);
    std::fclose(file);
}
