#!/usr/bin/python3
"""navdigest.read() against the way into pandas without it: convert, then pandas.read_csv of
the navigation, tracking and inertial CSVs. One run:

    /usr/bin/python3 bench/python_read.py            5 alternated runs of each way (RUNS=9 for more)

Builds the release tree (build-release/, with the extension: -DNAVDIGEST_PYTHON=ON), synthesises
the 100 MB drive once into bench/work/ (as bench/run.sh does), and times, each run in a fresh
interpreter: read() (every frame), read(signals=False) (epochs, inertial and the rest without
the signals frame), and the program's conversion (one thread and two, reports on the RAM disk)
followed by read_csv of its three CSVs (the conversion under /usr/bin/time for its memory).
Prints medians and the fastest run: wall seconds, MB/s of log, processor seconds (user and
system, of the interpreter and the conversion) and MB of log per processor second, which a
loaded machine changes less than the wall time, peak resident memory of the interpreter (and of
the conversion), and the same above the interpreter's memory after importing pandas. The load
average and the time of a fixed loop (bench/host_speed) come before and after: the machine may be
shared.
"""

from __future__ import annotations

import json
import os
import resource
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path
from typing import Dict, List

ROOT = Path(__file__).resolve().parent.parent
BUILD = ROOT / "build-release"
LOG = ROOT / "bench" / "work" / "drive-100mb.qbp"


def rss_mb() -> float:
    return resource.getrusage(resource.RUSAGE_SELF).ru_maxrss / 1024.0


def cpu_s() -> float:
    """Processor seconds of this interpreter and of the programs it ran, user and system."""
    total = 0.0
    for who in (resource.RUSAGE_SELF, resource.RUSAGE_CHILDREN):
        usage = resource.getrusage(who)
        total += usage.ru_utime + usage.ru_stime
    return total


def one(way: str) -> Dict[str, float]:
    """One timed run in this interpreter, which is fresh."""
    import pandas as pd

    sys.path.insert(0, str(BUILD / "python"))
    import navdigest

    base = rss_mb()
    figures: Dict[str, float] = {}
    cpu_before = cpu_s()
    started = time.perf_counter()
    if way.startswith("read"):
        log = navdigest.read(LOG, signals=way == "read")
        figures["rows"] = len(log.epochs) + len(log.inertial) + len(log.signals)
    else:
        threads = way[-1]
        with tempfile.TemporaryDirectory(dir="/dev/shm") as out:
            rss = Path(out) / "rss.txt"
            subprocess.run(["/usr/bin/time", "-f", "%M", "-o", str(rss), str(BUILD / "navdigest"), "--threads",
                            threads, "-o", out, str(LOG)], check=True, stdout=subprocess.DEVNULL)
            figures["convert_s"] = time.perf_counter() - started
            figures["convert_rss_mb"] = int(rss.read_text().split()[-1]) / 1024.0
            frames = [pd.read_csv(Path(out) / f"{LOG.stem}{suffix}.csv") for suffix in ("", "-trk", "-ins")]
            figures["rows"] = sum(len(frame) for frame in frames)
    figures["wall_s"] = time.perf_counter() - started
    figures["cpu_s"] = cpu_s() - cpu_before
    figures["rss_mb"] = rss_mb()
    figures["rss_over_imports_mb"] = figures["rss_mb"] - base
    return figures


def host() -> str:
    speed = subprocess.run([str(BUILD / "bench" / "host_speed")], capture_output=True, text=True).stdout.strip()
    return f"load average {os.getloadavg()[0]:.2f}, {speed}"


def main() -> None:
    if len(sys.argv) == 3 and sys.argv[1] == "--one":
        print(json.dumps(one(sys.argv[2])))
        return
    configure = ["cmake", "-S", str(ROOT), "-B", str(BUILD), "-DCMAKE_BUILD_TYPE=Release", "-DNAVDIGEST_TESTS=OFF",
                 "-DNAVDIGEST_PYTHON=ON"]
    if "NAVDIGEST_NODE_MODULES" in os.environ:
        configure.append(f"-DNAVDIGEST_NODE_MODULES={os.environ['NAVDIGEST_NODE_MODULES']}")
    subprocess.run(configure, check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", str(BUILD), "-j", str(os.cpu_count() or 1), "--target", "_navdigest",
                    "navdigest", "qbpsynth", "host_speed"], check=True, stdout=subprocess.DEVNULL)
    if not LOG.exists():
        LOG.parent.mkdir(parents=True, exist_ok=True)
        subprocess.run([str(BUILD / "qbpsynth"), "--rate", "10", "--size-mb", "100", "-o", str(LOG)], check=True,
                       stdout=subprocess.DEVNULL)
    mb = LOG.stat().st_size / 1e6
    runs = int(os.environ.get("RUNS", "5"))
    ways = ["read", "read-no-signals", "convert-threads-1", "convert-threads-2"]
    print(f"{LOG.name}: {mb:.1f} MB; {host()}")
    results: Dict[str, List[Dict[str, float]]] = {way: [] for way in ways}
    for _ in range(runs):
        for way in ways:
            done = subprocess.run([sys.executable, __file__, "--one", way], check=True, capture_output=True,
                                  text=True)
            results[way].append(json.loads(done.stdout))
    print(f"\n{'way':<36} {'median s':>9} {'MB/s':>7} {'best s':>7} {'MB/s':>7} {'cpu s':>6} {'MB/cpu s':>8}"
          f" {'peak MB':>8} {'over imp.':>9} {'rows':>9}")
    medians: Dict[str, float] = {}
    for way in ways:
        walls = [r["wall_s"] for r in results[way]]
        medians[way] = statistics.median(walls)
        best = min(walls)
        peak = statistics.median(r["rss_mb"] for r in results[way])
        over = statistics.median(r["rss_over_imports_mb"] for r in results[way])
        name = {"read": "read()", "read-no-signals": "read(signals=False)",
                "convert-threads-1": "convert --threads 1 + read_csv x3",
                "convert-threads-2": "convert --threads 2 + read_csv x3"}[way]
        cpu = statistics.median(r["cpu_s"] for r in results[way])
        print(f"{name:<36} {medians[way]:9.2f} {mb / medians[way]:7.1f} {best:7.2f} {mb / best:7.1f} {cpu:6.2f}"
              f" {mb / cpu:8.1f} {peak:8.0f} {over:9.0f} {int(results[way][0]['rows']):9d}")
        if way.startswith("convert"):
            convert_s = statistics.median(r["convert_s"] for r in results[way])
            convert_rss = statistics.median(r["convert_rss_mb"] for r in results[way])
            print(f"{'  of which the conversion':<36} {convert_s:9.2f} {mb / convert_s:7.1f} {'':>7} {'':>7}"
                  f" {convert_rss:8.0f}")
    fastest_convert = min(medians["convert-threads-1"], medians["convert-threads-2"])
    print(f"\nread() is {fastest_convert / medians['read']:.1f} times, read(signals=False) "
          f"{fastest_convert / medians['read-no-signals']:.1f} times as fast as the faster convert + read_csv")
    print(host())


if __name__ == "__main__":
    main()
