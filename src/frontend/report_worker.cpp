#include "frontend/report_worker.h"

#include <cstring>
#include <new>
#include <system_error>
#include <utility>

#include "protocol/decoder.h"

namespace navdigest {

ReportWorker::ReportWorker() : ring_(CHUNK_SIZE, CHUNK_COUNT) {}

ReportWorker::~ReportWorker()
{
    cancel();
}

void ReportWorker::add(Report* report, uint32_t streams)
{
    if (streams & STREAM_EPOCHS) epoch_reports_.push_back(report);
    if (streams & STREAM_BASE_POSITIONS) base_reports_.push_back(report);
    if (streams & STREAM_INERTIAL) inertial_reports_.push_back(report);
    streams_ |= streams;
}

bool ReportWorker::start()
{
    try {
        thread_ = std::thread([this] { run(); });
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

// Room for an item of a head and bytes behind it, the head written; where
// the bytes go. Null when the ring was cancelled.
uint8_t* ReportWorker::item(Kind kind, size_t bytes, uint32_t sender, uint32_t key, uint32_t length)
{
    const size_t size = (sizeof(Head) + bytes + 7) & ~size_t{7};
    uint8_t* const p = ring_.reserve(size);
    if (p == nullptr) return nullptr;
    const Head head{kind, static_cast<uint32_t>(size), sender, key, length, static_cast<uint32_t>(bytes)};
    std::memcpy(p, &head, sizeof head);
    ring_.commit(size);
    return p + sizeof(Head);
}

// A copy of the record, made in the ring: the worker reads it as the object
// that lives there.
template <typename Record>
void ReportWorker::put_record(Kind kind, const Record& record)
{
    if (uint8_t* const p = item(kind, sizeof(Record), 0, 0, 0)) new (p) Record(record);
}

void ReportWorker::frame(uint32_t sender, uint32_t key, const uint8_t* msg, uint32_t msg_len, uint32_t frame_len)
{
    if (uint8_t* const p = item(Kind::Frame, msg_len, sender, key, frame_len)) std::memcpy(p, msg, msg_len);
}

void ReportWorker::json_message(uint32_t sender, uint32_t key, const JsonMessage& message, uint32_t length)
{
    uint8_t* const p = item(Kind::Json, message.payload_len, sender, key, length);
    if (p != nullptr) std::memcpy(p, message.payload, message.payload_len);
}

// The message log shows no more than the first bytes of a run.
void ReportWorker::bad_data(uint32_t code, const uint8_t* bytes, uint32_t length)
{
    const uint32_t shown = bytes == nullptr ? 0 : (length < MSGLOG_BAD_BYTES_SHOWN ? length : MSGLOG_BAD_BYTES_SHOWN);
    uint8_t* const p = item(Kind::BadData, shown, 0, code, length);
    if (p != nullptr && shown != 0) std::memcpy(p, bytes, shown);
}

void ReportWorker::epoch(const Epoch& epoch)
{
    put_record(Kind::Epoch, epoch);
}

void ReportWorker::base_position(const BasePosition& base)
{
    put_record(Kind::Base, base);
}

void ReportWorker::inertial(const InertialSample& sample)
{
    put_record(Kind::Inertial, sample);
}

// The ring's lock orders last_ before the worker's look at it at the end.
void ReportWorker::finish_then(std::function<void()> last)
{
    last_ = std::move(last);
    ring_.finish();
}

void ReportWorker::join()
{
    if (thread_.joinable()) thread_.join();
}

void ReportWorker::cancel()
{
    ring_.cancel();
    if (thread_.joinable()) thread_.join();
}

void ReportWorker::run()
{
    for (;;) {
        const std::span<const uint8_t> chunk = ring_.next();
        if (chunk.empty()) break;
        for (size_t at = 0; at < chunk.size();) {
            Head head;
            std::memcpy(&head, chunk.data() + at, sizeof head);
            // The item was written on the other core: ask for all its lines
            // at once, rather than one miss after another as the reports
            // read them.
            const uint8_t* const body = chunk.data() + at + sizeof head;
            for (size_t line = 0; line < head.bytes; line += 64) __builtin_prefetch(body + line);
            take(head, body);
            at += head.size;
        }
        ring_.release();
    }
    if (last_ && !ring_.cancelled()) last_();
}

// The calls the item stands for, as the conversion's thread would make them.
void ReportWorker::take(const Head& head, const uint8_t* body)
{
    switch (head.kind) {
    case Kind::Frame: {
        uint32_t sender = 0;
        uint32_t id = 0;
        qbp::decode_frame(body, head.bytes, &sender, &id, record_);
        if (log_ != nullptr) log_->message(head.sender, head.key, record_, head.length);
        break;
    }
    case Kind::Json: {
        qbp::decode_payload(body, head.bytes, head.key, record_);
        if (log_ != nullptr) log_->message(head.sender, head.key, record_, head.length);
        break;
    }
    case Kind::BadData:
        if (log_ != nullptr) log_->bad_data(head.key, head.bytes != 0 ? body : nullptr, head.length);
        break;
    case Kind::Epoch: {
        const Epoch& epoch = *std::launder(reinterpret_cast<const Epoch*>(body));
        for (Report* report : epoch_reports_) report->epoch(epoch);
        break;
    }
    case Kind::Base: {
        const BasePosition& base = *std::launder(reinterpret_cast<const BasePosition*>(body));
        for (Report* report : base_reports_) report->base_position(base);
        break;
    }
    case Kind::Inertial: {
        const InertialSample& sample = *std::launder(reinterpret_cast<const InertialSample*>(body));
        for (Report* report : inertial_reports_) report->inertial(sample);
        break;
    }
    }
}

}  // namespace navdigest
