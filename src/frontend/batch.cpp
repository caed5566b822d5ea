// The batch: the inputs converted one after another on the main thread
// (today's console: each path, its percentage drawn over itself, its
// messages) or several at once on worker threads, each conversion its own
// object. Several at once, each file's console lines are kept and printed
// whole, in input order, when its turn comes; one line under them shows the
// batch's progress on a terminal.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>
#include <sys/stat.h>
#include <unistd.h>

#include "frontend/batch.h"
#include "frontend/cli.h"
#include "frontend/console_text.h"
#include "frontend/reference_load.h"
#include "platform/stop.h"
#include "writers/html/html_index.h"

namespace navdigest {

namespace {

constexpr auto PROGRESS_INTERVAL = std::chrono::milliseconds(100);

// A console line for standard error, after what standard output holds.
void note(const std::string& text)
{
    error_line(text);
}

// A conversion's console lines, kept until its turn comes.
class BufferedObserver : public Observer {
public:
    void message(std::string_view text) override { text_.append(text); }
    const std::string& text() const { return text_; }

private:
    std::string text_;
};

// What the batch keeps of a Done conversion for its end goes to the spool.
// With a reference, the summary's lines carry the accuracy columns.
bool accuracy_columns(const Options& options)
{
    return options.reference != nullptr;
}

void finish_result(const Conversion& conversion, Outcome outcome, const std::string& input, bool with_accuracy,
                   RowSpool& spool, BatchResult& result)
{
    StatsFigures figures;
    switch (outcome) {
    case Outcome::Done: {
        result.status = BatchResult::Status::Done;
        SummaryRow row;
        if (conversion.statistics(figures)) row = summary_row(figures);
        summary_accuracy(conversion.summary().accuracy, row);
        row.input = input;
        row.status = status_name(result.status);
        result.summary_line = spool.add(summary_csv_line(row, with_accuracy));
        const PageHeadline& page = conversion.summary().html_page;
        if (!page.path.empty()) {
            result.page_path = spool.add(page.path);
            result.page_json = spool.add(page.json);
        }
        break;
    }
    case Outcome::Failed:
        result.status = BatchResult::Status::Failed;
        result.failure = conversion.summary().failure;
        break;
    case Outcome::Stopped: result.status = BatchResult::Status::Stopped; break;
    }
}

// One after another, as the program always did.
void run_sequential(const std::vector<BatchInput>& inputs, const Options& options, RowSpool& spool,
                    std::vector<BatchResult>& results)
{
    ConsoleObserver console;
    const Progress progress = [](double percent) { return progress_indicator(percent) != 0; };
    for (size_t i = 0; i < inputs.size(); ++i) {
        if (!inputs[i].skipped.empty()) continue;
        if (stop_request().load()) return;
        std::printf("%s      ", console_text(inputs[i].path).c_str());
        std::fflush(stdout);
        Conversion conversion(inputs[i].path, options, &console);
        const Outcome outcome = conversion.run(progress, &stop_request());
        finish_result(conversion, outcome, inputs[i].path, accuracy_columns(options), spool, results[i]);
        if (outcome == Outcome::Stopped) {
            // ESC printed its " - aborted" line; a signal ends the line here.
            if (stop_signal() != 0) std::printf("\n");
            request_stop();
            std::fflush(stdout);
            return;
        }
        std::printf("\n");
        if (outcome == Outcome::Failed) note(results[i].failure);
    }
}

class ParallelBatch {
public:
    ParallelBatch(const std::vector<BatchInput>& inputs, const Options& options, RowSpool& spool,
                  std::vector<BatchResult>& results)
        : inputs_(inputs), options_(options), spool_(spool), results_(results), slots_(inputs.size())
    {
        for (size_t i = 0; i < inputs.size(); ++i) {
            if (!inputs[i].skipped.empty()) {
                slots_[i].ended = true;
                continue;
            }
            struct stat st;
            if (stat(inputs[i].path.c_str(), &st) == 0 && st.st_size > 0) total_bytes_ += static_cast<uint64_t>(st.st_size);
            ++total_files_;
        }
    }

    void run(uint32_t jobs)
    {
        jobs_ = jobs;
        show_progress_ = isatty(STDOUT_FILENO) != 0;
        std::vector<std::thread> workers;
        for (uint32_t j = 0; j < jobs; ++j) workers.emplace_back([this] { work(); });
        {
            std::unique_lock<std::mutex> lock(mutex_);
            for (;;) {
                changed_.wait_for(lock, PROGRESS_INTERVAL);
                if (!stop_request().load() && keyboard_escape()) {
                    escaped_ = true;
                    request_stop();
                }
                print_finished();
                // After a stop the files never started never end.
                if (next_print_ == inputs_.size() || idle_workers_ == jobs_) break;
                draw_progress();
            }
        }
        for (std::thread& worker : workers) worker.join();
        std::lock_guard<std::mutex> lock(mutex_);
        print_finished();
        clear_progress();
        std::fflush(stdout);
    }

private:
    struct Slot {
        bool started = false;
        bool ended = false;
        uint64_t bytes_done = 0;  // of a running conversion
        std::string console;
    };

    void work()
    {
        for (;;) {
            size_t i = 0;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                while (next_start_ < inputs_.size() && slots_[next_start_].ended) ++next_start_;
                if (next_start_ >= inputs_.size() || stop_request().load()) {
                    ++idle_workers_;
                    changed_.notify_all();
                    return;
                }
                i = next_start_++;
                slots_[i].started = true;
            }
            convert(i);
        }
    }

    void convert(size_t i)
    {
        BufferedObserver observer;
        Conversion conversion(inputs_[i].path, options_, &observer);
        // The stop comes through the flag; the callback only tells the bytes read.
        const Progress progress = [&](double percent) {
            const double size = static_cast<double>(conversion.summary().input_bytes);
            std::lock_guard<std::mutex> lock(mutex_);
            slots_[i].bytes_done = static_cast<uint64_t>(std::min(percent, 100.0) / 100.0 * size);
            return false;
        };
        const Outcome outcome = conversion.run(progress, &stop_request());
        BatchResult result;
        finish_result(conversion, outcome, inputs_[i].path, accuracy_columns(options_), spool_, result);

        std::lock_guard<std::mutex> lock(mutex_);
        results_[i] = std::move(result);
        slots_[i].console = observer.text();
        slots_[i].ended = true;
        slots_[i].bytes_done = 0;
        ++files_done_;
        bytes_done_ += conversion.summary().input_bytes;
        changed_.notify_all();
    }

    // Prints, in input order, every file whose turn has come and that ended:
    // its path, its console lines and its end, then its failure.
    void print_finished()
    {
        while (next_print_ < inputs_.size() && slots_[next_print_].ended) {
            const size_t i = next_print_++;
            if (!slots_[i].started) continue;
            clear_progress();
            const BatchResult& result = results_[i];
            const bool aborted = result.status == BatchResult::Status::Stopped && escaped_;
            std::printf("%s      %s%s", console_text(inputs_[i].path).c_str(), slots_[i].console.c_str(),
                        aborted ? " - aborted\n" : "\n");
            std::string().swap(slots_[i].console);
            if (result.status == BatchResult::Status::Failed) note(result.failure);
        }
        std::fflush(stdout);
    }

    // One line, redrawn over itself: files and bytes done of the batch.
    void draw_progress()
    {
        if (!show_progress_) return;
        uint64_t bytes = bytes_done_;
        for (const Slot& slot : slots_) bytes += slot.bytes_done;
        char line[128];
        const int length = std::snprintf(line, sizeof line, "\r[%zu/%zu files, %.1f/%.1f MB]", files_done_,
                                         total_files_, bytes / 1048576.0, total_bytes_ / 1048576.0);
        if (length <= 0) return;
        std::fwrite(line, 1, static_cast<size_t>(length), stdout);
        std::fflush(stdout);
        progress_width_ = static_cast<size_t>(length - 1);
    }

    void clear_progress()
    {
        if (progress_width_ == 0) return;
        std::printf("\r%*s\r", static_cast<int>(progress_width_), "");
        progress_width_ = 0;
    }

    const std::vector<BatchInput>& inputs_;
    const Options& options_;
    RowSpool& spool_;
    std::vector<BatchResult>& results_;
    std::vector<Slot> slots_;
    std::mutex mutex_;
    std::condition_variable changed_;
    uint32_t jobs_ = 0;
    size_t next_start_ = 0;
    size_t next_print_ = 0;
    uint32_t idle_workers_ = 0;
    bool escaped_ = false;
    bool show_progress_ = false;
    size_t progress_width_ = 0;
    size_t files_done_ = 0;
    size_t total_files_ = 0;
    uint64_t bytes_done_ = 0;
    uint64_t total_bytes_ = 0;
};

uint32_t job_count(uint32_t asked, size_t files)
{
    uint32_t jobs = asked;
    if (jobs == 0) jobs = std::max(1u, std::thread::hardware_concurrency());
    return static_cast<uint32_t>(std::min<size_t>(jobs, std::max<size_t>(files, 1)));
}

// The cores go to the files first: a conversion takes a second thread only
// when every file converted at once can have one.
uint32_t threads_per_file(uint32_t asked, uint32_t jobs)
{
    if (asked != 0) return asked;
    return std::thread::hardware_concurrency() >= 2 * jobs ? 2 : 1;
}

// With several HTML pages, index.html in the folder the reports go to links
// them all. False when it could not be written; a log named "index" keeps
// its page, and the batch then has no index.
bool write_index(const std::vector<BatchResult>& results, const Options& options, RowSpool& spool)
{
    std::string dir = options.output_dir;
    if (!dir.empty() && dir.back() != '/') dir += '/';
    const std::string path = dir + "index.html";
    std::vector<size_t> pages;
    for (size_t i = 0; i < results.size(); ++i) {
        if (results[i].status == BatchResult::Status::Done && results[i].page_path.set) pages.push_back(i);
    }
    if (pages.size() < 2) return true;
    std::string page;
    for (const size_t i : pages) {
        if (!spool.text(results[i].page_path, page) || page != path) continue;
        note(path + ": not written: a log's page has that name");
        return false;
    }
    const std::string failure = write_html_index(path, pages.size(), [&](size_t n, IndexEntry& entry) {
        const BatchResult& result = results[pages[n]];
        if (!spool.text(result.page_path, entry.page) || !spool.text(result.page_json, entry.json)) return false;
        // The page's path as the index sees it, beside it or in a TOW sub-directory.
        if (entry.page.compare(0, dir.size(), dir) == 0) entry.page.erase(0, dir.size());
        return true;
    });
    if (failure.empty()) return true;
    note(failure);
    return false;
}

int summary_from_stats(const CommandLine& command_line)
{
    // A stop keeps the previous summary: nothing is written after it.
    handle_stop_signals();
    std::vector<std::string> notes;
    const std::vector<SummaryRow> rows = summary_rows_from_stats(command_line.names, notes);
    std::printf("\n");
    for (const std::string& text : notes) note(text);
    if (stop_signal() != 0) return 128 + stop_signal();
    if (const std::string failure = write_summary(command_line.summary_path, rows, false, &stop_request());
        !failure.empty()) {
        note(failure);
        return 2;
    }
    if (stop_signal() != 0) return 128 + stop_signal();
    std::printf("%zu line(s) written to %s\n", rows.size(), console_text(command_line.summary_path).c_str());
    return notes.empty() ? 0 : 2;
}

}  // namespace

int run_batch(const CommandLine& command_line)
{
    if (command_line.from_stats) return summary_from_stats(command_line);

    Options options = command_line.options;
    // The reference is read and checked once, before any log: one that
    // cannot be used stops the batch here.
    const ReferenceLoad reference = load_reference(options);
    if (!reference.error.empty()) {
        std::printf("\nERROR: %s\n", reference.error.c_str());
        return 1;
    }
    options.reference = reference.reference;
    const BatchInputs found = find_inputs(command_line.names, options);
    if (found.inputs.empty()) {
        if (!found.notes.empty()) std::printf("\n");
        for (const std::string& text : found.notes) note(text);
        std::printf("%s\n", "\nERROR: no file(s) found.\n");
        note("no file(s) found");
        return 1;
    }
    std::printf(" Press ESC to stop.\n");
    if (!reference.summary.empty()) std::printf("%s\n", reference.summary.c_str());
    for (const std::string& text : found.notes) note(text);

    std::vector<BatchResult> results(found.inputs.size());
    RowSpool spool(options.html || !command_line.summary_path.empty());
    for (size_t i = 0; i < found.inputs.size(); ++i) {
        const BatchInput& input = found.inputs[i];
        if (input.skipped.empty()) continue;
        results[i].status = BatchResult::Status::Skipped;
        results[i].failure = input.skipped;
        note(input.skipped);
    }

    handle_stop_signals();
    keyboard_open();
    const uint32_t jobs = job_count(command_line.jobs, found.inputs.size());
    options.threads = threads_per_file(options.threads, jobs);
    if (jobs <= 1) {
        run_sequential(found.inputs, options, spool, results);
    } else {
        ParallelBatch batch(found.inputs, options, spool, results);
        batch.run(jobs);
    }
    keyboard_close();

    int status = 0;
    for (const BatchResult& result : results) {
        if (result.status == BatchResult::Status::Failed || result.status == BatchResult::Status::Skipped) status = 2;
    }
    if (found.incomplete) status = 2;
    if (options.html && !stop_request().load() && !write_index(results, options, spool)) status = 2;

    if (!command_line.summary_path.empty()) {
        // A line that is not done has only its input and status.
        const auto line = [&](size_t i, std::string& text) {
            if (results[i].summary_line.set) return spool.text(results[i].summary_line, text);
            SummaryRow row;
            row.input = found.inputs[i].path;
            row.status = status_name(results[i].status);
            text = summary_csv_line(row, accuracy_columns(options));
            return true;
        };
        if (const std::string failure =
                write_summary_lines(command_line.summary_path, results.size(), line, accuracy_columns(options));
            !failure.empty()) {
            note(failure);
            status = 2;
        }
    }

    std::fflush(stdout);
    if (stop_signal() != 0) return 128 + stop_signal();
    if (stop_request().load()) return 1;
    return status;
}

}  // namespace navdigest
