/*
 * The fixed list of a conversion's reports, each row giving its name pieces, whether the options
 * enable it, whether it is made at the end, its factory and on which inputs it may go to the
 * second thread. report_table() hands the rows out in their order. name_parts() splits the input
 * path once into a base name and input kind and formats the option-dependent pieces. report_path()
 * and errors_path() then join those pieces in a fixed order into one bounded buffer, telling
 * whether the whole name fit.
 */
#include "frontend/report_table.h"

#include <cstring>
#include <span>
#include <string_view>
#include <strings.h>

#include "platform/plm.h"
#include "protocol/message_hub.h"
#include "protocol/msglog.h"
#include "util/text_builder.h"
#include "writers/csv_ins.h"
#include "writers/csv_nav.h"
#include "writers/csv_sats.h"
#include "writers/csv_trk.h"
#include "writers/geojson.h"
#include "writers/gpx.h"
#include "writers/html_page.h"
#include "writers/kml.h"
#include "writers/kmz.h"
#include "writers/plt_series.h"
#include "writers/plt_trj.h"
#include "writers/plt_trk.h"
#include "writers/stats.h"
#include "writers/stats_json.h"

namespace navdigest {

namespace {

bool always(const Options&)
{
    return true;
}

std::unique_ptr<Report> make_message_log(const ReportContext& c)
{
    auto log = std::make_unique<MessageLog>();
    // The log hooks itself to the hub here, so its messages come from the hub rather than through
    // the set's epoch lists.
    c.hub.log_to(log.get());
    return log;
}

bool gpx(const Options& o)
{
    return o.gpx;
}

bool geojson(const Options& o)
{
    return o.geojson;
}

bool kmz(const Options& o)
{
    return o.kmz;
}

bool sats_csv(const Options& o)
{
    return o.sats_csv;
}

// One instance per series kind, since a row's make field is a plain function pointer and cannot
// carry the kind; for the same reason the lambdas below capture nothing.
template <SeriesKind kind>
std::unique_ptr<Report> make_series(const ReportContext& c)
{
    return std::make_unique<SeriesPlot>(kind, c.options, c.input_path);
}

// This order is the order of opening and of naming the first failure. Rows that omit the last
// field get 0 and stay on the conversion's thread. Rows sharing a suffix differ by extension:
// "-stats" gives ".txt" and ".json", "-trk" gives ".csv" and, for the scripts, an empty extension.
const ReportRow rows[] = {
    {"message log", "-msg", ".csv", NAME_TOW, false, always, make_message_log},
    {"navigation CSV", "", ".csv", NAME_TOW, false, always,
     [](const ReportContext& c) -> std::unique_ptr<Report> { return std::make_unique<NavCsvReport>(c.options); },
     SECOND_THREAD_JSON},
    {"tracking CSV", "-trk", ".csv", NAME_TOW, false, always,
     [](const ReportContext&) -> std::unique_ptr<Report> { return std::make_unique<TrackingCsvReport>(); },
     SECOND_THREAD_JSON},
    {"inertial CSV", "-ins", ".csv", NAME_TOW, false, always,
     [](const ReportContext&) -> std::unique_ptr<Report> { return std::make_unique<InertialCsvReport>(); },
     SECOND_THREAD_JSON},
    {"KML track", "", ".kml", NAME_TOW | NAME_KML_RATE, false, always,
     [](const ReportContext& c) -> std::unique_ptr<Report> { return std::make_unique<KmlReport>(c.options); },
     SECOND_THREAD_ALWAYS},
    {"statistics report", "-stats", ".txt", NAME_TOW, false, always,
     [](const ReportContext& c) -> std::unique_ptr<Report> { return std::make_unique<StatisticsReport>(c.options, c.stats); }},
    {"statistics JSON", "-stats", ".json", NAME_TOW, false, [](const Options& o) { return o.stats_json; },
     [](const ReportContext& c) -> std::unique_ptr<Report> {
         return std::make_unique<StatisticsJsonReport>(c.options, c.stats);
     }},
    {"trajectory plot", "-trj", ".plt", NAME_TOW | NAME_HEADING, false, always,
     [](const ReportContext& c) -> std::unique_ptr<Report> {
         return std::make_unique<TrajectoryPlot>(c.options, c.input_path);
     }},
    {"altitude plot", "-alt", ".plt", NAME_TOW | NAME_HEADING, false, always, make_series<SeriesKind::Altitude>,
     SECOND_THREAD_BINARY},
    {"baseline plot", "-bsln", ".plt", NAME_TOW, false, always, make_series<SeriesKind::Baseline>},
    {"baseline trajectory plot", "-bsln-trj", ".plt", NAME_TOW, false, always,
     [](const ReportContext& c) -> std::unique_ptr<Report> {
         return std::make_unique<BaselineTrajectoryPlot>(c.options, c.input_path);
     }},
    {"speed plot", "-spd", ".plt", NAME_TOW | NAME_HEADING, false, always, make_series<SeriesKind::Speed>,
     SECOND_THREAD_BINARY},
    {"satellites-used plot", "-svs", ".plt", NAME_TOW | NAME_HEADING, false, always,
     make_series<SeriesKind::Satellites>, SECOND_THREAD_BINARY},
    {"corrections-age plot", "-corr-age", ".plt", NAME_TOW | NAME_HEADING, false, always,
     make_series<SeriesKind::CorrectionsAge>},
    {"GPX track", "", ".gpx", NAME_TOW | NAME_KML_RATE, false, gpx,
     [](const ReportContext& c) -> std::unique_ptr<Report> {
         return std::make_unique<GpxReport>(c.options, track_name(c.options, c.base_name));
     }},
    {"GeoJSON track", "", ".geojson", NAME_TOW | NAME_KML_RATE, false, geojson,
     [](const ReportContext& c) -> std::unique_ptr<Report> {
         return std::make_unique<GeoJsonReport>(c.options, track_name(c.options, c.base_name));
     }},
    {"zipped KML track", "", ".kmz", NAME_TOW | NAME_KML_RATE, false, kmz,
     [](const ReportContext& c) -> std::unique_ptr<Report> {
         return std::make_unique<KmzReport>(c.options, track_name(c.options, c.base_name));
     }},
    {"satellite CSV", "-sats", ".csv", NAME_TOW, false, sats_csv,
     [](const ReportContext&) -> std::unique_ptr<Report> { return std::make_unique<SatsCsvReport>(); }},
    {"HTML page", "", ".html", NAME_TOW, false, [](const Options& o) { return o.html; },
     [](const ReportContext& c) -> std::unique_ptr<Report> {
         return std::make_unique<HtmlReport>(c.options, c.stats, c.page_headline);
     }},
    {"tracking plot scripts", "-trk", "", NAME_TOW, true, always,
     [](const ReportContext& c) -> std::unique_ptr<Report> {
         return std::make_unique<TrackingPlots>(c.options, c.input_path);
     }},
};

// Cuts the extension off the base name and tells the input kind by it. The
// extension's words are compared without regard to case ("DRIVE.QBP",
// "Run.Qbp.Json", as receivers name files on their cards); the base name
// keeps its own.
InputKind cut_extension(char* base)
{
    // "DRIVE.QBP" becomes "DRIVE", Binary; "Run.Qbp.Json" becomes "Run", Json; "a.b.json" becomes
    // "a.b", None; "log.txt" stays whole, Unsupported; "README" stays whole, None.
    char* dot = std::strrchr(base, '.');
    if (dot == nullptr) return InputKind::None;
    if (strcasecmp(dot, ".qbp") == 0) {
        *dot = '\0';
        return InputKind::Binary;
    }
    if (strcasecmp(dot, ".json") != 0) return InputKind::Unsupported;
    *dot = '\0';
    char* inner = std::strrchr(base, '.');
    if (inner == nullptr || strcasecmp(inner, ".qbp") != 0) return InputKind::None;
    *inner = '\0';
    return InputKind::Json;
}

// A text of the given buffer, cut at its last character, terminated.
template <size_t N>
class Text : public TextBuilder {
public:
    // The end at N - 1 keeps one byte for the terminator that the destructor writes after the
    // text; a temporary Text therefore terminates its buffer at the end of its full expression.
    explicit Text(char (&buf)[N]) : TextBuilder(buf, buf + N - 1) {}
    ~Text() { *pos() = '\0'; }
};

}  // namespace

std::span<const ReportRow> report_table()
{
    return rows;
}

InputKind name_parts(const char* input_path, const Options& options, NameParts& parts)
{
    // The last backslash, or the last slash only when there is no backslash; a path with neither
    // is its own base name.
    const char* base = std::strrchr(input_path, '\\');
    if (base == nullptr) base = std::strrchr(input_path, '/');
    base = base == nullptr ? input_path : base + 1;
    // The temporary ends with this statement, so parts.base is terminated before cut_extension()
    // reads it.
    Text(parts.base).text(base);

    const InputKind kind = cut_extension(parts.base);
    // For Unsupported the other parts are left unset.
    if (kind == InputKind::Unsupported) return kind;

    parts.out_dir[0] = '\0';
    if (!options.output_dir.empty()) {
        Text out(parts.out_dir);
        out.text(options.output_dir);
        // Output directory "out" becomes "out" plus the separator; one already ending in the
        // separator is taken as it is.
        if (options.output_dir.back() != os::dir_separator()) out.chr(os::dir_separator());
    }
    parts.tow[0] = '\0';
    parts.sub_dir[0] = '\0';
    parts.rate[0] = '\0';
    const TowRange& range = options.tow_range;
    if (range.enabled) {
        // Begin 3600 and end 7200 give T "-[003600-007200]" and D "run-[003600-007200]" plus a
        // separator for base "run".
        Text(parts.tow).text("-[").u32_zero(range.begin_s, 6).chr('-').u32_zero(range.end_s, 6).chr(']');
        Text(parts.sub_dir).text(parts.base).text(parts.tow).chr(os::dir_separator());
    }
    // A rate of 5 gives "-r5"; 0 leaves R empty.
    if (options.kml_rate_hz != 0) Text(parts.rate).text("-r").u32(options.kml_rate_hz);
    parts.heading = options.heading_mode ? "-hm" : "";
    return kind;
}

namespace {

// The pieces one after the other; false when the whole would not fit (the
// path is then cut, and must not be used: it would name another file).
bool join_path(std::span<const std::string_view> pieces, char (&path)[PATH_TEXT_SIZE])
{
    Text name(path);
    size_t length = 0;
    for (const std::string_view piece : pieces) {
        name.text(piece);
        length += piece.size();
    }
    // Text stops at PATH_TEXT_SIZE - 1 characters, so a total below PATH_TEXT_SIZE means every
    // piece fit together with the terminator.
    return length < PATH_TEXT_SIZE;
}

}  // namespace

bool report_path(const ReportRow& row, const NameParts& parts, char (&path)[PATH_TEXT_SIZE])
{
    // With base "run", output "out", rate 5 and no TOW range, the KML row gives "out/run-r5.kml";
    // the altitude plot in heading mode gives "out/run-alt-hm.plt", without R, since its row lacks
    // NAME_KML_RATE.
    const std::string_view pieces[] = {
        parts.out_dir,
        parts.sub_dir,
        parts.base,
        (row.name_parts & NAME_TOW) ? parts.tow : "",
        row.suffix,
        (row.name_parts & NAME_KML_RATE) ? parts.rate : "",
        (row.name_parts & NAME_HEADING) ? parts.heading : "",
        row.extension,
    };
    return join_path(pieces, path);
}

bool errors_path(const NameParts& parts, char (&path)[PATH_TEXT_SIZE])
{
    // With a TOW range the errors file still lies in D, though its own name has no T.
    const std::string_view pieces[] = {parts.out_dir, parts.sub_dir, parts.base, "-errors.bin"};
    return join_path(pieces, path);
}

}  // namespace navdigest
