// Percentiles of a stream of non-negative values (error magnitudes in
// metres) in memory that does not grow with the stream: a fixed histogram of
// 1 mm bins up to 1 m and bins whose edges grow by the ratio 1.001 from there
// up to 10^8 m. A percentile is the middle of the bin that holds the value of
// its rank (the geometric middle of a growing bin), kept within the smallest
// and largest value seen, so it lies within 0.5 mm (below 1 m) or 0.05 %
// (above) of the exact one.
#pragma once

#include <cstdint>
#include <memory>

namespace navdigest {

class PercentileHistogram {
public:
    static constexpr uint32_t LINEAR_BINS = 1000;       // 1 mm wide, [0, 1 m)
    static constexpr double LINEAR_WIDTH_M = 0.001;
    static constexpr double LOG_START_M = 1.0;
    static constexpr double LOG_RATIO = 1.001;
    static constexpr uint32_t LOG_BINS = 18430;         // 1.001^18430 > 10^8
    static constexpr uint32_t BINS = LINEAR_BINS + LOG_BINS + 1;  // the last holds what lies beyond

    PercentileHistogram();
    // A value that is negative or no number is not counted.
    void add(double value);
    uint64_t count() const { return count_; }
    double min() const { return min_; }
    double max() const { return max_; }
    // The value of rank ceil(fraction x count) (at least 1) as above, for a
    // fraction in (0, 1]; NaN without values.
    double percentile(double fraction) const;

    static uint32_t bin_of(double value);
    // The value a bin stands for.
    static double bin_value(uint32_t bin);

private:
    std::unique_ptr<uint64_t[]> counts_;
    uint64_t count_ = 0;
    double min_ = 0.0;
    double max_ = 0.0;
};

}  // namespace navdigest
