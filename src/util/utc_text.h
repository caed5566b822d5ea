// UTC times as ISO 8601 text, from Unix milliseconds (util/gnss_time.h).
#pragma once

#include <cstdint>

namespace navdigest::fmt {

// "2024-12-18T11:59:42.000Z", 24 characters (years 0 to 9999).
constexpr int ISO_UTC_LEN = 24;
char* iso_utc(char* p, char* end, int64_t unix_ms);

}  // namespace navdigest::fmt
