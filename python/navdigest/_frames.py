"""The frames of a log, put together from the column arrays of the core."""

from __future__ import annotations

import json
from typing import Any, Dict, Mapping, Tuple

import numpy as np
import pandas as pd

from . import _navdigest as core

FIX_MODES: Tuple[str, ...] = tuple(core.FIX_MODES)
"""The fix-mode names, by code 0 to 9, as the statistics name them (codes above 9 are "Unknown")."""

SYSTEMS: Tuple[str, ...] = tuple(core.SYSTEMS)
"""The constellation names, as the satellite CSV names them."""

ERROR_KINDS: Tuple[str, ...] = tuple(core.ERROR_KINDS)
"""What a run of bad bytes or a bad line was."""

_SIGNALS = tuple(signal for signal, _ in core.SIGNAL_CODES)
_BANDS = tuple(band for _, band in core.SIGNAL_CODES)
SIGNAL_NAMES: Tuple[str, ...] = tuple(dict.fromkeys(_SIGNALS))
"""The signal names ("L1C", "E1B", ...), as the satellite CSV names them."""
BAND_NAMES: Tuple[str, ...] = tuple(dict.fromkeys(_BANDS))
"""The band names ("L1", "G1", "E1", ...), as the tracking CSV's columns name them."""

# Signal code (0-20, 255 for none) to the index of its signal and band name.
_SIGNAL_INDEX = np.full(256, -1, dtype=np.int8)
_BAND_INDEX = np.full(256, -1, dtype=np.int8)
for _code, (_signal, _band) in enumerate(core.SIGNAL_CODES):
    _SIGNAL_INDEX[_code] = SIGNAL_NAMES.index(_signal)
    _BAND_INDEX[_code] = BAND_NAMES.index(_band)

_INTEGER_DTYPES = {
    np.dtype(np.uint8): "UInt8",
    np.dtype(np.uint16): "UInt16",
    np.dtype(np.uint32): "UInt32",
}


def _masked(column: Tuple[np.ndarray, np.ndarray]) -> pd.arrays.IntegerArray:
    values, missing = column
    return pd.arrays.IntegerArray(values, missing)


def _utc(nanoseconds: np.ndarray) -> pd.DatetimeIndex:
    return pd.DatetimeIndex(nanoseconds.view("M8[ns]")).tz_localize("UTC")


def _mode(column: Tuple[np.ndarray, np.ndarray]) -> pd.Categorical:
    values, missing = column
    codes = np.minimum(values, len(FIX_MODES) - 1).astype(np.int8)
    codes[missing] = -1
    return pd.Categorical.from_codes(codes, categories=list(FIX_MODES))


def _frame(columns: Dict[str, Any]) -> pd.DataFrame:
    data: Dict[str, Any] = {}
    for name, column in columns.items():
        data[name] = _masked(column) if isinstance(column, tuple) else column
    return pd.DataFrame(data, copy=False)


def epochs_frame(c: Dict[str, Any]) -> pd.DataFrame:
    fix = c["fix_mode"]
    heading = c["heading_mode"]
    baseline = c["baseline_mode"]
    columns: Dict[str, Any] = {
        "gps_week": c["gps_week"],
        "gps_tow_s": c["gps_tow_s"],
        "time_utc": _utc(c["time_utc"]),
        "fix_mode": _mode(fix),
        "fix_mode_code": fix,
        "ins_mode": c["ins_mode"],
        "heading_mode": _mode(heading),
        "heading_mode_code": heading,
    }
    for name in (
        "sats_tracked", "sats_used", "lat_deg", "lon_deg", "height_m", "speed_mps", "course_deg",
        "heading_deg", "vertical_speed_mps", "roll_deg", "pitch_deg", "yaw_deg", "pdop", "hdop", "ehpe_m",
        "evpe_m", "baseline_n_m", "baseline_e_m", "baseline_d_m", "baseline_2d_m", "baseline_3d_m",
    ):
        columns[name] = c[name]
    columns["baseline_mode"] = _mode(baseline)
    columns["corr_age_s"] = c["corr_age_s"]
    for name in (
        "tracked_gps_l1", "tracked_gps_l2", "tracked_glo_g1", "tracked_glo_g2", "tracked_gal_e1",
        "tracked_gal_e2", "tracked_bds_b1", "tracked_bds_b2", "tracked_sbas",
    ):
        columns[name] = c[name]
    frame = _frame(columns)
    return frame


def inertial_frame(c: Dict[str, Any]) -> pd.DataFrame:
    columns = dict(c)
    columns["time_utc"] = _utc(c["time_utc"])
    return _frame(columns)


def signals_frame(c: Dict[str, Any]) -> pd.DataFrame:
    code = c["code"]
    columns: Dict[str, Any] = {
        "epoch": c["epoch"],
        "gps_week": c["gps_week"],
        "gps_tow_s": c["gps_tow_s"],
        "time_utc": _utc(c["time_utc"]),
        "system": pd.Categorical.from_codes(c["system"].astype(np.int8), categories=list(SYSTEMS)),
        "sat": c["sat"],
        "glo_slot": c["glo_slot"],
        "band": pd.Categorical.from_codes(_BAND_INDEX[code], categories=list(BAND_NAMES)),
        "signal": pd.Categorical.from_codes(_SIGNAL_INDEX[code], categories=list(SIGNAL_NAMES)),
        "cn0_dbhz": c["cn0_dbhz"],
        "azimuth_deg": c["azimuth_deg"],
        "elevation_deg": c["elevation_deg"],
    }
    return _frame(columns)


def errors_frame(c: Dict[str, Any]) -> pd.DataFrame:
    columns: Dict[str, Any] = {
        "offset": c["offset"],
        "length": c["length"],
        "kind": pd.Categorical.from_codes(c["kind"].astype(np.int8), categories=list(ERROR_KINDS)),
        "line": c["line"],
    }
    return _frame(columns)


def messages_frame(c: Mapping[str, Any]) -> pd.DataFrame:
    return pd.DataFrame(
        {
            "id": c["id"],
            "name": pd.array(c["name"], dtype="string"),
            "count": c["count"],
            "bytes": c["bytes"],
        }
    )


def statistics(text: str) -> Dict[str, Any]:
    stats: Dict[str, Any] = json.loads(text)
    return stats
