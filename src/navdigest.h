// navdigest as a library: converts one receiver log (".qbp" binary frames or
// ".qbp.json" JSON lines) into the whole set of reports, as the program does
// for each file of its batch. Link the navdigest_core library and include
// this header; every conversion is an object of its own, so several may run
// at once on threads of one process.
//
//     navdigest::Options options;
//     options.kml_show_base = true;
//     navdigest::Conversion conversion("drive.qbp", options);
//     if (conversion.run() != navdigest::Outcome::Done) { ... conversion.summary().failure ... }
//
// The reports are written into the current working directory (or into the
// sub-directory of a TOW range under it), named after the input.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "model/accuracy.h"
#include "model/options.h"
#include "model/records.h"
#include "model/report.h"
#include "writers/stats/stats_figures.h"

namespace navdigest {

// A conversion writes every report under a temporary name and puts them all
// in place only when it is Done: after Failed or Stopped the reports of an
// earlier conversion of the log are as they were, and nothing of this one is
// left.
enum class Outcome {
    Done,     // the input was converted to its end and every report is in place
    Failed,   // not a QBP log, or an input, output or directory that could not be read or written
    Stopped,  // asked to stop
};

// What a conversion has to tell while it runs. The program prints these
// lines on its standard output; a batch of conversions at once can keep each
// conversion's lines together.
class Observer {
public:
    virtual ~Observer() = default;
    // A console line, whole, as the program prints it ("\nERROR: Cannot
    // create output file run.csv\n", "ERROR: failed to parse JSON in line 7\n").
    virtual void message(std::string_view text) = 0;
};

// Figures of a conversion that has run.
struct Summary {
    Outcome outcome = Outcome::Failed;
    // Why it failed, when it did: one line naming the file and the reason,
    // "run.csv: cannot write: No space left on device".
    std::string failure;
    uint64_t input_bytes = 0;      // the input's size
    uint64_t valid_bytes = 0;      // bytes of the messages counted
    uint64_t error_bytes = 0;      // bytes that formed no frame
    uint32_t error_count = 0;      // runs of such bytes
    uint64_t messages = 0;         // messages counted
    // Per message identifier: how often it came and its bytes, ascending.
    std::vector<MessageTableEntry> message_table;
    uint64_t epochs = 0;           // epochs handed to the reports
    ReceiverInfo receiver{};       // the receiver's identity as the log told it
    // The HTML page (Options::html): its path and headline figures, for an
    // index of the pages of a batch. Empty when no page was written.
    PageHeadline html_page;
    // With a reference (Options::reference): how many epochs matched it and
    // the headline error figures.
    AccuracyHeadline accuracy;
};

// Takes the percentage of the input read; returns true to stop. Called
// between two blocks or lines: after the first, then at most every 100 ms
// (of a monotonic clock), and once more with 100.0 at the end (its answer is
// ignored then).
using Progress = std::function<bool(double percent)>;

class Conversion {
public:
    // The observer, when given, must outlive run().
    Conversion(std::string input_path, Options options, Observer* observer = nullptr);
    ~Conversion();
    Conversion(const Conversion&) = delete;
    Conversion& operator=(const Conversion&) = delete;

    // Converts the input. The stop flag, when given, is read where the
    // progress is: setting it stops the conversion as the callback can.
    Outcome run(const Progress& progress = {}, const std::atomic<bool>* stop = nullptr);

    const Summary& summary() const;
    // The figures of the statistics report, once the input was read to its
    // end or stopped (false before, or when the conversion could not start).
    // They refer to the conversion's own texts: use them while it lives.
    bool statistics(StatsFigures& figures) const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

// Where a reading of a log (LogReading) hands what it finds: the epochs,
// inertial lines and base positions as the reports get them (EpochSink,
// through epoch_detail() and inertial_detail() when streams() asks for
// detail), and what could not be read.
class LogSink : public EpochSink {
public:
    // The detail streams (STREAM_TIME, STREAM_SIGNALS, STREAM_SKY of
    // model/report.h) the assembler is to gather; none by default.
    virtual uint32_t streams() const { return 0; }
    // A run of bytes of a binary log that formed no frame: where it starts
    // in the log, its length and the parser's verdict (protocol/parser.h;
    // the tail too short to be a frame at the end counts as a packet error).
    virtual void bad_data(uint64_t /*offset*/, uint32_t /*length*/, uint32_t /*code*/) {}
    // A line of a JSON log that could not be taken: its number (from 1),
    // where it starts in the log, its length, and whether it was no JSON
    // object (else: a sender or message type beyond 16 bits).
    virtual void bad_line(uint32_t /*line*/, uint64_t /*offset*/, uint32_t /*length*/, bool /*not_json*/) {}
};

// Reads one log through the same frame scanner or JSON-line reader, message
// decoder and epoch assembler as a Conversion, into a LogSink instead of
// reports: nothing is written. The options that matter are the TOW range,
// the inertial-mode filters and the solution rate of the statistics. Every
// reading is an object of its own; several may run at once.
class LogReading {
public:
    LogReading(std::string input_path, Options options);
    ~LogReading();
    LogReading(const LogReading&) = delete;
    LogReading& operator=(const LogReading&) = delete;

    // Reads the log to its end, or until the stop flag (read once per block
    // or line) is set: Done, Stopped or Failed (summary().failure says why,
    // error() gives the errno of a file that could not be opened or read).
    Outcome run(LogSink& sink, const std::atomic<bool>* stop = nullptr);

    const Summary& summary() const;
    // 0, or the errno of the failed open or read of the input.
    int error() const;
    // Whether the input's name is that of a log: false for a name that ends
    // in neither .qbp nor .qbp.json.
    static bool is_log_name(const std::string& input_path);
    // The figures of the statistics, once the log was read (false before,
    // or when it could not be): as Conversion::statistics().
    bool statistics(StatsFigures& figures) const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace navdigest
