"""examples/analysis.py runs and draws its PNG."""

import subprocess
import sys
from pathlib import Path

import matplotlib.image

EXAMPLE = Path(__file__).resolve().parents[2] / "examples" / "analysis.py"


def test_analysis_example_plots_altitude_and_cn0(tmp_path):
    png = tmp_path / "drive.png"
    done = subprocess.run([sys.executable, str(EXAMPLE), str(EXAMPLE.with_name("drive.qbp")), str(png)],
                          capture_output=True, text=True, cwd=tmp_path)
    assert done.returncode == 0, done.stderr
    image = matplotlib.image.imread(png)
    assert image.shape[:2] == (700, 1100)
    # Something was drawn: far from a blank page.
    assert (image[:, :, :3] < 0.5).mean() > 0.005
