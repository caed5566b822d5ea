// The reports of one conversion, made from the report table: opened in the
// table's order, fed every epoch (and, those that ask, the base positions
// and inertial lines), finished, closed, and then either put in place under
// their names, all of them, or discarded, all of them. The reports share no
// state, so the order in which one epoch reaches them changes no output.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "frontend/report_table.h"
#include "frontend/report_worker.h"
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
    // and stops at the first that cannot be created: false, with
    // failed_path() and failure() telling which and why.
    bool open();

    void epoch(const Epoch& epoch) override;
    void base_position(const BasePosition& base) override;
    void inertial(const InertialSample& sample) override;
    void epoch_detail(const Epoch& epoch, const EpochDetail& detail) override;
    void inertial_detail(const InertialSample& sample, const RecordTime& time) override;

    // The detail streams (STREAM_DETAIL) that the reports listening so far
    // ask for: what the assembler is to provide.
    uint32_t detail_streams() const { return detail_streams_; }

    // Closes every report that open() reached; false when one of them could
    // not be written whole.
    bool close();
    // The input is over: each opened report of one side writes what depends
    // on the whole run and is closed. The side is the reports that move_to()
    // gave to the second thread (on_worker), called over there, or the
    // others, called here, both at the same time: closing is the last
    // writing a report does, and the KML's copies its track into the
    // document. Then closed_whole(), once both sides are done: false when a
    // report could not be written whole, failure() naming the first in the
    // table's order.
    void finish_and_close(const RunSummary& summary, bool on_worker);
    bool closed_whole();
    // Makes the reports that come at the end (the tracking plot scripts);
    // false when they could not be written whole.
    bool make_at_end();
    // Puts every report in place under its name; false at the first that
    // cannot be, and the rest are discarded.
    bool publish();
    // Removes every report file that was not published.
    void discard();

    // The opened reports of the rows marked for the second thread with
    // this kind of input (SecondThread bits) go to the worker: from now on
    // it gets their epochs, base positions and inertial lines, and passes
    // them on over there.
    void move_to(ReportWorker& worker, uint32_t input_kind);

    uint64_t epochs() const { return epochs_; }
    // The first failure: "run.csv: cannot write: No space left on device".
    const std::string& failure() const { return failure_; }
    // The path of the report that could not be created.
    const std::string& failed_path() const { return failed_path_; }

private:
    struct Entry {
        const ReportRow* row;
        std::unique_ptr<Report> report;
        std::string path;
        bool whole_name;       // the path was not cut
        bool reached = false;  // open() was called for it
        bool on_worker = false;  // written on the second thread
        int close_error = 0;     // what finish_and_close() got from close()
    };
    // Keeps the first failure; false when error is one.
    bool note(int error, const Entry& entry, const char* what);
    void listen_to_epochs(Report* report);

    std::vector<Entry> entries_;
    StatsAccumulator* stats_ = nullptr;
    // Who listens to what; the epochs go to every opened report and to the
    // ones made at the end, which gather what they need meanwhile. With a
    // second thread the worker stands in for the reports written there.
    std::vector<EpochSink*> epoch_listeners_;
    std::vector<Report*> detail_listeners_;  // epochs through epoch_detail()
    std::vector<EpochSink*> base_listeners_;
    std::vector<EpochSink*> inertial_listeners_;
    std::vector<Report*> timed_inertial_listeners_;  // through inertial_detail()
    uint32_t detail_streams_ = 0;
    uint64_t epochs_ = 0;
    std::string failure_;
    std::string failed_path_;
};

}  // namespace navdigest
