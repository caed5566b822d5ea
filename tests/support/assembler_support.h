// Helpers for the epoch assembler and navigation CSV tests: an assembler
// whose epochs and inertial lines go to the navigation and inertial CSV in a
// temporary directory, and CSV field access.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "model/assembler.h"
#include "model/options.h"
#include "support.h"
#include "writers/csv/csv_ins.h"
#include "writers/csv/csv_nav.h"

namespace testsupport {

class AssemblyRun : public navdigest::EpochSink {
public:
    explicit AssemblyRun(const TempDir& dir, const navdigest::Options& options = {});
    AssemblyRun(const AssemblyRun&) = delete;
    AssemblyRun& operator=(const AssemblyRun&) = delete;

    navdigest::EpochAssembler& assembler() { return assembler_; }
    // Ends the input and closes both files.
    void end();
    const std::string& nav_path() const { return nav_path_; }
    const std::string& ins_path() const { return ins_path_; }

    void epoch(const navdigest::Epoch& epoch) override { nav_.epoch(epoch); }
    void inertial(const navdigest::InertialSample& sample) override { ins_.inertial(sample); }

private:
    std::string nav_path_;
    std::string ins_path_;
    navdigest::NavCsvReport nav_;
    navdigest::InertialCsvReport ins_;
    navdigest::EpochAssembler assembler_;
};

// Runs a whole binary log through the frame scanner and the message hub
// into the assembler, as a conversion does, and ends the input.
void feed_log(const std::vector<uint8_t>& log, navdigest::EpochAssembler& assembler);

// The fields of one CSV line (no quoting).
std::vector<std::string> csv_fields(const std::string& line);
// The lines of a CR LF file without its header line, each split into fields.
std::vector<std::vector<std::string>> csv_rows(const std::string& path);

}  // namespace testsupport
