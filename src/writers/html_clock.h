// The UTC time of the records of a log, for the HTML page's time axis: Unix
// time in milliseconds, continuous across GPS week rollovers.
//
// An epoch with a UTC date and time is placed by them. Otherwise its GPS week
// and time of week are taken minus the GPS-UTC offset: the last offset seen
// between an epoch's GPS and UTC time, 18 s before any is seen. An epoch
// without a week takes the last week seen, the next one when its time of week
// lies more than half a week below the last one (a rollover). An inertial
// sample has only a time of week: it takes the week of the epochs around it
// the same way.
#pragma once

#include <cstdint>

#include "model/records.h"

namespace navdigest {

constexpr int64_t GPS_EPOCH_UNIX_MS = 315964800000;  // 1980-01-06 00:00:00 UTC

// Days from 1970-01-01 to the date of the proleptic Gregorian calendar.
int64_t days_from_civil(int64_t year, uint32_t month, uint32_t day);

class RecordClock {
public:
    struct Placed {
        int64_t utc_ms;
        bool week_known;  // the GPS week below is known
        uint32_t week;
    };

    // Places an epoch; false when it has no time of week, or neither a week
    // nor a UTC date has been seen yet.
    bool epoch(const Epoch& e, Placed& placed);
    // Places a time of week near the last epoch's; false before any week.
    bool sample(uint32_t tow_ms, int64_t& utc_ms) const;

private:
    bool week_known_ = false;
    uint32_t week_ = 0;
    uint32_t tow_ms_ = 0;
    int64_t offset_ms_ = 18000;  // GPS time minus UTC
};

}  // namespace navdigest
