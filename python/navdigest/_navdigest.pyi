"""The navdigest core library as an extension (built from python/src/)."""

from typing import Any, Dict, List, Tuple

class TowRange:
    """A range of the GPS time of week in whole seconds, [begin_s, end_s)."""

    enabled: bool
    begin_s: int
    end_s: int
    def __init__(self) -> None: ...

class Options:
    """What a conversion or a reading is asked to do (the program's options)."""

    tow_range: TowRange
    ignore_ins_cleared: bool
    ignore_ins_set: bool
    heading_mode: bool
    heading_offset_deg: float
    title: str
    kml_rate_hz: int
    kml_show_base: bool
    kml_viewer_icons: bool
    gpx: bool
    geojson: bool
    kmz: bool
    sats_csv: bool
    solution_rate_override: bool
    solution_rate_hz: float
    output_dir: str
    stats_json: bool
    threads: int
    html: bool
    def __init__(self) -> None: ...

def read_logs(paths: List[str], options: Options, jobs: int, signals: bool) -> List[Dict[str, Any]]:
    """Reads the logs on up to jobs threads: per log a dict of column arrays, or why it failed."""

def is_log_name(path: str) -> bool:
    """Whether the name is that of a log: it ends in .qbp or .qbp.json."""

def convert_log(path: str, options: Options) -> Dict[str, Any]:
    """Converts one log into its reports as the program does; a dict of the outcome and its figures."""

FIX_MODES: List[str]
SYSTEMS: List[str]
SIGNAL_CODES: List[Tuple[str, str]]
ERROR_KINDS: Tuple[str, str, str, str]
VERSION: str
