// Navigation CSV: one line of 29 columns per epoch.
#pragma once

#include <cstdint>

#include "model/file_report.h"
#include "model/options.h"

namespace navdigest {

class NavCsvReport : public FileReport {
public:
    explicit NavCsvReport(const Options& options);

    void epoch(const Epoch& epoch) override;

private:
    void write_head() override;

    void put_delta_tow(TextBuilder& line, const Epoch& e);
    void put_delta_pos(TextBuilder& line, const Epoch& e) const;
    void store_position(const Epoch& e);

    const double heading_offset_deg_;  // added to the heading before it is printed
    bool prev_gps_tow_ms_valid_ = false;
    uint32_t prev_gps_tow_ms_ = 0;
    bool prev_lat_lon_deg_valid_ = false;
    double prev_lat_deg_ = 0.0;
    double prev_lon_deg_ = 0.0;
    bool prev_alt_ellips_m_valid_ = false;
    double prev_alt_ellips_m_ = 0.0;
};

}  // namespace navdigest
