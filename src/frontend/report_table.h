// Every report of a conversion, once, in the fixed order in which they are
// opened: what it is, how its file is named, whether the options ask for it
// and how it is made. A new report is one class (writers/) and one row here.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "model/options.h"
#include "model/report.h"
#include "util/text.h"
#include "writers/stats_figures.h"

namespace navdigest {

class MessageHub;


// None: no extension, or ".json" without ".qbp" before it; Unsupported: any
// other extension. Neither is a QBP log.
enum class InputKind { None, Binary, Json, Unsupported };

// The parts every output name is made of.
struct NameParts {
    char out_dir[PATH_TEXT_SIZE];  // O: the output directory and a separator, else empty
    char base[PATH_TEXT_SIZE];     // B: the input's file name without its extension
    char sub_dir[PATH_TEXT_SIZE];  // D: "B T/" with a TOW range, else empty
    char tow[100];              // T: "-[%06u-%06u]" with a TOW range, else empty
    char rate[16];              // R: "-r%u" with a KML rate, else empty
    const char* heading;        // H: "-hm" in heading mode, else empty
};

// Takes the base name and the input kind from the path and forms the parts
// from the options. The parts are formed for every kind but Unsupported.
InputKind name_parts(const char* input_path, const Options& options, NameParts& parts);

// What a factory gets to make a report with.
struct ReportContext {
    const Options& options;
    const char* input_path;
    MessageHub& hub;  // the message log attaches itself
    // The statistics of every epoch, gathered once for all the reports that print them.
    StatsAccumulator& stats;
    const char* base_name = "";  // B
    PageHeadline* page_headline = nullptr;  // what the HTML page tells the batch's index
};

// Which of the optional name parts follow a report's suffix, in this order.
enum NamePart : uint32_t {
    NAME_TOW = 1u << 0,       // T, right after B
    NAME_KML_RATE = 1u << 1,  // R
    NAME_HEADING = 1u << 2,   // H
};

enum SecondThread : uint32_t {
    SECOND_THREAD_BINARY = 1u << 0,
    SECOND_THREAD_JSON = 1u << 1,
    SECOND_THREAD_ALWAYS = SECOND_THREAD_BINARY | SECOND_THREAD_JSON,
};

struct ReportRow {
    const char* what;       // for people: "navigation CSV"
    const char* suffix;     // after B and T: "-trk"
    const char* extension;  // ".csv"; empty for a base name that the report completes
    uint32_t name_parts;    // NamePart bits
    bool made_at_end;       // made after the others are closed, and only when not stopped
    bool (*enabled)(const Options& options);
    std::unique_ptr<Report> (*make)(const ReportContext& context);
    // For which kinds of input (SecondThread bits) the report is written on
    // the conversion's second thread when it has one. The rows marked (and
    // the message log, which the hub feeds) are the share of the work that
    // balances the two threads best, as measured: reading JSON lines costs
    // the conversion's thread more than reading frames, and from frames the
    // second thread also decodes every message again for the message log
    // (from frames it takes three of the plots; all seven would tip it over).
    // A report that asks for more than epochs, base positions and inertial
    // lines stays on the conversion's own thread.
    uint32_t second_thread = 0;
};

std::span<const ReportRow> report_table();

// O D B [T] suffix [R] [H] extension, cut to 1023 characters. False when it
// was cut: the cut name would be another file's.
bool report_path(const ReportRow& row, const NameParts& parts, char (&path)[PATH_TEXT_SIZE]);
// The errors file of a binary input: O D B "-errors.bin", without T. False
// when it was cut.
bool errors_path(const NameParts& parts, char (&path)[PATH_TEXT_SIZE]);

}  // namespace navdigest
