/*
 * Compares receiver epochs with a reference trajectory and accumulates the errors. compare_epoch
 * keeps only epochs with a fix, a usable position and a GPS time. It then looks up the truth with
 * the caller's cursor and, on a match, computes the east/north/up error through ECEF coordinates.
 * AccuracyAccumulator::add counts every such epoch and tallies unmatched ones by reason. It feeds
 * matched errors into the overall group and, for a mode code below ACCURACY_MODES, into a per-mode
 * group created on first use.
 */
#include "model/accuracy.h"

#include <cmath>
#include <limits>

#include "util/geodesy.h"
#include "util/gnss_time.h"

namespace navdigest {

namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

}  // namespace

bool has_fix(const Epoch& epoch)
{
    return epoch.pos_mode_valid && epoch.pos_mode != PositionMode::NoFix && usable_position(epoch);
}

bool record_gps_us(const RecordTime& time, int64_t& gps_us)
{
    if (!time.gps_week_valid || !time.gps_tow_ms_valid) return false;
    // The cast to int64_t comes before the multiply, so week times milliseconds per week plus time
    // of week is computed in 64 bits; the final times 1000 turns milliseconds into microseconds.
    gps_us = (static_cast<int64_t>(time.gps_week) * GPS_WEEK_MILLIS + time.gps_tow_ms) * 1000;
    return true;
}

EpochError epoch_error(double lat_deg, double lon_deg, bool height_valid, double height_m, const ReferenceMatch& truth)
{
    // Without a height of its own the receiver is put at the truth's: the
    // horizontal error stays what it is.
    double rx[3];
    double ref[3];
    geo::lla_to_ecef(lat_deg, lon_deg, height_valid ? height_m : truth.height_m, rx);
    geo::lla_to_ecef(truth.lat_deg, truth.lon_deg, truth.height_m, ref);
    // The difference is taken in ECEF and rotated into the local frame at the truth's latitude and
    // longitude, so east, north and up are relative to the true position.
    const double delta[3] = {rx[0] - ref[0], rx[1] - ref[1], rx[2] - ref[2]};
    double enu[3];
    geo::ecef_delta_to_enu(delta, truth.lat_deg, truth.lon_deg, enu);

    EpochError e{};
    e.east_m = enu[0];
    e.north_m = enu[1];
    e.horizontal_m = std::hypot(enu[0], enu[1]);
    e.up_valid = height_valid;
    if (height_valid) {
        e.up_m = enu[2];
        e.three_d_m = std::sqrt(e.horizontal_m * e.horizontal_m + enu[2] * enu[2]);
    }
    e.along_valid = truth.moving;
    if (truth.moving) {
        e.along_m = enu[0] * truth.dir_east + enu[1] * truth.dir_north;
        // Along projects the error on the travel direction; cross uses that direction turned a
        // quarter to the right. Example: travelling north (dir_east 0, dir_north 1) with the
        // receiver 2 m east gives along 0, cross +2.
        e.cross_m = enu[0] * truth.dir_north - enu[1] * truth.dir_east;
    }
    return e;
}

bool compare_epoch(const Reference& reference, size_t& cursor, const Epoch& epoch, const RecordTime& time,
                   EpochComparison& out)
{
    if (!has_fix(epoch) || !record_gps_us(time, out.gps_us)) return false;
    out.truth = reference.at(out.gps_us, cursor);
    if (out.truth.result == MatchResult::Matched) {
        // The height must also be finite; a NaN or infinite height is treated as absent.
        const bool height = epoch.alt_ellips_m_valid && std::isfinite(epoch.alt_ellips_m);
        out.error = epoch_error(epoch.lat_deg, epoch.lon_deg, height, epoch.alt_ellips_m, out.truth);
    }
    return true;
}

double MeanRms::mean() const
{
    return count == 0 ? nan : sum / static_cast<double>(count);
}

double MeanRms::rms() const
{
    return count == 0 ? nan : std::sqrt(sum_sq / static_cast<double>(count));
}

void AccuracyGroup::add(const EpochError& error, bool ehpe_valid, double ehpe_m)
{
    horizontal.add(error.horizontal_m);
    east.add(error.east_m);
    north.add(error.north_m);
    if (error.up_valid) {
        // vertical holds the magnitude for percentiles, while up keeps the sign for the bias.
        vertical.add(std::fabs(error.up_m));
        three_d.add(error.three_d_m);
        up.add(error.up_m);
    }
    if (error.along_valid) {
        along.add(error.along_m);
        cross.add(error.cross_m);
    }
    if (ehpe_valid) {
        ++with_ehpe;
        // Strictly larger: an error equal to the EHPE counts as within it.
        if (error.horizontal_m > ehpe_m) ++beyond_ehpe;
    }
}

double AccuracyGroup::twice_drms() const
{
    // Example: horizontal errors of 3 m and 4 m give an RMS of sqrt(12.5) ≈ 3.54 m and a 2DRMS of
    // ≈ 7.07 m.
    return 2.0 * horizontal.moments.rms();
}

double AccuracyGroup::beyond_ehpe_share() const
{
    return with_ehpe == 0 ? nan : static_cast<double>(beyond_ehpe) / static_cast<double>(with_ehpe);
}

void AccuracyAccumulator::add(uint8_t mode, MatchResult result, const EpochError& error, bool ehpe_valid, double ehpe_m)
{
    // Counted before the match test, so with_fix equals matched plus all unmatched reasons.
    ++with_fix_;
    if (result != MatchResult::Matched) {
        ++unmatched_[static_cast<size_t>(result)];
        return;
    }
    all_.add(error, ehpe_valid, ehpe_m);
    if (mode >= ACCURACY_MODES) return;
    // A group is allocated at its mode's first matched epoch, which is why mode() returns null for
    // a mode never seen.
    if (!modes_[mode]) modes_[mode] = std::make_unique<AccuracyGroup>();
    modes_[mode]->add(error, ehpe_valid, ehpe_m);
}

}  // namespace navdigest
