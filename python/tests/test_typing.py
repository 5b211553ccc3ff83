"""The package's types hold for its users: a script using every public function passes mypy --strict,
WarningFlag is the client's list of warnings, and the compiled core's stub names its functions and
their arguments as the core does."""
import ast
import os
import pathlib
import shutil
import subprocess
import sys

import pytest

import calcframe
from calcframe import _core

HERE = pathlib.Path(__file__).resolve().parent


def test_a_users_script_passes_mypy_strict(tmp_path):
    if shutil.which("mypy") is None and subprocess.run([sys.executable, "-m", "mypy", "--version"],
                                                       capture_output=True).returncode != 0:
        pytest.skip("mypy is not installed (Debian: python3-mypy)")
    package = pathlib.Path(calcframe.__file__).resolve().parents[1]
    config = tmp_path / "mypy.ini"
    # pandas 1.5 ships no types (pandas-stubs is not a Debian package): its imports are not checked. The
    # package's own lines are checked silently, as mypy does for any installed package.
    config.write_text("[mypy]\ncache_dir = %s\n[mypy-pandas.*]\nignore_missing_imports = True\n"
                      "[mypy-calcframe.*]\nfollow_imports = silent\n" % (tmp_path / "cache"))
    run = subprocess.run([sys.executable, "-m", "mypy", "--strict", "--config-file", str(config),
                          str(HERE / "typing" / "user_script.py")], capture_output=True, text=True,
                         env={**os.environ, "MYPYPATH": str(package)} if "site-packages" not in str(package) else None,
                         cwd=tmp_path)
    assert run.returncode == 0, run.stdout + run.stderr


def test_warning_flag_is_the_clients_list():
    assert [(int(f), f.name) for f in calcframe.WarningFlag] == [(bit, name.upper()) for bit, name, _ in _core.warnings()]


def test_the_stub_names_the_cores_functions_and_arguments():
    stub = ast.parse((pathlib.Path(calcframe.__file__).parent / "_core.pyi").read_text())
    declared = {node.name: [a.arg for a in node.args.args] for node in stub.body if isinstance(node, ast.FunctionDef)}
    real = {name for name in dir(_core) if not name.startswith("_") and callable(getattr(_core, name))}
    assert set(declared) == real
    for name, arguments in declared.items():
        signature = getattr(_core, name).__doc__.splitlines()[0]  # pybind11: name(arg0: type, ...) -> type
        inside = signature[signature.index("(") + 1:signature.rindex(") ->")]
        names = [part.split(":")[0].strip() for part in inside.split(", ") if part.strip()] if inside else []
        named = [n for n in names if not n.startswith("arg")]
        assert not named or named == arguments, f"{name}: the core takes {names}, the stub says {arguments}"
        assert len(names) == len(arguments), f"{name}: the core takes {names}, the stub says {arguments}"
