"""The frames of read() hold what the program's navigation, tracking, inertial and satellite
CSVs and statistics JSON hold, value by value, for the sample drive and the real logs."""

from __future__ import annotations

import json
import math
from typing import Any, Dict, List, Optional, Tuple

import pandas as pd
import pytest

import navdigest

LOGS = [
    "drive",
    "drive-json",
    "moving-1hz",
    "multi-gnss-1hz",
    "rtk-10hz",
    "nmea-garmin-10x",
    "nmea-haicom-305N",
    "nmea-nmea-rtk",
    "nmea-skytraq-PX1172RH_DS",
    "nmea-ublox-neo-m9n-nmea",
    "nmea-ublox-zed-f9r",
]


def missing(value: Any) -> bool:
    return value is pd.NA or value is pd.NaT or (isinstance(value, float) and math.isnan(value))


def near(value: float, text: str, decimals: int, period: Optional[float] = None) -> bool:
    """Whether the CSV's text is the value printed with these decimals (angles: on the circle)."""
    difference = value - float(text)
    if period is not None:
        difference = (difference + period / 2) % period - period / 2
    return abs(difference) <= 0.5 * 10.0**-decimals * (1 + 1e-9) + 1e-9 * abs(value)


def same(value: Any, text: str, decimals: Optional[int], period: Optional[float] = None) -> bool:
    """An empty cell is a missing value and a missing value an empty cell; else the values agree."""
    if text == "" or missing(value):
        return text == "" and missing(value)
    if decimals is None:
        return int(value) == int(text)
    return near(float(value), text, decimals, period)


def utc_texts(value: Any) -> Tuple[str, str]:
    if missing(value):
        return "", ""
    return value.strftime("%Y-%m-%d"), value.strftime("%H:%M:%S.%f")[:-3]


# Navigation CSV column -> (frame column, decimals or None for integers, period of an angle)
NAV_COLUMNS: Dict[int, Tuple[str, Optional[int], Optional[float]]] = {
    0: ("gps_week", None, None),
    1: ("gps_tow_s", 3, None),
    2: ("fix_mode_code", None, None),
    3: ("ins_mode", None, None),
    4: ("heading_mode_code", None, None),
    5: ("sats_tracked", None, None),
    6: ("sats_used", None, None),
    9: ("lat_deg", 10, None),
    10: ("lon_deg", 10, None),
    11: ("height_m", 4, None),
    12: ("speed_mps", 2, None),
    13: ("course_deg", 3, 360.0),
    14: ("heading_deg", 3, 360.0),
    15: ("vertical_speed_mps", 2, None),
    16: ("roll_deg", 1, None),
    17: ("pitch_deg", 1, None),
    18: ("yaw_deg", 1, None),
    19: ("pdop", 1, None),
    20: ("hdop", 1, None),
    21: ("ehpe_m", 2, None),
    22: ("evpe_m", 2, None),
    23: ("baseline_2d_m", 3, None),
    24: ("baseline_3d_m", 3, None),
    25: ("corr_age_s", 1, None),
}


@pytest.fixture(scope="module")
def read_log(logs):
    done: Dict[str, navdigest.Log] = {}

    def read(name: str) -> navdigest.Log:
        if name not in done:
            done[name] = navdigest.read(logs[name])
        return done[name]

    return read


def records(frame: pd.DataFrame) -> List[Dict[str, Any]]:
    return frame.astype(object).to_dict("records")


@pytest.mark.parametrize("name", LOGS)
def test_epochs_equal_the_navigation_csv(name, logs, read_log, reports):
    rows = reports(logs[name]).rows("")
    epochs = records(read_log(name).epochs)
    assert len(epochs) == len(rows) > 0
    for number, (row, epoch) in enumerate(zip(rows, epochs)):
        assert len(row) == 29
        for column, (field, decimals, period) in NAV_COLUMNS.items():
            assert same(epoch[field], row[column], decimals, period), (number, field, epoch[field], row[column])
        assert utc_texts(epoch["time_utc"]) == (row[7], row[8]), number
        mode = epoch["fix_mode_code"]
        expected = "Unknown" if mode is pd.NA or mode > 9 else navdigest.FIX_MODES[mode]
        assert missing(epoch["fix_mode"]) if mode is pd.NA else epoch["fix_mode"] == expected


TRACKING_BANDS = [("GPS", 32, ("L1", "L2"), "sat"), ("GLONASS", 14, ("G1", "G2"), "glo_slot"),
                  ("Galileo", 36, ("E1", "E2"), "sat"), ("BeiDou", 36, ("B1", "B2"), "sat")]
COUNT_COLUMNS = ["tracked_gps_l1", "tracked_gps_l2", "tracked_glo_g1", "tracked_glo_g2", "tracked_gal_e1",
                 "tracked_gal_e2", "tracked_bds_b1", "tracked_bds_b2"]


@pytest.mark.parametrize("name", LOGS)
def test_tracking_csv_values_are_in_the_frames(name, logs, read_log, reports):
    """Each tracking line is an epoch with tracking information; its counts are the epoch's, and
    each of its C/N0 cells is a signal of that epoch, satellite and band in the signals frame
    (several signals of one band: one of them)."""
    log = read_log(name)
    rows = reports(logs[name]).rows("-trk")
    tracked = log.epochs[log.epochs.sats_tracked.notna()]
    assert len(tracked) == len(rows)
    signals = log.signals[log.signals.cn0_dbhz.notna()]
    by_epoch = {epoch: group for epoch, group in signals.groupby("epoch")}
    both = 0
    unmatched = 0
    for (index, epoch), row in zip(tracked.astype(object).iterrows(), rows):
        assert len(row) == 251
        assert same(epoch["gps_week"], row[0], None) and same(epoch["gps_tow_s"], row[1], 3)
        assert utc_texts(epoch["time_utc"]) == (row[2], row[3])
        assert same(epoch["fix_mode_code"], row[4], None)
        for column, field in enumerate(COUNT_COLUMNS, start=5):
            # The CSV leaves a count of 0 empty.
            assert row[column] == ("" if epoch[field] == 0 else str(epoch[field]))
        group = by_epoch.get(index, signals.iloc[:0])
        cell = 13
        for system, count, bands, key in TRACKING_BANDS:
            for number in range(1, count + 1):
                for band in bands:
                    text = row[cell]
                    cell += 1
                    if text == "":
                        continue
                    match = group[(group.system == system) & (group[key] == number) & (group.band == band)]
                    if len(match) == 0:
                        unmatched += 1
                        continue
                    both += 1
                    assert any(near(float(v), text, 1) for v in match.cn0_dbhz), (index, system, number, band)
        if row[249] != "":
            sbas = group[(group.system == "SBAS") & (group.sat == int(row[249]))]
            if len(sbas):
                both += 1
                assert any(near(float(v), row[250], 1) for v in sbas.cn0_dbhz)
    # On these logs every cell has its signal.
    assert unmatched == 0, f"{unmatched} C/N0 cells without a signal, {both} with"


SATS_COLUMNS = ["gps_week", "gps_tow_s", "time_utc", "system", "sat", "glo_slot", "band", "signal", "cn0_dbhz",
                "azimuth_deg", "elevation_deg"]


@pytest.mark.parametrize("name", LOGS)
def test_signals_equal_the_satellite_csv(name, logs, read_log, reports):
    rows = reports(logs[name]).rows("-sats")
    signals = records(read_log(name).signals)
    assert len(signals) == len(rows)
    for number, (row, signal) in enumerate(zip(rows, signals)):
        assert same(signal["gps_week"], row[0], None) and same(signal["gps_tow_s"], row[1], 3)
        utc = "" if missing(signal["time_utc"]) else signal["time_utc"].strftime("%Y-%m-%dT%H:%M:%S.%f")[:-3] + "Z"
        assert utc == row[2], number
        assert signal["system"] == row[3]
        assert same(signal["sat"], row[4], None) and same(signal["glo_slot"], row[5], None)
        assert ("" if missing(signal["band"]) else signal["band"]) == row[6]
        assert ("" if missing(signal["signal"]) else signal["signal"]) == row[7]
        assert same(signal["cn0_dbhz"], row[8], 1)
        assert same(signal["azimuth_deg"], row[9], None) and same(signal["elevation_deg"], row[10], None)


INERTIAL_DECIMALS = [3, 3, 5, 5, 5, 5, 5, 5, 3, 3, 3]
INERTIAL_COLUMNS = ["gps_tow_s", "imu_temp_c", "acc_x_g", "acc_y_g", "acc_z_g", "gyr_x_dps", "gyr_y_dps",
                    "gyr_z_dps", "mag_x_mt", "mag_y_mt", "mag_z_mt"]


@pytest.mark.parametrize("name", LOGS)
def test_inertial_equals_the_inertial_csv(name, logs, read_log, reports):
    rows = reports(logs[name]).rows("-ins")
    inertial = records(read_log(name).inertial)
    assert len(inertial) == len(rows)
    for number, (row, sample) in enumerate(zip(rows, inertial)):
        for text, field, decimals in zip(row, INERTIAL_COLUMNS, INERTIAL_DECIMALS):
            assert same(sample[field], text, decimals), (number, field, sample[field], text)


def without_digest(stats: Dict[str, Any]) -> Dict[str, Any]:
    stats = json.loads(json.dumps(stats))
    stats["input"]["sha256"] = None
    return stats


@pytest.mark.parametrize("name", LOGS)
def test_stats_and_messages_equal_the_statistics_json(name, logs, read_log, reports):
    log = read_log(name)
    r = reports(logs[name])
    with open(r.directory / f"{r.base}-stats.json") as f:
        expected = json.load(f)
    assert without_digest(log.stats) == without_digest(expected)
    assert log.receiver == expected["receiver"]
    table = [{"id": m["id"], "name": m["name"], "count": m["count"], "bytes": m["bytes"]} for m in expected["messages"]]
    assert records(log.messages) == table
    assert int(log.errors.length.sum()) == expected["invalid_bytes"]
    assert len(log.errors) == expected["error_count"]
