/*
 * Rows flow through begin_row, set or replace, and end_row. begin_row either appends a slot or
 * joins the last one. Values go to live_, which holds the last slot's cells apart from the
 * columns, and end_row shrinks the slots once they exceed the cap. Shrinking stores live_ into the
 * columns, rebuckets through start_buckets (the first time) or merge_pairs, folds slots of equal
 * index in compact, and then reloads live_. output_rows and value read the result back, taking the
 * last slot's cells from live_.
 */
#include "writers/html/html_decimator.h"

#include <algorithm>
#include <limits>

namespace navdigest {

namespace {

// set_cap raises any lower cap to this, which keeps half_cap in start_buckets at one or more so
// that its doubling loop ends.
constexpr uint32_t MIN_CAP = 2;

}  // namespace

void StepCounter::add(int64_t step_ms)
{
    // Most steps are the one before.
    if (used_ > 0 && steps_[last_] == step_ms) {
        ++counts_[last_];
        return;
    }
    // Otherwise a step is looked up among at most sixteen slots; a found step becomes last_, so a
    // run of it takes the fast path above.
    for (int i = 0; i < used_; ++i) {
        if (steps_[i] == step_ms) {
            ++counts_[i];
            last_ = i;
            return;
        }
    }
    // When all sixteen slots hold other steps, a new step is dropped, so usual_ms chooses only
    // among the first sixteen distinct steps seen.
    if (used_ == SLOTS) return;
    steps_[used_] = step_ms;
    counts_[used_] = 1;
    last_ = used_;
    ++used_;
}

// The smaller step on a tie.
int64_t StepCounter::usual_ms() const
{
    // Example: steps of 1000 ms and 200 ms seen five times each tie, so 200 is returned; with no
    // step seen, best stays -1 and 0 is returned.
    int best = -1;
    for (int i = 0; i < used_; ++i) {
        if (best < 0 || counts_[i] > counts_[best] || (counts_[i] == counts_[best] && steps_[i] < steps_[best]))
            best = i;
    }
    return best < 0 ? 0 : steps_[best];
}

namespace {

// Room for exactly n entries: the vectors never grow past the cap + 1 slots.
template <typename T>
void fit(std::vector<T>& v, size_t n)
{
    // Copying into a freshly reserved vector and swapping replaces v's buffer with one sized for
    // max(n, size) entries, so later push_backs up to n need no reallocation.
    if (v.capacity() == n) return;
    std::vector<T> fitted;
    fitted.reserve(std::max(n, v.size()));
    fitted.assign(v.begin(), v.end());
    v.swap(fitted);
}

}  // namespace

template <typename V>
uint32_t Decimator<V>::add_column(ColumnKind kind)
{
    Column column;
    // A decimator that keeps the last row keeps it whole, codes too.
    column.kind = keep_last_ ? ColumnKind::Extremes : kind;
    const size_t n = slots_.size();
    // The new column gets an empty cell for every existing slot, so its vectors line up with
    // slots_ index by index.
    column.cells.assign(n, EMPTY);
    if (column.kind == ColumnKind::Category) column.counts.assign(n, Counts{});
    columns_.push_back(std::move(column));
    live_.push_back(EMPTY);
    // extremes_ marks the columns that take the branch-free path in set; category columns and
    // every column of a keep-last decimator go to set_other.
    extremes_.push_back(kind == ColumnKind::Extremes && !keep_last_ ? 1 : 0);
    if (!slots_.empty()) fit_all();
    return static_cast<uint32_t>(columns_.size() - 1);
}

template <typename V>
const typename Decimator<V>::Cell& Decimator<V>::cell(uint32_t column, uint32_t slot) const
{
    // The last slot is read from live_, because the column's own cell for it is updated only by
    // store_live.
    return slot + 1 == slots_.size() ? live_[column] : columns_[column].cells[slot];
}

// The last slot's cells into the columns, before the slots are rearranged.
template <typename V>
void Decimator<V>::store_live()
{
    if (slots_.empty()) return;
    const size_t last = slots_.size() - 1;
    for (size_t c = 0; c < columns_.size(); ++c) columns_[c].cells[last] = live_[c];
}

template <typename V>
void Decimator<V>::load_live()
{
    if (slots_.empty()) return;
    const size_t last = slots_.size() - 1;
    for (size_t c = 0; c < columns_.size(); ++c) live_[c] = columns_[c].cells[last];
}

template <typename V>
void Decimator<V>::append_slot(int64_t t_ms)
{
    // The first slot ever triggers the one-time allocation of cap + 1 entries.
    if (slots_.capacity() == 0) fit_all();
    // The last slot's live values move into the columns before the new last slot takes live_ over.
    store_live();
    // Before bucketing, the width is 0 and every slot gets index 0; after it, origin 1000, width
    // 400 and t 2300 give index 3.
    const int64_t idx = width_ms_ > 0 ? (t_ms - origin_ms_) / width_ms_ : 0;
    slots_.push_back({idx, t_ms, t_ms, 1});
    for (Column& c : columns_) {
        c.cells.push_back(EMPTY);
        if (c.kind == ColumnKind::Category) c.counts.push_back(Counts{});
    }
    std::fill(live_.begin(), live_.end(), EMPTY);
    fresh_ = true;
}

template <typename V>
bool Decimator<V>::begin_row(int64_t t_ms)
{
    in_row_ = false;
    if (have_last_t_) {
        // A row earlier than the previous one is refused, and in_row_ stays false so that set and
        // end_row ignore it; an equal time is accepted but counts no step.
        if (t_ms < last_t_ms_) return false;
        if (t_ms > last_t_ms_) steps_.add(t_ms - last_t_ms_);
    }
    have_last_t_ = true;
    last_t_ms_ = t_ms;
    in_row_ = true;

    // A new slot opens while rows are kept exactly (width 0), or when the time falls in a bucket
    // past the last slot's; otherwise the row joins the last bucket.
    if (width_ms_ == 0 || slots_.empty() || slots_.back().idx < (t_ms - origin_ms_) / width_ms_) {
        append_slot(t_ms);
        return true;
    }
    Slot& last = slots_.back();
    // fresh_ false tells replace that the slot already holds earlier rows.
    fresh_ = false;
    last.t_last = t_ms;
    ++last.n;
    // The bucket will hold this row alone.
    if (keep_last_) std::fill(live_.begin(), live_.end(), EMPTY);
    return true;
}

// A code to count, or a value of the last row.
template <typename V>
void Decimator<V>::set_other(uint32_t column, V value)
{
    Column& c = columns_[column];
    if (c.kind == ColumnKind::Category) {
        // Codes below 0 or above 9 both count as 9; for example, -1 and 12 each add to count 9.
        const uint32_t code = value < 0 ? 9u : value > 9 ? 9u : static_cast<uint32_t>(value);
        // Category counts of the last slot are kept in the column itself, not in live_.
        ++c.counts[slots_.size() - 1][code];
        return;
    }
    // The value replaces the whole cell, so in a keep-last decimator the last value set in the row
    // wins.
    live_[column] = {value, value, 1};
}

template <typename V>
void Decimator<V>::end_row()
{
    if (!in_row_) return;
    in_row_ = false;
    // At most one slot past the cap can exist here, which is the extra room that fit_all keeps.
    if (slots_.size() > cap_) shrink_to_cap();
}

template <typename V>
void Decimator<V>::set_cap(uint32_t cap)
{
    cap_ = std::max(cap, MIN_CAP);
    if (slots_.size() <= cap_) return;
    shrink_to_cap();
    // After merging, the storage is refitted to the new cap + 1.
    fit_all();
}

// Into buckets, or into wider ones, until the slots fit the cap.
template <typename V>
void Decimator<V>::shrink_to_cap()
{
    // live_ is written back first because merging moves and folds the last slot's cells; load_live
    // then gives live_ whatever slot is last after merging.
    store_live();
    if (width_ms_ == 0) start_buckets();
    while (slots_.size() > cap_) merge_pairs();
    load_live();
}

// Slot `from`, later than `into`, goes into it.
template <typename V>
void Decimator<V>::fold(uint32_t into, uint32_t from)
{
    Slot& a = slots_[into];
    const Slot& b = slots_[from];
    a.t_last = std::max(a.t_last, b.t_last);
    a.n += b.n;
    for (Column& c : columns_) {
        if (c.kind == ColumnKind::Category) {
            for (size_t k = 0; k < c.counts[into].size(); ++k) c.counts[into][k] += c.counts[from][k];
            continue;
        }
        Cell& x = c.cells[into];
        const Cell& y = c.cells[from];
        // With keep_last, the later slot's last row wins.
        if (keep_last_) {
            x = y;
            continue;
        }
        // An empty side leaves the other side unchanged.
        if (y.empty()) continue;
        if (x.empty()) {
            x = y;
            continue;
        }
        // Which part each merged extreme comes from decides their order.
        const bool min_later = y.lo < x.lo;
        const bool max_later = y.hi > x.hi;
        // Example: x has lo 2 first and then hi 8, while y has lo 1 and then hi 5. Only the
        // minimum comes from y, so the merged lo of 1 follows the hi of 8 and lo_first becomes 0.
        // When both extremes come from y, y's order is kept; when neither does, x's order is kept.
        if (min_later == max_later) {
            if (min_later) x.lo_first = y.lo_first;
        } else {
            x.lo_first = min_later ? 0 : 1;
        }
        if (min_later) x.lo = y.lo;
        if (max_later) x.hi = y.hi;
    }
}

template <typename V>
void Decimator<V>::move_slot(uint32_t to, uint32_t from)
{
    // The cells and counts move with the slot, and compact's resize later cuts off the leftover
    // source entries.
    slots_[to] = slots_[from];
    for (Column& c : columns_) {
        c.cells[to] = c.cells[from];
        if (c.kind == ColumnKind::Category) c.counts[to] = c.counts[from];
    }
}

// Folds every slot into the one before it when it has the same bucket index.
template <typename V>
void Decimator<V>::compact()
{
    if (slots_.empty()) return;
    uint32_t k = 0;
    // k is the last kept slot. Indices never decrease along slots_, so a slot with k's index folds
    // into it and any other moves down to k + 1; for example, indices 0,0,1,1,2 become three
    // slots.
    for (uint32_t j = 1; j < slots_.size(); ++j) {
        if (slots_[j].idx <= slots_[k].idx) {
            fold(k, j);
        } else {
            ++k;
            if (k != j) move_slot(k, j);
        }
    }
    // The columns are cut to the same length so that cells and counts still match slots_ index by
    // index.
    const size_t n = k + 1;
    slots_.resize(n);
    for (Column& c : columns_) {
        c.cells.resize(n);
        if (c.kind == ColumnKind::Category) c.counts.resize(n);
    }
}

// The smallest width, the usual step times a power of two, at which the span
// so far fills less than half of the cap's buckets.
template <typename V>
void Decimator<V>::start_buckets()
{
    // This runs at the first shrink, while every row is still its own slot, so the first and last
    // slots give the whole span.
    origin_ms_ = slots_.front().t_first;
    const int64_t span = slots_.back().t_last - origin_ms_;
    const int64_t half_cap = cap_ / 2;
    // Example: with a usual step of 1000 ms, cap 100 (half 50) and a span of 120000 ms, widths
    // 1000 and 2000 cover only 50000 and 100000 ms, while 4000 covers 200000 ms, so the 121 rows
    // fall into 31 buckets.
    width_ms_ = std::max<int64_t>(steps_.usual_ms(), 1);
    while (span >= width_ms_ * half_cap) width_ms_ *= 2;
    for (Slot& s : slots_) s.idx = (s.t_first - origin_ms_) / width_ms_;
    compact();
}

template <typename V>
void Decimator<V>::merge_pairs()
{
    // Doubling the width halves every index: indices 4 and 5 both become 2 and fold together, and
    // the buckets stay aligned on the same origin.
    width_ms_ *= 2;
    for (Slot& s : slots_) s.idx /= 2;
    compact();
}

// Room for the cap and the one row past it, allocated once (and again only
// when the cap or the columns change).
template <typename V>
void Decimator<V>::fit_all()
{
    const size_t n = size_t{cap_} + 1;
    fit(slots_, n);
    for (Column& c : columns_) {
        fit(c.cells, n);
        if (c.kind == ColumnKind::Category) fit(c.counts, n);
    }
}

template <typename V>
bool Decimator<V>::seen(uint32_t column) const
{
    const Column& c = columns_[column];
    // A category column counts as seen when any slot has a nonzero count; any other column counts
    // as seen when any cell is non-empty, the last one read from live_.
    for (uint32_t i = 0; i < slots_.size(); ++i) {
        if (c.kind == ColumnKind::Category) {
            for (const uint32_t n : c.counts[i]) {
                if (n != 0) return true;
            }
        } else if (!cell(column, i).empty()) {
            return true;
        }
    }
    return false;
}

template <typename V>
void Decimator<V>::output_rows(int64_t gap_ms, std::vector<DecimatedRow>& rows) const
{
    rows.clear();
    for (uint32_t i = 0; i < slots_.size(); ++i) {
        const Slot& s = slots_[i];
        if (i > 0) {
            const Slot& prev = slots_[i - 1];
            // Once bucketed, an index gap over one means at least one empty bucket lies between
            // the slots, which also breaks the line.
            const bool apart = width_ms_ > 0 && s.idx > prev.idx + 1;
            if (apart || s.t_first - prev.t_last > gap_ms)
                rows.push_back({prev.t_last + (s.t_first - prev.t_last) / 2, i, DecimatedRow::Break});
        }
        // A keep-last slot yields one row at its last time, the time of the row it keeps.
        if (keep_last_) {
            rows.push_back({s.t_last, i, DecimatedRow::First});
        } else if (s.n == 1 || s.t_first == s.t_last) {
            rows.push_back({s.t_first, i, DecimatedRow::First});
        } else {
            rows.push_back({s.t_first, i, DecimatedRow::First});
            rows.push_back({s.t_last, i, DecimatedRow::Second});
        }
    }
}

template <typename V>
bool Decimator<V>::value(uint32_t column, const DecimatedRow& row, V& value) const
{
    if (row.kind == DecimatedRow::Break) return false;
    const Column& c = columns_[column];
    const uint32_t i = row.slot;
    if (c.kind == ColumnKind::Category) {
        // The most frequent code, the lower one on a tie.
        uint32_t best = 0;
        // Ties keep the lower code, since only a strictly greater count replaces best.
        for (uint32_t code = 1; code < c.counts[i].size(); ++code) {
            if (c.counts[i][code] > c.counts[i][best]) best = code;
        }
        // All counts at zero mean that no row of the bucket had this column.
        if (c.counts[i][best] == 0) return false;
        value = static_cast<V>(best);
        return true;
    }
    const Cell& x = cell(column, i);
    if (x.empty()) return false;
    if (keep_last_) {
        value = x.lo;
        return true;
    }
    // The First row shows whichever extreme came first: with lo_first 1 it gets lo and Second gets
    // hi, and with 0 the reverse; in a one-value cell lo equals hi.
    value = (row.kind == DecimatedRow::First) == (x.lo_first != 0) ? x.lo : x.hi;
    return true;
}

// These are the explicit instantiations for the two value types, which the header's extern
// declarations point other files to.
template class Decimator<double>;
template class Decimator<float>;

}  // namespace navdigest
