/*
 * Tests, in whole seconds, whether a time of week lies in a TowRange.
 */
#include "model/options.h"

namespace navdigest {

bool tow_in_range(const TowRange& range, uint32_t tow_ms)
{
    const uint32_t s = tow_ms / 1000;
    if (range.end_s < range.begin_s) return s >= range.begin_s || s < range.end_s;
    return s >= range.begin_s && s < range.end_s;
}

}  // namespace navdigest
