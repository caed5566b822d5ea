#include "frontend/cli.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "platform/plm.h"

namespace {

constexpr int KEY_ESC = 27;

// The help text after the -r line; each entry gets one line end.
const char* const usage_txt[] = {
    "  -kr rate              KML file output rate [Hz]. Can be 1, 2, 5 or 10.",
    "  -b                    Display base station position in KML file.",
    "  -hm                   Heading mode.",
    "  -ho offset            Heading offset [deg]. Default 0. Range: -180 to 180 deg.",
    "  -tow begin end        TOW range [begin,end) for output [s].",
    "  -t title              Title for the output files. Max 20 chars.",
    "  -gicons               Use Google original icons in KML.",
    "  -ig                   Ignore position and speed messages with INS flag cleared.",
    "  -ii                   Ignore position and speed messages with INS flag set.",
    "",
    "Output Files:           Files are saved in the current directory or in sub-directory if -tow option is used.",
    "  filename.csv          Navigation data in CSV format.",
    "  filename-trk.csv      Tracking data in CSV format.",
    "  filename-ins.csv      Inertial sensors data in CSV format.",
    "  filename-msg.csv      All messages in CSV format.",
    "  filename.kml          Trajectory in Google Earth format.",
    "  filename-alt.plt      Altitude graph in gnuplot format.",
    "  filename-bsln.plt     RTK baseline graph in gnuplot format.",
    "  filename-bsln-trj.plt RTK baseline trajectory graph in gnuplot format.",
    "  filename-corr-age.plt Corrections age graph in gnuplot format.",
    "  filename-spd.plt      Speed graph in gnuplot format.",
    "  filename-svs.plt      Used satellites graph in gnuplot format.",
    "  filename-trj.plt      Trajectory graph in gnuplot format.",
    "  filename-trk.plt      Tracked satellites graph in gnuplot format. filename-trk.csv required in the same "
    "directory.",
    "  filename-trk-xxx.plt  Tracked satellites signal level in gnuplot format. One file per constellation. "
    "filename-trk.csv required in the same directory.",
    "  filename-stats.txt    General statistic information.",
    "",
};

}  // namespace

int Usage()
{
    std::printf("Usage:\n");
    std::printf("  %s [options] filename[.ext]\n", GT_PROGRAM_NAME);
    std::printf("    filename            QBP binary or QBP JSON input file. Wildcards are allowed. Default extensions "
                "are .qbp and .qbp.json.\n\n");
    std::printf("Options:\n");
    std::printf("  -r rate               Override solution data rate [Hz]. Default %.1f Hz.\n", GT_DEFAULT_RATE_HZ);
    for (const char* line : usage_txt) std::printf("%s\n", line);
    return 0;
}

uint8_t ProgressIndicator(double percent)
{
    if (percent >= 100.0) {
        std::printf("\b\b\b\b\b     \b\b\b\b\b");
    } else {
        std::printf("\b\b\b\b\b(%2.0f%%)", std::floor(percent));
    }
    std::fflush(stdout);

    GT_PLM_OS_SYS_KbNoEcho(1);
    if (GT_PLM_OS_SYS_KbHit() && std::getchar() == KEY_ESC) {
        std::printf(" - aborted\n");
        std::fflush(stdout);
        GT_PLM_OS_SYS_KbNoEcho(0);
        return 1;
    }
    GT_PLM_OS_SYS_KbNoEcho(0);
    return 0;
}

int GT_FormatCut(char* buf, size_t size, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int length = std::vsnprintf(buf, size, format, args);
    va_end(args);
    return length;
}
