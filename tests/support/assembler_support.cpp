/*
 * Drives the epoch assembler in the tests and reads back what it writes. AssemblyRun owns a
 * navigation CSV report and an inertial CSV report and hands itself to its assembler as the sink,
 * so each assembled epoch and inertial sample goes straight to one of the two files. feed_log
 * pushes a raw binary log through the frame scanner and the message hub into any assembler.
 * csv_fields and csv_rows split the written files into fields. A test calls end before reading the
 * files, because end ends the assembler and then closes and publishes both reports.
 */
#include "assembler_support.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "protocol/counters.h"
#include "protocol/frame_scanner.h"
#include "protocol/message_hub.h"

namespace testsupport {

AssemblyRun::AssemblyRun(const TempDir& dir, const navdigest::Options& options)
    : nav_path_(dir.file("run.csv")), ins_path_(dir.file("run-ins.csv")), nav_(options), assembler_(options, *this)
{
    if (!nav_.open(nav_path_.c_str()) || !ins_.open(ins_path_.c_str()))
        throw std::runtime_error("cannot create the CSV files");
}

void AssemblyRun::end()
{
    // The assembler ends first, so whatever it passes on while ending still reaches reports that
    // are open.
    assembler_.end();
    nav_.close();
    ins_.close();
    nav_.publish();
    ins_.publish();
}

void feed_log(const std::vector<uint8_t>& log, navdigest::EpochAssembler& assembler)
{
    using namespace navdigest;
    const Options options;
    MessageCounters counters;
    MessageHub hub(options, assembler, counters);
    FrameScanner scanner;
    ScanItem item;
    size_t pos = 0;
    while (pos < log.size()) {
        // The scanner lends its free buffer space. The copied bytes are announced with add, and
        // every item that is complete is then taken out before more bytes are copied in.
        const std::span<uint8_t> space = scanner.space();
        const size_t n = std::min(space.size(), log.size() - pos);
        std::memcpy(space.data(), log.data() + pos, n);
        pos += n;
        scanner.add(static_cast<uint32_t>(n));
        while (scanner.next(item)) {
            // Only frames go to the hub; items of any other kind are skipped.
            if (item.kind == ScanItem::Kind::Frame) hub.frame(item.msg, item.msg_len, item.length);
        }
    }
    // next_at_end gives what is left in the buffer once no more input will come.
    while (scanner.next_at_end(item)) {
        if (item.kind == ScanItem::Kind::Frame) hub.frame(item.msg, item.msg_len, item.length);
    }
    assembler.end();
}

std::vector<std::string> csv_fields(const std::string& line)
{
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        // Commas are the only separators. "a,,b" gives "a", "" and "b", and an empty line gives
        // one empty field.
        const size_t comma = line.find(',', start);
        fields.push_back(line.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) return fields;
        start = comma + 1;
    }
}

std::vector<std::vector<std::string>> csv_rows(const std::string& path)
{
    std::vector<std::vector<std::string>> rows;
    const std::vector<std::string> lines = split_lines(read_file(path));
    // Starting at 1 skips the header line.
    for (size_t i = 1; i < lines.size(); ++i) rows.push_back(csv_fields(lines[i]));
    return rows;
}

}  // namespace testsupport
