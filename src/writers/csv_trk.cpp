#include "writers/csv_trk.h"

#include <cmath>
#include <iterator>

#include "util/fmt_quarters.h"

namespace navdigest {

namespace {

struct Block {
    uint32_t satellites;
    const char* band1;
    const char* band2;
};

// The C/N0 columns: per constellation, each satellite's first then second band.
constexpr Block blocks[] = {
    {32, "L1", "L2"},  // GPS
    {14, "G1", "G2"},  // GLONASS
    {36, "E1", "E2"},  // Galileo
    {36, "B1", "B2"},  // BeiDou
};

// 236 C/N0 values of at most 42 characters (the largest float in "%.1f")
// and a comma each, plus the time, counts and SBAS fields.
constexpr size_t CSV_LINE_MAX = 12287;

using BandColumns = const float* const[std::size(blocks)][2];

constexpr size_t cno_columns()
{
    size_t n = 0;
    for (const Block& block : blocks) n += 2 * block.satellites;
    return n;
}

// Every C/N0 column at its longest: "%.1f" of the largest float and a comma.
constexpr ptrdiff_t CNO_COLUMNS_MAX = cno_columns() * (42 + 1);

// One C/N0 column and its comma: "%.1f" where the satellite is tracked on
// the band (cno > 0, false for NaN too), else empty. Unchecked, the comma
// goes in without a look at the room, which must hold every column.
template <bool Checked>
char* put_cno(char* p, char* end, float cno)
{
    if (cno > 0.0f) p = put_fixed1(p, end, cno);
    if (!Checked || p < end) *p++ = ',';
    return p;
}

template <bool Checked>
char* put_cno_columns(char* p, char* end, BandColumns& bands)
{
    for (size_t b = 0; b < std::size(blocks); ++b) {
        for (uint32_t i = 0; i < blocks[b].satellites; ++i) {
            p = put_cno<Checked>(p, end, bands[b][0][i]);
            p = put_cno<Checked>(p, end, bands[b][1][i]);
        }
    }
    return p;
}

}  // namespace

bool TrackingCsvReport::open(const char* path)
{
    if (!file_.create(path)) return false;
    TextBuilder line = file_.line(CSV_LINE_MAX);
    line.text("GPS Week,GPS TOW [s],UTC Date,UTC Time,Fix Mode,GPS L1,GPS L2,GLO G1,GLO G2,GAL E1,GAL E2,BDS B1,BDS B2");
    for (const Block& block : blocks) {
        for (uint32_t n = 1; n <= block.satellites; ++n) {
            line.chr(',').u32(n).chr(' ').text(block.band1);
            line.chr(',').u32(n).chr(' ').text(block.band2);
        }
    }
    line.text(",SBAS SV,SBAS CNo").crlf();
    file_.commit(line);
    return true;
}

void TrackingCsvReport::epoch(const Epoch& e)
{
    if (!e.svs_tracked_valid) return;

    TextBuilder line = file_.line(CSV_LINE_MAX);
    if (e.gps_week_valid) line.u32(e.gps_week);
    line.chr(',');
    if (e.gps_tow_ms_valid) line.millis(e.gps_tow_ms);
    line.chr(',');
    if (e.utc_date_valid) line.u32(e.utc_year).chr('-').u32_zero(e.utc_month, 2).chr('-').u32_zero(e.utc_day, 2);
    line.chr(',');
    if (e.utc_time_valid) {
        line.u32_zero(e.utc_hour, 2).chr(':').u32_zero(e.utc_min, 2).chr(':');
        line.fixed_zero(std::floor(e.utc_sec * 1000) / 1000, 3, 6);
    }
    line.chr(',');
    if (e.pos_mode_valid) line.u32(mode_code(e.pos_mode));

    const uint8_t counts[] = {e.svs_gps_l1, e.svs_gps_l2, e.svs_glo_g1, e.svs_glo_g2,
                              e.svs_gal_e1, e.svs_gal_e2, e.svs_bds_b1, e.svs_bds_b2};
    for (const uint8_t count : counts) {
        line.chr(',');
        if (count != 0) line.u32(count);
    }
    line.chr(',');

    BandColumns bands = {
        {e.cno_gps_l1, e.cno_gps_l2},
        {e.cno_glo_g1, e.cno_glo_g2},
        {e.cno_gal_e1, e.cno_gal_e2},
        {e.cno_bds_b1, e.cno_bds_b2},
    };
    // 236 columns, most of them empty: a local cursor keeps the commas
    // cheap, and the line's room (always enough) spares them the check.
    char* const end = line.end();
    const bool roomy = end - line.pos() >= CNO_COLUMNS_MAX;
    line.to(roomy ? put_cno_columns<false>(line.pos(), end, bands) : put_cno_columns<true>(line.pos(), end, bands));

    if (e.sbas_sv != 0)
        line.u32(e.sbas_sv).chr(',').fixed1(e.sbas_cno);
    else
        line.chr(',');
    line.crlf();
    file_.commit(line);
}

}  // namespace navdigest
