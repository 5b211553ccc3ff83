"""Builds the extension with the project's own CMake (the engine's floating-point flags are CMake's),
then lays the installed package (_core, the plug-in beside it, _version.py) into the wheel."""
import os
import re
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

HERE = Path(__file__).resolve().parent
ROOT = HERE.parent  # the repository: CMakeLists.txt, src/, include/


def require_wheel_support() -> None:
    """pip builds a wheel (bdist_wheel), which setuptools has from 70.1 on and older ones only with the
    wheel package: without either, say so instead of setuptools' "invalid command 'bdist_wheel'"."""
    if not {"bdist_wheel", "dist_info", "editable_wheel"} & set(sys.argv):  # pip's metadata and wheel steps
        return
    try:
        import wheel  # noqa: F401  (its bdist_wheel command)
    except ImportError:
        import setuptools

        if tuple(int(part) for part in re.findall(r"\d+", setuptools.__version__)[:2]) < (70, 1):
            sys.exit(f"calcframe: building the wheel needs the wheel package or setuptools 70.1 or later; this "
                     f"Python ({sys.executable}) has setuptools {setuptools.__version__} and no wheel: install "
                     f"wheel into it (pip install wheel, offline from a wheel file) or use a Python that has it "
                     f"(Debian's python3 with python3-wheel)")


def project_version() -> str:
    text = (ROOT / "CMakeLists.txt").read_text(encoding="utf-8")
    match = re.search(r"project\(calcframe\s+VERSION\s+([0-9.]+)", text)
    if not match:
        raise RuntimeError("CMakeLists.txt has no project(calcframe VERSION ...)")
    return match.group(1)


class CMakeBuild(build_ext):
    """Configures and builds the package's targets in build_temp, installs the python component to a
    staging folder (so that the module finds the plug-in through $ORIGIN), and copies it in."""

    def build_extension(self, ext: Extension) -> None:
        build = Path(self.build_temp).resolve() / "cmake"
        jobs = str(self.parallel or os.cpu_count() or 1)
        configure = ["cmake", "-S", str(ROOT), "-B", str(build), "-DCMAKE_BUILD_TYPE=Release",
                     "-DCALCFRAME_BUILD_PYTHON=ON", "-DCALCFRAME_BUILD_HOST=OFF", "-DCALCFRAME_BUILD_DIAGRAM=ON",
                     "-DCALCFRAME_BUILD_TESTS=OFF", f"-DPython3_EXECUTABLE={sys.executable}",
                     "-DCALCFRAME_PYTHON_INSTALL_DIR=package"]
        subprocess.run(configure, check=True)
        subprocess.run(["cmake", "--build", str(build), "--target", "calcframe_python_core", "calcframe",
                        "--parallel", jobs], check=True)
        with tempfile.TemporaryDirectory() as staging:
            subprocess.run(["cmake", "--install", str(build), "--component", "python", "--prefix", staging],
                           check=True)
            target = Path(self.get_ext_fullpath(ext.name)).parent
            target.mkdir(parents=True, exist_ok=True)
            for item in (Path(staging) / "package" / "calcframe").iterdir():
                shutil.copy2(item, target / item.name)


require_wheel_support()
setup(
    version=project_version(),
    package_dir={"calcframe": os.path.relpath(HERE / "calcframe")},
    ext_modules=[Extension("calcframe._core", sources=[])],
    cmdclass={"build_ext": CMakeBuild},
    zip_safe=False,
)
