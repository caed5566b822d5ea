#!/usr/bin/python3
"""A log's altitude by fix mode and its mean C/N0 per constellation, plotted to a PNG.

    python3 examples/analysis.py                      the sample drive, into drive-analysis.png
    python3 examples/analysis.py run.qbp run.png      another log

Needs the navdigest package (see docs/python.md) and Debian's python3-matplotlib.
"""

import sys
from pathlib import Path

import matplotlib

matplotlib.use("Agg")  # no window: straight to the file
import matplotlib.pyplot as plt  # noqa: E402

import navdigest  # noqa: E402


def plot(log_path: Path, png: Path) -> None:
    log = navdigest.read(log_path)
    epochs = log.epochs

    fig, (altitude, cn0) = plt.subplots(2, 1, figsize=(11, 7), sharex=True)
    for mode, part in epochs.groupby("fix_mode", observed=True):
        altitude.plot(part.time_utc, part.height_m, ".", markersize=3, label=mode)
    altitude.set_ylabel("height above ellipsoid [m]")
    altitude.legend(title="fix mode")
    altitude.set_title(f"{log_path.name}: {log.receiver['name'] or 'unknown receiver'}")

    # Signals join their epoch by its row.
    signals = log.signals.dropna(subset=["cn0_dbhz"])
    mean = signals.groupby(["epoch", "system"], observed=True).cn0_dbhz.mean().unstack()
    for system in mean.columns:
        cn0.plot(epochs.time_utc.iloc[mean.index], mean[system], label=system)
    cn0.set_ylabel("mean C/N0 [dB-Hz]")
    cn0.set_xlabel("UTC")
    cn0.legend(title="constellation")
    fig.tight_layout()
    fig.savefig(png, dpi=100)


if __name__ == "__main__":
    here = Path(__file__).resolve().parent
    log_path = Path(sys.argv[1]) if len(sys.argv) > 1 else here / "drive.qbp"
    png = Path(sys.argv[2]) if len(sys.argv) > 2 else Path(log_path.name.split(".")[0] + "-analysis.png")
    plot(log_path, png)
    print(png)
