/*
 * Checks PercentileHistogram against exact order statistics: a million draws from each of several
 * distributions, empty and small inputs, the edges of the bins, and values beyond the last bin.
 * The allowed error follows the bin layout, millimetre-wide linear bins below 1 m and logarithmic
 * bins of ratio LOG_RATIO above, and it is also held to the promise of 0.1 % or 1 mm.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <vector>

#include "util/percentile_histogram.h"

using namespace navdigest;

namespace {

// The value of rank ceil(fraction x n) of the sorted values.
double exact_percentile(std::vector<double>& values, double fraction)
{
    // Nearest rank: with n = 1000000, fraction 0.95 gives rank 950000 and 1e-6 gives rank 1, the
    // minimum; max(1, ...) also keeps a fraction of 0 at rank 1. nth_element reorders the vector,
    // which is harmless here because later calls only depend on which values it holds.
    const size_t rank = std::max<size_t>(1, static_cast<size_t>(std::ceil(fraction * values.size())));
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(rank - 1), values.end());
    return values[rank - 1];
}

// The bound the histogram promises: half a millimetre below 1 m, half a
// bin's ratio above.
double bound(double exact)
{
    // Below 1 m the tolerance is half of a 1 mm bin. Above 1 m it is the relative error of half a
    // log bin, sqrt(LOG_RATIO) - 1, taken on the exact value. The 1e-12 and 1e-9 slack covers
    // floating-point rounding at the limit.
    return exact < 1.0 ? 0.0005 + 1e-12 : exact * (std::sqrt(PercentileHistogram::LOG_RATIO) - 1.0) * (1 + 1e-9);
}

struct Distribution {
    const char* name;
    std::function<double(std::mt19937_64&)> draw;
};

TEST(PercentileHistogram, MillionRandomErrorsAgainstExactPercentiles)
{
    const Distribution cases[] = {
        {"RTK: centimetres", [](std::mt19937_64& g) { return std::fabs(std::normal_distribution<double>(0, 0.02)(g)); }},
        {"SPS: metres", [](std::mt19937_64& g) { return std::exponential_distribution<double>(0.5)(g); }},
        {"around 1 m", [](std::mt19937_64& g) { return std::uniform_real_distribution<double>(0.99, 1.01)(g); }},
        {"millimetres to kilometres", [](std::mt19937_64& g) { return std::pow(10.0, std::uniform_real_distribution<double>(-3, 4)(g)); }},
    };
    const double fractions[] = {0.5, 0.68, 0.95, 0.99, 1.0, 1e-6};
    for (const Distribution& d : cases) {
        // The fixed seed 42 makes the million values of each distribution reproducible.
        std::mt19937_64 generator(42);
        PercentileHistogram histogram;
        std::vector<double> values(1000000);
        for (double& v : values) {
            v = d.draw(generator);
            histogram.add(v);
        }
        ASSERT_EQ(histogram.count(), values.size());
        for (const double f : fractions) {
            const double exact = exact_percentile(values, f);
            const double approx = histogram.percentile(f);
            EXPECT_NEAR(approx, exact, bound(exact)) << d.name << " p" << f * 100;
            // What is promised to the user: 0.1 % or 1 mm.
            EXPECT_LE(std::fabs(approx - exact), std::max(0.001, 0.001 * exact)) << d.name << " p" << f * 100;
        }
        // The maximum is kept exactly and is not rounded to a bin.
        EXPECT_EQ(histogram.max(), *std::max_element(values.begin(), values.end())) << d.name;
    }
}

TEST(PercentileHistogram, FewValuesAreExactWhereTheyAreAlone)
{
    PercentileHistogram h;
    // An empty histogram reports NaN, not zero.
    EXPECT_TRUE(std::isnan(h.percentile(0.5)));
    h.add(2.5);
    EXPECT_EQ(h.percentile(0.5), 2.5);  // kept within the smallest and largest value
    EXPECT_EQ(h.percentile(0.99), 2.5);
    h.add(-1.0);                        // not counted
    h.add(std::nan(""));
    // Both the negative value and the NaN are dropped, so only 2.5 is counted.
    EXPECT_EQ(h.count(), 1u);
}

TEST(PercentileHistogram, BinsAtTheirEdges)
{
    // [0, 0.001) falls in bin 0 and 0.999 in bin 999, so the linear part has 1 mm bins, and 1.0
    // opens the first logarithmic bin at LINEAR_BINS.
    EXPECT_EQ(PercentileHistogram::bin_of(0.0), 0u);
    EXPECT_EQ(PercentileHistogram::bin_of(0.0009999), 0u);
    EXPECT_EQ(PercentileHistogram::bin_of(0.999), 999u);
    EXPECT_EQ(PercentileHistogram::bin_of(1.0), PercentileHistogram::LINEAR_BINS);
    EXPECT_EQ(PercentileHistogram::bin_of(1e9), PercentileHistogram::BINS - 1);
    // The last bin begins somewhere between 0.99e8 and 1e9 and catches everything above it,
    // infinity included.
    EXPECT_EQ(PercentileHistogram::bin_of(INFINITY), PercentileHistogram::BINS - 1);
    EXPECT_LT(PercentileHistogram::bin_of(0.99e8), PercentileHistogram::BINS - 1);
    // A bin's value is its centre: 0.5 mm for bin 0.
    EXPECT_NEAR(PercentileHistogram::bin_value(0), 0.0005, 1e-15);
}

TEST(PercentileHistogram, BeyondTheLastBinTheMaximumIsTaken)
{
    PercentileHistogram h;
    h.add(3e8);
    h.add(4e8);
    // Both values fall in the last bin, which has no upper edge, so the percentile returns the
    // recorded maximum instead of a bin centre.
    EXPECT_EQ(h.percentile(0.5), 4e8);
    EXPECT_EQ(h.max(), 4e8);
}

}  // namespace
