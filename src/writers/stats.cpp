/*
 * StatsAccumulator folds each epoch into one stats::Data: the epoch count, first and last TOW,
 * position and heading mode tables, satellite ranges and sums, speed extremes, distance travelled,
 * UTC ends and the largest correction age. StatisticsReport either owns an accumulator and feeds
 * it every epoch, or reads an accumulator shared by the conversion and ignores its epochs. Minimum
 * fields start at their largest value so that the first sample replaces them.
 */
#include "writers/stats.h"

#include <cmath>
#include <limits>

#include "util/geodesy.h"

namespace navdigest {

namespace {

void update_range(uint8_t count, uint8_t* min, uint8_t* max)
{
    if (count < *min) *min = count;
    if (count > *max) *max = count;
}

stats::Utc epoch_utc(const Epoch& epoch)
{
    return {epoch.utc_year, epoch.utc_month, epoch.utc_day, epoch.utc_hour, epoch.utc_min, epoch.utc_sec};
}

}  // namespace

StatsAccumulator::StatsAccumulator()
{
    // The maxima start at 0 because data_ is zero-initialised; a category with no sample keeps 255
    // as its minimum, so readers go by svs_trk_samples.
    for (stats::SvsFigure& figure : data_.svs_trk) figure.min = 255;
    data_.svs_used_min = 255;
    // The sentinel is never printed as such: sog_valid tells whether any finite speed came.
    data_.sog_min_mps = std::numeric_limits<double>::max();
}

void StatsAccumulator::add_tracked_satellites(const Epoch& epoch)
{
    // The order must match stats::SvsCategory, which names these same slots.
    const uint8_t counts[stats::SVS_CATEGORIES] = {
        epoch.svs_tracked, epoch.svs_gps_l1, epoch.svs_gps_l2, epoch.svs_glo_g1, epoch.svs_glo_g2,
        epoch.svs_sbas,    epoch.svs_gal_e1, epoch.svs_gal_e2, epoch.svs_bds_b1, epoch.svs_bds_b2,
    };
    for (uint32_t i = 0; i < stats::SVS_CATEGORIES; ++i) {
        stats::SvsFigure& figure = data_.svs_trk[i];
        update_range(counts[i], &figure.min, &figure.max);
        figure.sum += counts[i];
    }
    ++data_.svs_trk_samples;
}

// Epochs without a fix count by mode only: no distance, no satellites.
void StatsAccumulator::add_position(const Epoch& epoch)
{
    stats::Data& data = data_;
    // pos_cnt counts every epoch with a valid mode, no fix included. Codes of 10 and above enter
    // pos_cnt but no slot of the table.
    ++data.pos_cnt;
    if (mode_code(epoch.pos_mode) < stats::MODE_CODES) ++data.pos_mode_cnt[mode_code(epoch.pos_mode)];
    if (epoch.pos_mode == PositionMode::NoFix) return;

    // The previous position goes second: the step is scaled by the cosine of
    // the previous latitude. A position off the globe is skipped: the next
    // step starts from the last usable one.
    if (usable_position(epoch)) {
        // The first usable position only sets the previous point; the distance grows from the
        // second one on.
        if (data.prev_position_valid) {
            data.distance_traveled_m +=
                geo::horizontal_distance(epoch.lat_deg, epoch.lon_deg, data.prev_lat_deg, data.prev_lon_deg);
        }
        data.prev_lat_deg = epoch.lat_deg;
        data.prev_lon_deg = epoch.lon_deg;
        data.prev_position_valid = true;
    }

    // These figures are reached only for epochs with a fix, since no-fix epochs return above.
    if (epoch.svs_tracked_valid) add_tracked_satellites(epoch);
    if (epoch.svs_used_valid) {
        update_range(epoch.svs_used, &data.svs_used_min, &data.svs_used_max);
        data.svs_used_sum += epoch.svs_used;
        ++data.svs_used_samples;
    }
}

void StatsAccumulator::epoch(const Epoch& epoch)
{
    stats::Data& data = data_;
    ++data.epochs;

    if (epoch.gps_tow_ms_valid) {
        // The first valid TOW is kept for good, while the last is overwritten by each later one.
        if (!data.tow_valid) {
            data.first_tow_ms = epoch.gps_tow_ms;
            data.tow_valid = true;
        }
        data.last_tow_ms = epoch.gps_tow_ms;
    } else if (!data.tow_valid) {
        ++data.msgs_before_valid_tow;
    }

    // The position mode decides, not the latitude/longitude flag.
    if (epoch.pos_mode_valid) add_position(epoch);

    if (epoch.hdg_mode_valid) {
        ++data.hdg_cnt;
        // hdg_cnt counts every valid heading mode, while hdg_mode_total counts only the codes that
        // have a slot in the table.
        if (mode_code(epoch.hdg_mode) < stats::MODE_CODES) {
            ++data.hdg_mode_cnt[mode_code(epoch.hdg_mode)];
            ++data.hdg_mode_total;
        }
    }

    if (epoch.ins_mode_valid && epoch.ins_mode == 1) ++data.ins_used_cnt;

    if (epoch.sog_mps_valid) {
        ++data.spd_cnt;
        // An infinite speed is counted as a message but is no extreme.
        if (std::isfinite(epoch.sog_mps)) {
            if (epoch.sog_mps < data.sog_min_mps) data.sog_min_mps = epoch.sog_mps;
            if (epoch.sog_mps > data.sog_max_mps) data.sog_max_mps = epoch.sog_mps;
            data.sog_valid = true;
        }
    }

    if (epoch.utc_date_valid && epoch.utc_time_valid) {
        // The first UTC is taken once, and both date and time must be valid.
        if (!data.utc_valid) data.utc_first = epoch_utc(epoch);
        data.utc_last = epoch_utc(epoch);
        data.utc_valid = true;
    }
    // The first finite age is taken whatever its value; after that only a larger one replaces it.
    // For example, ages 1.5, inf and 0.8 leave 1.5.
    if (epoch.corr_age_s_valid && std::isfinite(epoch.corr_age_s) &&
        (!data.corr_age_valid || epoch.corr_age_s > data.corr_age_max_s)) {
        data.corr_age_max_s = epoch.corr_age_s;
        data.corr_age_valid = true;
    }
}

StatisticsReport::StatisticsReport(const Options& options)
    : options_(options), own_(std::make_unique<StatsAccumulator>()), stats_(own_.get())
{
}

StatisticsReport::StatisticsReport(const Options& options, const StatsAccumulator& shared)
    : options_(options), stats_(&shared)
{
}

bool StatisticsReport::open(const char* path)
{
    // Opening only creates the file; nothing is written to it here.
    return file_.create(path);
}

void StatisticsReport::epoch(const Epoch& epoch)
{
    if (own_) own_->epoch(epoch);
}

}  // namespace navdigest
