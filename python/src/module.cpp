// navdigest._navdigest: the core library as a Python extension. Logs are
// read by LogReading into column buffers (columns.h) on threads of their
// own, with the interpreter released; the buffers become numpy arrays
// without a copy. The frames are put together in navdigest/_frames.py.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "columns.h"
#include "navdigest.h"
#include "util/gnss_signals.h"
#include "util/present.h"
#include "util/version.h"
#include "writers/stats/stats_json.h"

namespace py = pybind11;

namespace navdigest::python {

namespace {

// How often a wait for the core looks whether Python has a signal to handle
// (Ctrl-C): the same interval as the program's progress display.
constexpr auto SIGNAL_POLL = std::chrono::milliseconds(50);

// The column's pages become the array's memory, freed with the array.
template <typename T>
py::array take(Column<T>& column)
{
    // Holds the released pages until numpy frees the array; the capsule then unmaps them and
    // deletes this.
    struct Owned {
        void* data;
        size_t bytes;
    };
    const size_t size = column.size();
    auto* owned = new Owned{};
    // The size is read first because release() leaves the column empty. Capacity beyond size is
    // part of the mapping and is freed with the array.
    owned->data = column.pages().release(owned->bytes);
    py::capsule free_it(owned, [](void* p) {
        auto* o = static_cast<Owned*>(p);
        Pages::unmap(o->data, o->bytes);
        delete o;
    });
    // An empty column has no pages: numpy still wants an address.
    static constexpr T none{};
    // A zero-length array over a static dummy. The capsule still owns a null mapping, which unmap
    // skips.
    const T* data = owned->data != nullptr ? static_cast<const T*>(owned->data) : &none;
    // With the capsule as its base, the array uses the pages in place instead of copying them.
    return py::array_t<T>(static_cast<py::ssize_t>(size), data, free_it);
}

template <typename T>
py::array take(std::vector<T>& values)
{
    // The vector is moved to the heap so that its buffer outlives this call as the array's memory.
    // The caller's vector is left empty.
    auto* owned = new std::vector<T>(std::move(values));
    py::capsule free_it(owned, [](void* p) { delete static_cast<std::vector<T>*>(p); });
    return py::array_t<T>(static_cast<py::ssize_t>(owned->size()), owned->data(), free_it);
}

// Values and their mask, as numpy arrays; the mask as booleans.
template <typename T>
py::tuple take(MaskedColumn<T>& column)
{
    py::array values = take(column.values);
    // The mask holds only 0 or 1, so a bool view of the same bytes is exact and needs no copy.
    py::array missing = take(column.missing).attr("view")("bool");
    return py::make_tuple(values, missing);
}

// Runs the tasks on up to jobs threads with the interpreter released. Every
// 50 ms it takes the interpreter back to let it handle signals: an exception
// from a signal handler (KeyboardInterrupt) sets the stop flag, which the
// tasks read between two blocks of their input, waits for them to end, and
// is raised. An exception of a task stops the others and is raised when
// they have ended.
void run_tasks(std::vector<std::function<void()>>& tasks, uint32_t jobs, std::atomic<bool>& stop)
{
    std::mutex mutex;
    std::condition_variable done_cv;
    // Guarded by mutex; the waiting loop below ends when it reaches zero.
    size_t remaining = tasks.size();
    // Hands out task indices, so each task runs on exactly one thread.
    std::atomic<size_t> next{0};
    bool interrupted = false;
    std::exception_ptr first_failure;  // of a task (std::bad_alloc): raised once all have ended
    std::vector<std::thread> threads;
    {
        py::gil_scoped_release release;
        // At least one thread even with no tasks; that thread finds nothing to claim and ends.
        const size_t count = std::max<size_t>(1, std::min<size_t>(jobs, tasks.size()));
        for (size_t t = 0; t < count; ++t) {
            // The threads capture the locals by reference; they stay valid because every thread is
            // joined before this block ends.
            threads.emplace_back([&] {
                for (size_t i = next++; i < tasks.size(); i = next++) {
                    std::exception_ptr failed;
                    try {
                        tasks[i]();
                    } catch (...) {
                        failed = std::current_exception();
                        // Tells the running tasks to end. Tasks not yet claimed are still called,
                        // with stop already set.
                        stop = true;
                    }
                    // Counting down under the lock keeps the waiting loop from missing this notify
                    // between its check and its wait.
                    const std::lock_guard lock(mutex);
                    if (failed && !first_failure) first_failure = failed;
                    --remaining;
                    done_cv.notify_all();
                }
            });
        }
        std::unique_lock lock(mutex);
        while (remaining > 0) {
            // A timed wait, so signals are still looked at while no task ends.
            done_cv.wait_for(lock, SIGNAL_POLL);
            // After an interrupt the loop only waits; signals are not checked again.
            if (remaining == 0 || interrupted) continue;
            // The mutex is let go before waiting for the interpreter, so workers are not held up
            // on it meanwhile.
            lock.unlock();
            {
                py::gil_scoped_acquire acquire;
                // Runs Python's signal handlers. A nonzero result means an exception was set; it
                // stays pending until it is raised below.
                if (PyErr_CheckSignals() != 0) interrupted = true;
            }
            if (interrupted) stop = true;
            lock.lock();
        }
        lock.unlock();
        // Joined while the interpreter is still released, so Python threads can run during the
        // wait.
        for (std::thread& thread : threads) thread.join();
    }
    // An interrupt takes precedence over a task failure. error_already_set raises the exception
    // left pending by the signal check.
    if (interrupted) throw py::error_already_set();
    if (first_failure) std::rethrow_exception(first_failure);
}

// One log of read() or read_many().
struct ReadJob {
    std::string path;
    Options options;
    bool signals;
    std::unique_ptr<LogColumns> columns;
    Outcome outcome = Outcome::Failed;
    std::string failure;
    int error = 0;
    bool not_a_log = false;
    Summary summary;
    std::string stats_json;

    // The columns are made before the name check, so every job has them to reset later. A name
    // that is not a log's leaves outcome as Failed.
    void run(const std::atomic<bool>& stop)
    {
        columns = std::make_unique<LogColumns>(signals);
        if (!LogReading::is_log_name(path)) {
            not_a_log = true;
            return;
        }
        LogReading reading(path, options);
        // The stop flag set by run_tasks reaches the reading here.
        outcome = reading.run(*columns, &stop);
        summary = reading.summary();
        failure = summary.failure;
        error = reading.error();
        StatsFigures figures;
        // Statistics only for a reading that finished and has figures; otherwise stats_json stays
        // empty.
        if (outcome == Outcome::Done && reading.statistics(figures)) stats_json = stats_json_text(figures);
    }
};

py::dict epoch_frame(EpochColumns& c)
{
    py::dict d;
    d["gps_week"] = take(c.gps_week);
    d["gps_tow_s"] = take(c.gps_tow_s);
    d["time_utc"] = take(c.time_utc_ns);
    d["fix_mode"] = take(c.fix_mode_code);
    d["ins_mode"] = take(c.ins_mode);
    d["heading_mode"] = take(c.heading_mode_code);
    d["sats_tracked"] = take(c.sats_tracked);
    d["sats_used"] = take(c.sats_used);
    d["lat_deg"] = take(c.lat_deg);
    d["lon_deg"] = take(c.lon_deg);
    d["height_m"] = take(c.height_m);
    d["speed_mps"] = take(c.speed_mps);
    d["course_deg"] = take(c.course_deg);
    d["heading_deg"] = take(c.heading_deg);
    d["vertical_speed_mps"] = take(c.vertical_speed_mps);
    d["roll_deg"] = take(c.roll_deg);
    d["pitch_deg"] = take(c.pitch_deg);
    d["yaw_deg"] = take(c.yaw_deg);
    d["pdop"] = take(c.pdop);
    d["hdop"] = take(c.hdop);
    d["ehpe_m"] = take(c.ehpe_m);
    d["evpe_m"] = take(c.evpe_m);
    d["baseline_n_m"] = take(c.baseline_n_m);
    d["baseline_e_m"] = take(c.baseline_e_m);
    d["baseline_d_m"] = take(c.baseline_d_m);
    d["baseline_2d_m"] = take(c.baseline_2d_m);
    d["baseline_3d_m"] = take(c.baseline_3d_m);
    d["baseline_mode"] = take(c.baseline_mode_code);
    d["corr_age_s"] = take(c.corr_age_s);
    static const char* const tracked_names[9] = {
        "tracked_gps_l1", "tracked_gps_l2", "tracked_glo_g1", "tracked_glo_g2", "tracked_gal_e1",
        "tracked_gal_e2", "tracked_bds_b1", "tracked_bds_b2", "tracked_sbas",
    };
    for (size_t i = 0; i < 9; ++i) d[tracked_names[i]] = take(c.tracked[i]);
    return d;
}

py::dict inertial_frame(InertialColumns& c)
{
    py::dict d;
    d["gps_week"] = take(c.gps_week);
    d["gps_tow_s"] = take(c.gps_tow_s);
    d["time_utc"] = take(c.time_utc_ns);
    d["imu_temp_c"] = take(c.imu_temp_c);
    d["acc_x_g"] = take(c.acc_x_g);
    d["acc_y_g"] = take(c.acc_y_g);
    d["acc_z_g"] = take(c.acc_z_g);
    d["gyr_x_dps"] = take(c.gyr_x_dps);
    d["gyr_y_dps"] = take(c.gyr_y_dps);
    d["gyr_z_dps"] = take(c.gyr_z_dps);
    d["mag_x_mt"] = take(c.mag_x_mt);
    d["mag_y_mt"] = take(c.mag_y_mt);
    d["mag_z_mt"] = take(c.mag_z_mt);
    d["acc_range_g"] = take(c.acc_range_g);
    d["gyr_range_dps"] = take(c.gyr_range_dps);
    return d;
}

py::dict signal_frame(SignalColumns& c)
{
    py::dict d;
    d["epoch"] = take(c.epoch);
    d["gps_week"] = take(c.gps_week);
    d["gps_tow_s"] = take(c.gps_tow_s);
    d["time_utc"] = take(c.time_utc_ns);
    d["system"] = take(c.system);
    d["sat"] = take(c.sat);
    d["glo_slot"] = take(c.glo_slot);
    d["code"] = take(c.code);
    d["cn0_dbhz"] = take(c.cn0_dbhz);
    d["azimuth_deg"] = take(c.azimuth_deg);
    d["elevation_deg"] = take(c.elevation_deg);
    return d;
}

py::dict error_frame(ErrorColumns& c)
{
    py::dict d;
    d["offset"] = take(c.offset);
    d["length"] = take(c.length);
    d["kind"] = take(c.kind);
    d["line"] = take(c.line);
    return d;
}

py::dict message_frame(const Summary& summary)
{
    std::vector<uint32_t> ids;
    std::vector<uint64_t> counts;
    std::vector<uint64_t> bytes;
    py::list names;
    for (const MessageTableEntry& entry : summary.message_table) {
        ids.push_back(entry.id & MESSAGE_TYPE_MASK);
        counts.push_back(entry.count);
        bytes.push_back(entry.bytes);
        names.append(entry.name);
    }
    py::dict d;
    d["id"] = take(ids);
    d["name"] = names;
    d["count"] = take(counts);
    d["bytes"] = take(bytes);
    return d;
}

py::dict summary_dict(const Summary& s)
{
    py::dict d;
    d["input_bytes"] = s.input_bytes;
    d["valid_bytes"] = s.valid_bytes;
    d["error_bytes"] = s.error_bytes;
    d["error_count"] = s.error_count;
    d["messages"] = s.messages;
    d["epochs"] = s.epochs;
    d["failure"] = s.failure;
    d["html_page"] = s.html_page.path;
    return d;
}

// What read() and read_many() get per log: the columns of each frame, or
// why the log could not be read.
py::list read_logs(const std::vector<std::string>& paths, const Options& options, uint32_t jobs, bool signals)
{
    // Sized up front: the tasks keep a reference to reads and an index into it, which must not
    // move.
    std::vector<ReadJob> reads(paths.size());
    std::vector<std::function<void()>> tasks;
    std::atomic<bool> stop{false};
    for (size_t i = 0; i < paths.size(); ++i) {
        reads[i].path = paths[i];
        reads[i].options = options;
        reads[i].signals = signals;
        tasks.push_back([&reads, &stop, i] { reads[i].run(stop); });
    }
    // Returns after all reads have ended; the dicts below are built with the interpreter held.
    run_tasks(tasks, jobs, stop);

    py::list out;
    for (ReadJob& r : reads) {
        py::dict d;
        d["path"] = r.path;
        d["done"] = r.outcome == Outcome::Done;
        d["not_a_log"] = r.not_a_log;
        d["errno"] = r.error;
        d["failure"] = r.failure;
        d["summary"] = summary_dict(r.summary);
        // Frames only for a finished log. A failed or stopped one gets just its status and
        // summary.
        if (r.outcome == Outcome::Done) {
            d["epochs"] = epoch_frame(r.columns->epochs);
            d["inertial"] = inertial_frame(r.columns->inertial);
            d["signals"] = signal_frame(r.columns->signals);
            d["errors"] = error_frame(r.columns->errors);
            d["messages"] = message_frame(r.summary);
            d["stats_json"] = r.stats_json;
        }
        // Frees whatever is left: the pages of every column of a failed log, and the empty shells
        // of a finished one.
        r.columns.reset();
        out.append(d);
    }
    return out;
}

// The console lines of a conversion, kept for its summary.
class Lines : public Observer {
public:
    // The lock allows message to be called from several threads at once.
    void message(std::string_view text) override
    {
        const std::lock_guard lock(mutex_);
        lines.emplace_back(text);
    }
    std::vector<std::string> lines;

private:
    std::mutex mutex_;
};

// One conversion as the program makes it; the outcome ("done", "failed",
// "stopped") and its figures. A KeyboardInterrupt stops it: nothing of it
// is left on disk.
py::dict convert_log(const std::string& path, const Options& options)
{
    Lines lines;
    Conversion conversion(path, options, &lines);
    std::atomic<bool> stop{false};
    // The conversion runs as the single task so that this thread stays free to look for Ctrl-C.
    std::vector<std::function<void()>> tasks{[&] { conversion.run({}, &stop); }};
    run_tasks(tasks, 1, stop);
    const Summary& s = conversion.summary();
    py::dict d = summary_dict(s);
    // Any outcome other than Done or Stopped is reported as "failed".
    d["outcome"] = s.outcome == Outcome::Done ? "done" : s.outcome == Outcome::Stopped ? "stopped" : "failed";
    // Read only after run_tasks has joined the task, so no message can still be added.
    d["console"] = lines.lines;
    StatsFigures figures;
    d["stats_json"] = conversion.statistics(figures) ? stats_json_text(figures) : std::string();
    return d;
}

}  // namespace

}  // namespace navdigest::python

PYBIND11_MODULE(_navdigest, m)
{
    using navdigest::Options;
    using navdigest::TowRange;
    namespace nd = navdigest;
    m.doc() = "The navdigest core library: log reading into column buffers and the conversion into reports.";

    py::class_<TowRange>(m, "TowRange", "A range of the GPS time of week in whole seconds, [begin_s, end_s).")
        .def(py::init<>())
        .def_readwrite("enabled", &TowRange::enabled)
        .def_readwrite("begin_s", &TowRange::begin_s)
        .def_readwrite("end_s", &TowRange::end_s);

    py::class_<Options>(m, "Options", "What a conversion or a reading is asked to do (the program's options).")
        .def(py::init<>())
        .def_readwrite("tow_range", &Options::tow_range)
        .def_readwrite("ignore_ins_cleared", &Options::ignore_ins_cleared)
        .def_readwrite("ignore_ins_set", &Options::ignore_ins_set)
        .def_readwrite("heading_mode", &Options::heading_mode)
        .def_readwrite("heading_offset_deg", &Options::heading_offset_deg)
        .def_readwrite("title", &Options::title)
        .def_readwrite("kml_rate_hz", &Options::kml_rate_hz)
        .def_readwrite("kml_show_base", &Options::kml_show_base)
        .def_readwrite("kml_viewer_icons", &Options::kml_viewer_icons)
        .def_readwrite("gpx", &Options::gpx)
        .def_readwrite("geojson", &Options::geojson)
        .def_readwrite("kmz", &Options::kmz)
        .def_readwrite("sats_csv", &Options::sats_csv)
        .def_readwrite("solution_rate_override", &Options::solution_rate_override)
        .def_readwrite("solution_rate_hz", &Options::solution_rate_hz)
        .def_readwrite("output_dir", &Options::output_dir)
        .def_readwrite("stats_json", &Options::stats_json)
        .def_readwrite("threads", &Options::threads)
        .def_readwrite("html", &Options::html);

    m.def("read_logs", &nd::python::read_logs, py::arg("paths"), py::arg("options"), py::arg("jobs"),
          py::arg("signals"),
          "Reads the logs on up to jobs threads: per log a dict of column arrays, or why it failed.");
    m.def("is_log_name", &nd::LogReading::is_log_name, py::arg("path"),
          "Whether the name is that of a log: it ends in .qbp or .qbp.json.");
    m.def("convert_log", &nd::python::convert_log, py::arg("path"), py::arg("options"),
          "Converts one log into its reports as the program does; a dict of the outcome and its figures.");

    py::list modes;
    // Indexed by mode code, so the fix_mode, heading_mode and baseline_mode columns can look up
    // their names here.
    for (uint32_t code = 0; code < nd::stats::MODE_CODES; ++code)
        modes.append(nd::mode_name(static_cast<nd::PositionMode>(code)));
    m.attr("FIX_MODES") = modes;
    py::list systems;
    // Indexed by the system column's values.
    for (uint32_t s = 0; s < nd::GNSS_SYSTEM_COUNT; ++s) systems.append(nd::gnss_system_name(static_cast<nd::GnssSystem>(s)));
    m.attr("SYSTEMS") = systems;
    py::list codes;
    // Indexed by signal code, from 0 through GNSS_SIGNAL_CODE_MAX inclusive; each entry is a pair
    // of signal and band name.
    for (uint32_t code = 0; code <= nd::GNSS_SIGNAL_CODE_MAX; ++code) {
        const auto c = static_cast<uint8_t>(code);
        codes.append(py::make_tuple(std::string(nd::gnss_signal_name(c)), nd::gnss_band_name(c)));
    }
    m.attr("SIGNAL_CODES") = codes;
    // In the order of ErrorKind, so the kind column's values 0 to 3 index this tuple.
    m.attr("ERROR_KINDS") = py::make_tuple("no frame", "bad CRC", "not JSON", "out of range");
    m.attr("VERSION") = nd::PROGRAM_VERSION;
}
