"""Builds the navdigest package: its extension is the CMake target _navdigest of the project
(the core library built with -fPIC, in Release), built in the build folder of setuptools and
copied into the package.

    /usr/bin/python3 -m venv --system-site-packages ~/.venvs/navdigest
    ~/.venvs/navdigest/bin/python -m pip install --no-build-isolation ./python

NAVDIGEST_NODE_MODULES names the npm folder of the HTML page's charting library when it is not
the project's node_modules; NAVDIGEST_BUILD_JOBS the parallel jobs of the build (default: the
processor count).
"""

import os
import re
import shutil
import subprocess
import sys
from pathlib import Path

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

ROOT = Path(__file__).resolve().parent.parent


def version() -> str:
    text = (ROOT / "CMakeLists.txt").read_text()
    match = re.search(r"project\(navdigest VERSION ([0-9.]+)", text)
    if match is None:
        raise RuntimeError("CMakeLists.txt names no version")
    return match.group(1)


class CMakeBuild(build_ext):
    def build_extension(self, ext: Extension) -> None:
        build_dir = Path(self.build_temp).resolve() / "cmake"
        configure = [
            "cmake", "-S", str(ROOT), "-B", str(build_dir),
            "-DCMAKE_BUILD_TYPE=Release",
            "-DNAVDIGEST_TESTS=OFF",
            "-DNAVDIGEST_BENCH=OFF",
            "-DNAVDIGEST_PYTHON=ON",
            f"-DNAVDIGEST_PYTHON_EXECUTABLE={sys.executable}",
        ]
        if shutil.which("ccache"):
            configure += ["-DCMAKE_C_COMPILER_LAUNCHER=ccache", "-DCMAKE_CXX_COMPILER_LAUNCHER=ccache"]
        if "NAVDIGEST_NODE_MODULES" in os.environ:
            configure.append(f"-DNAVDIGEST_NODE_MODULES={os.environ['NAVDIGEST_NODE_MODULES']}")
        jobs = os.environ.get("NAVDIGEST_BUILD_JOBS", str(os.cpu_count() or 1))
        subprocess.run(configure, check=True)
        subprocess.run(["cmake", "--build", str(build_dir), "--target", "_navdigest", "-j", jobs], check=True)
        built = list((build_dir / "python" / "navdigest").glob("_navdigest*.so"))
        if len(built) != 1:
            raise RuntimeError(f"{build_dir}: the extension was not built")
        target = Path(self.get_ext_fullpath(ext.name))
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(built[0], target)


setup(
    name="navdigest",
    version=version(),
    description="Receiver logs (QBP) as pandas DataFrames, decoded by the navdigest C++ core",
    packages=["navdigest"],
    package_data={"navdigest": ["py.typed", "*.pyi"]},
    ext_modules=[Extension("navdigest._navdigest", sources=[])],
    cmdclass={"build_ext": CMakeBuild},
    install_requires=["numpy", "pandas"],
    python_requires=">=3.9",
    zip_safe=False,
)
