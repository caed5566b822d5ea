// The reports of one conversion, made from the report table: opened in the
// table's order, fed every epoch (and, those that ask, the base positions
// and inertial lines), finished, closed, and discarded when the conversion
// is stopped. The reports share no state, so the order in which one epoch
// reaches them changes no output.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "frontend/report_table.h"
#include "model/epoch_sink.h"
#include "model/report.h"

namespace navdigest {

class ReportSet : public EpochSink {
public:
    // Makes the report of every row that the options enable.
    void make(const ReportContext& context, const NameParts& parts);
    // The same from other rows, which must outlive the set.
    void make(std::span<const ReportRow> rows, const ReportContext& context, const NameParts& parts);

    // Opens the reports that are not made at the end, in the table's order,
    // and stops at the first that cannot be created: returns its path, or
    // null when all were opened.
    const char* open();

    void epoch(const Epoch& epoch) override;
    void base_position(const BasePosition& base) override;
    void inertial(const InertialSample& sample) override;
    void epoch_detail(const Epoch& epoch, const EpochDetail& detail) override;
    void inertial_detail(const InertialSample& sample, const RecordTime& time) override;

    // The detail streams (STREAM_DETAIL) that the reports listening so far
    // ask for: what the assembler is to provide.
    uint32_t detail_streams() const { return detail_streams_; }

    // The input is over: every opened report writes what depends on the whole run.
    void finish(const RunSummary& summary);
    // Closes every report that open() reached; the first error and the path
    // of its report are kept.
    void close();
    // Removes the files of the opened reports.
    void discard();
    // Makes the reports that come at the end (the tracking plot scripts).
    void make_at_end();

    uint64_t epochs() const { return epochs_; }
    int first_error() const { return first_error_; }
    const std::string& first_error_path() const { return first_error_path_; }

private:
    struct Entry {
        const ReportRow* row;
        std::unique_ptr<Report> report;
        std::string path;
        bool reached = false;  // open() was called for it
    };
    void note_error(int error, const Entry& entry);
    void listen_to_epochs(Report* report);

    std::vector<Entry> entries_;
    StatsAccumulator* stats_ = nullptr;
    // Who listens to what; the epochs go to every opened report and to the
    // ones made at the end, which gather what they need meanwhile.
    std::vector<Report*> epoch_listeners_;
    std::vector<Report*> detail_listeners_;  // epochs through epoch_detail()
    std::vector<Report*> base_listeners_;
    std::vector<Report*> inertial_listeners_;
    std::vector<Report*> timed_inertial_listeners_;  // through inertial_detail()
    uint32_t detail_streams_ = 0;
    uint64_t epochs_ = 0;
    int first_error_ = 0;
    std::string first_error_path_;
};

}  // namespace navdigest
