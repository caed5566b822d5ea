/*
 * Converts one QBP log, binary or JSON lines, into its reports through the writer modules.
 * GT_ConvertQB2GTM derives every output name from the input's base name and the range, rate and
 * heading options, creates the sub-directory, and opens the input and then the writers in a fixed
 * order. It then hands a GT_ConvertRun to the binary or JSON reader; that run holds the options,
 * the progress callback, the input with its size, and the record buffer. After the input ends, the
 * statistics are written and every writer is closed. A stopped run then has its reports deleted;
 * any other run gets its track plots made.
 */
#include "frontend/convert.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

#include "frontend/cli.h"
#include "frontend/convert_run.h"
#include "model/assembler.h"
#include "platform/plm.h"
#include "protocol/counters.h"
#include "protocol/msglog.h"
#include "protocol/qbp_records.h"
#include "writers/csv_ins.h"
#include "writers/csv_trk.h"
#include "writers/plt_trj.h"
#include "writers/plt_trk.h"

namespace {

// Progress is reported only when more than this many milliseconds of Clock have passed since the
// last report.
constexpr uint32_t PROGRESS_INTERVAL_TICKS = 100;
constexpr uint32_t MS_PER_S = 1000;

// The one decoded-record buffer of the run, reused for every message.
union RecordBuffer {
    // Gives the byte array the strictest scalar alignment, so a decoded record can be read through
    // a typed pointer into it.
    std::max_align_t align;
    unsigned char bytes[QBP_RECORD_BUFFER_SIZE];
};
RecordBuffer record_buffer;

// Cuts the extension off the base name and tells the input kind by it.
GT_InputKind CutExtension(char* base)
{
    char* dot = std::strrchr(base, '.');
    if (dot == nullptr) return GT_InputKind::None;
    if (std::strcmp(dot, ".qbp") == 0) {
        *dot = '\0';
        return GT_InputKind::Binary;
    }
    // Any extension other than .qbp or .json leaves the base whole.
    if (std::strcmp(dot, ".json") != 0) return GT_InputKind::Unsupported;
    *dot = '\0';
    char* inner = std::strrchr(base, '.');
    // The .json suffix is already cut here, so "a.json" yields base "a" with kind None.
    // "a.qbp.json" yields base "a" with kind Json.
    if (inner == nullptr || std::strcmp(inner, ".qbp") != 0) return GT_InputKind::None;
    *inner = '\0';
    return GT_InputKind::Json;
}

// Opens the writers in their fixed order; the first failure stops the
// sequence, is reported and its result returned.
uint32_t OpenWriters(const GT_ConvertNames& n, const char* input_path, const KML_Options* kml_options,
                     const PLT_Options* plt_options, const CSV_Options* csv_options,
                     const STATS_Options* stats_options)
{
    // The else-if chain opens nothing after the first failure. result keeps that writer's nonzero
    // code, and failed keeps its name for the message.
    const char* failed = nullptr;
    uint32_t result = 0;
    if ((result = GT_PROTO_QBP_CSV_Open(n.msg_log)) != 0) failed = n.msg_log;
    else if ((result = GT_GTM_CSV_NAV_Open(n.nav_csv, csv_options)) != 0) failed = n.nav_csv;
    else if ((result = GT_GTM_CSV_TRK_Open(n.trk_csv, csv_options)) != 0) failed = n.trk_csv;
    else if ((result = GT_GTM_CSV_INS_Open(n.ins_csv, csv_options)) != 0) failed = n.ins_csv;
    else if ((result = GT_GTM_KML_Open(n.kml, kml_options)) != 0) failed = n.kml;
    else if ((result = GT_GTM_STATS_Open(n.stats, stats_options)) != 0) failed = n.stats;
    else if ((result = GT_GTM_PLT_TRJ_Open(n.trj_plt, input_path, plt_options)) != 0) failed = n.trj_plt;
    else if ((result = GT_GTM_PLT_ALT_Open(n.alt_plt, input_path, plt_options)) != 0) failed = n.alt_plt;
    else if ((result = GT_GTM_PLT_BSLN_Open(n.bsln_plt, input_path, plt_options)) != 0) failed = n.bsln_plt;
    else if ((result = GT_GTM_PLT_BSLN_TRJ_Open(n.bsln_trj_plt, input_path, plt_options)) != 0)
        failed = n.bsln_trj_plt;
    else if ((result = GT_GTM_PLT_SPD_Open(n.spd_plt, input_path, plt_options)) != 0) failed = n.spd_plt;
    else if ((result = GT_GTM_PLT_SVS_Open(n.svs_plt, input_path, plt_options)) != 0) failed = n.svs_plt;
    else if ((result = GT_GTM_PLT_CORR_AGE_Open(n.corr_age_plt, input_path, plt_options)) != 0)
        failed = n.corr_age_plt;
    if (failed != nullptr) std::printf("\nERROR: Cannot create output file %s\n", failed);
    return result;
}

// Every writer tolerates a close when it is not open.
void CloseWriters()
{
    GT_PROTO_QBP_CSV_Close();
    GT_GTM_CSV_NAV_Close();
    GT_GTM_CSV_TRK_Close();
    GT_GTM_CSV_INS_Close();
    GT_GTM_KML_Close();
    GT_GTM_PLT_TRJ_Close();
    GT_GTM_PLT_ALT_Close();
    GT_GTM_PLT_BSLN_Close();
    GT_GTM_PLT_BSLN_TRJ_Close();
    GT_GTM_PLT_SPD_Close();
    GT_GTM_PLT_SVS_Close();
    GT_GTM_PLT_CORR_AGE_Close();
    GT_GTM_STATS_Close();
}

// A stopped run leaves only the errors file and the sub-directory behind.
void DeleteReports(const GT_ConvertNames& n)
{
    const char* const reports[] = {
        n.msg_log, n.nav_csv, n.trk_csv, n.ins_csv,  n.kml,          n.trj_plt, n.alt_plt,
        n.bsln_plt, n.bsln_trj_plt, n.spd_plt, n.svs_plt, n.corr_age_plt, n.stats,
    };
    for (const char* name : reports) GT_PLM_FS_FILE_Delete(name);
}

uint64_t InputSize(std::FILE* input)
{
    struct stat st;
    // A failed fstat or a negative size gives 0, which GT_Convert_Percent reports as 0% for the
    // whole run.
    if (fstat(fileno(input), &st) != 0 || st.st_size < 0) return 0;
    return static_cast<uint64_t>(st.st_size);
}

uint32_t Clock()
{
    // Cut to 32 bits, the value wraps after about 49.7 days; the unsigned differences taken from
    // it stay right across a wrap.
    return static_cast<uint32_t>(GT_PLM_OS_TimeFromStartMs());
}

}  // namespace

GT_InputKind GT_Convert_Names(const char* input_path, const GTM_Options* gtm_options,
                              const KML_Options* kml_options, const PLT_Options* plt_options,
                              GT_ConvertNames* names)
{
    GT_ConvertNames& n = *names;
    // A backslash takes precedence: only a path with no backslash is split at its last slash.
    const char* base = std::strrchr(input_path, '\\');
    if (base == nullptr) base = std::strrchr(input_path, '/');
    base = base == nullptr ? input_path : base + 1;
    GT_FormatCut(n.base, sizeof n.base, "%s", base);

    const GT_InputKind kind = CutExtension(n.base);
    // Unsupported returns with only base filled; kind None goes on and gets every name.
    if (kind == GT_InputKind::Unsupported) return kind;

    char tow[100] = "";
    n.sub_dir[0] = '\0';
    if (gtm_options->tow_range_enabled) {
        // For example, a range of 3600 to 7200 s gives "-[003600-007200]", and a base "log" gives
        // the sub-directory "log-[003600-007200]" followed by the platform's separator.
        GT_FormatCut(tow, sizeof tow, "-[%06u-%06u]", gtm_options->tow_begin_s, gtm_options->tow_end_s);
        GT_FormatCut(n.sub_dir, sizeof n.sub_dir, "%s%s%c", n.base, tow, GT_PLM_FS_DIR_Separator());
    }
    char rate[16] = "";
    // A rate of 10 Hz gives "-r10", which only the KML name carries.
    if (kml_options->output_rate_hz != 0) GT_FormatCut(rate, sizeof rate, "-r%u", kml_options->output_rate_hz);
    const char* hm = plt_options->heading_mode ? "-hm" : "";

    const char* d = n.sub_dir;
    const char* b = n.base;
    // Each name is sub-directory, base and range text, so every report of a range run lies in its
    // own directory.
    GT_FormatCut(n.msg_log, GT_TEXT_LEN, "%s%s%s-msg.csv", d, b, tow);
    GT_FormatCut(n.nav_csv, GT_TEXT_LEN, "%s%s%s.csv", d, b, tow);
    GT_FormatCut(n.trk_csv, GT_TEXT_LEN, "%s%s%s-trk.csv", d, b, tow);
    GT_FormatCut(n.ins_csv, GT_TEXT_LEN, "%s%s%s-ins.csv", d, b, tow);
    GT_FormatCut(n.kml, GT_TEXT_LEN, "%s%s%s%s.kml", d, b, tow, rate);
    GT_FormatCut(n.stats, GT_TEXT_LEN, "%s%s%s-stats.txt", d, b, tow);
    GT_FormatCut(n.trj_plt, GT_TEXT_LEN, "%s%s%s-trj%s.plt", d, b, tow, hm);
    GT_FormatCut(n.alt_plt, GT_TEXT_LEN, "%s%s%s-alt%s.plt", d, b, tow, hm);
    GT_FormatCut(n.bsln_plt, GT_TEXT_LEN, "%s%s%s-bsln.plt", d, b, tow);
    GT_FormatCut(n.bsln_trj_plt, GT_TEXT_LEN, "%s%s%s-bsln-trj.plt", d, b, tow);
    GT_FormatCut(n.spd_plt, GT_TEXT_LEN, "%s%s%s-spd%s.plt", d, b, tow, hm);
    GT_FormatCut(n.svs_plt, GT_TEXT_LEN, "%s%s%s-svs%s.plt", d, b, tow, hm);
    GT_FormatCut(n.corr_age_plt, GT_TEXT_LEN, "%s%s%s-corr-age%s.plt", d, b, tow, hm);
    GT_FormatCut(n.trk_base, GT_TEXT_LEN, "%s%s%s-trk", d, b, tow);
    // The errors file has no range text in its name, though it lies in the same sub-directory.
    GT_FormatCut(n.errors, GT_TEXT_LEN, "%s%s-errors.bin", d, b);
    return kind;
}

double GT_Convert_Percent(uint64_t bytes_so_far, uint64_t input_size)
{
    if (input_size == 0) return 0.0;
    return static_cast<double>(bytes_so_far) / static_cast<double>(input_size) * 100.0;
}

bool GT_Convert_ProgressStop(GT_ConvertRun& run, uint64_t bytes_read)
{
    // Bytes are counted even without a callback, so the count is right if one is checked later.
    run.bytes_so_far += bytes_read;
    if (run.progress == nullptr) return false;
    // The difference stays right when the 32-bit clock value wraps.
    if (static_cast<uint32_t>(Clock() - run.last_progress_time) <= PROGRESS_INTERVAL_TICKS) return false;
    // A nonzero return from the callback asks the run to stop; the report time is then left
    // unchanged.
    if (run.progress(GT_Convert_Percent(run.bytes_so_far, run.input_size)) != 0) return true;
    // The clock is read again after the callback, so the time the callback took does not shorten
    // the next interval.
    run.last_progress_time = Clock();
    return false;
}

bool GT_Convert_LogGate(GT_ConvertRun& run, uint32_t msg_type, const void* record, uint32_t record_size)
{
    const GTM_Options& options = *run.gtm_options;
    // Without a range, every message passes and the gate state is never touched.
    if (!options.tow_range_enabled) return true;
    if (msg_type == QBP_MSG_GPS_TIME && record != nullptr && record_size >= sizeof(QBP_GpsTime)) {
        const auto* time = static_cast<const QBP_GpsTime*>(record);
        // Only a time record with any of the low three flag bits set moves the gate; every other
        // message keeps its last state. The gate starts closed, because GT_ConvertRun is
        // zero-initialised.
        if ((time->flags & 0x07u) != 0) {
            const uint32_t t = time->tow_ms / MS_PER_S;
            // The end is exclusive and the time of week is cut to whole seconds. With 3600 to
            // 7200, t = 7200 closes the gate. A range with its end below its begin wraps past the
            // week's end: with 600000 to 3600, t = 601000 and t = 100 pass, and t = 5000 does not.
            if (options.tow_end_s >= options.tow_begin_s)
                run.log_gate_open = options.tow_begin_s <= t && t < options.tow_end_s;
            else
                run.log_gate_open = t >= options.tow_begin_s || t < options.tow_end_s;
        }
    }
    return run.log_gate_open;
}

uint32_t GT_ConvertQB2GTM(const char* program, const char* input_path, const GTM_Options* gtm_options,
                          const KML_Options* kml_options, const PLT_Options* plt_options,
                          const CSV_Options* csv_options, const STATS_Options* stats_options,
                          GT_ProgressCallback progress)
{
    GT_PROTO_QBP_UTIL_DataCntInit();
    GT_GTM_Init(gtm_options);

    GT_ConvertNames names;
    const GT_InputKind kind = GT_Convert_Names(input_path, gtm_options, kml_options, plt_options, &names);
    // A name without a known extension still goes on: no reader runs for kind None, so its reports
    // are opened and closed with no messages.
    if (kind == GT_InputKind::Unsupported) return GT_CONVERT_FAILED;

    if (names.sub_dir[0] != '\0' && GT_PLM_FS_DIR_Create(names.sub_dir) != 0) {
        std::printf("\nERROR: Cannot create directory %s\n", names.sub_dir);
        return GT_CONVERT_FAILED;
    }

    std::FILE* input = std::fopen(input_path, "rb");
    if (input == nullptr) {
        std::printf("\nERROR: Cannot open input file %s\n", input_path);
        return GT_CONVERT_FAILED;
    }
    const uint32_t opened = OpenWriters(names, input_path, kml_options, plt_options, csv_options, stats_options);
    if (opened != 0) {
        std::fclose(input);
        CloseWriters();
        // The nonzero code of the writer that failed becomes the result.
        return opened;
    }

    GT_ConvertRun run{};
    run.gtm_options = gtm_options;
    run.progress = progress;
    run.input = input;
    run.input_size = InputSize(input);
    // Starting the report time now means the first progress report comes only after the interval.
    run.last_progress_time = Clock();
    run.record = record_buffer.bytes;
    if (kind == GT_InputKind::Binary) GT_Convert_ReadBinary(run, names.errors);
    else if (kind == GT_InputKind::Json) GT_Convert_ReadJson(run);

    GT_GTM_End();
    if (progress != nullptr) progress(100.0);
    uint32_t constellation_mask = 0;
    // The statistics are written before CloseWriters closes the statistics writer. This call also
    // fills constellation_mask for the track plots.
    GT_GTM_STATS_Output(program, input_path, &constellation_mask);
    std::fclose(input);
    CloseWriters();

    if (run.stopped) {
        // The errors file is not among the deleted names, so a stopped binary run keeps it.
        DeleteReports(names);
        return GT_CONVERT_STOPPED;
    }
    // The track plots are made only after the writers are closed, from the names that start with
    // trk_base.
    GT_GTM_PLT_TRK_Create(names.trk_base, input_path, plt_options, constellation_mask);
    return GT_CONVERT_DONE;
}
