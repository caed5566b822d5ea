/*
 * Two checks on one assembled epoch: whether its position may enter distances, tracks and plots,
 * and which constellations its per-band satellite counts show as tracked.
 */
#include "model/records.h"

#include <cmath>

#include "util/gnss_signals.h"

namespace navdigest {

bool usable_position(const Epoch& e)
{
    if (!e.lat_lon_deg_valid) return false;
    // The comparisons are false for NaN, so NaN is out of range too.
    if (!(std::fabs(e.lat_deg) <= 90.0) || !(std::fabs(e.lon_deg) <= 180.0)) return false;
    // A position without a flagged altitude still passes; only a flagged altitude that is not
    // finite fails it.
    return !e.alt_ellips_m_valid || std::isfinite(e.alt_ellips_m);
}

uint32_t tracked_constellations(const Epoch& e)
{
    if (!e.pos_mode_valid || e.pos_mode == PositionMode::NoFix || !e.svs_tracked_valid) return 0;
    uint32_t mask = 0;
    // A nonzero count on either band sets the bit, so GPS with L1 at 0 and L2 at 5 still marks
    // GPS.
    if (e.svs_gps_l1 != 0 || e.svs_gps_l2 != 0) mask |= system_bit(GnssSystem::Gps);
    if (e.svs_glo_g1 != 0 || e.svs_glo_g2 != 0) mask |= system_bit(GnssSystem::Glonass);
    if (e.svs_gal_e1 != 0 || e.svs_gal_e2 != 0) mask |= system_bit(GnssSystem::Galileo);
    if (e.svs_bds_b1 != 0 || e.svs_bds_b2 != 0) mask |= system_bit(GnssSystem::BeiDou);
    if (e.svs_sbas != 0) mask |= system_bit(GnssSystem::Sbas);
    return mask;
}

}  // namespace navdigest
