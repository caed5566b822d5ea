#include "frontend/report_set.h"

namespace navdigest {

void ReportSet::make(const ReportContext& context, const NameParts& parts)
{
    make(report_table(), context, parts);
}

void ReportSet::make(std::span<const ReportRow> rows, const ReportContext& context, const NameParts& parts)
{
    stats_ = &context.stats;
    for (const ReportRow& row : rows) {
        if (!row.enabled(context.options)) continue;
        char path[GT_TEXT_LEN];
        report_path(row, parts, path);
        entries_.push_back({&row, row.make(context), path});
    }
    for (Entry& entry : entries_) {
        if (entry.row->made_at_end) listen_to_epochs(entry.report.get());
    }
}

// A report that asks for any epoch detail gets its epochs with it.
void ReportSet::listen_to_epochs(Report* report)
{
    const uint32_t streams = report->streams();
    if (streams & STREAM_DETAIL) {
        detail_listeners_.push_back(report);
        detail_streams_ |= streams & STREAM_DETAIL;
    } else if (streams & STREAM_EPOCHS) {
        epoch_listeners_.push_back(report);
    }
}

const char* ReportSet::open()
{
    for (Entry& entry : entries_) {
        if (entry.row->made_at_end) continue;
        entry.reached = true;
        if (!entry.report->open(entry.path.c_str())) return entry.path.c_str();
        Report* const report = entry.report.get();
        const uint32_t streams = report->streams();
        listen_to_epochs(report);
        if (streams & STREAM_BASE_POSITIONS) base_listeners_.push_back(report);
        if (streams & STREAM_INERTIAL)
            ((streams & STREAM_TIME) ? timed_inertial_listeners_ : inertial_listeners_).push_back(report);
    }
    return nullptr;
}

void ReportSet::epoch(const Epoch& epoch)
{
    ++epochs_;
    if (stats_ != nullptr) stats_->epoch(epoch);
    for (Report* report : epoch_listeners_) report->epoch(epoch);
}

void ReportSet::epoch_detail(const Epoch& epoch, const EpochDetail& detail)
{
    ++epochs_;
    if (stats_ != nullptr) stats_->epoch(epoch);
    for (Report* report : epoch_listeners_) report->epoch(epoch);
    for (Report* report : detail_listeners_) report->epoch_detail(epoch, detail);
}

void ReportSet::inertial_detail(const InertialSample& sample, const RecordTime& time)
{
    for (Report* report : inertial_listeners_) report->inertial(sample);
    for (Report* report : timed_inertial_listeners_) report->inertial_detail(sample, time);
}

void ReportSet::base_position(const BasePosition& base)
{
    for (Report* report : base_listeners_) report->base_position(base);
}

void ReportSet::inertial(const InertialSample& sample)
{
    for (Report* report : inertial_listeners_) report->inertial(sample);
}

void ReportSet::finish(const RunSummary& summary)
{
    for (Entry& entry : entries_) {
        if (entry.reached) entry.report->finish(summary);
    }
}

void ReportSet::note_error(int error, const Entry& entry)
{
    if (error == 0 || first_error_ != 0) return;
    first_error_ = error;
    first_error_path_ = entry.path;
}

void ReportSet::close()
{
    for (Entry& entry : entries_) {
        if (entry.reached) note_error(entry.report->close(), entry);
    }
}

void ReportSet::discard()
{
    for (Entry& entry : entries_) {
        if (entry.reached) entry.report->discard();
    }
}

void ReportSet::make_at_end()
{
    for (Entry& entry : entries_) {
        if (!entry.row->made_at_end) continue;
        entry.reached = true;
        entry.report->open(entry.path.c_str());
        note_error(entry.report->close(), entry);
    }
}

}  // namespace navdigest
