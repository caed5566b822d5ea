// Decoded QBP records: one fixed field set per message type, with payload
// integers converted to engineering units. The decoder writes one of these
// into a qbp::Record that its caller owns and reuses; the assembler (model)
// and the message log (protocol) read it by message type.
#pragma once

#include <cstdint>
#include <variant>

namespace navdigest::qbp {

// The message types.
namespace msg {

constexpr uint16_t TRK_STATE_DETAILED = 17;
constexpr uint16_t TRK_STATE_DEP_B = 19;
constexpr uint16_t THREAD_STATE = 23;
constexpr uint16_t UART_STATE = 29;
constexpr uint16_t TRK_STATE = 65;
constexpr uint16_t BASE_POS_ECEF = 72;
constexpr uint16_t OBS = 74;
constexpr uint16_t MEAS_STATE = 97;
constexpr uint16_t GLO_BIASES = 117;
constexpr uint16_t EPH_BDS = 137;
constexpr uint16_t EPH_GPS = 138;
constexpr uint16_t EPH_GLO = 139;
constexpr uint16_t EPH_SBAS = 140;
constexpr uint16_t EPH_GAL = 149;
constexpr uint16_t SV_AZ_EL = 151;
constexpr uint16_t SETTINGS_READ_RESP = 165;
constexpr uint16_t SETTINGS_READ_BY_IDX_DONE = 166;
constexpr uint16_t SETTINGS_READ_BY_IDX_RESP = 167;
constexpr uint16_t SETTINGS_WRITE_RESP = 175;
constexpr uint16_t DEVICE_MONITOR = 181;
constexpr uint16_t NET_BANDWIDTH_USAGE = 189;
constexpr uint16_t CELL_MODEM_STATUS = 190;
constexpr uint16_t EXT_EVENT = 257;
constexpr uint16_t GPS_TIME = 258;
constexpr uint16_t UTC_TIME = 259;
constexpr uint16_t DOPS = 520;
constexpr uint16_t POS_ECEF = 521;
constexpr uint16_t POS_LLA = 522;
constexpr uint16_t BASELINE_ECEF = 523;
constexpr uint16_t BASELINE_NED = 524;
constexpr uint16_t VEL_ECEF = 525;
constexpr uint16_t VEL_NED = 526;
constexpr uint16_t BASELINE_HDG = 527;
constexpr uint16_t CORR_AGE = 528;
constexpr uint16_t POS_LLA_COV = 529;
constexpr uint16_t VEL_NED_COV = 530;
constexpr uint16_t VEL_BODY = 531;
constexpr uint16_t POS_ECEF_COV = 532;
constexpr uint16_t VEL_ECEF_COV = 533;
constexpr uint16_t ORIENT_QUAT = 544;
constexpr uint16_t ORIENT_EULER = 545;
constexpr uint16_t ANGULAR_RATE = 546;
constexpr uint16_t LOG = 1025;
constexpr uint16_t IMU_RAW = 2304;
constexpr uint16_t IMU_AUX = 2305;
constexpr uint16_t MAG_RAW = 2306;
constexpr uint16_t ODOMETRY = 2307;
constexpr uint16_t STARTUP = 65280;
constexpr uint16_t DGNSS_STATUS = 65282;
constexpr uint16_t INS_STATUS = 65283;
constexpr uint16_t HEARTBEAT = 65535;

}  // namespace msg

// The largest payload any caller hands the decoder (a JSON line's limit).
constexpr uint32_t MAX_PAYLOAD = 1024;

// 257 EXT EVENT and 258 GPS TIME (pin unused for GPS TIME).
struct GpsTime {
    uint16_t wn;
    uint32_t tow_ms;
    int32_t ns_residual;
    uint8_t flags;  // bits 0-2: time source, 0 = none
    uint8_t pin;
};
using ExtEvent = GpsTime;

// 259 UTC TIME
struct UtcTime {
    uint8_t flags;  // bits 0-2: time source; bits 3-4: UTC offset source
    uint32_t tow_ms;
    uint16_t year;
    uint8_t month;
    uint8_t day;
    uint8_t hours;
    uint8_t minutes;
    double seconds;  // with the nanoseconds added
};

// 520 DOPS
struct Dops {
    uint32_t tow_ms;
    double gdop;
    double pdop;
    double tdop;
    double hdop;
    double vdop;
    uint8_t flags;  // bits 0-2: fix mode
};

// 521 POS ECEF
struct PosEcef {
    uint32_t tow_ms;
    double x_m;
    double y_m;
    double z_m;
    double accuracy_m;
    uint8_t n_sats;
    uint8_t flags;
};

// 522 POS LLA
struct PosLla {
    uint32_t tow_ms;
    double lat_deg;
    double lon_deg;
    double height_m;
    double h_accuracy_m;
    double v_accuracy_m;
    uint8_t n_sats;
    uint8_t flags;  // bits 0-2: fix mode; bits 3-4: inertial mode
};

// 523 BASELINE ECEF and 525 VEL ECEF (metres or metres per second)
struct VecEcef {
    uint32_t tow_ms;
    double x;
    double y;
    double z;
    double accuracy;
    uint8_t n_sats;
    uint8_t flags;
};

// 524 BASELINE NED and 526 VEL NED
struct VecNed {
    uint32_t tow_ms;
    double n;
    double e;
    double d;
    double h_accuracy;
    double v_accuracy;
    uint8_t n_sats;
    uint8_t flags;  // bits 0-2: fix or velocity mode; bits 3-4: inertial mode
};

// 527 BASELINE HDG
struct BaselineHdg {
    uint32_t tow_ms;
    double heading_deg;
    uint8_t n_sats;
    uint8_t flags;  // bits 0-2: fix mode
};

// 528 CORR AGE
struct CorrAge {
    uint32_t tow_ms;
    uint8_t age_valid;
    double age_s;
};

// 529 POS LLA COV and 532 POS ECEF COV
struct PosCov {
    uint32_t tow_ms;
    double pos[3];  // lat, lon, height or X, Y, Z
    float cov[6];   // NN NE ND EE ED DD or XX XY XZ YY YZ ZZ
    uint8_t n_sats;
    uint8_t flags;
};

// 530 VEL NED COV and 533 VEL ECEF COV
struct VelCov {
    uint32_t tow_ms;
    double vel[3];  // m/s
    float cov[6];
    uint8_t n_sats;
    uint8_t flags;
};

// 531 VEL BODY
struct VelBody {
    uint8_t vel_mode;
    uint8_t ins_mode;
    uint32_t tow_ms;
    double x;
    double y;
    double z;
    float cov[6];
    uint8_t n_sats;
};

// 544 ORIENT QUAT
struct OrientQuat {
    uint8_t flags;  // bits 0-2
    uint32_t tow_ms;
    double w;
    double x;
    double y;
    double z;
    float w_acc;
    float x_acc;
    float y_acc;
    float z_acc;
};

// 545 ORIENT EULER
struct OrientEuler {
    uint8_t flags;  // bits 0-2, 0 = invalid
    uint32_t tow_ms;
    double roll_deg;
    double pitch_deg;
    double yaw_deg;
    float roll_acc;
    float pitch_acc;
    float yaw_acc;
};

// 546 ANGULAR RATE (deg/s)
struct AngularRate {
    uint8_t flags;
    uint32_t tow_ms;
    double x;
    double y;
    double z;
};

// 72 BASE POS ECEF
struct BasePosEcef {
    double x_m;
    double y_m;
    double z_m;
};

// 2307 ODOMETRY
struct Odometry {
    uint32_t tow_ms;
    double velocity_mps;
    uint8_t time_source;
    uint8_t vel_source;
};

// 19 TRK STATE DEP B
struct TrkStateDepBEntry {
    uint8_t state;
    uint16_t sat;
    uint8_t code;
    uint8_t reserved;
    float cn0;
};
constexpr uint32_t TRK_STATE_DEP_B_MAX = 32;
struct TrkStateDepB {
    uint32_t n_entries;
    TrkStateDepBEntry entries[TRK_STATE_DEP_B_MAX];
};

// 65 TRK STATE
struct TrkStateEntry {
    uint8_t sat;
    uint8_t code;
    uint8_t fcn;
    float cn0;
};
constexpr uint32_t TRK_STATE_MAX = 64;
struct TrkState {
    uint32_t n_entries;
    TrkStateEntry entries[TRK_STATE_MAX];
};

// 97 MEAS STATE
struct MeasStateEntry {
    uint8_t sat;
    uint8_t code;
    float cn0;
};
constexpr uint32_t MEAS_STATE_MAX = 85;
struct MeasState {
    uint32_t n_entries;
    MeasStateEntry entries[MEAS_STATE_MAX];
};

// 151 SV AZ EL
struct SvAzElEntry {
    uint8_t sat;
    uint8_t code;
    uint16_t az_deg;
    int8_t el_deg;
};
constexpr uint32_t SV_AZ_EL_MAX = 63;
struct SvAzEl {
    uint32_t n_entries;
    SvAzElEntry entries[SV_AZ_EL_MAX];
};

// 74 OBS
struct ObsEntry {
    double pseudorange_m;
    float carrier_phase_cyc;
    float doppler_hz;
    float cn0;
    uint8_t lock;
    uint8_t flags;
    uint8_t sat;
    uint8_t code;
};
// Room for every entry a 1024-byte payload can carry.
constexpr uint32_t OBS_MAX = (MAX_PAYLOAD - 11) / 17;
struct Obs {
    uint32_t tow_ms;
    int32_t ns_residual;
    uint16_t wn;
    uint8_t n_obs_total;
    uint8_t n_obs_index;
    uint8_t n_entries;
    ObsEntry entries[OBS_MAX];
};

// 117 GLO BIASES
struct GloBiases {
    uint8_t mask;
    double l1ca_bias_m;
    double l1p_bias_m;
    double l2ca_bias_m;
    double l2p_bias_m;
};

// 137, 138, 139, 140, 149: the common ephemeris header
struct EphHeader {
    uint8_t sat;
    uint8_t code;
    uint32_t toe_tow;
    uint16_t toe_wn;
    float ura;
    uint32_t fit_interval;
    uint8_t valid;
    uint8_t health_bits;
};

// 165, 167, 175 settings responses
struct Settings {
    uint16_t index;  // 167 only
    uint8_t status;  // 175 only
    char section[64];
    char name[64];
    char value[128];
};

// 1025 LOG
struct Log {
    uint8_t level;
    char text[256];  // printable characters only
};

// 23 THREAD STATE
struct ThreadState {
    char name[20];
    float cpu_pct;
    uint32_t stack_free;
};

// 29 UART STATE
struct UartChannel {
    float tx_throughput;
    float rx_throughput;
    uint16_t crc_error_count;
    uint16_t io_error_count;
    float tx_buffer_level;
    float rx_buffer_level;
};
struct UartState {
    UartChannel channel[3];
    float latency_avg;
    float latency_lmin;
    float latency_lmax;
    float latency_current;
    float period_avg;
    float period_pmin;
    float period_pmax;
    float period_current;
};

// 181 DEVICE MONITOR
struct DeviceMonitor {
    float dev_vin_v;
    float cpu_vint_v;
    float cpu_vaux_v;
    float cpu_temperature_c;
    float fe_temperature_c;
};

// 189 NET BANDWIDTH USAGE
struct NetBandwidthEntry {
    float duration_s;
    uint64_t total_bytes;
    uint32_t rx_bytes;
    uint32_t tx_bytes;
    char interface_name[16];
};
constexpr uint32_t NET_BANDWIDTH_MAX = 6;
struct NetBandwidth {
    uint8_t n_entries;
    NetBandwidthEntry entries[NET_BANDWIDTH_MAX];
};

// 190 CELL MODEM STATUS
struct CellModem {
    int8_t signal_strength;
    float signal_error_rate;
};

// 2304 IMU RAW
struct ImuRaw {
    uint32_t tow;  // bit 31 set: no valid time
    uint8_t tow_f;
    int16_t acc_x;
    int16_t acc_y;
    int16_t acc_z;
    int16_t gyr_x;
    int16_t gyr_y;
    int16_t gyr_z;
};

// 2305 IMU AUX
struct ImuAux {
    uint8_t imu_type;
    uint8_t temp_valid;
    float temp_c;
    uint16_t acc_range_g;
    uint16_t gyr_range_dps;
};

// 2306 MAG RAW (microtesla)
struct MagRaw {
    uint32_t tow;
    uint8_t tow_f;
    int16_t mag_x;
    int16_t mag_y;
    int16_t mag_z;
};

// 65280 STARTUP
struct Startup {
    uint8_t cause;
    uint8_t startup_type;
    uint16_t reserved;
};

// 65282 DGNSS STATUS
struct DgnssStatus {
    uint8_t flags;
    float latency_s;
    uint8_t num_signals;
    char source[MAX_PAYLOAD];
};

// 65283 INS STATUS
struct InsStatus {
    uint8_t mode;
    uint8_t gnss_fix;
    uint8_t error;
    uint8_t odo_status;
    uint8_t odo_synch;
};

// 65535 HEARTBEAT
struct Heartbeat {
    uint32_t flags;
};

// A decoded message: the record of its type, or none (std::monostate) for a
// message that gave none. Several types share a record (VecNed for BASELINE
// NED and VEL NED, Settings for the three settings responses, ...), so a
// reader still goes by the message type and takes the record with std::get.
// Held and reused by its owner: decoding into it allocates nothing.
using Record = std::variant<std::monostate, GpsTime, UtcTime, Dops, PosEcef, PosLla, VecEcef, VecNed, BaselineHdg,
                            CorrAge, PosCov, VelCov, VelBody, OrientQuat, OrientEuler, AngularRate, BasePosEcef,
                            Odometry, TrkStateDepB, TrkState, MeasState, SvAzEl, Obs, GloBiases, EphHeader, Settings,
                            Log, ThreadState, UartState, DeviceMonitor, NetBandwidth, CellModem, ImuRaw, ImuAux, MagRaw,
                            Startup, DgnssStatus, InsStatus, Heartbeat>;

inline bool has_record(const Record& record)
{
    return !std::holds_alternative<std::monostate>(record);
}

}  // namespace navdigest::qbp
