/*
 * Builds, feeds and ends the reports of one conversion. make() turns each enabled row into an
 * Entry holding the report, its path and whether that path fit. open() opens the reports not made
 * at the end and files each into listener lists by its stream bits; the epoch, base and inertial
 * calls fan out through those lists. move_to() can hand some reports to a ReportWorker, which
 * takes their place in the lists. The run ends with close(), or with finish_and_close() per side
 * and then closed_whole(), and then make_at_end() and publish() or discard(), while note() keeps
 * the first failure across all of them.
 */
#include "frontend/report_set.h"

#include <cerrno>

#include "platform/error_text.h"

namespace navdigest {

void ReportSet::make(const ReportContext& context, const NameParts& parts)
{
    make(report_table(), context, parts);
}

void ReportSet::make(std::span<const ReportRow> rows, const ReportContext& context, const NameParts& parts)
{
    // Kept by pointer, so context.stats must outlive the set; epoch() and epoch_detail() update it
    // for every epoch.
    stats_ = &context.stats;
    for (const ReportRow& row : rows) {
        if (!row.enabled(context.options)) continue;
        char path[PATH_TEXT_SIZE];
        // The path is stored even when cut, so that open() can name it in the failure.
        const bool whole_name = report_path(row, parts, path);
        entries_.push_back({&row, row.make(context), path, whole_name});
    }
    // open() skips reports made at the end, so they subscribe here and gather epochs from the
    // first one on.
    for (Entry& entry : entries_) {
        if (entry.row->made_at_end) listen_to_epochs(entry.report.get());
    }
}

// A report that asks for any epoch detail gets its epochs with it.
void ReportSet::listen_to_epochs(Report* report)
{
    const uint32_t streams = report->streams();
    // Because of the else, a report asking for detail is left out of epoch_listeners_:
    // epoch_detail() reaches it once, through epoch_detail(), and epoch() does not reach it.
    if (streams & STREAM_DETAIL) {
        detail_listeners_.push_back(report);
        // The detail bits of all such reports add up, so the assembler is asked for their union.
        detail_streams_ |= streams & STREAM_DETAIL;
    } else if (streams & STREAM_EPOCHS) {
        epoch_listeners_.push_back(report);
    }
}

// Error 0 returns true and changes nothing; any other error returns false, and only when no
// failure is kept yet does it keep the report's own text, or else "path: what: error text".
bool ReportSet::note(int error, const Entry& entry, const char* what)
{
    if (error == 0) return true;
    if (failure_.empty()) {
        failure_ = entry.report->failure();
        if (failure_.empty()) failure_ = entry.path + ": " + what + ": " + error_text(error);
    }
    return false;
}

bool ReportSet::open()
{
    for (Entry& entry : entries_) {
        if (entry.row->made_at_end) continue;
        // A cut name would be another file's: such a report is never created.
        if (!entry.whole_name) {
            failed_path_ = entry.path;
            // reached stays false for this entry, so close(), publish() and discard() pass it by
            // and nothing under the cut name is touched.
            failure_ = entry.path + ": cannot create: " + error_text(ENAMETOOLONG);
            return false;
        }
        // Marked before open() so that a report whose open fails is still closed below and later
        // discarded with the rest.
        entry.reached = true;
        if (!entry.report->open(entry.path.c_str())) {
            failed_path_ = entry.path;
            note(entry.report->close(), entry, "cannot create");
            return false;
        }
        Report* const report = entry.report.get();
        const uint32_t streams = report->streams();
        listen_to_epochs(report);
        if (streams & STREAM_BASE_POSITIONS) base_listeners_.push_back(report);
        // Inertial with time bits: fed only through inertial_detail(), with the record time;
        // inertial without time: only through inertial().
        if ((streams & STREAM_INERTIAL) && (streams & STREAM_TIME)) timed_inertial_listeners_.push_back(report);
        if ((streams & STREAM_INERTIAL) && !(streams & STREAM_TIME)) inertial_listeners_.push_back(report);
    }
    return true;
}

void ReportSet::epoch(const Epoch& epoch)
{
    ++epochs_;
    // Counted before the reports are fed, so a report reading the shared accumulator finds this
    // epoch already included.
    if (stats_ != nullptr) stats_->epoch(epoch);
    for (EpochSink* report : epoch_listeners_) report->epoch(epoch);
}

void ReportSet::epoch_detail(const Epoch& epoch, const EpochDetail& detail)
{
    // An epoch arrives either here or through epoch(), never both, so it is counted once.
    ++epochs_;
    if (stats_ != nullptr) stats_->epoch(epoch);
    for (EpochSink* report : epoch_listeners_) report->epoch(epoch);
    for (Report* report : detail_listeners_) report->epoch_detail(epoch, detail);
}

void ReportSet::inertial_detail(const InertialSample& sample, const RecordTime& time)
{
    for (EpochSink* report : inertial_listeners_) report->inertial(sample);
    for (Report* report : timed_inertial_listeners_) report->inertial_detail(sample, time);
}

void ReportSet::base_position(const BasePosition& base)
{
    for (EpochSink* report : base_listeners_) report->base_position(base);
}

void ReportSet::inertial(const InertialSample& sample)
{
    for (EpochSink* report : inertial_listeners_) report->inertial(sample);
}

bool ReportSet::close()
{
    bool whole = true;
    for (Entry& entry : entries_) {
        // The call comes before &&, so every reached report is closed even after an earlier one
        // failed.
        if (entry.reached) whole = note(entry.report->close(), entry, "cannot write") && whole;
    }
    return whole;
}

void ReportSet::finish_and_close(const RunSummary& summary, bool on_worker)
{
    for (Entry& entry : entries_) {
        // Every report of the side is finished before any of them is closed.
        if (entry.reached && entry.on_worker == on_worker) entry.report->finish(summary);
    }
    for (Entry& entry : entries_) {
        // Kept in the entry rather than passed to note(), since this may run on the worker thread;
        // closed_whole() turns it into failure_ afterwards, on one thread.
        if (entry.reached && entry.on_worker == on_worker) entry.close_error = entry.report->close();
    }
}

bool ReportSet::closed_whole()
{
    bool whole = true;
    for (Entry& entry : entries_) {
        // Walked in table order, so the failure kept is the first in that order, whichever side
        // closed first.
        if (entry.reached) whole = note(entry.close_error, entry, "cannot write") && whole;
    }
    return whole;
}

bool ReportSet::make_at_end()
{
    bool whole = true;
    for (Entry& entry : entries_) {
        if (!entry.row->made_at_end) continue;
        entry.reached = true;
        entry.report->open(entry.path.c_str());
        whole = note(entry.report->close(), entry, "cannot write") && whole;
    }
    return whole;
}

bool ReportSet::publish()
{
    for (Entry& entry : entries_) {
        if (!entry.reached) continue;
        if (!note(entry.report->publish(), entry, "cannot rename into place")) {
            // The entries after this one are not published; discard() goes over every reached
            // entry.
            discard();
            return false;
        }
    }
    return true;
}

void ReportSet::discard()
{
    for (Entry& entry : entries_) {
        if (entry.reached) entry.report->discard();
    }
}

void ReportSet::move_to(ReportWorker& worker, uint32_t input_kind)
{
    // Only reports whose streams all lie within these bits may move; one that also wants detail or
    // time stays here.
    constexpr uint32_t movable = STREAM_EPOCHS | STREAM_BASE_POSITIONS | STREAM_INERTIAL;
    const auto drop = [](std::vector<EpochSink*>& listeners, const EpochSink* report) {
        std::erase(listeners, report);
    };
    for (Entry& entry : entries_) {
        // The message log is fed over there by the hub.
        if (entry.reached && entry.report.get() == worker.message_log()) entry.on_worker = true;
        // A row marked SECOND_THREAD_BINARY meets input_kind SECOND_THREAD_JSON as 0, and its
        // report stays on this thread.
        if (!entry.reached || entry.row->made_at_end || (entry.row->second_thread & input_kind) == 0) continue;
        Report* const report = entry.report.get();
        const uint32_t streams = report->streams();
        if ((streams & ~movable) != 0) continue;
        // The report leaves this thread's lists so that it is not fed twice.
        drop(epoch_listeners_, report);
        drop(base_listeners_, report);
        drop(inertial_listeners_, report);
        worker.add(report, streams);
        entry.on_worker = true;
    }
    // The worker joins each list once, after all moves, and copies every item it gets into its
    // ring for all the reports it took.
    if (worker.streams() & STREAM_EPOCHS) epoch_listeners_.push_back(&worker);
    if (worker.streams() & STREAM_BASE_POSITIONS) base_listeners_.push_back(&worker);
    if (worker.streams() & STREAM_INERTIAL) inertial_listeners_.push_back(&worker);
}

}  // namespace navdigest
