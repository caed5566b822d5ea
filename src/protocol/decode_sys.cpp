// Settings, log, device, network and inertial-sensor messages.
#include <algorithm>
#include <cstring>

#include "protocol/decode_fill.h"

namespace navdigest {

namespace {

constexpr uint32_t NET_BANDWIDTH_ENTRY_LEN = 40;
constexpr uint32_t NET_INTERFACE_NAME_LEN = 15;
constexpr uint32_t THREAD_NAME_LEN = 19;
constexpr uint32_t UART_CHANNEL_LEN = 14;
constexpr uint32_t DGNSS_SOURCE_OFFSET = 4;
constexpr uint32_t LOG_TEXT_MAX = sizeof(qbp::Log::text) - 1;
// The i16 value that marks a missing temperature; a record with it keeps temp_valid at 0.
constexpr int16_t IMU_TEMP_ABSENT = -32768;

// Full scales by the nibbles of the IMU configuration byte; missing entries are 0.
constexpr uint16_t acc_ranges[16] = {2, 4, 8, 16};
// A 4-bit nibble always indexes inside the 16 entries of each array.
constexpr uint16_t gyr_ranges[16] = {2000, 1000, 500, 250, 125};

// Copies up to n bytes from off, as far as the payload goes; dst must hold
// n + 1 bytes and be zero already, so the copy stays terminated.
void copy_bytes(const QbpPayload& in, uint32_t off, uint32_t n, char* dst)
{
    // from yields an empty view when off is past the end, so count is 0 and nothing is copied.
    const QbpPayload src = in.from(off);
    const uint32_t count = std::min(n, src.len);
    if (count > 0) std::memcpy(dst, src.p, count);
}

// Copies the NUL-terminated string at off, cut to max_chars, and returns the
// offset after its terminator. A string that runs to the payload's end ends there.
uint32_t copy_string(const QbpPayload& in, uint32_t off, char* dst, uint32_t max_chars)
{
    uint32_t i = off;
    uint32_t n = 0;
    // Scanning goes on past max_chars to the terminator, so the returned offset still finds the
    // next string. With max 1, bytes a b 0 c give "a" and return off + 3.
    for (; i < in.len && in.p[i] != 0; ++i) {
        if (n < max_chars) dst[n++] = static_cast<char>(in.p[i]);
    }
    dst[n] = '\0';
    // With no terminator before the end it returns len, so any later string reads as empty.
    return i < in.len ? i + 1 : in.len;
}

void copy_settings_strings(const QbpPayload& in, uint32_t off, qbp::Settings& r)
{
    // Each string starts after the previous terminator; the sizes leave room for the NUL that
    // copy_string writes.
    off = copy_string(in, off, r.section, sizeof r.section - 1);
    off = copy_string(in, off, r.name, sizeof r.name - 1);
    copy_string(in, off, r.value, sizeof r.value - 1);
}

void fill_uart_channel(const QbpPayload& in, qbp::UartChannel& c)
{
    c.tx_throughput = in.f32(0);
    c.rx_throughput = in.f32(4);
    c.crc_error_count = in.u16(8);
    c.io_error_count = in.u16(10);
    // Buffer levels are bytes scaled to 0..1; 255 gives 1.0.
    c.tx_buffer_level = static_cast<float>(in.u8(12) / 255.0);
    c.rx_buffer_level = static_cast<float>(in.u8(13) / 255.0);
}

float milli(int32_t v)
{
    // Thousandths to units: 2500 gives 2.5.
    return static_cast<float>(v / 1000.0);
}

}  // namespace

void qbp_fill_settings_read(const QbpPayload& in, qbp::Settings& r)
{
    copy_settings_strings(in, 0, r);
}

void qbp_fill_settings_read_by_idx(const QbpPayload& in, qbp::Settings& r)
{
    // The read-by-index reply starts with a u16 index and the write reply with a status byte, so
    // their strings start at 2 and 1.
    r.index = in.u16(0);
    copy_settings_strings(in, 2, r);
}

void qbp_fill_settings_write(const QbpPayload& in, qbp::Settings& r)
{
    r.status = in.u8(0);
    copy_settings_strings(in, 1, r);
}

void qbp_fill_log(const QbpPayload& in, qbp::Log& r)
{
    r.level = in.u8(0);
    uint32_t n = 0;
    // Byte 0 is the level. Only printable ASCII 32-126 is kept, and other bytes are dropped rather
    // than ending the text. Copying stops at LOG_TEXT_MAX characters.
    for (uint32_t i = 1; i < in.len && n < LOG_TEXT_MAX; ++i) {
        const uint8_t c = in.p[i];
        if (c >= 32 && c <= 126) r.text[n++] = static_cast<char>(c);
    }
    r.text[n] = '\0';
}

void qbp_fill_thread_state(const QbpPayload& in, qbp::ThreadState& r)
{
    // Raw name bytes with no NUL scan; the zeroed record supplies the terminator.
    copy_bytes(in, 0, THREAD_NAME_LEN, r.name);
    // CPU load in tenths, so 125 gives 12.5.
    r.cpu_pct = static_cast<float>(in.u16(20) / 10.0);
    r.stack_free = in.u32(22);
}

void qbp_fill_uart_state(const QbpPayload& in, qbp::UartState& r)
{
    // Three 14-byte channel blocks at 0, 14 and 28 end at 42, where the eight timing values start.
    for (uint32_t i = 0; i < 3; ++i) fill_uart_channel(in.from(i * UART_CHANNEL_LEN), r.channel[i]);
    r.latency_avg = milli(in.i32(42));
    r.latency_lmin = milli(in.i32(46));
    r.latency_lmax = milli(in.i32(50));
    r.latency_current = milli(in.i32(54));
    r.period_avg = milli(in.i32(58));
    r.period_pmin = milli(in.i32(62));
    r.period_pmax = milli(in.i32(66));
    r.period_current = milli(in.i32(70));
}

void qbp_fill_device_monitor(const QbpPayload& in, qbp::DeviceMonitor& r)
{
    r.dev_vin_v = static_cast<float>(in.i16(0) / 1000.0);
    r.cpu_vint_v = static_cast<float>(in.i16(2) / 1000.0);
    r.cpu_vaux_v = static_cast<float>(in.i16(4) / 1000.0);
    // Voltages are in thousandths and temperatures in hundredths; 4512 gives 45.12.
    r.cpu_temperature_c = static_cast<float>(in.i16(6) / 100.0);
    r.fe_temperature_c = static_cast<float>(in.i16(8) / 100.0);
}

void qbp_fill_net_bandwidth(const QbpPayload& in, qbp::NetBandwidth& r)
{
    // Only whole 40-byte entries count, capped at the record's room; a 100-byte payload gives 2
    // entries.
    r.n_entries = static_cast<uint8_t>(std::min(in.len / NET_BANDWIDTH_ENTRY_LEN, qbp::NET_BANDWIDTH_MAX));
    for (uint32_t i = 0; i < r.n_entries; ++i) {
        const QbpPayload e = in.from(i * NET_BANDWIDTH_ENTRY_LEN);
        qbp::NetBandwidthEntry& out = r.entries[i];
        // The duration goes through single precision before the division.
        out.duration_s = static_cast<float>(e.u64(0)) / 1000.0f;
        out.total_bytes = e.u64(8);
        out.rx_bytes = e.u32(16);
        out.tx_bytes = e.u32(20);
        // The interface name is 15 bytes at offset 24 within the entry.
        copy_bytes(e, 24, NET_INTERFACE_NAME_LEN, out.interface_name);
    }
}

void qbp_fill_cell_modem(const QbpPayload& in, qbp::CellModem& r)
{
    r.signal_strength = in.i8(0);
    r.signal_error_rate = in.f32(1);
}

void qbp_fill_imu_raw(const QbpPayload& in, qbp::ImuRaw& r)
{
    r.tow = in.u32(0);
    r.tow_f = in.u8(4);
    r.acc_x = in.i16(5);
    r.acc_y = in.i16(7);
    r.acc_z = in.i16(9);
    r.gyr_x = in.i16(11);
    r.gyr_y = in.i16(13);
    r.gyr_z = in.i16(15);
}

void qbp_fill_imu_aux(const QbpPayload& in, qbp::ImuAux& r)
{
    const int16_t temp = in.i16(1);
    const uint8_t config = in.u8(3);
    r.imu_type = in.u8(0);
    if (temp != IMU_TEMP_ABSENT) {
        r.temp_valid = 1;
        // The reading is 23 plus raw times 0.001953125; a raw 512 gives 24.0.
        r.temp_c = static_cast<float>(temp * 0.001953125 + 23.0);
    }
    r.acc_range_g = acc_ranges[config & 0x0F];
    // The low nibble picks the accelerometer scale and the high nibble the gyroscope scale; config
    // 0x21 gives 4 and 500.
    r.gyr_range_dps = gyr_ranges[config >> 4];
}

void qbp_fill_mag_raw(const QbpPayload& in, qbp::MagRaw& r)
{
    r.tow = in.u32(0);
    r.tow_f = in.u8(4);
    r.mag_x = in.i16(5);
    r.mag_y = in.i16(7);
    r.mag_z = in.i16(9);
}

void qbp_fill_startup(const QbpPayload& in, qbp::Startup& r)
{
    r.cause = in.u8(0);
    r.startup_type = in.u8(1);
    r.reserved = in.u16(2);
}

void qbp_fill_dgnss_status(const QbpPayload& in, qbp::DgnssStatus& r)
{
    r.flags = in.u8(0);
    r.latency_s = static_cast<float>(in.u16(1) / 10.0);
    r.num_signals = in.u8(3);
    // The source runs from offset 4 to the payload end, limited to the field's size less its
    // terminator.
    copy_bytes(in, DGNSS_SOURCE_OFFSET, sizeof r.source - 1, r.source);
}

void qbp_fill_ins_status(const QbpPayload& in, qbp::InsStatus& r)
{
    // Only bits 0-10 of the flag word are defined.
    const uint16_t flags = in.u16(0);
    // Flags 0x0519 give mode 1, gnss_fix 1, error 1, odo_status 1 and odo_synch 1.
    r.mode = flags & 0x07;
    r.gnss_fix = (flags >> 3) & 0x01;
    r.error = (flags >> 4) & 0x0F;
    r.odo_status = (flags >> 8) & 0x03;
    r.odo_synch = (flags >> 10) & 0x01;
}

void qbp_fill_heartbeat(const QbpPayload& in, qbp::Heartbeat& r)
{
    r.flags = in.u32(0);
}

}  // namespace navdigest
