#include "model/records.h"

namespace navdigest {

uint32_t tracked_constellations(const Epoch& e)
{
    if (!e.pos_mode_valid || e.pos_mode == GTM_MODE_NO_FIX || !e.svs_tracked_valid) return 0;
    uint32_t mask = 0;
    if (e.svs_gps_l1 != 0 || e.svs_gps_l2 != 0) mask |= GT_CONST_GPS;
    if (e.svs_glo_g1 != 0 || e.svs_glo_g2 != 0) mask |= GT_CONST_GLONASS;
    if (e.svs_gal_e1 != 0 || e.svs_gal_e2 != 0) mask |= GT_CONST_GALILEO;
    if (e.svs_bds_b1 != 0 || e.svs_bds_b2 != 0) mask |= GT_CONST_BEIDOU;
    if (e.svs_sbas != 0) mask |= GT_CONST_SBAS;
    return mask;
}

}  // namespace navdigest
