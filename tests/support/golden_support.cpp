#include "golden_support.h"

#include <cstdlib>
#include <cstring>

#include "protocol/parser.h"
#include "support.h"

namespace testsupport {

FrameCount count_frames(const std::vector<uint8_t>& log)
{
    FrameCount out;
    size_t pos = 0;
    while (pos < log.size()) {
        uint32_t consumed = 0;
        const uint8_t* frame = nullptr;
        uint32_t msg_len = 0;
        const uint32_t r = GT_PROTO_QBP_Parser(log.data() + pos, static_cast<uint32_t>(log.size() - pos), &consumed,
                                               &frame, &msg_len);
        if (r == QBP_PARSER_NEED_MORE_DATA) {
            out.tail_bytes = static_cast<uint32_t>(log.size() - pos);
            break;
        }
        if (r == 0) {
            ++out.frames;
            out.frame_bytes += consumed;
        } else {
            ++out.bad_records;
            out.bad_bytes += consumed;
        }
        pos += consumed;
    }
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
