#include "writers/html_page.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>
#include <span>
#include <string_view>

#include "util/geodesy.h"
#include "util/gnss_signals.h"
#include "util/version.h"
#include "writers/html/html_assets.h"

namespace navdigest {

namespace {

constexpr double pi = 3.141592653589793;
constexpr double earth_radius_m = 6371008.8;
// A step longer than this many of a group's usual steps is a gap in its data.
constexpr int64_t GAP_STEPS = 5;

// Half-up to 0.001 for non-negative angles, as the navigation CSV rounds them.
double round_millidegree(double angle_deg)
{
    return std::trunc((angle_deg + 0.0005) * 1000.0) / 1000.0;
}

// A column of the navigation group: its key, its decimals (those of the
// navigation CSV) and where its value comes from; false when the epoch has none.
struct NavColumn {
    const char* key;
    int decimals;
    ColumnKind kind;
    bool (*get)(const Epoch& e, double heading_offset_deg, double& value);
};

// A field of the epoch record and its validity flag.
template <auto flag, auto field>
bool epoch_field(const Epoch& e, double, double& value)
{
    value = static_cast<double>(e.*field);
    return e.*flag;
}

bool course(const Epoch& e, double, double& value)
{
    value = geo::wrap_360(round_millidegree(e.cog_deg));
    return e.cog_deg_valid;
}

// With the offset, wrapped before and after rounding as the navigation CSV does.
bool heading(const Epoch& e, double offset_deg, double& value)
{
    value = geo::wrap_360(round_millidegree(geo::wrap_360(e.hdg_deg + offset_deg)));
    return e.hdg_deg_valid;
}

const NavColumn nav_columns[] = {
    {"mode", 0, ColumnKind::Category, epoch_field<&Epoch::pos_mode_valid, &Epoch::pos_mode>},
    {"hdg_mode", 0, ColumnKind::Category, epoch_field<&Epoch::hdg_mode_valid, &Epoch::hdg_mode>},
    {"alt_m", 4, ColumnKind::Extremes, epoch_field<&Epoch::alt_ellips_m_valid, &Epoch::alt_ellips_m>},
    {"speed_mps", 2, ColumnKind::Extremes, epoch_field<&Epoch::sog_mps_valid, &Epoch::sog_mps>},
    {"vvel_mps", 2, ColumnKind::Extremes, epoch_field<&Epoch::vert_vel_mps_valid, &Epoch::vert_vel_mps>},
    {"course_deg", 3, ColumnKind::Extremes, course},
    {"heading_deg", 3, ColumnKind::Extremes, heading},
    {"yaw_deg", 1, ColumnKind::Extremes, epoch_field<&Epoch::yaw_deg_valid, &Epoch::yaw_deg>},
    {"pitch_deg", 1, ColumnKind::Extremes, epoch_field<&Epoch::pitch_deg_valid, &Epoch::pitch_deg>},
    {"roll_deg", 1, ColumnKind::Extremes, epoch_field<&Epoch::roll_deg_valid, &Epoch::roll_deg>},
    {"svs_tracked", 0, ColumnKind::Extremes, epoch_field<&Epoch::svs_tracked_valid, &Epoch::svs_tracked>},
    {"svs_used", 0, ColumnKind::Extremes, epoch_field<&Epoch::svs_used_valid, &Epoch::svs_used>},
    {"pdop", 1, ColumnKind::Extremes, epoch_field<&Epoch::pdop_valid, &Epoch::pdop>},
    {"hdop", 1, ColumnKind::Extremes, epoch_field<&Epoch::hdop_valid, &Epoch::hdop>},
    {"ehpe_m", 2, ColumnKind::Extremes, epoch_field<&Epoch::ehpe_m_valid, &Epoch::ehpe_m>},
    {"evpe_m", 2, ColumnKind::Extremes, epoch_field<&Epoch::evpe_m_valid, &Epoch::evpe_m>},
    {"corr_age_s", 1, ColumnKind::Extremes, epoch_field<&Epoch::corr_age_s_valid, &Epoch::corr_age_s>},
    {"baseline_2d_m", 3, ColumnKind::Extremes, epoch_field<&Epoch::baseline_valid, &Epoch::baseline_2d_m>},
    {"baseline_3d_m", 3, ColumnKind::Extremes, epoch_field<&Epoch::baseline_valid, &Epoch::baseline_3d_m>},
};

enum TrackColumn : uint32_t { TRACK_E, TRACK_N, TRACK_MODE };
// The trajectory plot's decimals.
constexpr int TRACK_DECIMALS = 4;

// The inertial group, with the decimals of the inertial CSV.
struct InsColumn {
    const char* key;
    int decimals;
};
const InsColumn ins_columns[] = {
    {"temp_c", 3},    {"acc_x_g", 5},   {"acc_y_g", 5},   {"acc_z_g", 5},   {"gyr_x_dps", 5},
    {"gyr_y_dps", 5}, {"gyr_z_dps", 5}, {"mag_x_mt", 3},  {"mag_y_mt", 3},  {"mag_z_mt", 3},
};

// Constellations in the page's order, by GnssSystem (GPS, SBAS, GLONASS,
// BeiDou, Galileo, unknown): GPS, GLONASS, Galileo, BeiDou, SBAS, others.
constexpr uint32_t system_rank[] = {0, 4, 1, 3, 2, 5};
constexpr uint32_t SYSTEM_RANKS = std::size(system_rank);
// Bands in the page's order within a constellation.
constexpr std::string_view band_order[] = {"L1", "L2", "L5", "G1", "G2", "E1", "E2", "E6", "B1", "B2"};
constexpr uint32_t BAND_RANKS = std::size(band_order) + 1;
// Satellite numbers are one byte.
constexpr uint32_t SV_COUNT = 256;

uint32_t rank_of(GnssSystem system)
{
    const auto index = static_cast<uint32_t>(system);
    return system_rank[index < SYSTEM_RANKS ? index : SYSTEM_RANKS - 1];
}

// The order of a signal's constellation and band: its chart.
uint32_t signal_order(const TrackedSignal& signal)
{
    const std::string_view band = gnss_band_name(signal.code);
    uint32_t band_rank = 0;
    while (band_rank < std::size(band_order) && band_order[band_rank] != band) ++band_rank;
    return rank_of(signal.system) * BAND_RANKS + band_rank;
}

// GLONASS satellites by the tracking CSV's slot where they have one; 0 for none.
uint32_t signal_sv(const TrackedSignal& signal)
{
    if (signal.system == GnssSystem::Glonass && signal.glo_slot != 0) return signal.glo_slot;
    return signal.sat;
}

// SV AZ EL numbers GLONASS as MEAS STATE does (93-106): the slots of the C/N0 charts.
uint32_t sky_sv(const SkyPosition& position)
{
    if (position.system == GnssSystem::Glonass && position.sat >= 93 && position.sat <= 106) return position.sat - 92u;
    return position.sat;
}

// The -t title as given: the option holds it as "<title> - ".
std::string title_as_given(const std::string& option)
{
    std::string title = option;
    if (title.size() >= 3 && title.compare(title.size() - 3, 3, " - ") == 0) title.resize(title.size() - 3);
    return title;
}

std::string_view text_of(const char (&field)[RECEIVER_TEXT_LEN])
{
    return {field, strnlen(field, sizeof field)};
}

}  // namespace

uint32_t HtmlReport::cn0_cap(size_t signals)
{
    uint32_t cap = CN0_CAP_MAX;
    while (cap > 2 && static_cast<uint64_t>(cap) * signals > CN0_VALUES_MAX) cap /= 2;
    return cap;
}

HtmlReport::HtmlReport(const Options& options, const StatsAccumulator& stats, PageHeadline* headline)
    : options_(options),
      title_(title_as_given(options.title)),
      stats_(stats),
      headline_(headline),
      nav_(GROUP_CAP),
      track_(GROUP_CAP, true),
      cn0_(CN0_CAP_MAX),
      ins_(GROUP_CAP)
{
    for (const NavColumn& column : nav_columns) nav_.add_column(column.kind);
    for (uint32_t i = 0; i < 3; ++i) track_.add_column();
    for (size_t i = 0; i < std::size(ins_columns); ++i) ins_.add_column();
    if (options.solution_rate_override && options.solution_rate_hz > 0.0)
        solution_interval_ms_ = 1000.0 / options.solution_rate_hz;
}

bool HtmlReport::open(const char* path)
{
    path_ = path;
    return file_.create(path);
}

void HtmlReport::epoch_detail(const Epoch& e, const EpochDetail& detail)
{
    const RecordTime& time = *detail.time;
    // The statistics report's time span runs over the epochs with a time of week.
    if (e.gps_tow_ms_valid) {
        const GpsMark mark{time.gps_week_valid, time.gps_week};
        if (!tow_seen_) gps_first_ = mark;
        gps_last_ = mark;
        tow_seen_ = true;
    }
    if (detail.sky != nullptr) add_sky(*detail.sky);
    if (!time.utc_valid) return;
    if (!utc_seen_) utc_first_ms_ = time.utc_ms;
    utc_last_ms_ = time.utc_ms;
    utc_seen_ = true;

    add_nav(e, time.utc_ms);
    add_track(e, time.utc_ms);
    if (e.svs_tracked_valid && detail.signals != nullptr) add_cn0(*detail.signals, time.utc_ms);
}

void HtmlReport::add_nav(const Epoch& e, int64_t t_ms)
{
    if (!nav_.begin_row(t_ms)) return;
    for (uint32_t i = 0; i < std::size(nav_columns); ++i) {
        double value = 0.0;
        if (nav_columns[i].get(e, options_.heading_offset_deg, value)) nav_.set(i, value);
    }
    nav_.end_row();
}

// East and north of the first fix, as the trajectory plot computes them. An
// epoch without a fix breaks the line; one break row stands for a run of them.
void HtmlReport::add_track(const Epoch& e, int64_t t_ms)
{
    // A position off the globe or no number is no point and no origin.
    const bool fix = e.pos_mode_valid && e.pos_mode != PositionMode::NoFix && usable_position(e);
    if (!fix) {
        if (track_broken_ || !track_.begin_row(t_ms)) return;
        track_.end_row();
        track_broken_ = true;
        return;
    }
    if (!track_.begin_row(t_ms)) return;
    const double lat_rad = e.lat_deg * pi / 180;
    const double lon_rad = e.lon_deg * pi / 180;
    if (!origin_valid_) {
        origin_valid_ = true;
        origin_lat_deg_ = e.lat_deg;
        origin_lon_deg_ = e.lon_deg;
        origin_alt_valid_ = e.alt_ellips_m_valid;
        origin_alt_m_ = e.alt_ellips_m;
    }
    const double origin_lat_rad = origin_lat_deg_ * pi / 180;
    const double origin_lon_rad = origin_lon_deg_ * pi / 180;
    track_.set(TRACK_E, std::cos(lat_rad) * (lon_rad - origin_lon_rad) * earth_radius_m);
    track_.set(TRACK_N, (lat_rad - origin_lat_rad) * earth_radius_m);
    track_.set(TRACK_MODE, mode_code(e.pos_mode));
    track_.end_row();
    track_broken_ = false;
}

// The first time a signal code and satellite come: the column of their band
// and satellite, made when none of the band's codes came before.
uint32_t HtmlReport::new_signal_column(const TrackedSignal& signal, size_t code_key)
{
    const uint32_t order = signal_order(signal);
    const uint32_t sv = signal_sv(signal);
    const size_t band_key = static_cast<size_t>(order) * SV_COUNT + sv;
    if (band_key >= signal_columns_.size()) signal_columns_.resize(band_key + 1, 0);
    if (signal_columns_[band_key] == 0) {
        signal_columns_[band_key] = cn0_.add_column() + 1;
        signals_.push_back({gnss_system_name(signal.system), gnss_band_name(signal.code), sv, order});
        column_row_.push_back(0);
    }
    if (code_key >= code_columns_.size()) code_columns_.resize(code_key + 1, 0);
    code_columns_[code_key] = signal_columns_[band_key];
    return code_columns_[code_key] - 1;
}

// One row per epoch with tracking information; a signal without a satellite
// number (a GLONASS entry without its slot) has no line to go on.
void HtmlReport::add_cn0(const TrackedSignals& signals, int64_t t_ms)
{
    if (!cn0_.begin_row(t_ms)) return;
    const size_t signals_before = signals_.size();
    ++cn0_rows_;
    const uint32_t count = std::min<uint32_t>(signals.count, TRACKED_SIGNALS_MAX);
    for (uint32_t i = 0; i < count; ++i) {
        const TrackedSignal& signal = signals.signals[i];
        const uint32_t sv = signal_sv(signal);
        if (sv == 0 || !(signal.cn0_dbhz > 0.0f)) continue;
        // By signal code and satellite: the codes of one band share their column.
        const size_t key = std::min<size_t>(signal.code, GNSS_SIGNAL_CODE_MAX + 1) * SV_COUNT + sv;
        const uint32_t known = key < code_columns_.size() ? code_columns_[key] : 0;
        const uint32_t column = known != 0 ? known - 1 : new_signal_column(signal, key);
        // Two codes of one band in one epoch (GPS L1 C/A and P): the one listed last, as in the tracking CSV.
        if (column_row_[column] == cn0_rows_) {
            cn0_.replace(column, signal.cn0_dbhz);
        } else {
            column_row_[column] = cn0_rows_;
            cn0_.set(column, signal.cn0_dbhz);
        }
    }
    cn0_.end_row();
    if (signals_.size() != signals_before) cn0_.set_cap(cn0_cap(signals_.size()));
}

// The positions that an SV AZ EL of this epoch gave.
void HtmlReport::add_sky(const SkyView& sky)
{
    const uint32_t count = std::min<uint32_t>(sky.count, SKY_VIEW_MAX);
    for (uint32_t i = 0; i < count; ++i) {
        const SkyPosition& p = sky.sats[i];
        if (!p.updated || !p.utc_valid) continue;
        sky_.add(gnss_system_name(p.system), rank_of(p.system), sky_sv(p), p.utc_ms, p.az_deg, p.el_deg);
    }
}

void HtmlReport::inertial_detail(const InertialSample& s, const RecordTime& time)
{
    if (!time.utc_valid || !ins_.begin_row(time.utc_ms)) return;
    if (s.imu_temp_c_valid) ins_.set(0, s.imu_temp_c);
    if (s.acc_gyr_valid) {
        const double values[] = {s.acc_x_g, s.acc_y_g, s.acc_z_g, s.gyr_x_dps, s.gyr_y_dps, s.gyr_z_dps};
        for (uint32_t i = 0; i < 6; ++i) ins_.set(1 + i, values[i]);
    }
    if (s.mag_valid) {
        ins_.set(7, s.mag_x_mt);
        ins_.set(8, s.mag_y_mt);
        ins_.set(9, s.mag_z_mt);
    }
    ins_.end_row();
}

// Five of the group's usual steps; the solution interval for a group of one row.
int64_t HtmlReport::gap_ms(int64_t usual_step_ms) const
{
    const int64_t step = usual_step_ms > 0 ? usual_step_ms : std::llround(solution_interval_ms_);
    return GAP_STEPS * std::max<int64_t>(step, 1);
}

template <typename V>
void HtmlReport::write_axis(HtmlJsonWriter& w, const Decimator<V>& group)
{
    const int64_t gap = gap_ms(group.usual_step_ms());
    group.output_rows(gap, rows_);
    w.key("t").begin_array();
    for (const DecimatedRow& row : rows_) w.millis(row.t_ms);
    w.end_array();
    w.key("bucket_s").number(group.bucket_ms() / 1000.0);
    w.key("gap_s").number(std::max(gap, group.bucket_ms()) / 1000.0);
}

template <typename V>
void HtmlReport::write_column(HtmlJsonWriter& w, const Decimator<V>& group, uint32_t column, int decimals)
{
    w.begin_array();
    for (const DecimatedRow& row : rows_) {
        V value{};
        if (group.value(column, row, value)) w.fixed(value, decimals);
        else w.null();
    }
    w.end_array();
}

// Only the columns the log has a value for.
void HtmlReport::write_nav(HtmlJsonWriter& w)
{
    w.key("nav").begin_object();
    write_axis(w, nav_);
    w.key("series").begin_object();
    for (uint32_t i = 0; i < std::size(nav_columns); ++i) {
        if (!nav_.seen(i)) continue;
        w.key(nav_columns[i].key);
        write_column(w, nav_, i, nav_columns[i].decimals);
    }
    w.end_object();
    w.end_object();
}

void HtmlReport::write_track(HtmlJsonWriter& w)
{
    w.key("track");
    if (!origin_valid_) {
        w.null();
        return;
    }
    w.begin_object();
    write_axis(w, track_);
    w.key("origin").begin_object();
    w.key("lat_deg").fixed(origin_lat_deg_, 10);
    w.key("lon_deg").fixed(origin_lon_deg_, 10);
    w.key("alt_m");
    if (origin_alt_valid_) w.fixed(origin_alt_m_, 4);
    else w.null();
    w.end_object();
    w.key("series").begin_object();
    w.key("e_m");
    write_column(w, track_, TRACK_E, TRACK_DECIMALS);
    w.key("n_m");
    write_column(w, track_, TRACK_N, TRACK_DECIMALS);
    w.key("mode");
    write_column(w, track_, TRACK_MODE, 0);
    w.end_object();
    w.end_object();
}

// One signal per satellite and band, by constellation, band and satellite.
void HtmlReport::write_cn0(HtmlJsonWriter& w)
{
    w.key("cn0");
    if (signals_.empty()) {
        w.null();
        return;
    }
    w.begin_object();
    write_axis(w, cn0_);
    std::vector<uint32_t> order(signals_.size());
    std::iota(order.begin(), order.end(), 0u);
    std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
        const Signal& x = signals_[a];
        const Signal& y = signals_[b];
        return x.order != y.order ? x.order < y.order : x.sv < y.sv;
    });
    w.key("signals").begin_array();
    for (const uint32_t column : order) {
        const Signal& s = signals_[column];
        w.begin_object();
        w.key("sys").string(s.sys);
        w.key("sv").u64(s.sv);
        w.key("band").string(s.band);
        w.key("v");
        write_column(w, cn0_, column, 1);
        w.end_object();
    }
    w.end_array();
    w.end_object();
}

// Per satellite its own time axis; positions of one step or more apart.
void HtmlReport::write_sky(HtmlJsonWriter& w)
{
    w.key("sky");
    if (sky_.empty()) {
        w.null();
        return;
    }
    const std::vector<const SkyTracks::Track*> tracks = sky_.finish();
    w.begin_object();
    w.key("gap_s").number(sky_.gap_ms() / 1000.0);
    w.key("sats").begin_array();
    for (const SkyTracks::Track* track : tracks) {
        w.begin_object();
        w.key("sys").string(track->sys);
        w.key("sv").u64(track->sv);
        w.key("t").begin_array();
        for (const SkyTracks::Point& p : track->points) w.millis(p.t_ms);
        w.end_array();
        w.key("az_deg").begin_array();
        for (const SkyTracks::Point& p : track->points) w.fixed(p.az_deg, 0);
        w.end_array();
        w.key("el_deg").begin_array();
        for (const SkyTracks::Point& p : track->points) w.fixed(p.el_deg, 0);
        w.end_array();
        w.end_object();
    }
    w.end_array();
    w.end_object();
}

void HtmlReport::write_ins(HtmlJsonWriter& w)
{
    w.key("ins");
    if (ins_.empty()) {
        w.null();
        return;
    }
    w.begin_object();
    write_axis(w, ins_);
    w.key("series").begin_object();
    for (uint32_t i = 0; i < std::size(ins_columns); ++i) {
        w.key(ins_columns[i].key);
        write_column(w, ins_, i, ins_columns[i].decimals);
    }
    w.end_object();
    w.end_object();
}

void HtmlReport::write_messages(HtmlJsonWriter& w, const RunSummary& run) const
{
    w.key("messages").begin_array();
    for (const MessageTableEntry& entry : run.messages) {
        w.begin_object();
        w.key("type").u64(entry.id & MESSAGE_TYPE_MASK);
        w.key("name").string(entry.name);
        w.key("count").u64(entry.count);
        w.key("bytes").u64(entry.bytes);
        w.end_object();
    }
    w.end_array();
}

// The keys that the page's header and the batch's index share: the log, the
// receiver, the statistics report's figures, and whether data were decimated.
void HtmlReport::write_headline(HtmlJsonWriter& w, const StatsFigures& f, bool decimated) const
{
    const stats::Data& figures = f.data;
    w.key("log").begin_object();
    w.key("name").string(f.input_path);
    w.key("title").string(title_);
    w.end_object();

    const ReceiverInfo& rx = f.receiver;
    w.key("receiver").begin_object();
    w.key("name").string(text_of(rx.hw_revision));
    w.key("product").string(text_of(rx.product_id));
    w.key("serial").string(text_of(rx.serial_number));
    w.key("firmware").string(text_of(rx.firmware_version));
    w.key("firmware_date").string(text_of(rx.firmware_build_date));
    w.key("firmware_id").string(text_of(rx.pfwp_build_id));
    w.end_object();

    w.key("summary").begin_object();
    const auto utc = [&](const char* key, int64_t ms) {
        w.key(key);
        if (utc_seen_) w.millis(ms);
        else w.null();
    };
    utc("utc_start", utc_first_ms_);
    utc("utc_end", utc_last_ms_);
    const auto gps = [&](const char* key, const GpsMark& mark, uint32_t tow_ms) {
        w.key(key);
        if (!figures.tow_valid || !mark.week_known) {
            w.null();
            return;
        }
        w.begin_object().key("week").u64(mark.week).key("tow_s").millis(tow_ms).end_object();
    };
    gps("gps_start", gps_first_, figures.first_tow_ms);
    gps("gps_end", gps_last_, figures.last_tow_ms);
    w.key("duration_s").number(f.duration_s);
    w.key("solution_hz").number(f.frequency_hz);
    w.key("solution_label").string(stats_frequency_label(f.frequency_source));
    w.key("epochs").u64(figures.epochs);
    // The report prints its epoch figures only for a positive duration; 0 tells the page to show none.
    w.key("expected_epochs").u64(f.duration_s > 0.0 ? f.expected_epochs : 0);
    w.key("position_epochs").u64(figures.pos_cnt);
    w.key("mode_epochs").begin_array();
    for (const uint32_t count : figures.pos_mode_cnt) w.u64(count);
    w.end_array();
    w.key("distance_m").number(figures.distance_traveled_m);
    w.key("bytes_valid").u64(f.valid_bytes);
    w.key("bytes_invalid").u64(f.error_bytes);
    w.key("error_events").u64(f.error_count);
    w.end_object();

    w.key("decimated").boolean(decimated);
}

void HtmlReport::finish(const RunSummary& run)
{
    if (!file_.is_open()) return;
    const StatsFigures figures = stats_figures(stats_.data(), run, options_);
    if (figures.frequency_hz > 0.0) solution_interval_ms_ = 1000.0 / figures.frequency_hz;
    const bool decimated =
        nav_.bucket_ms() > 0 || track_.bucket_ms() > 0 || cn0_.bucket_ms() > 0 || ins_.bucket_ms() > 0;

    file_.write(html::page_head);
    HtmlJsonWriter w(&file_);
    w.begin_object();
    w.key("format").string("navdigest-page");
    w.key("version").u64(1);
    w.key("generator").string(std::string(PROGRAM_NAME) + " " + PROGRAM_VERSION);
    write_headline(w, figures, decimated);
    write_nav(w);
    write_track(w);
    write_cn0(w);
    write_sky(w);
    write_ins(w);
    write_messages(w, run);
    w.end_object();
    w.flush();
    file_.write(html::page_tail);

    if (headline_ != nullptr) {
        HtmlJsonWriter entry;
        entry.begin_object();
        write_headline(entry, figures, decimated);
        entry.end_object();
        headline_->path = path_;
        headline_->json = entry.text();
    }
}

}  // namespace navdigest
