/*
 * Finds which output writers are not built yet. Each writer is opened and closed inside a
 * temporary working directory, and a writer counts as missing when its Open fails or leaves no
 * file behind.
 */
#include "frontend_support.h"

#include <climits>
#include <unistd.h>

#include "protocol/msglog.h"
#include "support.h"
#include "writers/csv_nav.h"
#include "writers/kml.h"
#include "writers/stats.h"

namespace testsupport {

std::string missing_writers()
{
    TempDir dir;
    char saved[PATH_MAX];
    // The writers create their files relative to the current directory, so the probe switches into
    // the temporary directory and later switches back to the saved one. Either chdir failing is
    // reported as "working directory".
    if (getcwd(saved, sizeof saved) == nullptr || chdir(dir.path().c_str()) != 0) return "working directory";
    std::string missing;
    const auto probe = [&](const char* what, const char* name, bool created) {
        if (!created || !file_exists(name)) missing += (missing.empty() ? "" : ", ") + std::string(what);
    };
    const CSV_Options csv{};
    const KML_Options kml{};
    STATS_Options stats{};
    stats.rate_hz = 10.0;
    probe("message log", "p-msg.csv", GT_PROTO_QBP_CSV_Open("p-msg.csv") == 0);
    GT_PROTO_QBP_CSV_Close();
    probe("navigation CSV", "p.csv", GT_GTM_CSV_NAV_Open("p.csv", &csv) == 0);
    GT_GTM_CSV_NAV_Close();
    probe("KML", "p.kml", GT_GTM_KML_Open("p.kml", &kml) == 0);
    GT_GTM_KML_Close();
    probe("statistics", "p-stats.txt", GT_GTM_STATS_Open("p-stats.txt", &stats) == 0);
    GT_GTM_STATS_Close();
    if (chdir(saved) != 0) return "working directory";
    return missing;
}

}  // namespace testsupport
