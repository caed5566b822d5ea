// Helpers for the end-to-end comparisons: the hand-built log of the golden
// run, counting what the frame parser makes of a whole binary log, and
// comparing outputs with expected files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

// What the conversion run's read loop makes of a binary log: valid frames,
// bad-data records (junk runs and checksum failures) and the leftover tail,
// which is one more bad-data record when it is not empty.
struct FrameCount {
    uint32_t frames = 0;
    uint32_t frame_bytes = 0;
    uint32_t bad_records = 0;  // parser errors only, the tail not included
    uint32_t bad_bytes = 0;
    uint32_t tail_bytes = 0;
};
FrameCount count_frames(const std::vector<uint8_t>& log);

// Replaces the directory part of every <href> of a KML document with
// "@ICONS@", so that the text no longer depends on where the icons live.
std::string normalise_icon_urls(const std::string& kml);

// The hand-built log of the golden run: four epochs at 1 Hz in week 2200
// (TOW 100 to 103 s) with junk, a bad checksum, an unknown message type and a
// cut-off frame at the end.
std::vector<uint8_t> golden_log();
// The same messages as JSON lines; the junk as lines of hexadecimal digits,
// the frame with the bad checksum as a line cut inside its payload, the
// cut-off frame as a last line cut in its middle.
std::string golden_log_json();

// Directory of the expected files of the golden tests.
std::string golden_dir();

// True when NAVDIGEST_UPDATE_GOLDEN=1 asks for the expected files to be rewritten.
bool update_golden();

}  // namespace testsupport
