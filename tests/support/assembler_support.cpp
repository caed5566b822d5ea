#include "assembler_support.h"

#include <stdexcept>

#include "writers/csv_ins.h"
#include "writers/csv_trk.h"
#include "writers/kml.h"
#include "writers/plt_series.h"
#include "writers/plt_trj.h"
#include "writers/stats.h"

namespace testsupport {

EpochWriters::EpochWriters(const TempDir& dir, const CSV_Options& csv)
    : nav_path_(dir.file("run.csv")), ins_path_(dir.file("run-ins.csv"))
{
    const std::string input = dir.file("run.qbp");
    const KML_Options kml{};
    const STATS_Options stats{};
    const PLT_Options plt{};
    open_ = true;
    const bool failed = GT_GTM_CSV_NAV_Open(nav_path_.c_str(), &csv) != 0 ||
                        GT_GTM_CSV_TRK_Open(dir.file("run-trk.csv").c_str(), &csv) != 0 ||
                        GT_GTM_CSV_INS_Open(ins_path_.c_str(), &csv) != 0 ||
                        GT_GTM_KML_Open(dir.file("run.kml").c_str(), &kml) != 0 ||
                        GT_GTM_STATS_Open(dir.file("run-stats.txt").c_str(), &stats) != 0 ||
                        GT_GTM_PLT_TRJ_Open(dir.file("run-trj.plt").c_str(), input.c_str(), &plt) != 0 ||
                        GT_GTM_PLT_ALT_Open(dir.file("run-alt.plt").c_str(), input.c_str(), &plt) != 0 ||
                        GT_GTM_PLT_BSLN_Open(dir.file("run-bsln.plt").c_str(), input.c_str(), &plt) != 0 ||
                        GT_GTM_PLT_BSLN_TRJ_Open(dir.file("run-bsln-trj.plt").c_str(), input.c_str(), &plt) != 0 ||
                        GT_GTM_PLT_SPD_Open(dir.file("run-spd.plt").c_str(), input.c_str(), &plt) != 0 ||
                        GT_GTM_PLT_SVS_Open(dir.file("run-svs.plt").c_str(), input.c_str(), &plt) != 0 ||
                        GT_GTM_PLT_CORR_AGE_Open(dir.file("run-corr-age.plt").c_str(), input.c_str(), &plt) != 0;
    if (failed) {
        close();
        throw std::runtime_error("cannot open the writers");
    }
}

EpochWriters::~EpochWriters()
{
    close();
}

void EpochWriters::close()
{
    if (!open_) return;
    open_ = false;
    GT_GTM_CSV_NAV_Close();
    GT_GTM_CSV_TRK_Close();
    GT_GTM_CSV_INS_Close();
    GT_GTM_KML_Close();
    GT_GTM_PLT_TRJ_Close();
    GT_GTM_PLT_ALT_Close();
    GT_GTM_PLT_BSLN_Close();
    GT_GTM_PLT_BSLN_TRJ_Close();
    GT_GTM_PLT_SPD_Close();
    GT_GTM_PLT_SVS_Close();
    GT_GTM_PLT_CORR_AGE_Close();
    GT_GTM_STATS_Close();
}

std::vector<std::string> csv_fields(const std::string& line)
{
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        const size_t comma = line.find(',', start);
        fields.push_back(line.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) return fields;
        start = comma + 1;
    }
}

std::vector<std::vector<std::string>> csv_rows(const std::string& path)
{
    std::vector<std::vector<std::string>> rows;
    const std::vector<std::string> lines = split_lines(read_file(path));
    for (size_t i = 1; i < lines.size(); ++i) rows.push_back(csv_fields(lines[i]));
    return rows;
}

}  // namespace testsupport
