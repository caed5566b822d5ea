// What the epoch assembler adds to the epochs and inertial lines for the
// reports that ask for it (Report::streams()): the time of every record on
// one continuous axis, every tracked signal of an epoch without the tracking
// CSV's column limits, and the last known azimuth and elevation of every
// satellite. Nothing of it is gathered unless a report asks.
#pragma once

#include <cstdint>

#include "util/gnss_signals.h"

namespace navdigest {

// Where a record's GPS week comes from.
enum class WeekSource : uint8_t {
    None,     // no week known yet
    Message,  // the epoch's own GPS TIME
    Carried,  // the week of the last epoch that had one (for an inertial
              // line: of the epoch being put together, else of the last),
              // one more when the time of week lies more than half a week
              // below that epoch's (a rollover), one less when more than
              // half a week above it
    Utc,      // no week known yet: from the epoch's UTC date and time and
              // its time of week
};

// Where a record's UTC time comes from.
enum class UtcSource : uint8_t {
    None,       // no time at all
    Message,    // the epoch's UTC TIME (when its fields make a date and time)
    GpsLog,     // GPS week and time of week less the GPS - UTC offset that
                // the log's UTC TIME messages showed last
    GpsTable,   // the same before any UTC TIME: the offset from the table of
                // leap seconds (util/gnss_time.h)
};

// The time of an epoch or of an inertial line.
struct RecordTime {
    bool gps_week_valid;
    uint32_t gps_week;
    WeekSource week_source;
    // The record's own time of week: the epoch's gps_tow_ms, the inertial
    // line's sample time.
    bool gps_tow_ms_valid;
    uint32_t gps_tow_ms;
    // Milliseconds of the Unix clock (UTC since 1970-01-01, leap seconds not
    // counted): one axis for the whole log, continuous across a GPS week
    // rollover (util/gnss_time.h); it stands still during an inserted leap
    // second where the UTC TIME or the table gives the time. A UTC TIME's
    // seconds are rounded to the millisecond, where the navigation CSV cuts
    // them: 32.2999999 s is 32.300 here and "32.299" there.
    bool utc_valid;
    int64_t utc_ms;
    UtcSource utc_source;
    // GPS - UTC in seconds: the offset subtracted for GpsLog and GpsTable;
    // for Message the offset learnt so far (this epoch's own when it showed
    // a whole one), else the table's. Meaningful with utc_valid.
    int32_t gps_utc_offset_s;
};

// One signal of an epoch that the tracking messages (TRK STATE, MEAS STATE,
// TRK STATE DEP B) reported above 10 dB-Hz.
struct TrackedSignal {
    GnssSystem system;  // of the code
    uint8_t code;       // the signal code 0-20: gnss_signal_name(), gnss_band_name()
    // The satellite number as the message gives it (PRN; SBAS 120-158;
    // BeiDou and Galileo without the tracking CSV's limit of 36). GLONASS:
    // the number TRK STATE gives beside its frequency channel, or a MEAS STATE
    // number outside 93-106; 0 when the message gives none (MEAS STATE 93-106).
    uint8_t sat;
    // GLONASS only: the tracking CSV's slot 1-14 (TRK STATE's frequency
    // channel, or MEAS STATE's satellite 93-106 less 92); 0 when there is none.
    uint8_t glo_slot;
    float cn0_dbhz;
};

// 85 entries fill a MEAS STATE message and an epoch may bring several; this
// holds five constellations of 50 satellites on more than one band.
constexpr uint32_t TRACKED_SIGNALS_MAX = 256;

// The signals of one epoch in the order they first came. A signal is one
// satellite (GLONASS: one slot, else one satellite number) on one code; a
// later message of the epoch that reports it again replaces its C/N0, and
// a message that leaves it out does not remove it, as in the epoch's C/N0
// arrays.
struct TrackedSignals {
    uint16_t count;
    uint16_t dropped;  // entries of new signals beyond the capacity, left out
    TrackedSignal signals[TRACKED_SIGNALS_MAX];
};

// The last known direction of one satellite, from SV AZ EL.
struct SkyPosition {
    GnssSystem system;  // of the message's signal code
    uint8_t sat;        // as SV AZ EL gives it (GLONASS usually 93-106, as MEAS STATE)
    uint16_t az_deg;    // degrees in steps of 2 (the message's unit), 0-358 when sound
    int8_t el_deg;
    // Whether an SV AZ EL of this epoch gave it; otherwise it is older.
    bool updated;
    // When it came (Unix milliseconds): the UTC time of the epoch it came
    // in, or of the last epoch with a time before that one when its own had
    // none.
    bool utc_valid;
    int64_t utc_ms;
};

// 63 entries fill one SV AZ EL message; the five constellations have about
// 200 satellite numbers in use.
constexpr uint32_t SKY_VIEW_MAX = 256;

// Every satellite that SV AZ EL has given since the input began, in the order
// they first came, each with its last position. Positions are never removed
// (a satellite that set keeps its last one): compare utc_ms with the epoch's
// time to judge their age. A satellite crosses the sky by about half a
// degree a minute, so a position up to 5 minutes old is good for a sky plot
// (the message's own step is 2 degrees); to tag a measurement with its
// direction, take positions up to about 60 s old, as a receiver sends them
// every second or few.
struct SkyView {
    uint16_t count;
    uint16_t dropped;  // entries of new satellites beyond the capacity, left out
    SkyPosition sats[SKY_VIEW_MAX];
    // 1 + the index into sats, by system and satellite number; 0 for none.
    uint16_t index[GNSS_SYSTEM_COUNT][256];

    const SkyPosition* find(GnssSystem system, uint8_t sat) const;
    // The position of a tracked signal's satellite. GLONASS: by its number
    // when the tracking message gave one, else (or when that has none) by
    // the MEAS STATE number 92 + slot.
    const SkyPosition* find(const TrackedSignal& signal) const;
};

// Handed with each epoch to the reports that ask for any part. The time is
// always there; signals and sky are null unless some report asked for them.
struct EpochDetail {
    const RecordTime* time;
    const TrackedSignals* signals;
    const SkyView* sky;
};

}  // namespace navdigest
