#include "writers/html/html_decimator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

using namespace navdigest;

namespace {

constexpr double NONE = std::numeric_limits<double>::quiet_NaN();

struct Out {
    int64_t t;
    double v;  // NaN for no value
    bool brk;
};

bool operator==(const Out& a, const Out& b)
{
    const bool same_v = (std::isnan(a.v) && std::isnan(b.v)) || a.v == b.v;
    return a.t == b.t && a.brk == b.brk && same_v;
}

std::ostream& operator<<(std::ostream& os, const Out& o)
{
    return os << (o.brk ? "break@" : "") << o.t << ":" << o.v;
}

// Feeds one column of (time, value) rows and returns the output rows.
std::vector<Out> run(Decimator<double>& d, const std::vector<std::pair<int64_t, double>>& rows, int64_t gap_ms)
{
    if (d.columns() == 0) d.add_column();
    for (const auto& [t, v] : rows) {
        if (!d.begin_row(t)) continue;
        d.set(0, v);
        d.end_row();
    }
    std::vector<DecimatedRow> out;
    d.output_rows(gap_ms, out);
    std::vector<Out> result;
    for (const DecimatedRow& row : out) {
        double v = NONE;
        if (!d.value(0, row, v)) v = NONE;
        result.push_back({row.t_ms, v, row.kind == DecimatedRow::Break});
    }
    return result;
}

TEST(HtmlDecimator, KeepsEveryRowUpToItsCapAndBreaksAtGaps)
{
    Decimator<double> d(8);
    const std::vector<std::pair<int64_t, double>> rows = {
        {1000, 1.5}, {1100, 2.5}, {1200, NONE}, {1300, 3.0}, {2000, 4.0}, {2100, -1.0},
    };
    const std::vector<Out> out = run(d, rows, 500);
    EXPECT_EQ(d.bucket_ms(), 0);
    EXPECT_EQ(d.usual_step_ms(), 100);
    const std::vector<Out> expected = {
        {1000, 1.5, false}, {1100, 2.5, false}, {1200, NONE, false}, {1300, 3.0, false},
        {1650, NONE, true},  // 700 ms without data
        {2000, 4.0, false}, {2100, -1.0, false},
    };
    EXPECT_EQ(out, expected);
}

TEST(HtmlDecimator, LeavesOutARowThatGoesBackInTime)
{
    Decimator<double> d(8);
    const std::vector<Out> out = run(d, {{1000, 1.0}, {2000, 2.0}, {1700, 9.0}, {2000, 3.0}, {3000, 4.0}}, 5000);
    const std::vector<Out> expected = {{1000, 1.0, false}, {2000, 2.0, false}, {2000, 3.0, false}, {3000, 4.0, false}};
    EXPECT_EQ(out, expected);
}

// Row cap + 1 pours the rows into buckets of the usual step times the smallest
// power of two at which the span fills less than half of the cap.
TEST(HtmlDecimator, PoursItsRowsIntoBucketsWhenTheCapIsExceeded)
{
    Decimator<double> d(8);
    std::vector<std::pair<int64_t, double>> rows;
    // Nine rows 100 ms apart span 800 ms: fewer than 4 buckets takes 400 ms.
    const double values[] = {5, 1, 9, 2, 2, 7, 3, 8, 0};
    for (int i = 0; i < 9; ++i) rows.push_back({10000 + 100 * i, values[i]});
    const std::vector<Out> out = run(d, rows, 500);
    EXPECT_EQ(d.bucket_ms(), 400);
    // Per bucket its minimum and maximum in the order they came, at its first and last time.
    const std::vector<Out> expected = {
        {10000, 1, false}, {10300, 9, false},
        {10400, 2, false}, {10700, 8, false},
        {10800, 0, false},
    };
    EXPECT_EQ(out, expected);
}

// A value that is no finite number is no value: in a bucket it is no extreme
// that would hide the finite ones.
TEST(HtmlDecimator, ValuesThatAreNoFiniteNumberAreNoValues)
{
    Decimator<double> d(8);
    constexpr double inf = std::numeric_limits<double>::infinity();
    std::vector<std::pair<int64_t, double>> rows;
    const double values[] = {5, inf, 9, -inf, NONE, 7, 3, 8, inf};
    for (int i = 0; i < 9; ++i) rows.push_back({10000 + 100 * i, values[i]});
    const std::vector<Out> out = run(d, rows, 500);
    const std::vector<Out> expected = {
        {10000, 5, false}, {10300, 9, false},
        {10400, 3, false}, {10700, 8, false},
        {10800, NONE, false},
    };
    EXPECT_EQ(out, expected);
}

// The order of the extremes of two merged buckets: each comes from the part
// that holds it; of two equal ones the earlier stands.
TEST(HtmlDecimator, MergedBucketsKeepTheOrderOfTheirExtremes)
{
    struct Case {
        const char* what;
        std::vector<double> earlier, later;  // four rows each
        double first, second;                // the merged bucket's two rows
    };
    const Case cases[] = {
        {"both extremes in the earlier part, max first", {9, 5, 5, 1}, {5, 4, 4, 5}, 9, 1},
        {"both in the earlier part, min first", {1, 5, 5, 9}, {5, 4, 4, 5}, 1, 9},
        {"both in the later part, max first", {5, 4, 4, 5}, {9, 5, 5, 1}, 9, 1},
        {"both in the later part, min first", {5, 4, 4, 5}, {1, 5, 5, 9}, 1, 9},
        {"min earlier, max later", {1, 5, 5, 5}, {4, 9, 4, 4}, 1, 9},
        {"max earlier, min later", {9, 5, 5, 5}, {4, 1, 4, 4}, 9, 1},
        {"equal minimum: the earlier one stands", {3, 6, 6, 6}, {8, 3, 4, 4}, 3, 8},
        {"a part without values", {NONE, NONE, NONE, NONE}, {4, 2, 3, 3}, 4, 2},
    };
    for (const Case& c : cases) {
        // Cap 8: nine rows 1 ms apart make buckets of 4 ms, the earlier and the later
        // part one each; the ninth bucket (row 32) makes neighbours merge.
        Decimator<double> d(8);
        d.add_column();
        for (int i = 0; i <= 32; ++i) {
            d.begin_row(i);
            d.set(0, i < 4 ? c.earlier[i] : i < 8 ? c.later[i - 4] : 5.0);
            d.end_row();
        }
        std::vector<DecimatedRow> out;
        d.output_rows(1000000, out);
        ASSERT_EQ(d.bucket_ms(), 8) << c.what;
        ASSERT_GE(out.size(), 2u) << c.what;
        double first = 0, second = 0;
        ASSERT_TRUE(d.value(0, out[0], first));
        ASSERT_TRUE(d.value(0, out[1], second));
        EXPECT_EQ(first, c.first) << c.what;
        EXPECT_EQ(second, c.second) << c.what;
        EXPECT_EQ(out[0].t_ms, 0) << c.what;
        EXPECT_EQ(out[1].t_ms, 7) << c.what;
    }
}

// What the buckets must hold, computed from all rows at once: for the final
// width, per bucket its first and last time and the first occurrences of its
// minimum and maximum.
std::vector<Out> brute_force(const std::vector<std::pair<int64_t, double>>& rows, int64_t width, int64_t gap_ms)
{
    struct Bucket {
        int64_t idx, t_first, t_last;
        size_t n;
        double lo, hi;
        size_t i_lo, i_hi;
    };
    std::vector<Bucket> buckets;
    const int64_t origin = rows.front().first;
    for (size_t i = 0; i < rows.size(); ++i) {
        const auto& [t, v] = rows[i];
        const int64_t idx = (t - origin) / width;
        if (buckets.empty() || buckets.back().idx != idx) buckets.push_back({idx, t, t, 0, NONE, NONE, 0, 0});
        Bucket& b = buckets.back();
        b.t_last = t;
        ++b.n;
        if (std::isnan(b.lo) || v < b.lo) b.lo = v, b.i_lo = i;
        if (std::isnan(b.hi) || v > b.hi) b.hi = v, b.i_hi = i;
    }
    std::vector<Out> out;
    for (size_t k = 0; k < buckets.size(); ++k) {
        const Bucket& b = buckets[k];
        if (k > 0) {
            const Bucket& p = buckets[k - 1];
            if (b.idx > p.idx + 1 || b.t_first - p.t_last > gap_ms)
                out.push_back({p.t_last + (b.t_first - p.t_last) / 2, NONE, true});
        }
        const bool lo_first = b.i_lo <= b.i_hi;
        if (b.n == 1 || b.t_first == b.t_last) {
            out.push_back({b.t_first, lo_first ? b.lo : b.hi, false});
        } else {
            out.push_back({b.t_first, lo_first ? b.lo : b.hi, false});
            out.push_back({b.t_last, lo_first ? b.hi : b.lo, false});
        }
    }
    return out;
}

TEST(HtmlDecimator, StreamingEqualsBucketingEveryRowAtOnce)
{
    std::mt19937 random(42);
    for (const uint32_t cap : {16u, 64u, 256u}) {
        for (const size_t n : {size_t{cap} + 1, 5 * size_t{cap}, 200 * size_t{cap}}) {
            std::vector<std::pair<int64_t, double>> rows;
            int64_t t = 1700000000000;
            for (size_t i = 0; i < n; ++i) {
                // 100 ms steps with now and then a jitter, a pause or a long gap; values with ties.
                const uint32_t r = random() % 1000;
                t += r < 980 ? 100 : r < 990 ? 101 : r < 998 ? 700 : 60000;
                rows.push_back({t, static_cast<double>(random() % 50) / 4.0});
            }
            Decimator<double> d(cap);
            const std::vector<Out> out = run(d, rows, 500);
            ASSERT_GT(d.bucket_ms(), 0);
            EXPECT_EQ(d.bucket_ms() % 100, 0) << "the usual step times a power of two";
            EXPECT_LE(out.size(), 3 * size_t{cap} + 1) << "cap " << cap << ", rows " << n;
            EXPECT_EQ(out, brute_force(rows, d.bucket_ms(), 500)) << "cap " << cap << ", rows " << n;
        }
    }
}

TEST(HtmlDecimator, CategoryColumnsGiveTheMostFrequentCode)
{
    Decimator<double> d(2);
    d.add_column(ColumnKind::Category);
    // Codes 4 4 3 3 3 1 2 2 | 5 2: the first bucket's most frequent is 3, the second's tie goes to 2.
    const double codes[] = {4, 4, 3, 3, 3, 1, 2, 2, 5, 2};
    for (int i = 0; i < 10; ++i) {
        d.begin_row(100 * i);
        d.set(0, codes[i]);
        d.end_row();
    }
    std::vector<DecimatedRow> out;
    d.output_rows(1000000, out);
    ASSERT_EQ(d.bucket_ms(), 800);
    ASSERT_EQ(out.size(), 4u);
    std::vector<double> values;
    for (const DecimatedRow& row : out) {
        double v = -1;
        ASSERT_TRUE(d.value(0, row, v));
        values.push_back(v);
    }
    EXPECT_EQ(values, (std::vector<double>{3, 3, 2, 2}));
}

TEST(HtmlDecimator, KeepingTheLastRowGivesEachBucketsLastRowWhole)
{
    Decimator<double> d(2, true);
    d.add_column();
    d.add_column();
    // (1,10) (2,20) (3,-) (4,40): the second bucket ends with a row without a first value.
    const double a[] = {1, 2, 3, 4};
    const double b[] = {10, 20, NONE, 40};
    const double third_a[] = {5, NONE};
    for (int i = 0; i < 4; ++i) {
        d.begin_row(100 * i);
        if (i != 3) d.set(0, a[i]);
        d.set(1, b[i]);
        d.end_row();
    }
    d.begin_row(400);
    d.set(0, third_a[0]);
    d.end_row();
    std::vector<DecimatedRow> out;
    d.output_rows(1000000, out);
    ASSERT_GT(d.bucket_ms(), 0);
    // One row per bucket, at its last time, holding that row's values and holes.
    ASSERT_EQ(out.size(), 2u);
    double v = 0;
    EXPECT_EQ(out[0].t_ms, 300);
    EXPECT_FALSE(d.value(0, out[0], v));
    ASSERT_TRUE(d.value(1, out[0], v));
    EXPECT_EQ(v, 40);
    EXPECT_EQ(out[1].t_ms, 400);
    ASSERT_TRUE(d.value(0, out[1], v));
    EXPECT_EQ(v, 5);
    EXPECT_FALSE(d.value(1, out[1], v));
}

// A column added later has no value in the rows before it; a lower cap merges at once.
TEST(HtmlDecimator, ColumnsAndCapCanChangeOnTheWay)
{
    Decimator<float> d(64);
    d.add_column();
    for (int i = 0; i < 40; ++i) {
        d.begin_row(1000 * i);
        d.set(0, 30.0f + i);
        d.end_row();
    }
    const uint32_t late = d.add_column();
    for (int i = 40; i < 60; ++i) {
        d.begin_row(1000 * i);
        d.set(0, 30.0f + i);
        d.set(late, 45.5f);
        d.end_row();
    }
    EXPECT_EQ(d.bucket_ms(), 0);
    d.set_cap(16);
    EXPECT_GT(d.bucket_ms(), 0);
    std::vector<DecimatedRow> out;
    d.output_rows(5000, out);
    EXPECT_LE(out.size(), 32u);
    float v = 0;
    ASSERT_TRUE(d.value(0, out.front(), v));
    EXPECT_EQ(v, 30.0f);
    ASSERT_TRUE(d.value(0, out.back(), v));
    EXPECT_EQ(v, 89.0f);
    EXPECT_FALSE(d.value(late, out.front(), v));
    ASSERT_TRUE(d.value(late, out.back(), v));
    EXPECT_EQ(v, 45.5f);
}

}  // namespace
