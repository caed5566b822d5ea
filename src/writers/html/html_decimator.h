// Streaming decimation of one group of the HTML page's data (a time axis and
// its columns), so that the page and the writer's memory stay bounded
// whatever the length of the log.
//
// Rows arrive in time order. Up to `cap` rows are kept exactly. When one more
// arrives, the rows are poured into time buckets aligned on the first row's
// time, of a width that is the group's usual step times a power of two; each
// bucket keeps its first and last time, its row count and per column the
// minimum and the maximum and which of them came first. When the buckets
// outnumber the cap, the width doubles and neighbours merge pairwise. Output:
// one row per bucket of one row, else two rows (first and last time) holding
// the extremes in the order they occurred, so that a line through the rows
// passes through every extreme; every value written is a value that came in.
//
// Category columns (fix modes) count their codes per bucket and give the most
// frequent one. A decimator that keeps the last row (the trajectory) gives
// per bucket the last row it was given instead of the extremes.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace navdigest {

enum class ColumnKind : uint8_t {
    Extremes,  // a measured value: minimum and maximum per bucket
    Category,  // a code 0..9 (greater codes count as 9): the most frequent per bucket
};

// The most frequent step between consecutive row times, in milliseconds: the
// interval at which a group's data come. Up to sixteen distinct steps are
// counted; further ones are not.
class StepCounter {
public:
    void add(int64_t step_ms);
    // 0 before any step was seen.
    int64_t usual_ms() const;

private:
    static constexpr int SLOTS = 16;
    std::array<int64_t, SLOTS> steps_{};
    std::array<uint64_t, SLOTS> counts_{};
    int used_ = 0;
    int last_ = 0;  // the slot of the last step
};

// What one output row is: a break (every column null) or a bucket's first or
// second row.
struct DecimatedRow {
    enum Kind : uint8_t { Break, First, Second };
    int64_t t_ms;
    uint32_t slot;
    Kind kind;
};

template <typename V>
class Decimator {
public:
    explicit Decimator(uint32_t cap, bool keep_last = false) : cap_(cap), keep_last_(keep_last) {}

    // Adds a column; the rows so far have no value in it. Returns its index.
    uint32_t add_column(ColumnKind kind = ColumnKind::Extremes);
    uint32_t columns() const { return static_cast<uint32_t>(columns_.size()); }

    // Starts a row at t_ms; false (and the row is left out) when t_ms is
    // earlier than the previous row's time. Then set() the values the row
    // has, then end_row().
    bool begin_row(int64_t t_ms);
    // A value of the current row; a value that is no finite number (a
    // receiver may send any bits) counts as no value: it would be an extreme
    // of its bucket that the page cannot draw.
    void set(uint32_t column, V value)
    {
        if (!in_row_ || !std::isfinite(value)) return;
        if (!extremes_[column]) {
            set_other(column, value);
            return;
        }
        // Without branches on the values: noisy data would make them
        // unpredictable. A new extreme is the later of the two; the first
        // value is both (their order does not matter while they are equal).
        Cell& cell = live_[column];
        const bool below = value < cell.lo;
        const bool above = value > cell.hi;
        cell.lo = below ? value : cell.lo;
        cell.hi = above ? value : cell.hi;
        cell.lo_first = below ? 0 : above ? 1 : cell.lo_first;
    }
    // A second value of the same column in the current row, which replaces the
    // first where the row is alone in its slot (in a bucket of several rows
    // both are values that came).
    void replace(uint32_t column, V value)
    {
        if (in_row_ && fresh_ && extremes_[column]) live_[column] = EMPTY;
        set(column, value);
    }
    void end_row();

    // Lowers (or raises) the number of rows or buckets kept; a lower cap
    // merges at once.
    void set_cap(uint32_t cap);

    bool empty() const { return slots_.empty(); }
    // 0 while every row is kept, else the bucket width.
    int64_t bucket_ms() const { return width_ms_; }
    int64_t usual_step_ms() const { return steps_.usual_ms(); }
    // Whether the column has a value in any row.
    bool seen(uint32_t column) const;

    // The output rows, with a break between two rows more than gap_ms apart
    // and, once decimated, between buckets that are not neighbours.
    void output_rows(int64_t gap_ms, std::vector<DecimatedRow>& rows) const;
    // The column's value in an output row (not a break); false for none.
    bool value(uint32_t column, const DecimatedRow& row, V& value) const;

private:
    struct Slot {
        int64_t idx;      // bucket index; 0 while rows are kept exactly
        int64_t t_first;  // ms
        int64_t t_last;
        uint64_t n;       // rows in it
    };
    using Counts = std::array<uint32_t, 10>;
    // A column's value in a slot: the minimum and the maximum (or the value,
    // or the last value) and whether the minimum came before the maximum. An
    // empty cell has its minimum above its maximum.
    struct Cell {
        V lo;
        V hi;
        uint8_t lo_first;
        bool empty() const { return lo > hi; }
    };
    struct Column {
        ColumnKind kind;
        std::vector<Cell> cells;     // per slot; the last slot's is in live_
        std::vector<Counts> counts;  // Category only, per slot
    };

    static constexpr Cell EMPTY = {std::numeric_limits<V>::infinity(), -std::numeric_limits<V>::infinity(), 1};

    void set_other(uint32_t column, V value);
    const Cell& cell(uint32_t column, uint32_t slot) const;
    void store_live();
    void load_live();
    void append_slot(int64_t t_ms);
    void fold(uint32_t into, uint32_t from);
    void move_slot(uint32_t to, uint32_t from);
    void compact();
    void start_buckets();
    void merge_pairs();
    void shrink_to_cap();
    void fit_all();

    uint32_t cap_;
    const bool keep_last_;
    std::vector<Slot> slots_;
    std::vector<Column> columns_;
    // The last slot's cells, one per column side by side, and which columns
    // take extremes: what the rows touch, kept together.
    std::vector<Cell> live_;
    std::vector<uint8_t> extremes_;
    int64_t width_ms_ = 0;
    int64_t origin_ms_ = 0;
    // Whether the current row opened the last slot.
    bool fresh_ = false;
    bool in_row_ = false;
    bool have_last_t_ = false;
    int64_t last_t_ms_ = 0;
    StepCounter steps_;
};

extern template class Decimator<double>;
extern template class Decimator<float>;

}  // namespace navdigest
