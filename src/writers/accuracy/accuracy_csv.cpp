/*
 * Writes the header once the file opens, then one CSV row per epoch detail whose time matches the
 * reference. Each row is built in a line taken from the output file and committed whole. The
 * member cursor_ is handed to every compare_epoch call.
 */
#include "writers/accuracy/accuracy_csv.h"

#include <cmath>

#include "util/utc_text.h"
#include "writers/stats/stats_json.h"

namespace navdigest {

namespace {

constexpr size_t ROW_MAX = 512;
constexpr int ERROR_DECIMALS = 4;  // a tenth of a millimetre

const char header[] =
    "GPS Week,GPS TOW [s],UTC,Fix Mode,East [m],North [m],Up [m],Horizontal [m],3D [m],Along [m],Cross [m],"
    "EHPE [m],EVPE [m],Beyond EHPE,Span [s]\r\n";

// A value to the tenth of a millimetre, never "-0.0000".
void put_error(TextBuilder& line, double value)
{
    // Example: -0.00003 would print as "-0.0000" at four decimals; being below the threshold, it
    // is written as 0.0.
    line.fixed(std::fabs(value) < 0.00005 ? 0.0 : value, ERROR_DECIMALS);
}

void put_estimate(TextBuilder& line, bool valid, double value)
{
    if (valid && std::isfinite(value)) line.fixed(value, 3);
    line.chr(',');
}

}  // namespace

bool AccuracyCsvReport::open(const char* path)
{
    if (!file_.create(path)) return false;
    file_.write(header);
    return true;
}

void AccuracyCsvReport::epoch_detail(const Epoch& e, const EpochDetail& detail)
{
    EpochComparison c;
    // An epoch that fails the comparison, or lies outside the reference, gets no row at all.
    if (!compare_epoch(reference_, cursor_, e, *detail.time, c) || c.truth.result != MatchResult::Matched) return;
    const RecordTime& time = *detail.time;
    const EpochError& err = c.error;
    TextBuilder line = file_.line(ROW_MAX);
    line.u32(time.gps_week).chr(',').millis(time.gps_tow_ms).chr(',');
    if (time.utc_valid) line.to(fmt::iso_utc(line.pos(), line.end(), time.utc_ms));
    line.chr(',');
    // A mode that stats_mode_key names is written as that key, and any other as its number.
    if (const char* mode = stats_mode_key(mode_code(e.pos_mode))) line.text(mode);
    else line.u32(mode_code(e.pos_mode));
    line.chr(',');
    put_error(line, err.east_m);
    line.chr(',');
    put_error(line, err.north_m);
    line.chr(',');
    // An empty cell still gets its comma, so the later columns keep their place.
    if (err.up_valid) put_error(line, err.up_m);
    line.chr(',');
    put_error(line, err.horizontal_m);
    line.chr(',');
    if (err.up_valid) put_error(line, err.three_d_m);
    line.chr(',');
    if (err.along_valid) put_error(line, err.along_m);
    line.chr(',');
    if (err.along_valid) put_error(line, err.cross_m);
    line.chr(',');
    // put_estimate writes its own comma, even when the cell is empty.
    put_estimate(line, e.ehpe_m_valid, e.ehpe_m);
    put_estimate(line, e.evpe_m_valid, e.evpe_m);
    // 1 when the horizontal error exceeds the receiver's own horizontal estimate; empty when that
    // estimate is missing.
    if (e.ehpe_m_valid && std::isfinite(e.ehpe_m)) line.chr(err.horizontal_m > e.ehpe_m ? '1' : '0');
    line.chr(',');
    if (c.truth.span_valid) line.fixed(c.truth.span_s, 3);
    line.crlf();
    file_.commit(line);
}

}  // namespace navdigest
