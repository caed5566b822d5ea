// A reading: a log through the frame scanner or the JSON-line reader, the
// message hub and the epoch assembler into a sink of the caller, with the
// statistics gathered on the way. No report, no file written.
#include <array>
#include <cstring>

#include "frontend/report_table.h"
#include "model/assembler.h"
#include "navdigest.h"
#include "platform/input_file.h"
#include "protocol/counters.h"
#include "protocol/frame_scanner.h"
#include "protocol/json_lines.h"
#include "protocol/message_hub.h"
#include "protocol/parser.h"
#include "util/version.h"

namespace navdigest {

namespace {

// Every epoch goes to the statistics and to the sink; the rest to the sink.
class Fanout : public EpochSink {
public:
    explicit Fanout(StatsAccumulator& stats) : stats_(stats) {}
    // Each epoch or epoch_detail call counts once and feeds the statistics before the sink sees
    // it, so summary.epochs counts both forms.
    void epoch(const Epoch& epoch) override
    {
        ++epochs;
        stats_.epoch(epoch);
        sink->epoch(epoch);
    }
    void epoch_detail(const Epoch& epoch, const EpochDetail& detail) override
    {
        ++epochs;
        stats_.epoch(epoch);
        sink->epoch_detail(epoch, detail);
    }
    void base_position(const BasePosition& base) override { sink->base_position(base); }
    void inertial(const InertialSample& sample) override { sink->inertial(sample); }
    void inertial_detail(const InertialSample& sample, const RecordTime& time) override
    {
        sink->inertial_detail(sample, time);
    }

    // State::run points this at the caller's sink before the input is opened, so every forwarded
    // call has a target.
    LogSink* sink = nullptr;  // set before the first message
    uint64_t epochs = 0;

private:
    StatsAccumulator& stats_;
};

}  // namespace

struct LogReading::State {
    // Members are built in declaration order, so options, counters and fanout already exist when
    // assembler and hub take references to them. Moving any of them below assembler or hub would
    // hand over unbuilt objects.
    State(std::string path, Options opts)
        : input_path(std::move(path)), options(std::move(opts)), assembler(options, fanout), hub(options, assembler, counters)
    {
    }

    Outcome run(LogSink& sink, const std::atomic<bool>* stop);
    // Relaxed is enough because only the flag itself is read and no other data depends on it; a
    // null pointer means the run can't be stopped.
    bool stop_asked() const { return stop != nullptr && stop->load(std::memory_order_relaxed); }
    void take(const ScanItem& item);
    void read_binary();
    void read_json();

    const std::string input_path;
    const Options options;
    LogSink* sink = nullptr;
    const std::atomic<bool>* stop = nullptr;
    bool ran = false;
    bool stopped = false;
    int error = 0;

    MessageCounters counters;
    StatsAccumulator stats;
    Fanout fanout{stats};
    EpochAssembler assembler;
    MessageHub hub;
    InputFile input;
    FrameScanner scanner;
    JsonLineReader json;
    // Sum of the lengths of all items taken so far, frames and bad data alike, so each bad-data
    // report carries its byte position in the log.
    uint64_t offset = 0;  // of the next scanned item in the log
    // Storage for counters.sorted_table. It lives in State beside run_summary, which statistics()
    // still reads after run has returned.
    std::array<MessageTableEntry, MESSAGE_KINDS_MAX> message_table{};
    RunSummary run_summary;
    // Set only at the end of a run that returns Done; statistics() refuses to answer until then.
    bool finished = false;
    Summary summary;
};

void LogReading::State::take(const ScanItem& item)
{
    if (item.kind == ScanItem::Kind::Frame) {
        hub.frame(item.msg, item.msg_len, item.length);
    } else {
        // The sink hears of the bad bytes before the hub counts them, with the offset of their
        // first byte.
        sink->bad_data(offset, item.length, item.code);
        hub.bad_data(item.code, item.bytes, item.length);
    }
    offset += item.length;
}

void LogReading::State::read_binary()
{
    ScanItem item;
    for (;;) {
        const std::span<uint8_t> space = scanner.space();
        const size_t got = input.read(space.data(), space.size());
        if (got == 0) break;
        // The stop is checked after the new bytes are added but before they are scanned, so a stop
        // leaves that last read unparsed.
        scanner.add(static_cast<uint32_t>(got));
        if (stop_asked()) {
            stopped = true;
            return;
        }
        while (scanner.next(item)) take(item);
    }
    // After a read error the leftover tail is not flushed; run turns the error into Failed.
    if (input.error() != 0) return;
    while (scanner.next_at_end(item)) take(item);
}

void LogReading::State::read_json()
{
    uint32_t line_number = 0;
    uint64_t line_offset = 0;
    JsonMessage message;
    while (input.read_line(json.line(), JsonLineReader::LINE_LEN)) {
        const uint32_t length = static_cast<uint32_t>(std::strlen(json.line()));
        ++line_number;
        // Checked once per line, before parsing, so a stop drops the line just read.
        if (stop_asked()) {
            stopped = true;
            return;
        }
        switch (json.parse(message)) {
        case JsonLineReader::Result::Message: hub.json_message(message); break;
        case JsonLineReader::Result::Skipped: break;
        // The last argument tells a JSON parse error (true) from a sender or type out of range
        // (false).
        case JsonLineReader::Result::ParseError: sink->bad_line(line_number, line_offset, length, true); break;
        case JsonLineReader::Result::OutOfRange: sink->bad_line(line_number, line_offset, length, false); break;
        }
        // Advanced after the line is handled, so the sink gets the offset where the line starts.
        line_offset += length;
    }
}

Outcome LogReading::State::run(LogSink& log_sink, const std::atomic<bool>* stop_flag)
{
    sink = &log_sink;
    stop = stop_flag;
    fanout.sink = &log_sink;

    NameParts names{};
    const InputKind kind = name_parts(input_path.c_str(), options, names);
    // Only the name is checked here, so a file of the wrong kind fails before anything is opened.
    if (kind != InputKind::Binary && kind != InputKind::Json) {
        summary.failure = input_path + ": not a QBP log (the name ends in neither .qbp nor .qbp.json)";
        return Outcome::Failed;
    }
    if (!input.open(input_path.c_str())) {
        error = input.error();
        summary.failure = input.failure();
        return Outcome::Failed;
    }
    // The assembler learns which streams the sink wants before the first message arrives.
    assembler.provide(log_sink.streams());
    summary.input_bytes = input.size();
    if (kind == InputKind::Binary) {
        read_binary();
    } else {
        read_json();
    }
    // Taken before close, so the error of the reads survives closing the file.
    error = input.error();
    input.close();
    // A stop wins over a read error. Neither case calls assembler.end or fills the summary, so
    // statistics() stays unavailable.
    if (stopped) return Outcome::Stopped;
    if (error != 0) {
        summary.failure = input.failure();
        return Outcome::Failed;
    }
    assembler.end();

    RunSummary& run = run_summary;
    run.program = PROGRAM_NAME;
    run.input_path = input_path.c_str();
    run.input_size = summary.input_bytes;
    run.receiver = assembler.receiver();
    run.valid_bytes = counters.totals().valid_length;
    run.error_bytes = counters.totals().error_length;
    run.error_count = counters.totals().error_count;
    run.messages = counters.sorted_table(message_table);
    finished = true;

    summary.valid_bytes = run.valid_bytes;
    summary.error_bytes = run.error_bytes;
    summary.error_count = run.error_count;
    summary.message_table.assign(run.messages.begin(), run.messages.end());
    // The message total is the sum of the per-type counts in the sorted table.
    for (const MessageTableEntry& entry : run.messages) summary.messages += entry.count;
    summary.epochs = fanout.epochs;
    summary.receiver = run.receiver;
    return Outcome::Done;
}

LogReading::LogReading(std::string input_path, Options options)
    : state_(std::make_unique<State>(std::move(input_path), std::move(options)))
{
}

LogReading::~LogReading() = default;

Outcome LogReading::run(LogSink& sink, const std::atomic<bool>* stop)
{
    // Only the first call reads. Later calls return the stored outcome and ignore the new sink and
    // stop flag.
    if (state_->ran) return state_->summary.outcome;
    state_->ran = true;
    state_->summary.outcome = state_->run(sink, stop);
    return state_->summary.outcome;
}

const Summary& LogReading::summary() const
{
    return state_->summary;
}

int LogReading::error() const
{
    return state_->error;
}

bool LogReading::is_log_name(const std::string& input_path)
{
    NameParts names{};
    // Default options are enough because only the file name is inspected; no file is opened.
    const InputKind kind = name_parts(input_path.c_str(), Options{}, names);
    return kind == InputKind::Binary || kind == InputKind::Json;
}

bool LogReading::statistics(StatsFigures& figures) const
{
    if (!state_->finished) return false;
    figures = stats_figures(state_->stats.data(), state_->run_summary, state_->options);
    return true;
}

}  // namespace navdigest
