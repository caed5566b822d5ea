#include "writers/csv_trk.h"

#include <clocale>
#include <cmath>
#include <cstdio>
#include <iterator>

#include "util/fmt.h"
#include "writers/writer_text.h"

namespace {

struct Block {
    uint32_t satellites;
    const char* band1;
    const char* band2;
};

// The C/N0 columns: per constellation, each satellite's first then second band.
const Block blocks[] = {
    {32, "L1", "L2"},  // GPS
    {14, "G1", "G2"},  // GLONASS
    {36, "E1", "E2"},  // Galileo
    {36, "B1", "B2"},  // BeiDou
};

// 236 C/N0 values of at most 42 characters (the largest float in "%.1f")
// and a comma each, plus the time, counts and SBAS fields.
char line_buf[12288];

FILE* csv_file = nullptr;
GT_GTM_FileBuffer csv_buffer;

// One C/N0 column and its comma: "%.1f" where the satellite is tracked on
// the band (cno > 0, false for NaN too), else empty.
char* put_cno(char* p, char* end, float cno)
{
    if (cno > 0.0f) p = GT_UTIL_FmtFixed(p, end, cno, 1);
    if (p < end) *p++ = ',';
    return p;
}

}  // namespace

uint32_t GT_GTM_CSV_TRK_Open(const char* path, const CSV_Options*)
{
    std::setlocale(LC_NUMERIC, "C");
    // An open file would share the buffer with the new one.
    GT_GTM_CSV_TRK_Close();
    csv_file = GT_GTM_CreateReport(path, csv_buffer);
    if (!csv_file) return 1;

    TextLine line(line_buf, sizeof line_buf);
    line.put("GPS Week,GPS TOW [s],UTC Date,UTC Time,Fix Mode,GPS L1,GPS L2,GLO G1,GLO G2,GAL E1,GAL E2,BDS B1,BDS B2");
    for (const Block& block : blocks) {
        for (uint32_t n = 1; n <= block.satellites; ++n) {
            line.put(',').u32(n).put(' ').put(block.band1);
            line.put(',').u32(n).put(' ').put(block.band2);
        }
    }
    line.put(",SBAS SV,SBAS CNo").crlf();
    line.write(csv_file);
    std::fflush(csv_file);
    return 0;
}

uint32_t GT_GTM_CSV_TRK_Line(const GTM_DataSet* data)
{
    if (!csv_file || !data->svs_tracked_valid) return 0;

    TextLine line(line_buf, sizeof line_buf);
    if (data->gps_week_valid) line.u32(data->gps_week);
    line.put(',');
    if (data->gps_tow_ms_valid) line.millis(data->gps_tow_ms);
    line.put(',');
    if (data->utc_date_valid) line.u32(data->utc_year).put('-').u32(data->utc_month, 2).put('-').u32(data->utc_day, 2);
    line.put(',');
    if (data->utc_time_valid) {
        line.u32(data->utc_hour, 2).put(':').u32(data->utc_min, 2).put(':');
        line.fixed(std::floor(data->utc_sec * 1000) / 1000, 3, 6);
    }
    line.put(',');
    if (data->pos_mode_valid) line.u32(data->pos_mode);

    const uint8_t counts[] = {data->svs_gps_l1, data->svs_gps_l2, data->svs_glo_g1, data->svs_glo_g2,
                              data->svs_gal_e1, data->svs_gal_e2, data->svs_bds_b1, data->svs_bds_b2};
    for (const uint8_t count : counts) {
        line.put(',');
        if (count != 0) line.u32(count);
    }
    line.put(',');

    const float* const bands[][2] = {
        {data->cno_gps_l1, data->cno_gps_l2},
        {data->cno_glo_g1, data->cno_glo_g2},
        {data->cno_gal_e1, data->cno_gal_e2},
        {data->cno_bds_b1, data->cno_bds_b2},
    };
    // 236 columns, most of them empty: a local cursor keeps the commas cheap.
    char* p = line.tail();
    char* const end = line.end();
    for (size_t b = 0; b < std::size(blocks); ++b) {
        for (uint32_t i = 0; i < blocks[b].satellites; ++i) {
            p = put_cno(p, end, bands[b][0][i]);
            p = put_cno(p, end, bands[b][1][i]);
        }
    }
    line.extend_to(p);

    if (data->sbas_sv != 0)
        line.u32(data->sbas_sv).put(',').fixed(data->sbas_cno, 1);
    else
        line.put(',');
    line.crlf();
    line.write(csv_file);
    return 0;
}

uint32_t GT_GTM_CSV_TRK_Close()
{
    if (!csv_file) return 1;
    std::fclose(csv_file);
    csv_file = nullptr;
    return 0;
}
