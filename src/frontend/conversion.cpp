// One conversion: names the outputs, opens the input and the reports, reads
// the input through the frame scanner or the JSON-line reader into the
// message hub, and finishes, closes or discards the reports.
#include <array>
#include <cerrno>
#include <cstring>
#include <memory>
#include <thread>

#include "frontend/progress.h"
#include "frontend/report_set.h"
#include "frontend/report_table.h"
#include "frontend/report_worker.h"
#include "model/assembler.h"
#include "navdigest.h"
#include "platform/directory_lock.h"
#include "platform/error_text.h"
#include "platform/input_file.h"
#include "platform/output_file.h"
#include "platform/plm.h"
#include "protocol/counters.h"
#include "protocol/frame_scanner.h"
#include "protocol/json_lines.h"
#include "protocol/message_hub.h"
#include "util/sha256.h"
#include "util/text_builder.h"
#include "util/version.h"

namespace navdigest {

namespace {

// The progress is reported at the first read and then when more than this
// many milliseconds have passed since the last report.
constexpr uint32_t PROGRESS_INTERVAL_MS = 100;
// The clock is looked at once per this many bytes or reads (JSON lines),
// whichever come first: cheap beside the work on them, and far more often
// than the interval even on a slow or loaded machine (64 KiB of the costliest
// input take a few milliseconds).
constexpr uint64_t CLOCK_EVERY_BYTES = 64 * 1024;
constexpr uint32_t CLOCK_EVERY_READS = 256;

uint32_t clock_ms()
{
    return static_cast<uint32_t>(os::monotonic_ms());
}

uint32_t thread_count(const Options& options)
{
    if (options.threads != 0) return options.threads;
    return std::thread::hardware_concurrency() > 1 ? 2 : 1;
}

}  // namespace

double progress_percent(uint64_t bytes_so_far, uint64_t input_size)
{
    if (input_size == 0) return 0.0;
    return static_cast<double>(bytes_so_far) / static_cast<double>(input_size) * 100.0;
}

struct Conversion::State {
    State(std::string path, Options opts, Observer* obs)
        : input_path(std::move(path)),
          options(std::move(opts)),
          observer(obs),
          assembler(options, reports),
          hub(options, assembler, counters)
    {
    }

    Outcome run(const Progress& progress, const std::atomic<bool>* stop);
    Outcome fail(std::string failure, std::string_view console_what = {}, const char* console_name = "");
    Outcome discard(Outcome outcome, std::string failure = {});
    bool progress_stop(uint64_t bytes_read);
    void read_binary();
    void read_json();
    void report_line(std::string_view what, uint32_t line_number);
    void take(const ScanItem& item);
    void start_worker(InputKind kind);
    RunSummary run_summary();

    const std::string input_path;
    const Options options;
    Observer* const observer;
    const Progress* progress = nullptr;
    const std::atomic<bool>* stop = nullptr;
    bool ran = false;
    bool stopped = false;
    bool read_failed = false;
    bool binary = false;

    MessageCounters counters;
    StatsAccumulator stats;
    ReportSet reports;
    EpochAssembler assembler;
    MessageHub hub;
    // With a second thread: the reports written there, and the message log.
    std::unique_ptr<ReportWorker> worker;
    InputFile input;
    OutputFile errors;
    FrameScanner scanner;
    JsonLineReader json;
    NameParts names{};
    uint64_t input_size = 0;
    uint64_t bytes_so_far = 0;
    // Reads and bytes left until the clock is looked at again; the first
    // read looks at once.
    uint32_t reads_to_clock = 0;
    uint64_t bytes_to_clock = 0;
    bool reported = false;
    uint32_t last_progress_time = 0;
    std::array<MessageTableEntry, MESSAGE_KINDS_MAX> message_table{};
    Sha256 digest;
    std::string input_sha256;
    RunSummary finished_run;  // what the reports were finished with
    bool finished = false;
    Summary summary;
};

// The conversion failed: failure says why in one line. Where the console has
// its own message for the failure, "\nERROR: <what><name>\n" goes to the
// observer.
Outcome Conversion::State::fail(std::string failure, std::string_view console_what, const char* console_name)
{
    summary.failure = std::move(failure);
    if (observer != nullptr && !console_what.empty()) {
        observer->message("\nERROR: " + std::string(console_what) + console_name + "\n");
    }
    return Outcome::Failed;
}

// Removes every file of this conversion that was not published: the
// previous reports of the log stay as they were.
Outcome Conversion::State::discard(Outcome outcome, std::string failure)
{
    reports.discard();
    errors.discard();
    if (outcome == Outcome::Failed) summary.failure = std::move(failure);
    return outcome;
}

// Adds the bytes just read and reports the progress at the first read and
// then at most once per 100 ms. Returns true when the conversion is to stop.
bool Conversion::State::progress_stop(uint64_t bytes_read)
{
    bytes_so_far += bytes_read;
    if (stop != nullptr && stop->load(std::memory_order_relaxed)) return true;
    if (!*progress) return false;
    if (reads_to_clock != 0 && bytes_to_clock > bytes_read) {
        --reads_to_clock;
        bytes_to_clock -= bytes_read;
        return false;
    }
    reads_to_clock = CLOCK_EVERY_READS - 1;
    bytes_to_clock = CLOCK_EVERY_BYTES;
    // The difference stays right when the 32-bit clock value wraps.
    if (reported && static_cast<uint32_t>(clock_ms() - last_progress_time) <= PROGRESS_INTERVAL_MS) return false;
    if ((*progress)(progress_percent(bytes_so_far, input_size))) return true;
    reported = true;
    last_progress_time = clock_ms();
    return false;
}

// Bad data goes to the errors file too, except the tail at the end.
void Conversion::State::take(const ScanItem& item)
{
    switch (item.kind) {
    case ScanItem::Kind::Frame: hub.frame(item.msg, item.msg_len, item.length); break;
    case ScanItem::Kind::BadData:
        errors.write(item.bytes, item.length);
        hub.bad_data(item.code, item.bytes, item.length);
        break;
    case ScanItem::Kind::Tail: hub.bad_data(item.code, item.bytes, item.length); break;
    }
}

void Conversion::State::read_binary()
{
    ScanItem item;
    for (;;) {
        const std::span<uint8_t> space = scanner.space();
        const size_t got = input.read(space.data(), space.size());
        if (got == 0) break;
        scanner.add(static_cast<uint32_t>(got));
        if (progress_stop(got)) {
            stopped = true;
            break;
        }
        while (scanner.next(item)) take(item);
    }
    // After a read error the input is incomplete: nothing of it is published.
    read_failed = input.error() != 0;
    if (read_failed) return;
    if (stopped) {
        if (scanner.take_tail(item)) take(item);
    } else {
        while (scanner.next_at_end(item)) take(item);
    }
}

// The message log and the reports of the rows marked for it go to a second
// thread; without one they stay where they are.
void Conversion::State::start_worker(InputKind kind)
{
    worker = std::make_unique<ReportWorker>();
    if (!worker->start()) {
        worker.reset();
        return;
    }
    if (MessageLog* const log = hub.log()) {
        worker->log_messages(log);
        hub.forward_to(worker.get());
    }
    reports.move_to(*worker, kind == InputKind::Json ? SECOND_THREAD_JSON : SECOND_THREAD_BINARY);
}

// "<what><line number>\n" to the observer.
void Conversion::State::report_line(std::string_view what, uint32_t line_number)
{
    if (observer == nullptr) return;
    char text[96];
    TextBuilder line(text, text + sizeof text);
    line.text(what).u32(line_number).chr('\n');
    observer->message(line.view());
}

void Conversion::State::read_json()
{
    uint32_t line_number = 0;
    JsonMessage message;
    while (input.read_line(json.line(), JsonLineReader::LINE_LEN)) {
        ++line_number;
        if (progress_stop(std::strlen(json.line()))) {
            stopped = true;
            return;
        }
        switch (json.parse(message)) {
        case JsonLineReader::Result::Message: hub.json_message(message); break;
        case JsonLineReader::Result::Skipped: break;
        case JsonLineReader::Result::ParseError: report_line("ERROR: failed to parse JSON in line ", line_number); break;
        // No frame can carry it; say so, since the message is missing from every report.
        case JsonLineReader::Result::OutOfRange:
            report_line("ERROR: sender or msg_type out of range in line ", line_number);
            break;
        }
    }
    read_failed = input.error() != 0;
}

// The message table in ascending identifier order, with the names looked
// up, and the figures every end-of-run report reads.
RunSummary Conversion::State::run_summary()
{
    RunSummary run;
    run.program = PROGRAM_NAME;
    run.input_path = input_path.c_str();
    run.input_size = input_size;
    run.input_sha256 = input_sha256.c_str();
    run.receiver = assembler.receiver();
    run.valid_bytes = counters.totals().valid_length;
    run.error_bytes = counters.totals().error_length;
    run.error_count = counters.totals().error_count;
    run.messages = counters.sorted_table(message_table);
    return run;
}

Outcome Conversion::State::run(const Progress& progress_callback, const std::atomic<bool>* stop_flag)
{
    progress = &progress_callback;
    stop = stop_flag;

    // Only a log that is known by its name is read: anything else would be
    // converted as an empty log over the reports of another.
    const InputKind kind = name_parts(input_path.c_str(), options, names);
    if (kind != InputKind::Binary && kind != InputKind::Json)
        return fail(input_path + ": not a QBP log (the name ends in neither .qbp nor .qbp.json)");
    binary = kind == InputKind::Binary;
    if (names.out_dir[0] != '\0') {
        if (const int error = os::make_directories(names.out_dir); error != 0) {
            return fail(std::string(names.out_dir) + ": cannot create directory: " + error_text(error),
                        "Cannot create directory ", names.out_dir);
        }
    }
    if (names.sub_dir[0] != '\0') {
        char sub_dir[PATH_TEXT_SIZE];
        TextBuilder path(sub_dir, sub_dir + sizeof sub_dir - 1);
        *path.text(names.out_dir).text(names.sub_dir).pos() = '\0';
        if (const int error = os::make_directory(sub_dir); error != 0) {
            return fail(std::string(sub_dir) + ": cannot create directory: " + error_text(error),
                        "Cannot create directory ", sub_dir);
        }
    }
    if (!input.open(input_path.c_str())) return fail(input.failure(), "Cannot open input file ", input_path.c_str());

    reports.make({options, input_path.c_str(), hub, stats, names.base, &summary.html_page}, names);
    if (!reports.open()) {
        fail(reports.failure(), "Cannot create output file ", reports.failed_path().c_str());
        input.close();
        reports.close();
        return discard(Outcome::Failed, summary.failure);
    }
    // The errors file of a binary log is an output like the reports.
    if (binary) {
        char path[PATH_TEXT_SIZE];
        const bool whole_name = errors_path(names, path);
        if (!whole_name || !errors.create(path)) {
            fail(whole_name ? errors.failure() : std::string(path) + ": cannot create: " + error_text(ENAMETOOLONG),
                 "Cannot create output file ", path);
            input.close();
            reports.close();
            return discard(Outcome::Failed, summary.failure);
        }
    }
    assembler.provide(reports.detail_streams());

    input_size = input.size();
    summary.input_bytes = input_size;
    // Hashed as the bytes are read: the digest costs no second read.
    if (options.stats_json) input.digest_into(&digest);
    if (thread_count(options) > 1) start_worker(kind);
    if (binary) {
        read_binary();
    } else {
        read_json();
    }
    // What the worker has not written yet is of no use after a stop or a
    // read error: nothing of this conversion will be published.
    const bool worker_goes_on = worker && !stopped && !read_failed;
    if (worker && !worker_goes_on) worker->cancel();

    assembler.end();
    if (options.stats_json) input_sha256 = digest.hex();
    const RunSummary run = run_summary();
    finished_run = run;
    finished = true;
    // Every report is written whole before it is finished. The second
    // thread finishes and closes its reports once it has written what it
    // was handed, while this one does the same with the others; after a
    // stop or a read error this thread does both.
    if (worker_goes_on) {
        worker->finish_then([this, &run] { reports.finish_and_close(run, true); });
    } else {
        reports.finish_and_close(run, true);
    }
    reports.finish_and_close(run, false);
    input.close();
    const bool errors_whole = errors.close() == 0;
    if (worker) worker->join();
    const bool reports_whole = reports.closed_whole();
    if (*progress) (*progress)(100.0);

    summary.valid_bytes = run.valid_bytes;
    summary.error_bytes = run.error_bytes;
    summary.error_count = run.error_count;
    summary.message_table.assign(run.messages.begin(), run.messages.end());
    for (const MessageTableEntry& entry : run.messages) summary.messages += entry.count;
    summary.epochs = reports.epochs();
    summary.receiver = run.receiver;

    if (stopped) return discard(Outcome::Stopped);
    if (read_failed) return discard(Outcome::Failed, input.failure());
    if (!reports_whole) return discard(Outcome::Failed, reports.failure());
    if (!errors_whole) return discard(Outcome::Failed, errors.failure());
    if (!reports.make_at_end()) return discard(Outcome::Failed, reports.failure());
    // Every file is whole: now, and only now, they replace the previous ones,
    // one conversion at a time in the directory.
    char path[PATH_TEXT_SIZE];
    errors_path(names, path);
    const std::string_view reports_path(path);
    const size_t slash = reports_path.rfind('/');
    const DirectoryLock lock{std::string(slash == std::string_view::npos ? "" : reports_path.substr(0, slash + 1))};
    if (!reports.publish()) return discard(Outcome::Failed, reports.failure());
    if (errors.publish() != 0) return discard(Outcome::Failed, errors.failure());
    return Outcome::Done;
}

Conversion::Conversion(std::string input_path, Options options, Observer* observer)
    : state_(std::make_unique<State>(std::move(input_path), std::move(options), observer))
{
}

Conversion::~Conversion() = default;

Outcome Conversion::run(const Progress& progress, const std::atomic<bool>* stop)
{
    if (state_->ran) return state_->summary.outcome;
    state_->ran = true;
    state_->summary.outcome = state_->run(progress, stop);
    return state_->summary.outcome;
}

const Summary& Conversion::summary() const
{
    return state_->summary;
}

bool Conversion::statistics(StatsFigures& figures) const
{
    if (!state_->finished) return false;
    figures = stats_figures(state_->stats.data(), state_->finished_run, state_->options);
    return true;
}

}  // namespace navdigest
