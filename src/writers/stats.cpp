#include "writers/stats.h"

#include <clocale>
#include <cstdio>
#include <limits>

#include "util/geodesy.h"
#include "writers/stats_figures.h"

namespace {

STATS_State state;

void UpdateRange(uint8_t count, uint8_t* min, uint8_t* max)
{
    if (count < *min) {
        *min = count;
    }
    if (count > *max) {
        *max = count;
    }
}

void AddTrackedSatellites(const GTM_DataSet& epoch)
{
    const uint8_t counts[STATS_SVS_CATEGORIES] = {
        epoch.svs_tracked, epoch.svs_gps_l1, epoch.svs_gps_l2, epoch.svs_glo_g1, epoch.svs_glo_g2,
        epoch.svs_sbas,    epoch.svs_gal_e1, epoch.svs_gal_e2, epoch.svs_bds_b1, epoch.svs_bds_b2,
    };
    for (uint32_t i = 0; i < STATS_SVS_CATEGORIES; ++i) {
        STATS_SvsFigure& figure = state.data.svs_trk[i];
        UpdateRange(counts[i], &figure.min, &figure.max);
        figure.sum += counts[i];
    }
    ++state.data.svs_trk_samples;
}

// Epochs without a fix count by mode only: no distance, no satellites.
void AddPosition(const GTM_DataSet& epoch)
{
    STATS_Data& data = state.data;
    ++data.pos_cnt;
    if (epoch.pos_mode < STATS_MODE_CODES) {
        ++data.pos_mode_cnt[epoch.pos_mode];
    }
    if (epoch.pos_mode == GTM_MODE_NO_FIX) {
        return;
    }

    // The previous position goes second: the step is scaled by the cosine of
    // the previous latitude.
    if (state.prev_data_valid) {
        state.distance_traveled_m +=
            GT_UTIL_Distance_LL(epoch.lat_deg, epoch.lon_deg, state.prev_lat_deg, state.prev_lon_deg);
    }
    state.prev_lat_deg = epoch.lat_deg;
    state.prev_lon_deg = epoch.lon_deg;
    state.prev_data_valid = true;

    if (epoch.svs_tracked_valid) {
        AddTrackedSatellites(epoch);
    }
    if (epoch.svs_used_valid) {
        UpdateRange(epoch.svs_used, &data.svs_used_min, &data.svs_used_max);
        data.svs_used_sum += epoch.svs_used;
        ++data.svs_used_samples;
    }
}

}  // namespace

const STATS_State& GT_GTM_STATS_State() { return state; }

uint32_t GT_GTM_STATS_Open(const char* path, const STATS_Options* options)
{
    std::setlocale(LC_NUMERIC, "C");
    FILE* const file = std::fopen(path, "wb");
    if (file == nullptr) {
        return 1;
    }
    GT_GTM_STATS_Close();

    state = {};
    state.stats_file = file;
    state.options = *options;
    state.options.title[STATS_TITLE_LEN - 1] = '\0';

    STATS_Data& data = state.data;
    for (STATS_SvsFigure& figure : data.svs_trk) {
        figure.min = 255;
    }
    data.svs_used_min = 255;
    data.sog_min_mps = std::numeric_limits<double>::max();
    return 0;
}

uint32_t GT_GTM_STATS_Add(const GTM_DataSet* epoch)
{
    STATS_Data& data = state.data;

    if (epoch->gps_tow_ms_valid) {
        if (!data.tow_valid) {
            data.first_tow_ms = epoch->gps_tow_ms;
            data.tow_valid = true;
        }
        data.last_tow_ms = epoch->gps_tow_ms;
    } else if (!data.tow_valid) {
        ++data.msgs_before_valid_tow;
    }

    // The position mode decides, not the latitude/longitude flag.
    if (epoch->pos_mode_valid) {
        AddPosition(*epoch);
    }

    if (epoch->hdg_mode_valid) {
        ++data.hdg_cnt;
        if (epoch->hdg_mode < STATS_MODE_CODES) {
            ++data.hdg_mode_cnt[epoch->hdg_mode];
            ++data.hdg_mode_total;
        }
    }

    if (epoch->ins_mode_valid && epoch->ins_mode == 1) {
        ++data.ins_used_cnt;
    }

    if (epoch->sog_mps_valid) {
        ++data.spd_cnt;
        if (epoch->sog_mps < data.sog_min_mps) {
            data.sog_min_mps = epoch->sog_mps;
        }
        if (epoch->sog_mps > data.sog_max_mps) {
            data.sog_max_mps = epoch->sog_mps;
        }
        data.sog_valid = true;
    }
    return 0;
}

uint32_t GT_GTM_STATS_Close()
{
    if (state.stats_file == nullptr) {
        return 1;
    }
    std::fclose(state.stats_file);
    state.stats_file = nullptr;
    return 0;
}
