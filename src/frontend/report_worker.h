// Reports written on a second thread. The conversion's thread hands over
// what they need through a ring of large chunks: every message that passes
// the logging gate as its raw bytes (decoded once more over there for the
// message log: the decoders are pure), every bad-data run, and a copy of
// every epoch, base position and inertial line that the reports over there
// listen to. The worker takes them in the order they were handed over, so
// each report gets exactly the calls, in the same order, that it would get
// on the conversion's thread, and writes the same bytes.
//
// The reports are opened before the worker starts, and finished, closed,
// published or discarded after it has ended: only their per-message and
// per-epoch calls run over there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

#include "frontend/chunk_ring.h"
#include "model/qbp_records.h"
#include "model/report.h"
#include "protocol/message_hub.h"
#include "protocol/msglog.h"

namespace navdigest {

class ReportWorker : public EpochSink, public MessageForward {
public:
    // The ring: this many chunks of this size (every item fits one chunk).
    static constexpr size_t CHUNK_SIZE = 128 * 1024;
    static constexpr size_t CHUNK_COUNT = 8;

    ReportWorker();
    // Cancels and waits for the thread when it still runs.
    ~ReportWorker() override;
    ReportWorker(const ReportWorker&) = delete;
    ReportWorker& operator=(const ReportWorker&) = delete;

    // Before the first item is handed over (the ring's lock orders these
    // before the worker's first look at them): the message log, and a
    // report with the streams it listens to, written over there.
    void log_messages(MessageLog* log) { log_ = log; }
    const MessageLog* message_log() const { return log_; }
    void add(Report* report, uint32_t streams);
    // The streams that some report over there listens to.
    uint32_t streams() const { return streams_; }

    // Starts the thread; false when none can be started (the reports are
    // then to be fed on the conversion's thread).
    bool start();

    // The conversion's thread hands over.
    void frame(uint32_t sender, uint32_t key, const uint8_t* msg, uint32_t msg_len, uint32_t frame_len) override;
    void json_message(uint32_t sender, uint32_t key, const JsonMessage& message, uint32_t length) override;
    void bad_data(uint32_t code, const uint8_t* bytes, uint32_t length) override;
    void epoch(const Epoch& epoch) override;
    void base_position(const BasePosition& base) override;
    void inertial(const InertialSample& sample) override;

    // Everything was handed over: once the worker has written it, it runs
    // last over there and ends, while the caller goes on; join() waits for
    // that. last does not run when the worker was cancelled.
    void finish_then(std::function<void()> last);
    void join();
    // Stops at once: what was handed over and not yet written is dropped.
    // Waits until the worker has ended.
    void cancel();

private:
    enum class Kind : uint32_t { Frame, Json, BadData, Epoch, Base, Inertial };
    // Every item starts with this head and is padded to a multiple of 8
    // bytes, so that the records behind the head stay aligned.
    struct Head {
        Kind kind;
        uint32_t size;  // of the whole item, head and padding included
        uint32_t sender;
        uint32_t key;   // the identifier, or the parser result of bad data
        uint32_t length;  // the message's or the bad-data run's length
        uint32_t bytes;   // how many bytes follow the head
    };
    static_assert(sizeof(Head) % 8 == 0);

    uint8_t* item(Kind kind, size_t bytes, uint32_t sender, uint32_t key, uint32_t length);
    template <typename Record>
    void put_record(Kind kind, const Record& record);

    void run();
    void take(const Head& head, const uint8_t* body);

    ChunkRing ring_;
    std::thread thread_;
    MessageLog* log_ = nullptr;
    std::function<void()> last_;
    std::vector<Report*> epoch_reports_;
    std::vector<Report*> base_reports_;
    std::vector<Report*> inertial_reports_;
    uint32_t streams_ = 0;
    // The worker's own decoded record, reused for every message.
    qbp::Record record_;
};

}  // namespace navdigest
