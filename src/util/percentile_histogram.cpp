/*
 * Each added value goes into the bin that bin_of picks, and the count, smallest and largest value
 * are kept beside the bins. A percentile walks the bins from the bottom until the running count
 * reaches the wanted rank, and returns that bin's bin_value.
 */
#include "util/percentile_histogram.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace navdigest {

namespace {

const double log_ratio = std::log(PercentileHistogram::LOG_RATIO);

}  // namespace

PercentileHistogram::PercentileHistogram() : counts_(std::make_unique<uint64_t[]>(BINS)) {}

uint32_t PercentileHistogram::bin_of(double value)
{
    if (value < LOG_START_M) return std::min(LINEAR_BINS - 1, static_cast<uint32_t>(value / LINEAR_WIDTH_M));
    // Example: 2.5 m gives log(2.5) / log(1.001), about 916.7, floor 916, so bin 1916.
    const double k = std::floor(std::log(value / LOG_START_M) / log_ratio);
    // Negated so that an infinite value, or a NaN k, also falls into the last bin.
    if (!(k < LOG_BINS)) return BINS - 1;
    return LINEAR_BINS + static_cast<uint32_t>(k);
}

double PercentileHistogram::bin_value(uint32_t bin)
{
    if (bin < LINEAR_BINS) return (bin + 0.5) * LINEAR_WIDTH_M;
    if (bin >= BINS - 1) return std::numeric_limits<double>::infinity();
    return LOG_START_M * std::pow(LOG_RATIO, (bin - LINEAR_BINS) + 0.5);
}

void PercentileHistogram::add(double value)
{
    if (!(value >= 0.0)) return;
    ++counts_[bin_of(value)];
    if (count_ == 0 || value < min_) min_ = value;
    if (count_ == 0 || value > max_) max_ = value;
    ++count_;
}

double PercentileHistogram::percentile(double fraction) const
{
    if (count_ == 0) return std::numeric_limits<double>::quiet_NaN();
    const double wanted = std::ceil(fraction * static_cast<double>(count_));
    // Example: 0.95 of 10 values wants rank ceil(9.5) = 10. The clamp keeps the rank within 1 to
    // count, even for a fraction of zero or above one.
    const uint64_t rank = std::clamp<uint64_t>(static_cast<uint64_t>(std::max(wanted, 1.0)), 1, count_);
    uint64_t seen = 0;
    for (uint32_t bin = 0; bin < BINS; ++bin) {
        seen += counts_[bin];
        if (seen >= rank) return std::clamp(bin_value(bin), min_, max_);
    }
    return max_;
}

}  // namespace navdigest
