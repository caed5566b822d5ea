"""What the tests share: the program and the helper tools of the build, the logs and their
reports as the program writes them (made once per session)."""

from __future__ import annotations

import csv
import os
import subprocess
from pathlib import Path
from typing import Dict, List

import pytest

ROOT = Path(__file__).resolve().parents[2]
REAL_NMEA = sorted((ROOT / "tests" / "data" / "real-nmea").glob("*.nmea"))
REAL_QBP = sorted((ROOT / "examples" / "real").glob("*.qbp"))


def _built(env: str, name: str) -> Path:
    """A program of the build: where ctest says, else in build/."""
    if env in os.environ:
        path = Path(os.environ[env])
        return (path / name if path.is_dir() else path).resolve()
    return ROOT / "build" / name


@pytest.fixture(scope="session")
def program() -> Path:
    path = _built("NAVDIGEST_BIN", "navdigest")
    assert path.exists(), f"{path}: the program is not built (cmake --build build --target navdigest)"
    return path


@pytest.fixture(scope="session")
def tool(tmp_path_factory: pytest.TempPathFactory):
    def find(name: str) -> Path:
        path = _built("NAVDIGEST_TOOLS_DIR", name)
        assert path.exists(), f"{path}: not built (cmake --build build --target {name})"
        return path

    return find


@pytest.fixture(scope="session")
def logs(tmp_path_factory: pytest.TempPathFactory, tool) -> Dict[str, Path]:
    """The sample drive (both forms), the real logs of examples/real and the real NMEA
    recordings made into logs by nmea2qbp, by a short name."""
    found: Dict[str, Path] = {
        "drive": ROOT / "examples" / "drive.qbp",
        "drive-json": ROOT / "examples" / "drive.qbp.json",
    }
    for path in REAL_QBP:
        found[path.stem] = path
    made = tmp_path_factory.mktemp("nmea")
    for nmea in REAL_NMEA:
        out = made / (nmea.stem + ".qbp")
        subprocess.run([str(tool("nmea2qbp")), "-o", str(out), str(nmea)], check=True, capture_output=True)
        found["nmea-" + nmea.stem] = out
    return found


class Reports:
    """The reports the program wrote for one log."""

    def __init__(self, directory: Path, base: str) -> None:
        self.directory = directory
        self.base = base

    def rows(self, suffix: str) -> List[List[str]]:
        """The lines of a CSV report without its header, split at the commas."""
        with open(self.directory / f"{self.base}{suffix}.csv", newline="") as f:
            reader = csv.reader(f)
            next(reader)
            return list(reader)


@pytest.fixture(scope="session")
def reports(tmp_path_factory: pytest.TempPathFactory, program: Path):
    """The program's reports of a log (--sats-csv and --stats-json too), converted once."""
    done: Dict[Path, Reports] = {}

    def convert(log: Path) -> Reports:
        if log not in done:
            out = tmp_path_factory.mktemp("reports")
            subprocess.run(
                [str(program), "--sats-csv", "--stats-json", "-o", str(out), str(log)],
                check=True,
                capture_output=True,
                cwd=out,
            )
            base = log.name[: -len(".qbp.json")] if log.name.endswith(".qbp.json") else log.stem
            done[log] = Reports(out, base)
        return done[log]

    return convert
