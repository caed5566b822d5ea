// A report: one output of a conversion. It listens to the epochs (and, if it
// asks, to the base positions and inertial lines), is told about the whole
// run at the end, and owns its file(s) from open() to close().
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "model/epoch_sink.h"
#include "model/records.h"

namespace navdigest {

// One row of the message table: an identifier, how often it came, its bytes
// (frame lengths) and its catalogue name.
struct MessageTableEntry {
    uint32_t id;
    uint32_t count;
    uint64_t bytes;
    const char* name;
};

// What the reports that are written at the end of the input need to know
// about the whole run. Built once, when the input is over.
struct RunSummary {
    const char* program = "";     // as the report footers name it
    const char* input_path = "";  // as given
    uint64_t input_size = 0;      // bytes, as the file system gave it
    const char* input_sha256 = "";  // of the bytes read, when asked for; else empty
    ReceiverInfo receiver{};      // the last identity settings of the input
    uint64_t valid_bytes = 0;     // bytes of the counted messages
    uint64_t error_bytes = 0;     // bytes of the bad-data records
    uint32_t error_count = 0;     // bad-data records
    std::span<const MessageTableEntry> messages;  // ascending identifiers
};

// What the HTML page of a log tells the batch's index about it: where the
// page went, and its headline figures as one JSON object (log, receiver,
// summary and whether the data were decimated). Empty when no page was made.
struct PageHeadline {
    std::string path;
    std::string json;
};

// Which streams of the assembler a report listens to, besides the epochs.
// The last three ask for the epoch detail (model/epoch_detail.h), which is
// gathered only when some report asks: such a report gets every epoch
// through epoch_detail() instead of epoch(), and with STREAM_TIME its
// inertial lines (if it asks for them) through inertial_detail() instead of
// inertial(). The detail's time is always there; signals and sky are null
// unless some report of the conversion asked for them.
enum ReportStreams : uint32_t {
    STREAM_EPOCHS = 1u << 0,
    STREAM_BASE_POSITIONS = 1u << 1,
    STREAM_INERTIAL = 1u << 2,
    STREAM_TIME = 1u << 3,     // RecordTime of every epoch and inertial line
    STREAM_SIGNALS = 1u << 4,  // TrackedSignals of every epoch
    STREAM_SKY = 1u << 5,      // SkyView with every epoch
};
constexpr uint32_t STREAM_DETAIL = STREAM_TIME | STREAM_SIGNALS | STREAM_SKY;

// A report of one file derives from FileReport (model/file_report.h), which
// owns the file and its open, close, publish and discard.
//
// Each report on cache lines of its own: with a second thread, reports
// written on different threads are never neighbours on one line.
class alignas(64) Report : public EpochSink {
public:
    // Starts the report's file for path (under a temporary name: see
    // OutputFile) and writes what comes before the first epoch. False when
    // it cannot be created.
    virtual bool open(const char* path) = 0;
    virtual uint32_t streams() const { return STREAM_EPOCHS; }
    // The input is over (read to its end or stopped): writes what depends
    // on the whole run. Not called when the conversion failed to start.
    virtual void finish(const RunSummary&) {}
    // Completes the file and closes it, still under its temporary name;
    // safe when open() failed or was never called. Returns 0, or the errno
    // of the file's failed creation or of its first failed write, flush or
    // close.
    virtual int close() = 0;
    // Puts the closed file(s) in place under their final names; called only
    // when every report of the conversion closed without error. Returns 0 or
    // the errno of the first that could not be put in place.
    virtual int publish() = 0;
    // Removes what was written and not published (a stopped or failed
    // conversion changes no report on disk).
    virtual void discard() = 0;
    // The first failure as one line naming the file and the reason, for a
    // report whose files say more than its path and the errno (a scratch
    // file, one script of several); empty otherwise.
    virtual std::string failure() const { return std::string(); }
};

}  // namespace navdigest
