// Text output shared by the tracking and inertial CSV and the gnuplot
// writers: a line assembled in a fixed buffer (its numbers formatted by
// util/fmt), and the pieces that all gnuplot scripts have in common.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

// One output line built in a caller-owned buffer and written with a single
// fwrite. A piece that does not fit is cut; the buffer is never overrun.
class TextLine {
public:
    TextLine(char* buf, size_t size) : buf_(buf), size_(size) {}

    TextLine& put(char c)
    {
        if (len_ + 1 < size_) buf_[len_++] = c;
        return *this;
    }
    TextLine& put(const char* text);
    // "%u", zero-padded to width.
    TextLine& u32(uint32_t value, int width = 0);
    // "%.<decimals>f", zero-padded to width.
    TextLine& fixed(double value, int decimals, int width = 0);
    // "%.3f" of ms / 1000.0: a time of week in seconds.
    TextLine& millis(uint32_t ms);
    // "0x%06X": a 0xRRGGBB colour as gnuplot reads it.
    TextLine& rgb(uint32_t color);
    TextLine& crlf() { return put("\r\n"); }

    size_t length() const { return len_; }
    void write(FILE* file) const { std::fwrite(buf_, 1, len_, file); }

    // For a long run of short pieces, written with a local cursor from tail()
    // up to end() (pieces that do not fit are cut there) and then taken into
    // the line with extend_to().
    char* tail() const { return buf_ + len_; }
    // Where the text must stop: one byte is kept free, as snprintf keeps it.
    char* end() const { return buf_ + size_ - (size_ > 0 ? 1 : 0); }
    TextLine& extend_to(char* p)
    {
        len_ = static_cast<size_t>(p - buf_);
        return *this;
    }

private:
    char* buf_;
    size_t size_;
    size_t len_ = 0;
};

// The stdio buffer of one report file. The reports are hundreds of megabytes
// of short lines; with the default buffer of one file-system block every
// few kilobytes would cost a write call. Each writer keeps one buffer per
// file in its module state, where it outlives the file.
constexpr size_t GT_GTM_FILE_BUFFER_SIZE = 64 * 1024;
using GT_GTM_FileBuffer = char[GT_GTM_FILE_BUFFER_SIZE];

// Creates (truncates) a report file in binary mode, buffered through
// buffer. Null when the file cannot be created.
FILE* GT_GTM_CreateReport(const char* path, GT_GTM_FileBuffer& buffer);

// Creates (truncates) a gnuplot script in binary mode with the numeric
// locale set to "C" and writes its first line, which alone ends in LF.
// Buffered through buffer when one is given. Null when the file cannot be
// created.
FILE* GT_GTM_PLT_CreateScript(const char* path, GT_GTM_FileBuffer* buffer = nullptr);

// Writes one script line followed by CR LF. The format knows only %s and %u.
// Every %s of a script stands inside a single-quoted gnuplot string, so an
// apostrophe in its text is written as two apostrophes, gnuplot's escape, and
// a line end or other control byte as '?', so that no text can end the
// command it stands in and add one of its own.
void GT_GTM_PLT_Line(FILE* file, const char* format, ...) __attribute__((format(printf, 2, 3)));

// The same for a line that reads a data file: each %s begins a file name
// inside a single-quoted string, which must still name that very file. In a
// name with control bytes, these and its apostrophes are written as octal
// escapes in double-quoted strings joined to the quoted text around them
// ('a'."\012".'b'); any other name is written as GT_GTM_PLT_Line writes it.
// A name starting with '<' or '$', which gnuplot would read as a command or a
// data block, is written after "./".
void GT_GTM_PLT_DataFileLine(FILE* file, const char* format, ...) __attribute__((format(printf, 2, 3)));

// The mode legends: six labels starting with "Red - SPS" (altitude), six
// labels starting with "Red  - SPS" (speed, satellites, trajectories), or the
// three labels of the correction modes (corrections age, baseline).
enum class PltLegend { SixAltitude, Six, Corrections };
void GT_GTM_PLT_Legend(FILE* file, PltLegend legend);

// The "File: ..." label with the input file path.
void GT_GTM_PLT_FileLabel(FILE* file, const char* input_path);

// One inline data line "x y 0xRRGGBB" with the given decimals.
void GT_GTM_PLT_Data(FILE* file, double x, int x_decimals, double y, int y_decimals, uint32_t color);
// The same with x a time in milliseconds printed in seconds, "%.3f" of
// x_ms / 1000.0.
void GT_GTM_PLT_DataAtMillis(FILE* file, uint32_t x_ms, double y, int y_decimals, uint32_t color);

// Ends the inline data and the script ("e", then the pause line) and closes it.
void GT_GTM_PLT_Finish(FILE* file);

// Ends a script that has no inline data with the pause line and closes it.
void GT_GTM_PLT_FinishNoData(FILE* file);
