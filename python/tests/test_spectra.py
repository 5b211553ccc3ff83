"""Spectra in: the Python functions and the host's spectrum command give the same bits, from long and
wide files alike; faults are per-spectrum errors, never numbers."""
import json
import os
import subprocess

import numpy as np
import pytest

import calcframe


def bits(a):
    return np.asarray(a, dtype=np.float64).view(np.uint64)


HOST = os.environ.get("CALCFRAME_HOST")
NM = np.arange(380.0, 781.0, 5.0)
RED_GLASS = 0.05 + 0.9 / (1 + np.exp(-(NM - 600) / 10))
GREEN = 0.1 + 0.6 * np.exp(-(((NM - 530) / 40) ** 2))


def host(*args, stdin=None):
    return subprocess.run([HOST, *args], capture_output=True, text=True, input=stdin)


def test_the_perfect_reflector_is_the_white_and_grey_too():
    for illuminant in ("A", "D65", "FL2", "FL11", "D60", "D5003"):
        r = calcframe.dominant_wavelength_of_spectrum(NM, np.stack([np.ones_like(NM), np.full_like(NM, 0.5)]),
                                                      kind="reflectance", illuminant=illuminant)
        assert r.white == illuminant and r.status.tolist() == [0, 0]
        assert r.reasons().tolist() == ["sample at the white point"] * 2
        assert abs(r.XYZ[0, 1] - 100.0) < 1e-12 and abs(r.XYZ[1, 1] - 50.0) < 1e-12


def test_many_spectra_at_once_are_each_one_alone():
    values = np.stack([RED_GLASS, GREEN, RED_GLASS * 0.5])
    together = calcframe.dominant_wavelength_of_spectrum(NM, values, kind="transmittance", illuminant="A")
    for i, v in enumerate(values):
        alone = calcframe.dominant_wavelength_of_spectrum(NM, v, kind="transmittance", illuminant="A")
        assert bits(alone.wavelength) == bits(together.wavelength[i])
        assert np.array_equal(bits(alone.XYZ), bits(together.XYZ[i]))
    assert np.array_equal(calcframe.tristimulus(NM, values, kind="transmittance", illuminant="A"), together.XYZ)
    percent = calcframe.tristimulus(NM, values * 100, kind="transmittance", illuminant="A", percent=True)
    assert np.allclose(percent, together.XYZ, rtol=1e-15, atol=0)


@pytest.mark.parametrize("values, reason", [
    (np.where(NM == 500, np.nan, RED_GLASS), "the value at 500 nm is not a finite number"),
    (np.zeros_like(NM), "black sample"),
])
def test_faults_are_per_spectrum_errors(values, reason):
    r = calcframe.dominant_wavelength_of_spectrum(NM, np.stack([values, RED_GLASS]), kind="transmittance")
    assert r.status.tolist() == [0, 1] and np.isnan(r.wavelength[0]) and np.isnan(r.XYZ[0]).all()
    assert reason in r.reasons()[0]
    with pytest.raises(ValueError, match="one value per wavelength"):
        calcframe.tristimulus(NM, values[:-1])
    with pytest.raises(ValueError, match="the daylight series runs from 4000 to 25000 K, not 99999 K"):
        calcframe.tristimulus(NM, values, kind="reflectance", illuminant="D99999")
    with pytest.raises(ValueError, match="unknown illuminant"):
        calcframe.tristimulus(NM, values, kind="reflectance", illuminant="Q")
    with pytest.raises(ValueError, match="kind must be"):
        calcframe.tristimulus(NM, values, kind="absorbance")


@pytest.mark.skipif(not HOST, reason="CALCFRAME_HOST is not set")
def test_the_host_gives_the_same_bits_from_long_and_wide_files(tmp_path):
    spectra = {"red glass": RED_GLASS, "green": GREEN}
    long_file, wide_file = tmp_path / "long.csv", tmp_path / "wide.csv"
    with open(long_file, "w") as f:
        f.write("nm," + ",".join(f'"{n}"' for n in spectra) + "\n")
        for i, nm in enumerate(NM):
            f.write(f"{nm!r}," + ",".join(repr(float(v[i])) for v in spectra.values()) + "\n")
    with open(wide_file, "w") as f:
        f.write("name;" + ";".join(str(int(nm)) for nm in NM) + "\n")  # ; and decimal commas in the values
        for n, v in spectra.items():
            f.write(n + ";" + ";".join(repr(float(x)).replace(".", ",") for x in v) + "\n")
    python = calcframe.dominant_wavelength_of_spectrum(NM, np.stack(list(spectra.values())), kind="transmittance",
                                                       illuminant="A", observer=10)
    for path in (long_file, wide_file):
        run = host("spectrum", str(path), "--kind", "transmittance", "--illuminant", "A", "--observer", "10", "--json")
        assert run.returncode == 0, run.stderr
        objects = json.loads(run.stdout)
        assert [o.get("spectrum", o.get("name")) for o in objects] == list(spectra)
        for i, o in enumerate(objects):
            assert o["white"] == "A" and o["kind"] == "transmittance"
            for k, key in enumerate("XYZ"):
                assert bits(o[key]) == bits(python.XYZ[i, k]), (path, key)
            assert bits(o["wavelength"]) == bits(python.wavelength[i]) and bits(o["purity"]) == bits(python.purity[i])
    run = host("spectrum", str(wide_file), "--kind", "transmittance", "--illuminant", "A", "--observer", "10")
    header, first = run.stdout.splitlines()[:2]
    assert header == "name;white;X;Y;Z;x;y;wavelength;purity;sign;status;reason"
    assert first.startswith("red glass;A;") and "," in first.split(";")[2]  # written with the file's decimal mark


@pytest.mark.skipif(not HOST, reason="CALCFRAME_HOST is not set")
def test_the_host_writes_an_error_row_and_stops_only_for_the_shared_column(tmp_path):
    bad = tmp_path / "bad.csv"
    bad.write_text("nm,ok,broken\n400,0.5,0.5\n500,0.6,x\n600,0.7,0.4\n700,0.8,0.3\n")
    run = host("spectrum", str(bad), "--kind", "reflectance", "-o", str(tmp_path / "out.csv"))
    assert run.returncode == 1, run.stderr
    rows = (tmp_path / "out.csv").read_text().splitlines()
    assert rows[1].startswith("ok,D65,") and rows[1].split(",")[-2] == "1"
    assert rows[2] == 'broken,D65,,,,,,,,,0,"line 3: cannot read ""x"" as a number at 500 nm"'
    column = tmp_path / "column.csv"
    column.write_text("nm,a\n400,0.5\nfive hundred,0.6\n")
    run = host("spectrum", str(column), "-o", str(tmp_path / "none.csv"))
    assert run.returncode == 2 and "the wavelength column" in run.stderr
    assert not (tmp_path / "none.csv").exists()


def test_a_dataframe_long_or_wide_gives_the_hosts_rows():
    pd = pytest.importorskip("pandas")
    long = pd.DataFrame({"nm": NM, "red glass": RED_GLASS, "green": GREEN})
    wide = pd.DataFrame([["red glass", *RED_GLASS], ["green", *GREEN]], columns=["name", *NM])
    wide_text = wide.rename(columns={nm: f"{nm:g}" for nm in NM})  # labels read from a CSV header: text
    direct = calcframe.dominant_wavelength_of_spectrum(NM, np.stack([RED_GLASS, GREEN]), kind="transmittance")
    for frame, key in ((long, "spectrum"), (wide, "name"), (wide_text, "name")):
        out = calcframe.dominant_wavelength_of_spectra(frame, kind="transmittance")
        assert out[key].tolist() == ["red glass", "green"]
        assert list(out.columns[-11:]) == ["white", "X", "Y", "Z", "x", "y", "wavelength", "purity", "sign",
                                           "status", "reason"]
        assert np.array_equal(bits(out["wavelength"]), bits(direct.wavelength))
        assert np.array_equal(bits(out[["X", "Y", "Z"]].to_numpy()), bits(direct.XYZ))
    with pytest.raises(ValueError, match="first column"):
        calcframe.dominant_wavelength_of_spectra(pd.DataFrame({"only": NM}))


def test_threads_never_change_a_result():
    rng = np.random.default_rng(8)
    values = 0.05 + 0.8 * np.exp(-((NM - rng.uniform(420, 720, size=(3000, 1))) / 50) ** 2)
    one = calcframe.dominant_wavelength_of_spectrum(NM, values, kind="reflectance", threads=1)
    many = calcframe.dominant_wavelength_of_spectrum(NM, values, kind="reflectance", threads=7)
    assert np.array_equal(bits(one.XYZ), bits(many.XYZ)) and np.array_equal(bits(one.purity), bits(many.purity))
    assert one.reasons().tolist() == many.reasons().tolist()
