/*
 * Helpers for the golden comparisons. count_frames reduces parse_log's result to counts,
 * normalise_icon_urls makes KML text independent of where the icons are kept, and golden_dir and
 * update_golden find the expected files and say whether they should be rewritten.
 */
#include "golden_support.h"

#include <cstdlib>
#include <cstring>

#include "support.h"

namespace testsupport {

FrameCount count_frames(const std::vector<uint8_t>& log)
{
    const ParsedLog parsed = parse_log(log);
    FrameCount out;
    out.frames = static_cast<uint32_t>(parsed.frames.size());
    out.frame_bytes = static_cast<uint32_t>(parsed.frame_bytes);
    out.bad_records = parsed.bad_records;
    out.bad_bytes = static_cast<uint32_t>(parsed.bad.size());
    out.tail_bytes = parsed.tail;
    return out;
}

std::string normalise_icon_urls(const std::string& kml)
{
    std::string out;
    size_t pos = 0;
    for (;;) {
        const size_t open = kml.find("<href>", pos);
        if (open == std::string::npos) break;
        const size_t start = open + 6;
        const size_t close = kml.find("</href>", start);
        const size_t slash = kml.rfind('/', close);
        if (close == std::string::npos || slash == std::string::npos || slash < start) break;
        out.append(kml, pos, start - pos);
        out += "@ICONS@";
        pos = slash;
    }
    out.append(kml, pos, std::string::npos);
    return out;
}

std::string golden_dir()
{
    return source_dir() + "/tests/data/golden";
}

bool update_golden()
{
    const char* v = std::getenv("NAVDIGEST_UPDATE_GOLDEN");
    return v != nullptr && std::strcmp(v, "1") == 0;
}

}  // namespace testsupport
