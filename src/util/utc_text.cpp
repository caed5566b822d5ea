/*
 * Writes a date-time as zero-padded fields and separators. Each fmt call starts at the pointer the
 * previous one returned, so text that does not fit is cut at end, and the returned pointer marks
 * where writing stopped.
 */
#include "util/utc_text.h"

#include "util/fmt.h"
#include "util/gnss_time.h"

namespace navdigest {

char* fmt::iso_utc(char* p, char* end, int64_t unix_ms)
{
    const UtcDateTime t = unix_ms_to_utc(unix_ms);
    // A negative year prints as 0000.
    p = fmt::u32_zero(p, end, static_cast<uint32_t>(t.year < 0 ? 0 : t.year), 4);
    p = fmt::chr(p, end, '-');
    p = fmt::u32_zero(p, end, t.month, 2);
    p = fmt::chr(p, end, '-');
    p = fmt::u32_zero(p, end, t.day, 2);
    p = fmt::chr(p, end, 'T');
    p = fmt::u32_zero(p, end, t.hour, 2);
    p = fmt::chr(p, end, ':');
    p = fmt::u32_zero(p, end, t.minute, 2);
    p = fmt::chr(p, end, ':');
    p = fmt::u32_zero(p, end, t.second, 2);
    p = fmt::chr(p, end, '.');
    p = fmt::u32_zero(p, end, t.millisecond, 3);
    return fmt::chr(p, end, 'Z');
}

}  // namespace navdigest
