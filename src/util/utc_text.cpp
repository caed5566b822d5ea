#include "util/utc_text.h"

#include "util/fmt.h"
#include "util/gnss_time.h"

namespace navdigest {

char* GT_UTIL_FmtIsoUtc(char* p, char* end, int64_t unix_ms)
{
    const UtcDateTime t = unix_ms_to_utc(unix_ms);
    p = GT_UTIL_FmtU32Zero(p, end, static_cast<uint32_t>(t.year < 0 ? 0 : t.year), 4);
    p = GT_UTIL_FmtChar(p, end, '-');
    p = GT_UTIL_FmtU32Zero(p, end, t.month, 2);
    p = GT_UTIL_FmtChar(p, end, '-');
    p = GT_UTIL_FmtU32Zero(p, end, t.day, 2);
    p = GT_UTIL_FmtChar(p, end, 'T');
    p = GT_UTIL_FmtU32Zero(p, end, t.hour, 2);
    p = GT_UTIL_FmtChar(p, end, ':');
    p = GT_UTIL_FmtU32Zero(p, end, t.minute, 2);
    p = GT_UTIL_FmtChar(p, end, ':');
    p = GT_UTIL_FmtU32Zero(p, end, t.second, 2);
    p = GT_UTIL_FmtChar(p, end, '.');
    p = GT_UTIL_FmtU32Zero(p, end, t.millisecond, 3);
    return GT_UTIL_FmtChar(p, end, 'Z');
}

}  // namespace navdigest
