"""The package's face: names and dtypes as documented, read_many, options, bad input, threads,
convert() against the program, a stop by KeyboardInterrupt."""

from __future__ import annotations

import errno
import hashlib
import os
import signal
import subprocess
import sys
import threading
import time
from contextlib import contextmanager
from pathlib import Path
from typing import Dict

import numpy as np
import pandas as pd
import pytest

import navdigest

DRIVE = Path(__file__).resolve().parents[2] / "examples" / "drive.qbp"

UTC = "datetime64[ns, UTC]"
EPOCH_DTYPES = {
    "gps_week": "UInt32", "gps_tow_s": "float64", "time_utc": UTC, "fix_mode": "category",
    "fix_mode_code": "UInt8", "ins_mode": "UInt8", "heading_mode": "category", "heading_mode_code": "UInt8",
    "sats_tracked": "UInt8", "sats_used": "UInt8", "lat_deg": "float64", "lon_deg": "float64",
    "height_m": "float64", "speed_mps": "float64", "course_deg": "float64", "heading_deg": "float64",
    "vertical_speed_mps": "float64", "roll_deg": "float64", "pitch_deg": "float64", "yaw_deg": "float64",
    "pdop": "float64", "hdop": "float64", "ehpe_m": "float64", "evpe_m": "float64",
    "baseline_n_m": "float64", "baseline_e_m": "float64", "baseline_d_m": "float64",
    "baseline_2d_m": "float64", "baseline_3d_m": "float64", "baseline_mode": "category",
    "corr_age_s": "float64", "tracked_gps_l1": "UInt8", "tracked_gps_l2": "UInt8", "tracked_glo_g1": "UInt8",
    "tracked_glo_g2": "UInt8", "tracked_gal_e1": "UInt8", "tracked_gal_e2": "UInt8", "tracked_bds_b1": "UInt8",
    "tracked_bds_b2": "UInt8", "tracked_sbas": "UInt8",
}
SIGNAL_DTYPES = {
    "epoch": "uint32", "gps_week": "UInt32", "gps_tow_s": "float64", "time_utc": UTC, "system": "category",
    "sat": "UInt8", "glo_slot": "UInt8", "band": "category", "signal": "category", "cn0_dbhz": "float32",
    "azimuth_deg": "float32", "elevation_deg": "float32",
}
INERTIAL_DTYPES = {
    "gps_week": "UInt32", "gps_tow_s": "float64", "time_utc": UTC, "imu_temp_c": "float64",
    "acc_x_g": "float64", "acc_y_g": "float64", "acc_z_g": "float64", "gyr_x_dps": "float64",
    "gyr_y_dps": "float64", "gyr_z_dps": "float64", "mag_x_mt": "float64", "mag_y_mt": "float64",
    "mag_z_mt": "float64", "acc_range_g": "UInt16", "gyr_range_dps": "UInt16",
}
MESSAGE_DTYPES = {"id": "uint32", "name": "string", "count": "uint64", "bytes": "uint64"}
ERROR_DTYPES = {"offset": "uint64", "length": "uint32", "kind": "category", "line": "UInt32"}


def dtypes(frame: pd.DataFrame) -> Dict[str, str]:
    return {name: str(dtype) for name, dtype in frame.dtypes.items()}


@pytest.fixture(scope="module")
def drive() -> navdigest.Log:
    return navdigest.read(DRIVE)


@pytest.mark.parametrize(
    "frame, expected",
    [("epochs", EPOCH_DTYPES), ("signals", SIGNAL_DTYPES), ("inertial", INERTIAL_DTYPES),
     ("messages", MESSAGE_DTYPES), ("errors", ERROR_DTYPES)],
)
def test_names_and_dtypes_as_documented(drive, frame, expected):
    assert dtypes(getattr(drive, frame)) == expected
    # Every column is named in read()'s help.
    for name in expected:
        assert name in navdigest.read.__doc__


def test_categories_are_named_as_in_the_statistics(drive):
    assert list(drive.epochs.fix_mode.cat.categories) == list(navdigest.FIX_MODES)
    assert navdigest.FIX_MODES[:5] == ("No Fix", "SPS", "DGPS", "RTK Float", "RTK Fixed")
    counts = drive.epochs.fix_mode_code.value_counts()
    for code, count in counts.items():
        key = ["no_fix", "sps", "dgps", "rtk_float", "rtk_fixed", "dead_reckoning", "sbas", "manual", "simulator",
               "unknown_9"][code]
        assert drive.stats["position_mode"]["by_mode"][key]["count"] == count
    assert set(drive.signals.system.cat.categories) == {"GPS", "SBAS", "GLONASS", "BeiDou", "Galileo"}


def test_missing_is_never_zero(drive):
    epochs = drive.epochs
    # The drive has baselines in some epochs only: missing, not zero.
    assert epochs.baseline_2d_m.isna().any() and epochs.baseline_2d_m.notna().any()
    assert (epochs.baseline_mode.isna() == epochs.baseline_2d_m.isna()).all()
    assert not (epochs.lat_deg == 0).any()


def test_the_errors_are_the_bytes_of_the_errors_file(drive, tmp_path, program):
    subprocess.run([str(program), "-o", str(tmp_path), str(DRIVE)], check=True, capture_output=True)
    data = DRIVE.read_bytes()
    dropped = (tmp_path / "drive-errors.bin").read_bytes()
    # The file holds every run but the tail at the end of the log.
    runs = b"".join(data[o : o + n] for o, n in zip(drive.errors.offset, drive.errors.length) if o + n < len(data))
    assert runs == dropped and len(dropped) > 0
    assert (drive.errors.offset.diff().dropna() > 0).all()


def test_read_many_equals_the_reads_concatenated(logs):
    names = ["drive", "moving-1hz", "multi-gnss-1hz", "rtk-10hz"]
    paths = [str(logs[name]) for name in names]
    many = navdigest.read_many(paths, jobs=2)
    singles = [navdigest.read(path) for path in paths]
    for frame in ("epochs", "signals", "inertial", "messages", "errors"):
        got = getattr(many, frame)
        assert list(got.columns)[0] == "log"
        assert list(got.log.cat.categories) == paths
        parts = []
        offset = 0
        for path, single in zip(paths, singles):
            part = getattr(single, frame).copy()
            if frame == "signals":
                part["epoch"] += offset
            offset += len(single.epochs)
            part.insert(0, "log", pd.Categorical([path] * len(part), categories=paths))
            parts.append(part)
        pd.testing.assert_frame_equal(got, pd.concat(parts, ignore_index=True))
    assert many.stats == {path: single.stats for path, single in zip(paths, singles)}


def test_reads_on_threads_at_once(logs):
    paths = [logs["drive"], logs["rtk-10hz"], logs["multi-gnss-1hz"], logs["drive-json"]] * 2
    expected = [navdigest.read(path).epochs for path in paths]
    results = [None] * len(paths)

    def read(i):
        results[i] = navdigest.read(paths[i]).epochs

    threads = [threading.Thread(target=read, args=(i,)) for i in range(len(paths))]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    for got, want in zip(results, expected):
        pd.testing.assert_frame_equal(got, want)


def test_options_as_the_program(tmp_path, program):
    log = navdigest.read(DRIVE, tow=(302410, 302420), rate=5)
    assert log.epochs.gps_tow_s.between(302410, 302420, inclusive="left").all()
    assert len(log.epochs) > 0
    assert log.stats["solution_frequency_hz"] == 5 and log.stats["solution_frequency_source"] == "manual"
    assert log.inertial.gps_tow_s.between(302410, 302420, inclusive="left").all()
    subprocess.run([str(program), "-tow", "302410", "302420", "-o", str(tmp_path), str(DRIVE)], check=True,
                   capture_output=True)
    rows = (tmp_path / "drive-[302410-302420]" / "drive-[302410-302420].csv").read_text().splitlines()[1:]
    assert len(rows) == len(log.epochs)
    for ins in ("aided", "unaided"):
        assert len(navdigest.read(DRIVE, ins=ins).epochs) > 0


@pytest.mark.parametrize(
    "kwargs", [{"tow": (0, 604800)}, {"tow": (-1, 5)}, {"ins": "maybe"}, {"rate": 0}, {"rate": -2.5}]
)
def test_bad_options_raise_value_error(kwargs):
    with pytest.raises(ValueError):
        navdigest.read(DRIVE, **kwargs)


def test_bad_input_raises(tmp_path):
    missing = tmp_path / "gone.qbp"
    with pytest.raises(FileNotFoundError) as e:
        navdigest.read(missing)
    assert e.value.errno == errno.ENOENT and e.value.filename == str(missing)

    text = tmp_path / "notes.txt"
    text.write_text("not a log\n")
    with pytest.raises(ValueError, match="notes.txt"):
        navdigest.read(text)

    junk = tmp_path / "junk.qbp"
    junk.write_bytes(bytes(range(256)) * 40)
    with pytest.raises(ValueError, match="junk.qbp"):
        navdigest.read(junk)

    empty = tmp_path / "empty.qbp.json"
    empty.write_bytes(b"")
    with pytest.raises(ValueError, match="empty.qbp.json"):
        navdigest.read(empty)

    directory = tmp_path / "folder.qbp"
    directory.mkdir()
    with pytest.raises(IsADirectoryError) as e:
        navdigest.read(directory)
    assert e.value.errno == errno.EISDIR

    with pytest.raises(TypeError):
        navdigest.read(42)  # type: ignore[arg-type]
    with pytest.raises(FileNotFoundError):
        navdigest.read_many([DRIVE, missing])


@pytest.mark.skipif(os.geteuid() == 0, reason="root reads every file")
def test_unreadable_log_raises_permission_error(tmp_path):
    log = tmp_path / "locked.qbp"
    log.write_bytes(DRIVE.read_bytes())
    log.chmod(0)
    with pytest.raises(PermissionError):
        navdigest.read(log)


def test_read_error_raises_os_error_with_its_errno(tmp_path):
    """A disk that fails in the middle of the log (the fault shim of the end-to-end tests, in a
    child interpreter): OSError with EIO, no frames."""
    tools = Path(os.environ.get("NAVDIGEST_TOOLS_DIR", Path(__file__).resolve().parents[2] / "build"))
    shim = os.environ.get("NAVDIGEST_FAULT_SHIM", str(tools / "tests" / "libnavdigest_fault_inject.so"))
    assert Path(shim).exists(), f"{shim}: the fault shim is not built"
    log = tmp_path / "failing.qbp"
    log.write_bytes(DRIVE.read_bytes())
    script = (
        "import errno, navdigest\n"
        "try:\n"
        f"    navdigest.read({str(log)!r})\n"
        "except OSError as e:\n"
        "    assert type(e) is OSError and e.errno == errno.EIO and e.filename.endswith('failing.qbp'), e\n"
        "    print('raised')\n"
    )
    env = dict(os.environ)
    env["LD_PRELOAD"] = " ".join(p for p in (env.get("LD_PRELOAD", ""), shim) if p)
    env["NAVDIGEST_FAULT"] = "read:5:failing.qbp:700"
    done = subprocess.run([sys.executable, "-c", script], env=env, capture_output=True, text=True)
    assert done.stdout.strip() == "raised", done.stderr


def without_run_time(path: Path) -> bytes:
    """The file's bytes; the statistics report without its footer, which tells the local time of the run."""
    data = path.read_bytes()
    if path.name.endswith("-stats.txt"):
        data = data[: data.rindex(b"Generated by ")]
    return data


def digests(directory: Path) -> Dict[str, str]:
    return {
        str(path.relative_to(directory)): hashlib.sha256(without_run_time(path)).hexdigest()
        for path in sorted(directory.rglob("*"))
        if path.is_file()
    }


@pytest.mark.parametrize(
    "args, kwargs",
    [
        ([], {}),
        (["-tow", "302410", "302450", "-kr", "5", "-hm", "-ho", "12.5", "-b", "-t", "Run 3", "-r", "5"],
         {"tow": (302410, 302450), "kml_rate": 5, "heading_mode": True, "heading_offset": 12.5, "kml_base": True,
          "title": "Run 3", "rate": 5}),
        (["--all-formats", "-gicons", "-ig", "--threads", "1"],
         {"all_formats": True, "google_icons": True, "ins": "aided", "threads": 1}),
        (["--gpx", "--kmz", "-ii", "--threads", "2"], {"gpx": True, "kmz": True, "ins": "unaided", "threads": 2}),
    ],
)
def test_convert_writes_what_the_program_writes(tmp_path, program, args, kwargs):
    by_program = tmp_path / "program"
    by_python = tmp_path / "python"
    subprocess.run([str(program), *args, "-o", str(by_program), str(DRIVE)], check=True, capture_output=True)
    summary = navdigest.convert(DRIVE, by_python, **kwargs)
    assert summary.outcome == "done" and summary.epochs > 0
    want = digests(by_program)
    assert digests(by_python) == want and len(want) >= 14


def test_convert_failures_raise(tmp_path):
    with pytest.raises(FileNotFoundError):
        navdigest.convert(tmp_path / "gone.qbp", tmp_path)
    with pytest.raises(ValueError, match="run.txt"):
        navdigest.convert(tmp_path / "run.txt", tmp_path)
    with pytest.raises(TypeError, match="colour"):
        navdigest.convert(DRIVE, tmp_path, colour=True)
    with pytest.raises(ValueError):
        navdigest.convert(DRIVE, tmp_path, kml_rate=3)
    blocked = tmp_path / "file"
    blocked.write_text("")
    with pytest.raises(navdigest.ConversionError, match="cannot create directory") as e:
        navdigest.convert(DRIVE, blocked / "out")
    assert "out" in e.value.failure


@pytest.fixture(scope="module")
def long_log(tmp_path_factory, tool) -> Path:
    """A synthesised drive long enough to be still converting when the interrupt comes."""
    log = tmp_path_factory.mktemp("long") / "long.qbp"
    subprocess.run([str(tool("qbpsynth")), "--size-mb", "48", "-o", str(log)], check=True, capture_output=True)
    return log


@contextmanager
def ctrl_c_after(seconds: float):
    """Ctrl-C for the main thread, as the terminal sends it, if the block still runs then."""
    inside = threading.Event()
    inside.set()

    def press() -> None:
        if inside.is_set():
            signal.pthread_kill(threading.main_thread().ident, signal.SIGINT)

    timer = threading.Timer(seconds, press)
    timer.start()
    try:
        yield
    finally:
        inside.clear()
        timer.cancel()


def test_keyboard_interrupt_stops_convert_and_leaves_nothing(tmp_path, long_log, monkeypatch):
    monkeypatch.chdir(tmp_path)
    out = tmp_path / "out"
    started = time.monotonic()
    with pytest.raises(KeyboardInterrupt):
        with ctrl_c_after(0.15):
            navdigest.convert(long_log, out, all_formats=True, threads=1)
    assert time.monotonic() - started < 20
    # No report and no temporary file of it, in the output directory or the working directory.
    assert [p for p in tmp_path.rglob("*") if p.is_file()] == []


def test_keyboard_interrupt_stops_read(long_log):
    with pytest.raises(KeyboardInterrupt):
        with ctrl_c_after(0.15):
            navdigest.read_many([long_log] * 6, jobs=2)


def test_help_names_every_public_name():
    for name in navdigest.__all__:
        assert getattr(navdigest, name) is not None
    for function in (navdigest.read, navdigest.read_many, navdigest.convert, navdigest.Log,
                     navdigest.ConversionSummary, navdigest.ConversionError):
        assert function.__doc__ and len(function.__doc__) > 40
    assert np.dtype("float64") == navdigest.read(DRIVE).epochs.lat_deg.dtype
