"""`pip wheel .` gives a wheel that installs into a fresh virtual environment, with its
dependencies resolved by pip, and imports there, away from the source tree; the desk's build
ships the native libraries of the folder it is given instead of the stand-ins."""
from __future__ import annotations

import hashlib
import json
import shutil
import subprocess
import sys
import tomllib
import venv
from pathlib import Path

import pytest

ROOT = Path(__file__).resolve().parents[2]

LIBRARIES = ("libtrader.so", "libthosttraderapi_se.so")

CHECK = r"""
import hashlib, json, os, sys
import pelmora.Pelmora as P
from pelmora import Stravenor
folder = os.path.dirname(P.__file__)
print(json.dumps({
    "version": P.__version__,
    "files": sorted(os.listdir(folder)),
    "stravenor_beside": os.path.dirname(Stravenor.__file__) == folder,
    "snapshot_reexported": P.query_trader_all_info is Stravenor.query_trader_all_info,
    "day": P.Pelmora.unix_to_datetime(86400),
    "prefix": sys.prefix,
    "folder": folder,
    "libraries": {n: hashlib.sha256(open(os.path.join(folder, n), "rb").read()).hexdigest()
                  for n in ("libtrader.so", "libthosttraderapi_se.so")},
}))
"""


def run(*cmd, cwd):
    done = subprocess.run([str(c) for c in cmd], cwd=cwd, capture_output=True, text=True)
    assert done.returncode == 0, f"{' '.join(map(str, cmd))}\n{done.stdout}\n{done.stderr}"
    return done.stdout


def build_wheel(wheelhouse, *options):
    run(sys.executable, "-m", "pip", "wheel", "--no-build-isolation", "--no-deps", "-q", "-w", wheelhouse,
        *options, ".", cwd=ROOT)
    wheels = list(wheelhouse.glob("pelmora-*.whl"))
    assert len(wheels) == 1, wheels
    return wheels[0]


def sha256(path):
    return hashlib.sha256(Path(path).read_bytes()).hexdigest()


@pytest.mark.slow
def test_wheel_installs_into_a_fresh_environment_and_imports(tmp_path):
    # The build reuses the package's build dir (build/<wheel tag>), so this is incremental.
    wheel = build_wheel(tmp_path / "wheelhouse")

    env_dir = tmp_path / "desk-env"
    venv.create(env_dir, with_pip=True, system_site_packages=False)
    python = env_dir / "bin" / "python"
    run(python, "-m", "pip", "install", "-q", "--disable-pip-version-check", wheel, cwd=tmp_path)
    run(python, "-m", "pip", "check", cwd=tmp_path)

    found = json.loads(run(python, "-c", CHECK, cwd=tmp_path))
    with open(ROOT / "pyproject.toml", "rb") as f:
        assert found["version"] == tomllib.load(f)["project"]["version"]
    assert Path(found["prefix"]).resolve() == env_dir.resolve()
    # Both modules and both native libraries sit side by side in the package folder.
    names = found["files"]
    for stem in ("Pelmora", "Stravenor"):
        assert any(n.startswith(stem + ".") and n.endswith(".so") for n in names), names
    assert "libtrader.so" in names and any(n.startswith("libthosttraderapi_se") for n in names), names
    assert {"__init__.py", "Pelmora.pyi", "Stravenor.pyi", "py.typed"} <= set(names)
    assert found["stravenor_beside"] and found["snapshot_reexported"]
    assert found["day"] == "1970-01-02"


@pytest.mark.slow
def test_desk_build_ships_the_libraries_of_its_folder_and_builds_no_stand_in(tmp_path):
    """The desk's libraries stand in here as copies of the stand-ins with bytes appended (the
    loader ignores them), so the installed files can only have come from the folder."""
    import pelmora.Pelmora as P

    desk_libs = tmp_path / "desk-libs"
    desk_libs.mkdir()
    for name in LIBRARIES:
        shutil.copyfile(Path(P.__file__).parent / name, desk_libs / name)
        with open(desk_libs / name, "ab") as f:
            f.write(b"\0the desk's own " + name.encode())
    build_dir = ROOT / "build" / "desk-libraries"  # its own: the option stays in its cache
    wheel = build_wheel(tmp_path / "wheelhouse", "-C", f"cmake.define.PELMORA_NATIVE_LIBRARY_DIR={desk_libs}",
                        "-C", f"build-dir={build_dir}")
    assert not [p for name in LIBRARIES for p in build_dir.rglob(name + "*")]  # no stand-in built

    env_dir = tmp_path / "desk-env"
    venv.create(env_dir, with_pip=True, system_site_packages=True)  # dependencies as installed here
    python = env_dir / "bin" / "python"
    # forced: the same version may be installed where this environment sees it
    run(python, "-m", "pip", "install", "-q", "--no-deps", "--force-reinstall", "--disable-pip-version-check", wheel,
        cwd=tmp_path)
    found = json.loads(run(python, "-c", CHECK, cwd=tmp_path))
    assert Path(found["folder"]).resolve().is_relative_to(env_dir.resolve())
    assert found["libraries"] == {name: sha256(desk_libs / name) for name in LIBRARIES}
    assert found["snapshot_reexported"] and found["day"] == "1970-01-02"


def test_desk_build_without_both_libraries_stops_at_configure(tmp_path):
    (tmp_path / "libtrader.so").write_bytes(b"")
    done = subprocess.run(["cmake", "-S", ROOT, "-B", tmp_path / "build", "-G", "Ninja",
                           f"-DPELMORA_NATIVE_LIBRARY_DIR={tmp_path}",
                           f"-Dpybind11_DIR={pybind11_cmake_dir()}"], capture_output=True, text=True)
    assert done.returncode != 0
    assert "holds no libthosttraderapi_se.so" in done.stderr, done.stderr


def pybind11_cmake_dir():
    import pybind11
    return pybind11.get_cmake_dir()
