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
#include "platform/stop.h"
#include "writers/html_index.h"

namespace navdigest {

namespace {

constexpr auto PROGRESS_INTERVAL = std::chrono::milliseconds(100);

// A console line for standard error, after what standard output holds.
void note(const std::string& text)
{
    std::fflush(stdout);
    std::fprintf(stderr, "%s: %s\n", PROGRAM_NAME, text.c_str());
    std::fflush(stderr);
}

// A conversion's console lines, kept until its turn comes.
class BufferedObserver : public Observer {
public:
    void message(std::string_view text) override { text_.append(text); }
    const std::string& text() const { return text_; }

private:
    std::string text_;
};

void finish_result(const Conversion& conversion, Outcome outcome, BatchResult& result)
{
    StatsFigures figures;
    switch (outcome) {
    case Outcome::Done:
        result.status = BatchResult::Status::Done;
        if (conversion.statistics(figures)) result.row = summary_row(figures);
        result.page = conversion.summary().html_page;
        break;
    case Outcome::Failed:
        result.status = BatchResult::Status::Failed;
        result.failure = conversion.summary().failure;
        break;
    case Outcome::Stopped: result.status = BatchResult::Status::Stopped; break;
    }
}

// One after another, as the program always did.
void run_sequential(const std::vector<BatchInput>& inputs, const Options& options, std::vector<BatchResult>& results)
{
    ConsoleObserver console;
    const Progress progress = [](double percent) { return progress_indicator(percent) != 0; };
    for (size_t i = 0; i < inputs.size(); ++i) {
        if (!inputs[i].skipped.empty()) continue;
        if (stop_request().load()) return;
        std::printf("%s      ", inputs[i].path.c_str());
        std::fflush(stdout);
        Conversion conversion(inputs[i].path, options, &console);
        const Outcome outcome = conversion.run(progress, &stop_request());
        finish_result(conversion, outcome, results[i]);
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
    ParallelBatch(const std::vector<BatchInput>& inputs, const Options& options, std::vector<BatchResult>& results)
        : inputs_(inputs), options_(options), results_(results), slots_(inputs.size())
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
        finish_result(conversion, outcome, result);

        std::lock_guard<std::mutex> lock(mutex_);
        results_[i].status = result.status;
        results_[i].failure = std::move(result.failure);
        if (result.status == BatchResult::Status::Done) {
            results_[i].row = std::move(result.row);
            results_[i].page = std::move(result.page);
        }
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
            std::printf("%s      %s%s", inputs_[i].path.c_str(), slots_[i].console.c_str(),
                        aborted ? " - aborted\n" : "\n");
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
bool write_index(const std::vector<BatchResult>& results, const Options& options)
{
    std::string dir = options.output_dir;
    if (!dir.empty() && dir.back() != '/') dir += '/';
    const std::string path = dir + "index.html";
    std::vector<IndexEntry> pages;
    for (const BatchResult& result : results) {
        const std::string& page = result.page.path;
        if (result.status != BatchResult::Status::Done || page.empty()) continue;
        // The page's path as the index sees it, beside it or in a TOW sub-directory.
        const bool inside = page.compare(0, dir.size(), dir) == 0;
        pages.push_back({inside ? page.substr(dir.size()) : page, result.page.json});
    }
    if (pages.size() < 2) return true;
    for (const BatchResult& result : results) {
        if (result.page.path != path) continue;
        note(path + ": not written: a log's page has that name");
        return false;
    }
    const std::string failure = write_html_index(path, pages);
    if (failure.empty()) return true;
    note(failure);
    return false;
}

int summary_from_stats(const CommandLine& command_line)
{
    std::vector<std::string> notes;
    const std::vector<SummaryRow> rows = summary_rows_from_stats(command_line.names, notes);
    std::printf("\n");
    for (const std::string& text : notes) note(text);
    if (const std::string failure = write_summary(command_line.summary_path, rows); !failure.empty()) {
        note(failure);
        return 2;
    }
    std::printf("%zu line(s) written to %s\n", rows.size(), command_line.summary_path.c_str());
    return notes.empty() ? 0 : 2;
}

}  // namespace

int run_batch(const CommandLine& command_line)
{
    if (command_line.from_stats) return summary_from_stats(command_line);

    Options options = command_line.options;
    const BatchInputs found = find_inputs(command_line.names, options);
    if (found.inputs.empty()) {
        if (!found.notes.empty()) std::printf("\n");
        for (const std::string& text : found.notes) note(text);
        std::printf("%s\n", "\nERROR: no file(s) found.\n");
        return 1;
    }
    std::printf(" Press ESC to stop.\n");
    for (const std::string& text : found.notes) note(text);

    std::vector<BatchResult> results(found.inputs.size());
    for (size_t i = 0; i < found.inputs.size(); ++i) {
        const BatchInput& input = found.inputs[i];
        results[i].row.input = input.path;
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
        run_sequential(found.inputs, options, results);
    } else {
        ParallelBatch batch(found.inputs, options, results);
        batch.run(jobs);
    }
    keyboard_close();

    int status = 0;
    for (const BatchResult& result : results) {
        if (result.status == BatchResult::Status::Failed || result.status == BatchResult::Status::Skipped) status = 2;
    }
    if (found.incomplete) status = 2;
    if (options.html && !stop_request().load() && !write_index(results, options)) status = 2;

    if (!command_line.summary_path.empty()) {
        std::vector<SummaryRow> rows;
        for (size_t i = 0; i < results.size(); ++i) {
            SummaryRow row = results[i].row;
            row.input = found.inputs[i].path;
            row.status = status_name(results[i].status);
            rows.push_back(std::move(row));
        }
        if (const std::string failure = write_summary(command_line.summary_path, rows); !failure.empty()) {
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
