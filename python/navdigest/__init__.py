"""Receiver logs (QBP binary ".qbp" and JSON lines ".qbp.json") as pandas DataFrames.

The logs are decoded by navdigest's own C++ core, the same frame scanner, message decoder and
epoch assembler that write the program's reports, straight into numpy arrays: no text is made
and parsed on the way.

    >>> import navdigest
    >>> log = navdigest.read("examples/drive.qbp")
    >>> log.epochs[["time_utc", "lat_deg", "lon_deg", "height_m", "fix_mode"]]
    >>> log.signals.groupby("system").cn0_dbhz.mean()

read() reads one log, read_many() several on parallel threads, convert() writes the program's
reports. help(navdigest.read) lists every column.
"""

from __future__ import annotations

import os
from dataclasses import dataclass, field
from typing import Any, Dict, Iterable, List, Optional, Sequence, Tuple, Union

import pandas as pd

from . import _frames
from . import _navdigest as _core
from ._frames import BAND_NAMES, ERROR_KINDS, FIX_MODES, SIGNAL_NAMES, SYSTEMS

__all__ = [
    "Log",
    "ConversionError",
    "ConversionSummary",
    "read",
    "read_many",
    "convert",
    "FIX_MODES",
    "SYSTEMS",
    "SIGNAL_NAMES",
    "BAND_NAMES",
    "ERROR_KINDS",
    "__version__",
]

__version__: str = _core.VERSION
"""The version of navdigest the package was built from."""

PathLike = Union[str, "os.PathLike[str]"]

_TOW_LIMIT_S = 604800
_KML_RATES = (1, 2, 5, 10)
_TITLE_BYTES = 20  # the program's title: "<title> - " cut to 20 characters


@dataclass(frozen=True)
class Log:
    """One log read by read(): its frames and its figures.

    Attributes:
        path: the log's path, as given.
        epochs: one row per navigation epoch (the navigation CSV's rows); see help(navdigest.read).
        signals: one row per epoch, satellite and signal (the satellite CSV's rows, --sats-csv).
        inertial: one row per inertial line (the inertial CSV's rows).
        messages: the message table: id (message type), name, count, bytes (frame lengths).
        errors: the runs of bytes that formed no frame (binary logs) or the lines that could not
            be read (JSON logs): offset and length in the log, kind, line number.
        receiver: the receiver's identity from the log's settings (the statistics JSON's
            "receiver" object): name, product_id, serial_number, firmware_version, firmware_date,
            firmware_id; None where the log did not tell.
        stats: the figures of the statistics, as the statistics JSON (--stats-json) holds them,
            except input.sha256, which is None.
    """

    path: str
    epochs: pd.DataFrame
    signals: pd.DataFrame
    inertial: pd.DataFrame
    messages: pd.DataFrame
    errors: pd.DataFrame
    receiver: Dict[str, Any]
    stats: Dict[str, Any] = field(repr=False)

    def __repr__(self) -> str:
        return (
            f"Log({self.path!r}: {len(self.epochs)} epochs, {len(self.signals)} signals, "
            f"{len(self.inertial)} inertial lines, {int(self.messages['count'].sum())} messages, "
            f"{len(self.errors)} errors)"
        )


@dataclass(frozen=True)
class ConversionSummary:
    """What convert() did.

    Attributes:
        path: the log's path, as given.
        outcome: "done" (every report is in place).
        input_bytes: the log's size in bytes.
        valid_bytes: bytes of the messages counted.
        error_bytes: bytes that formed no frame.
        error_count: runs of such bytes.
        messages: messages counted.
        epochs: epochs handed to the reports.
        html_page: the path of the HTML page (html=True), else "".
        console: the lines the program would print for this log (JSON lines it could not read).
        stats: the figures of the statistics, as the statistics JSON holds them (input.sha256
            only with stats_json=True).
    """

    path: str
    outcome: str
    input_bytes: int
    valid_bytes: int
    error_bytes: int
    error_count: int
    messages: int
    epochs: int
    html_page: str
    console: List[str]
    stats: Dict[str, Any] = field(repr=False)


class ConversionError(RuntimeError):
    """A conversion that failed: its message is the failure line, naming the file and the reason
    ("run.csv: cannot write: No space left on device")."""

    def __init__(self, failure: str) -> None:
        super().__init__(failure)
        self.failure: str = failure
        """The failure line."""


def _path(path: PathLike) -> str:
    if not isinstance(path, (str, os.PathLike)):
        raise TypeError(f"a log's path must be a str or os.PathLike, not {type(path).__name__}")
    text = os.fspath(path)
    if not isinstance(text, str):
        raise TypeError("a log's path must be text, not bytes")
    return text


def _tow_range(options: "_core.Options", tow: Optional[Tuple[int, int]]) -> None:
    if tow is None:
        return
    begin, end = tow
    for value in (begin, end):
        if int(value) != value or not 0 <= value < _TOW_LIMIT_S:
            raise ValueError(f"tow: {value!r} is no whole second of the week (0 to {_TOW_LIMIT_S - 1})")
    options.tow_range.enabled = True
    options.tow_range.begin_s = int(begin)
    options.tow_range.end_s = int(end)


def _options(tow: Optional[Tuple[int, int]], ins: Optional[str], rate: Optional[float]) -> "_core.Options":
    options = _core.Options()
    _tow_range(options, tow)
    if ins is not None:
        if ins not in ("aided", "unaided"):
            raise ValueError(f"ins: {ins!r} is neither 'aided' nor 'unaided'")
        options.ignore_ins_cleared = ins == "aided"
        options.ignore_ins_set = ins == "unaided"
    if rate is not None:
        if not rate > 0:
            raise ValueError(f"rate: {rate!r} is no solution rate above 0 Hz")
        options.solution_rate_override = True
        options.solution_rate_hz = float(rate)
    return options


def _raise_for(result: Dict[str, Any]) -> None:
    path = result["path"]
    if result["not_a_log"]:
        raise ValueError(f"{path}: not a QBP log (the name ends in neither .qbp nor .qbp.json)")
    error = result["errno"]
    if error:
        # OSError picks its subclass by the errno: FileNotFoundError, PermissionError, ...
        raise OSError(error, os.strerror(error), path)
    if not result["done"]:
        raise RuntimeError(result["failure"] or f"{path}: cannot be read")
    summary = result["summary"]
    if summary["valid_bytes"] == 0:
        size = summary["input_bytes"]
        what = "an empty file" if size == 0 else f"no QBP message in its {size} bytes"
        raise ValueError(f"{path}: not a QBP log: {what}")


def _log(result: Dict[str, Any]) -> Log:
    stats = _frames.statistics(result["stats_json"])
    return Log(
        path=result["path"],
        epochs=_frames.epochs_frame(result["epochs"]),
        signals=_frames.signals_frame(result["signals"]),
        inertial=_frames.inertial_frame(result["inertial"]),
        messages=_frames.messages_frame(result["messages"]),
        errors=_frames.errors_frame(result["errors"]),
        receiver=stats["receiver"],
        stats=stats,
    )


def read(
    path: PathLike,
    *,
    tow: Optional[Tuple[int, int]] = None,
    ins: Optional[str] = None,
    rate: Optional[float] = None,
    signals: bool = True,
) -> Log:
    """Reads one log (".qbp" binary frames or ".qbp.json" JSON lines) into DataFrames.

    Options, as the program's:
        tow: (begin, end) in whole seconds of the GPS week: only epochs, signals and inertial
            lines in [begin, end) (an end below the begin wraps over the end of the week), and
            only the messages logged there in messages (-tow).
        ins: "aided" drops the position and velocity messages whose INS flag is cleared (-ig),
            "unaided" those whose INS flag is set (-ii).
        rate: the solution rate in Hz the statistics count the expected epochs by (-r); else the
            receiver's setting, else 10 Hz.
        signals: False leaves the signals frame empty (faster on logs with many satellites).

    A missing value is NaN (floats), <NA> (integers: pandas' nullable UInt8, UInt16, UInt32),
    NaT (times) or NaN (categories); never zero. Times of week are in seconds.

    Log.epochs, one row per navigation epoch, as the navigation CSV:
        gps_week (UInt32)            GPS week
        gps_tow_s (float64)          GPS time of week, s
        time_utc (datetime64[ns, UTC]) the epoch's UTC date and time (UTC TIME), cut to the ms
        fix_mode (category)          the position's fix mode, named as in the statistics:
                                     "No Fix", "SPS", "DGPS", "RTK Float", "RTK Fixed", "DR",
                                     "SBAS", "Manual", "Simulator", "Unknown"
        fix_mode_code (UInt8)        its code 0-9 (the CSV's "Pos Mode")
        ins_mode (UInt8)             1 when the position is inertially aided, else 0
        heading_mode (category)      the dual-antenna heading's mode, named as fix_mode
        heading_mode_code (UInt8)    its code (the CSV's "Hdg Mode")
        sats_tracked (UInt8)         satellites tracked with a usable signal
        sats_used (UInt8)            satellites used in the position
        lat_deg, lon_deg (float64)   WGS-84 latitude and longitude, degrees
        height_m (float64)           height above the WGS-84 ellipsoid, m
        speed_mps (float64)          speed over ground (3-D), m/s
        course_deg (float64)         course over ground, degrees [0, 360)
        heading_deg (float64)        dual-antenna heading, degrees (no offset added)
        vertical_speed_mps (float64) vertical velocity, m/s, positive up
        roll_deg, pitch_deg, yaw_deg (float64) attitude, degrees
        pdop, hdop (float64)         dilutions of precision
        ehpe_m, evpe_m (float64)     estimated horizontal and vertical position error, m
        baseline_n_m, baseline_e_m, baseline_d_m (float64) RTK baseline north, east, down, m
        baseline_2d_m, baseline_3d_m (float64) its horizontal and 3-D length, m
        baseline_mode (category)     the baseline's mode, named as fix_mode
        corr_age_s (float64)         age of the differential corrections, s
        tracked_gps_l1, tracked_gps_l2, tracked_glo_g1, tracked_glo_g2, tracked_gal_e1,
        tracked_gal_e2, tracked_bds_b1, tracked_bds_b2, tracked_sbas (UInt8)
                                     signals tracked per band (the tracking CSV's counts)

    Log.signals, one row per epoch, satellite and signal, as the satellite CSV (--sats-csv):
        epoch (uint32)               the row of the epoch in Log.epochs
        gps_week (UInt32), gps_tow_s (float64) the epoch's GPS time (the week carried over from
                                     an earlier epoch where the epoch has none)
        time_utc (datetime64[ns, UTC]) the epoch's UTC time, from its GPS time where it has no
                                     UTC TIME
        system (category)            "GPS", "SBAS", "GLONASS", "BeiDou", "Galileo"
        sat (UInt8)                  the satellite number as the message gives it
        glo_slot (UInt8)             GLONASS: the tracking CSV's slot 1-14
        band (category)              "L1", "L2", "G1", "E1", "B1", ...; NaN for a satellite
                                     that only the sky view (SV AZ EL) named in the epoch
        signal (category)            "L1C", "L2C", "G1C", "E1B", ...; NaN as band
        cn0_dbhz (float32)           carrier-to-noise density, dB-Hz
        azimuth_deg, elevation_deg (float32) the satellite's direction, when SV AZ EL gave it
                                     within the last minute

    Log.inertial, one row per inertial line, as the inertial CSV:
        gps_week (UInt32), gps_tow_s (float64) the sample's GPS time
        time_utc (datetime64[ns, UTC]) its UTC time, from the GPS time
        imu_temp_c (float64)         IMU temperature, degrees C
        acc_x_g, acc_y_g, acc_z_g (float64) acceleration, g, body axes
        gyr_x_dps, gyr_y_dps, gyr_z_dps (float64) angular rate, deg/s
        mag_x_mt, mag_y_mt, mag_z_mt (float64) magnetic field, mT
        acc_range_g, gyr_range_dps (UInt16) the sensors' full scale as last reported

    Log.messages: id (uint32, message type), name (string), count (uint64), bytes (uint64).
    Log.errors: offset (uint64), length (uint32), kind (category: "no frame", "bad CRC",
    "not JSON", "out of range"), line (UInt32, JSON logs).
    Log.receiver, Log.stats: dicts of the statistics JSON's figures.

    Raises:
        FileNotFoundError, PermissionError, IsADirectoryError, OSError: the log cannot be opened
            or read (with its errno).
        ValueError: the path names no QBP log, or the file holds no QBP message at all.
        KeyboardInterrupt: Ctrl-C stops the reading.
    """
    return _read([_path(path)], 1, _options(tow, ins, rate), signals)[0]


def _read(paths: List[str], jobs: int, options: "_core.Options", signals: bool) -> List[Log]:
    results = _core.read_logs(paths, options, jobs, signals)
    for result in results:
        _raise_for(result)
    return [_log(result) for result in results]


def read_many(
    paths: Iterable[PathLike],
    jobs: Optional[int] = None,
    *,
    tow: Optional[Tuple[int, int]] = None,
    ins: Optional[str] = None,
    rate: Optional[float] = None,
    signals: bool = True,
) -> Log:
    """Reads several logs on up to jobs threads at once (default: one per processor core) and
    returns one Log whose frames are those of read() for each log, one after the other, with a
    first column "log" (category: the path as given). Log.epochs' index and Log.signals' epoch
    column count on across the logs, so that signals still join epochs by row. Log.receiver and
    Log.stats map each path to the log's dict. The options and exceptions are those of read();
    the first log that fails raises, naming its file.
    """
    texts = [_path(p) for p in paths]
    if jobs is None:
        jobs = os.cpu_count() or 1
    if jobs < 1:
        raise ValueError(f"jobs: {jobs!r} is not a number of threads")
    return _concatenate(texts, _read(texts, jobs, _options(tow, ins, rate), signals))


def _concatenate(paths: Sequence[str], logs: Sequence[Log]) -> Log:
    names = list(dict.fromkeys(paths))

    def joined(frames: List[pd.DataFrame]) -> pd.DataFrame:
        parts = []
        for path, frame in zip(paths, frames):
            tagged = frame.copy(deep=False)
            tagged.insert(0, "log", pd.Categorical([path] * len(frame), categories=names))
            parts.append(tagged)
        return pd.concat(parts, ignore_index=True)

    shifted_signals = []
    offset = 0
    for log in logs:
        signals = log.signals.copy(deep=False)
        signals["epoch"] = signals["epoch"] + offset
        shifted_signals.append(signals)
        offset += len(log.epochs)
    return Log(
        path=os.pathsep.join(paths),
        epochs=joined([log.epochs for log in logs]),
        signals=joined(shifted_signals),
        inertial=joined([log.inertial for log in logs]),
        messages=joined([log.messages for log in logs]),
        errors=joined([log.errors for log in logs]),
        receiver={log.path: log.receiver for log in logs},
        stats={log.path: log.stats for log in logs},
    )


_FLAGS = {
    "kml_base": "kml_show_base",
    "google_icons": "kml_viewer_icons",
    "heading_mode": "heading_mode",
    "gpx": "gpx",
    "geojson": "geojson",
    "kmz": "kmz",
    "sats_csv": "sats_csv",
    "stats_json": "stats_json",
    "html": "html",
}


def convert(path: PathLike, out_dir: Optional[PathLike] = None, **options: Any) -> ConversionSummary:
    """Converts one log into the program's reports, as `navdigest [options] path` does, and
    returns what it did. The reports go to out_dir (-o; created when missing), else to the
    working directory; with tow into a sub-directory named after the range.

    Every option of the program is a keyword:
        rate=10.0              -r: solution rate of the statistics, Hz
        kml_rate=5             -kr: KML placemarks per second (1, 2, 5 or 10)
        kml_base=True          -b: base-station placemarks in the KML track
        heading_mode=True      -hm: plots by heading mode
        heading_offset=12.5    -ho: heading offset, degrees (-180 to 180)
        tow=(begin, end)       -tow: TOW range [begin, end), whole seconds
        title="Run 3"          -t: title of the plots and the statistics
        google_icons=True      -gicons: the globe viewer's own icons in the KML
        ins="aided"            -ig ("aided": drops unaided position and velocity messages),
        ins="unaided"          -ii (drops aided ones)
        threads=2              --threads: 1, or 2 to write some reports on a second thread
        stats_json=True, html=True, gpx=True, geojson=True, kmz=True, sats_csv=True,
        all_formats=True       the optional outputs (--stats-json, --html, --gpx, ...)
    The program's batch options (file patterns, -j, --summary, --from-stats) have no keyword:
    convert() takes one log; run several with concurrent.futures or read_many().

    A conversion puts its reports in place only when it is done: after a failure or a stop,
    earlier reports of the log are as they were and nothing of this one is left.

    Raises:
        ConversionError: the conversion failed; its message is the failure line.
        FileNotFoundError, PermissionError, OSError: the log cannot be opened.
        ValueError: the path names no QBP log, or an option value is out of range.
        TypeError: an unknown keyword.
        KeyboardInterrupt: Ctrl-C stops the conversion; no report and no temporary file of it
            is left.
    """
    text = _path(path)
    rate = options.pop("rate", None)
    o = _options(options.pop("tow", None), options.pop("ins", None), rate)
    if out_dir is not None:
        o.output_dir = _path(out_dir)
    if options.pop("all_formats", False):
        for name in ("gpx", "geojson", "kmz", "sats_csv", "stats_json", "html"):
            options.setdefault(name, True)
    kml_rate = options.pop("kml_rate", None)
    if kml_rate is not None:
        if kml_rate not in _KML_RATES:
            raise ValueError(f"kml_rate: {kml_rate!r} is none of 1, 2, 5, 10")
        o.kml_rate_hz = int(kml_rate)
    offset = options.pop("heading_offset", None)
    if offset is not None:
        if not -180.0 <= offset <= 180.0:
            raise ValueError(f"heading_offset: {offset!r} is outside -180 to 180 degrees")
        o.heading_offset_deg = float(offset)
    title = options.pop("title", None)
    if title is not None:
        o.title = f"{title} - ".encode()[:_TITLE_BYTES].decode(errors="ignore")
    threads = options.pop("threads", None)
    if threads is not None:
        if threads not in (1, 2):
            raise ValueError(f"threads: {threads!r} is neither 1 nor 2")
        o.threads = int(threads)
    for keyword, attribute in _FLAGS.items():
        if keyword in options:
            setattr(o, attribute, bool(options.pop(keyword)))
    if options:
        raise TypeError(f"convert() got unknown keyword(s): {', '.join(sorted(options))}")

    if not _core.is_log_name(text):
        raise ValueError(f"{text}: not a QBP log (the name ends in neither .qbp nor .qbp.json)")
    with open(text, "rb"):
        pass  # FileNotFoundError, PermissionError, ... with their errno, before anything is made
    result = _core.convert_log(text, o)
    if result["outcome"] != "done":
        raise ConversionError(result["failure"] or f"{text}: the conversion failed")
    return ConversionSummary(
        path=text,
        outcome=result["outcome"],
        input_bytes=result["input_bytes"],
        valid_bytes=result["valid_bytes"],
        error_bytes=result["error_bytes"],
        error_count=result["error_count"],
        messages=result["messages"],
        epochs=result["epochs"],
        html_page=result["html_page"],
        console=list(result["console"]),
        stats=_frames.statistics(result["stats_json"]) if result["stats_json"] else {},
    )
