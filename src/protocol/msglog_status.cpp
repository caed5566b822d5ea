// Message log renderings of the receiver, device, thread, port and network
// status messages, the log texts and the settings responses.
#include "model/qbp_records.h"
#include "protocol/msglog_render.h"
#include "util/present.h"
#include "util/text.h"

namespace navdigest {

namespace {

// The table is indexed with level & 0x07, so each of the eight entries is reachable and no index
// can fall outside it.
constexpr const char* log_level_txt[8] = {"EMERGENCY", "ALERT", "CRITICAL", "ERROR",
                                          "WARNING",   "NOTICE", "INFO",   "DEBUG"};
// Looked up through name_of, so a cause or startup type of 3 or more prints "Unknown" instead of
// reading past the three entries.
constexpr const char* startup_cause_name_txt[3] = {"Power On", "Software Reset", "Watchdog Reset"};
constexpr const char* startup_type_name_txt[3] = {"Cold Start", "Warm Start", "Hot Start"};
// Sixteen entries let flags & 0x0F always land inside the table. Index 0 never reaches it because
// dgnss_status returns early, and every index from 3 up prints "Unknown".
constexpr const char* dgnss_stat_type_name_txt[16] = {
    "Invalid", "Code Diff", "RTK",     "Unknown", "Unknown", "Unknown", "Unknown", "Unknown",
    "Unknown", "Unknown",   "Unknown", "Unknown", "Unknown", "Unknown", "Unknown", "Unknown"};
// Looked up through name_of with the raw status, so a status of 7 or more prints "Unknown".
constexpr const char* settings_status_txt[7] = {"Accepted",
                                                "Value unparsable or out-of-range",
                                                "Setting does not exist",
                                                "Name could not be parsed",
                                                "Setting is read only",
                                                "Modifcation is temporarily disabled",
                                                "Unspecifed error"};

// Room for a duration or byte-count text of a network interface.
constexpr uint32_t AMOUNT_TEXT_SIZE = 30;

// N is deduced from the array passed in, so the bound always matches the table. For example,
// name_of(startup_type_name_txt, 2) gives "Hot Start", and an index of 3 gives "Unknown".
template <size_t N>
const char* name_of(const char* const (&table)[N], uint32_t index)
{
    return index < N ? table[index] : "Unknown";
}

void heartbeat(const qbp::Heartbeat& r, MessageText& t)
{
    // Bits 31 and 30 choose the antenna text, and bits 2, 1 and 0 choose the NAP, IO and SYS
    // texts; no other bit appears in the line.
    const uint32_t f = r.flags;
    const char* antenna = "NO ANT";
    if (f & 0x80000000u) antenna = "ANT OK";
    // This is tested after bit 31, so when both bits are set the text is "ANT SHORT"; with neither
    // set it stays "NO ANT".
    if (f & 0x40000000u) antenna = "ANT SHORT";
    t.data.format("%s | %s | %s | %s", antenna, (f & 0x04) ? "NAP Error" : "NAP OK",
                          (f & 0x02) ? "IO Error" : "IO OK", (f & 0x01) ? "SYS Error" : "SYS OK");
}

void startup(const qbp::Startup& r, MessageText& t)
{
    t.data.format("%s | %s", name_of(startup_cause_name_txt, r.cause),
                          name_of(startup_type_name_txt, r.startup_type));
}

void dgnss_status(const qbp::DgnssStatus& r, MessageText& t)
{
    // The low four bits give the correction type. A zero type prints only "Invalid", without
    // signals, latency or source.
    const uint8_t type = r.flags & 0x0F;
    if (type == 0) {
        t.data.text("Invalid");
        return;
    }
    // The source is copied into a local buffer the size of the payload field, and that copy is
    // what gets printed.
    char source[sizeof r.source];
    copy_printable(source, sizeof source, r.source, sizeof r.source);
    t.data.format("%s | Signals: %u | Latency: %.1f s | \"%s\"", dgnss_stat_type_name_txt[type],
                          r.num_signals, r.latency_s, source);
}

void ins_status(const qbp::InsStatus& r, MessageText& t)
{
    // Mode has three bits here and error has four. Codes without a name print as their own number,
    // so mode 5 shows as "5".
    static constexpr const char* mode_str[8] = {"Awaiting Init", "Aligning", "Running", "Timeout", "4", "5", "6", "7"};
    static constexpr const char* gnss_fix_str[2] = {"GNSS", "No GNSS"};
    static constexpr const char* ins_error_str[16] = {"OK", "IMU Data Error", "INS License Error",
                                                      "IMU Calibration Error", "4", "5", "6", "7", "8", "9", "10",
                                                      "11", "12", "13", "14", "15"};
    // Each field is masked to the size of its table (mode & 0x07, gnss_fix & 0x01, error & 0x0F),
    // so any byte value maps to an entry. odo_status and odo_synch print as plain numbers.
    t.data.format("Mode: %s | %s | Status: %s | ODO: %u | ODO LATE: %u", mode_str[r.mode & 0x07],
                          gnss_fix_str[r.gnss_fix & 0x01], ins_error_str[r.error & 0x0F], r.odo_status, r.odo_synch);
}

void log_text(const qbp::Log& r, MessageText& t)
{
    char text[sizeof r.text];
    copy_printable(text, sizeof text, r.text, sizeof r.text);
    t.data.format("%s: \"%s\"", log_level_txt[r.level & 0x07], text);
}

// Texts copied from a payload keep only their printable characters.
struct SettingTexts {
    char section[sizeof qbp::Settings::section];
    char name[sizeof qbp::Settings::name];
    char value[sizeof qbp::Settings::value];
};

// Both settings renderers use this one copy of the three fields, so section, name and value are
// cleaned the same way for read and write responses.
SettingTexts setting_texts(const qbp::Settings& r)
{
    SettingTexts s;
    copy_printable(s.section, sizeof s.section, r.section, sizeof r.section);
    copy_printable(s.name, sizeof s.name, r.name, sizeof r.name);
    copy_printable(s.value, sizeof s.value, r.value, sizeof r.value);
    return s;
}

void settings_read(const qbp::Settings& r, MessageText& t)
{
    const SettingTexts s = setting_texts(r);
    // The value is quoted, so an empty value still shows as "".
    t.data.format("%s:%s=\"%s\"", s.section, s.name, s.value);
}

void settings_write(const qbp::Settings& r, MessageText& t)
{
    const SettingTexts s = setting_texts(r);
    // The status appears both as a number and as a name; for example, status 2 renders as "2
    // (Setting does not exist) | " followed by section:name="value".
    t.data.format("%u (%s) | %s:%s=\"%s\"", r.status, name_of(settings_status_txt, r.status), s.section,
                          s.name, s.value);
}

void thread_state(const qbp::ThreadState& r, MessageText& t)
{
    char name[sizeof r.name];
    // Only the first sizeof r.name - 1 bytes of the name field are copied, so its last byte never
    // reaches the text.
    copy_printable(name, sizeof name, r.name, sizeof r.name - 1);
    t.data.format("%s | %.1f %% | %u B", name, r.cpu_pct, r.stack_free);
}

void uart_state(const qbp::UartState& r, MessageText& t)
{
    // Each channel appends its six values followed by " | ", and then the latency and period
    // groups end the line. All of these appends go into the one Data text, which is cut at
    // MSGLOG_DATA_MAX characters.
    for (const qbp::UartChannel& c : r.channel) {
        t.data.format("%.1f %.1f %u %u %.1f %.1f | ", c.tx_throughput, c.rx_throughput, c.crc_error_count,
                              c.io_error_count, c.tx_buffer_level, c.rx_buffer_level);
    }
    t.data.format("%.1f %.1f %.1f %.1f | %.1f %.1f %.1f %.1f", r.latency_avg, r.latency_lmin,
                          r.latency_lmax, r.latency_current, r.period_avg, r.period_pmin, r.period_pmax,
                          r.period_current);
}

void device_monitor(const qbp::DeviceMonitor& r, MessageText& t)
{
    t.data.format("Vin: %.2f V | Tcpu: %.1f C", r.dev_vin_v, r.cpu_temperature_c);
}

void net_bandwidth(const qbp::NetBandwidth& r, MessageText& t)
{
    // n_entries comes from the payload, so it is capped at NET_BANDWIDTH_MAX and no entry past the
    // array is read.
    const uint32_t n = r.n_entries < qbp::NET_BANDWIDTH_MAX ? r.n_entries : qbp::NET_BANDWIDTH_MAX;
    for (uint32_t i = 0; i < n; ++i) {
        const qbp::NetBandwidthEntry& e = r.entries[i];
        char name[sizeof e.interface_name];
        char duration[AMOUNT_TEXT_SIZE];
        char total[AMOUNT_TEXT_SIZE];
        char rx[AMOUNT_TEXT_SIZE];
        char tx[AMOUNT_TEXT_SIZE];
        copy_printable(name, sizeof name, e.interface_name, sizeof e.interface_name);
        // duration_text takes the buffer first and the value last, while byte_count_text takes the
        // value first; keep this argument order in mind when editing these calls.
        duration_text(duration, sizeof duration, e.duration_s);
        byte_count_text(e.total_bytes, total, sizeof total);
        byte_count_text(e.rx_bytes, rx, sizeof rx);
        byte_count_text(e.tx_bytes, tx, sizeof tx);
        // Each interface becomes one bracketed group followed by a space, so several interfaces
        // sit side by side on the one line.
        t.data.format("[%s | %s | %s | %s | %s] ", name, duration, total, rx, tx);
    }
}

void cell_modem(const qbp::CellModem& r, MessageText& t)
{
    // A signal strength of 0 leaves the Data text of this line empty instead of printing 0 dBm.
    if (r.signal_strength == 0) return;
    t.data.format("%d dBm | %.1f %%", r.signal_strength, r.signal_error_rate);
}

}  // namespace

// type selects both the record alternative to read and the renderer to call, so rec must hold the
// record of that type. Types of other families return false with nothing written.
bool msglog_render_status(uint32_t type, const qbp::Record& rec, MessageText& t)
{
    switch (type) {
    case qbp::msg::HEARTBEAT: heartbeat(msglog_record<qbp::Heartbeat>(rec), t); return true;
    case qbp::msg::STARTUP: startup(msglog_record<qbp::Startup>(rec), t); return true;
    case qbp::msg::DGNSS_STATUS: dgnss_status(msglog_record<qbp::DgnssStatus>(rec), t); return true;
    case qbp::msg::INS_STATUS: ins_status(msglog_record<qbp::InsStatus>(rec), t); return true;
    case qbp::msg::LOG: log_text(msglog_record<qbp::Log>(rec), t); return true;
    // Read and read-by-index responses carry the same record and render alike; only the write
    // response adds its status.
    case qbp::msg::SETTINGS_READ_RESP:
    case qbp::msg::SETTINGS_READ_BY_IDX_RESP: settings_read(msglog_record<qbp::Settings>(rec), t); return true;
    case qbp::msg::SETTINGS_WRITE_RESP: settings_write(msglog_record<qbp::Settings>(rec), t); return true;
    case qbp::msg::THREAD_STATE: thread_state(msglog_record<qbp::ThreadState>(rec), t); return true;
    case qbp::msg::UART_STATE: uart_state(msglog_record<qbp::UartState>(rec), t); return true;
    case qbp::msg::DEVICE_MONITOR: device_monitor(msglog_record<qbp::DeviceMonitor>(rec), t); return true;
    case qbp::msg::NET_BANDWIDTH_USAGE: net_bandwidth(msglog_record<qbp::NetBandwidth>(rec), t); return true;
    case qbp::msg::CELL_MODEM_STATUS: cell_modem(msglog_record<qbp::CellModem>(rec), t); return true;
    default: return false;
    }
}

}  // namespace navdigest
