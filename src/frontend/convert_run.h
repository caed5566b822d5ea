// Internals of one conversion run shared by its naming, its two read loops
// (binary frames and JSON lines) and its end sequence.
#pragma once

#include <cstdint>
#include <cstdio>

#include "frontend/convert.h"

constexpr int GT_TEXT_LEN = 1024;  // paths and names: 1023 characters and the terminator

enum class GT_InputKind { None, Binary, Json, Unsupported };

// Every name the run derives from the input path.
struct GT_ConvertNames {
    char base[GT_TEXT_LEN];
    char sub_dir[GT_TEXT_LEN];  // empty unless the TOW range is active; ends in the separator
    char msg_log[GT_TEXT_LEN];
    char nav_csv[GT_TEXT_LEN];
    char trk_csv[GT_TEXT_LEN];
    char ins_csv[GT_TEXT_LEN];
    char kml[GT_TEXT_LEN];
    char stats[GT_TEXT_LEN];
    char trj_plt[GT_TEXT_LEN];
    char alt_plt[GT_TEXT_LEN];
    char bsln_plt[GT_TEXT_LEN];
    char bsln_trj_plt[GT_TEXT_LEN];
    char spd_plt[GT_TEXT_LEN];
    char svs_plt[GT_TEXT_LEN];
    char corr_age_plt[GT_TEXT_LEN];
    char trk_base[GT_TEXT_LEN];
    char errors[GT_TEXT_LEN];
};

// Base name, input kind and every output name. Names are only formed for the
// kinds None, Binary and Json.
GT_InputKind GT_Convert_Names(const char* input_path, const GTM_Options* gtm_options,
                              const KML_Options* kml_options, const PLT_Options* plt_options,
                              GT_ConvertNames* names);

struct GT_ConvertRun {
    const GTM_Options* gtm_options;
    GT_ProgressCallback progress;  // may be absent
    std::FILE* input;
    uint64_t input_size;    // 64-bit: logs beyond 4 GiB keep a true percentage
    uint64_t bytes_so_far;
    uint32_t last_progress_time;
    bool log_gate_open;
    bool stopped;
    void* record;  // the decoded-record buffer, QBP_RECORD_BUFFER_SIZE bytes
};

// Percentage of the input read so far; 0 for an input of size 0.
double GT_Convert_Percent(uint64_t bytes_so_far, uint64_t input_size);

// Adds the bytes just read and, at most once per 100 clock ticks, reports the
// progress. Returns true when the callback asked to stop.
bool GT_Convert_ProgressStop(GT_ConvertRun& run, uint64_t bytes_read);

// Whether a message passes the logging gate of the TOW range. A GPS-time
// record with a time source first recomputes the gate from its time of week.
bool GT_Convert_LogGate(GT_ConvertRun& run, uint32_t msg_type, const void* record, uint32_t record_size);

// The read loops. Both return at the end of the input or when stopped (then
// run.stopped is set); the end sequence is the caller's.
void GT_Convert_ReadBinary(GT_ConvertRun& run, const char* errors_path);
void GT_Convert_ReadJson(GT_ConvertRun& run);
