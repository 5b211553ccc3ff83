"""What a colour-science user meets porting code: the same meanings, every reason per sample, their own
data types, errors that say what went wrong. References from the definitions or the plug-in's C ABI."""
import numpy as np
import pytest

import calcframe


def test_the_complementary_wavelength_is_the_opposite_directions(plugin):
    """The wavelength of the locus point on the ray from the sample through the white: the plug-in's
    forward result for the sample reflected through the white."""
    xy = np.array([[0.45, 0.41], [0.30, 0.20], [0.25, 0.60], [0.6, 0.3]])
    r = calcframe.complementary_wavelength(xy, white="D65")
    d = calcframe.dominant_wavelength(xy, white="D65")
    w = np.array([95.047, 100.0]) / (95.047 + 100.0 + 108.883)
    for (x, y), wl, sign in zip(xy, r.wavelength, r.sign):
        status, (back, _, s) = plugin.absolute(w[0] + (w[0] - x), w[1] + (w[1] - y), 1, 1, (95.047, 100.0, 108.883))
        assert status == 1 and back == wl and s == sign
    purple_side = d.sign < 0
    assert np.array_equal(r.wavelength[purple_side], -d.wavelength[purple_side])  # the complementary one given
    assert (r.sign[~purple_side] > 0).any() and (r.sign < 0).any()


@pytest.mark.parametrize("name, degrees", [("CIE 1931 2 Degree Standard Observer", 2),
                                           ("cie 1964 10 degree standard observer", 10), (10.0, 10), ("2", 2)])
def test_observers_by_colour_sciences_names(name, degrees):
    a = calcframe.dominant_wavelength([0.45, 0.41], observer=name)
    b = calcframe.dominant_wavelength([0.45, 0.41], observer=degrees)
    assert a.wavelength.tobytes() == b.wavelength.tobytes()


def test_masked_samples_are_masked_results():
    xy = np.ma.masked_array([[0.45, 0.41], [0.30, 0.20], [0.2, 0.5]], mask=[[0, 0], [1, 0], [0, 0]])
    r = calcframe.dominant_wavelength(xy)
    assert isinstance(r.wavelength, np.ma.MaskedArray) and r.wavelength.mask.tolist() == [False, True, False]
    assert np.ma.getdata(r.status).tolist() == [1, 0, 1]
    assert r.reasons().tolist() == ["", "masked", ""]
    assert r.xy_wl.mask[1].all() and not r.xy_wl.mask[0].any()
    plain = calcframe.dominant_wavelength(np.ma.getdata(xy)[[0, 2]])
    assert np.ma.getdata(r.wavelength)[[0, 2]].tobytes() == plain.wavelength.tobytes()
    XYZ = np.ma.masked_array([[20.0, 15.0, 10.0], [1.0, 1.0, 1.0]], mask=[[0, 0, 0], [0, 1, 0]])
    assert calcframe.dominant_wavelength_from_XYZ(XYZ).reasons().tolist()[1] == "masked"
    inv = calcframe.invert(np.ma.masked_array([580.0, 520.0, 800.0], mask=[0, 1, 0]), 50.0, "D65")
    assert inv.reasons().tolist() == ["", "masked", "wavelength outside 360 to 699 nm"]
    assert np.ma.getdata(inv.status).tolist() == [1, 0, -1] and inv.xy.mask[1].all() and not inv.xy.mask[0].any()


def test_lazy_results_give_each_samples_reason():
    xarray = pytest.importorskip("xarray")
    da = pytest.importorskip("dask.array")
    import calcframe.dask
    xy = np.array([[1 / 3, 1 / 3], [0.65, 0.75], [0.45, 0.41], [np.nan, 0.3]])
    want = calcframe.dominant_wavelength(xy).reasons().tolist()
    lazy = calcframe.dominant_wavelength(xarray.DataArray(da.from_array(xy, chunks=2), dims=("row", "xy")))
    assert lazy.reasons().tolist() == want
    assert calcframe.dask.dominant_wavelength(da.from_array(xy, chunks=(2, 2))).reasons().tolist() == want
    XYZ = np.array([[20.0, 15.0, 10.0], [0.0, 0.0, 0.0], [np.inf, 1.0, 1.0]])
    want = calcframe.dominant_wavelength_from_XYZ(XYZ).reasons().tolist()
    assert calcframe.dask.dominant_wavelength_from_XYZ(da.from_array(XYZ, chunks=(1, 3))).reasons().tolist() == want


def test_a_sample_a_few_units_in_the_last_place_from_the_white_is_at_the_white():
    third = 1 / 3
    for dx in (0.0, 2.2e-16, -5.5e-17, 8e-16):
        r = calcframe.dominant_wavelength([third + dx, third])
        assert int(r.status) == 0 and str(r.reasons()) == "sample at the white point", dx
    assert int(calcframe.dominant_wavelength([third + 1e-14, third]).status) == 1  # 180 units: a direction


@pytest.mark.parametrize("call, error, message", [
    (lambda: calcframe.dominant_wavelength([np.nan, 0.3]).reasons().tolist(), None, "x is not a finite number"),
    (lambda: calcframe.dominant_wavelength([0.3, np.inf]).reasons().tolist(), None, "y is not a finite number"),
    (lambda: calcframe.dominant_wavelength([0.3, 0.3], white=None), TypeError, "white must be a name"),
    (lambda: calcframe.dominant_wavelength_from_XYZ([np.nan, 1, 1]).reasons().tolist(), None, "is not a finite number"),
    (lambda: calcframe.dominant_wavelength_from_XYZ([1e308, 1e308, 1]).reasons().tolist(), None, "X + Y + Z overflows"),
    (lambda: calcframe.dominant_wavelength([0.3, 0.3], threads=2 ** 40), ValueError, "from 1 to 256"),
    (lambda: calcframe.dominant_wavelength([[0.3, 0.2], [0.3]]), ValueError, "lists of mixed lengths"),
    (lambda: calcframe.tristimulus([], []), ValueError, "no wavelengths"),
    (lambda: calcframe.dominant_wavelength([[0.3, 0.2, 50.0]]), ValueError,
     r"dominant_wavelength_from_XYZ, and for xyY data take the chromaticity with \[\.\.\., :2\]"),
])
def test_errors_say_what_went_wrong(call, error, message):
    if error is None:
        assert message in str(call())
    else:
        with pytest.raises(error, match=message):
            call()


def test_frames_errors():
    pandas = pytest.importorskip("pandas")
    with pytest.raises(TypeError, match="takes a pandas DataFrame"):
        calcframe.add_dominant_wavelength(pandas.Series([0.3, 0.2]))
    two = pandas.DataFrame([[0.3, 0.2, 0.1]], columns=["x", "x", "y"])
    with pytest.raises(ValueError, match="2 columns named 'x'"):
        calcframe.add_dominant_wavelength(two)


def test_invert_takes_dominant_wavelengths_arguments_in_its_places():
    assert calcframe.invert(580, 50, "D65").xy.tobytes() == calcframe.invert(580, 50, white="D65").xy.tobytes()
    old = calcframe.invert(580, 50, 10)  # the third argument was the observer before 1.1
    assert old.xy.tobytes() == calcframe.invert(580, 50, observer=10).xy.tobytes()
    assert calcframe.invert(580, 50, "D65", 10).xy.tobytes() == \
        calcframe.invert(580, 50, white="D65", observer=10).xy.tobytes()


class _SD:
    """A spectrum object as colour-science's SpectralDistribution and MultiSpectralDistributions hold one:
    .wavelengths (n,), .values (n,) or (n, m), .labels; duck-typed, colour-science not needed."""

    def __init__(self, wavelengths, values, labels=None, name=""):
        self.wavelengths, self.values, self.labels, self.name = np.asarray(wavelengths), np.asarray(values), labels, name


NM = np.arange(380.0, 781.0, 5.0)
GLASSES = np.stack([0.05 + 0.9 / (1 + np.exp(-(NM - c) / 10)) for c in (560.0, 600.0, 640.0)])  # (3, n)


def test_spectrum_objects_and_their_frames_are_read_right():
    pandas = pytest.importorskip("pandas")
    want = calcframe.dominant_wavelength_of_spectrum(NM, GLASSES, kind="transmittance", illuminant="A")
    msds = _SD(NM, GLASSES.T, labels=["yellow", "red", "deep red"])  # (wavelength, spectrum), as MSDS holds them
    got = calcframe.dominant_wavelength_of_spectrum(msds, kind="transmittance", illuminant="A")
    assert got.XYZ.tobytes() == want.XYZ.tobytes()
    assert calcframe.tristimulus(_SD(NM, GLASSES[1]), kind="transmittance", illuminant="A").tobytes() == \
        want.XYZ[1].tobytes()
    with pytest.raises(ValueError, match=r"values\.T"):
        calcframe.dominant_wavelength_of_spectrum(_SD(NM, GLASSES), kind="transmittance")
    with pytest.raises(ValueError, match=r"pass values\.T"):
        calcframe.tristimulus(NM, GLASSES.T)
    # MultiSpectralDistributions.to_dataframe(): wavelengths in the index, one column per sample.
    frame = pandas.DataFrame(GLASSES.T, index=NM, columns=["yellow", "red", "deep red"])
    table = calcframe.dominant_wavelength_of_spectra(frame, kind="transmittance", illuminant="A")
    assert table["spectrum"].tolist() == ["yellow", "red", "deep red"]
    assert table["wavelength"].to_numpy().tobytes() == want.wavelength.tobytes()
    from_object = calcframe.dominant_wavelength_of_spectra(msds, kind="transmittance", illuminant="A")
    assert from_object["spectrum"].tolist() == ["yellow", "red", "deep red"]
    # A long frame whose spectra are named by numbers reads two ways: refused until layout= says which.
    numbered = pandas.DataFrame({"nm": NM, **{str(w): GLASSES[1] for w in (585, 590, 595)}})
    with pytest.raises(ValueError, match="it reads as wide and long"):
        calcframe.dominant_wavelength_of_spectra(numbered, kind="transmittance")
    assert len(calcframe.dominant_wavelength_of_spectra(numbered, layout="long", kind="transmittance")) == 3


def test_a_users_own_illuminant():
    """A measured illuminant, by arrays or by a spectrum object, brought to 1 nm by the samples' rule, its
    white its own: the CIE's D65 table at 1 nm (linear between its 5-nm values, as docs/spectra.md says
    the built-in D65 is) given as a spectrum gives the built-in D65's results to the bit."""
    import os
    table = os.path.join(os.path.dirname(__file__), "..", "..", "data", "illuminants_5nm.csv")
    header = open(table).readline().strip().split(",")
    data = np.genfromtxt(table, delimiter=",", skip_header=1)
    first, d65 = int(data[0, 0]), data[:, header.index("D65")]
    nm = np.arange(first, int(data[np.isfinite(d65), 0][-1]) + 1)  # beyond the table, both take its last value
    power = np.array([d65[(k - first) // 5] if (k - first) % 5 == 0 else
                      d65[(k - first) // 5] + (d65[(k - first) // 5 + 1] - d65[(k - first) // 5]) * ((k - first) % 5) / 5.0
                      for k in nm])
    by_name = calcframe.dominant_wavelength_of_spectrum(NM, GLASSES, kind="transmittance", illuminant="D65")
    by_arrays = calcframe.dominant_wavelength_of_spectrum(NM, GLASSES, kind="transmittance", illuminant=(nm, power))
    by_object = calcframe.dominant_wavelength_of_spectrum(NM, GLASSES, kind="transmittance",
                                                          illuminant=_SD(nm, power, name="my D65"))
    assert by_arrays.XYZ.tobytes() == by_name.XYZ.tobytes() == by_object.XYZ.tobytes()
    assert by_arrays.wavelength.tobytes() == by_name.wavelength.tobytes()
    assert by_object.white == "my D65"
    with pytest.raises(ValueError, match="the illuminant own illuminant: no measured wavelength in 360-830 nm"):
        calcframe.tristimulus(NM, GLASSES, kind="reflectance", illuminant=([100.0, 200.0], [1.0, 1.0]))


def test_the_hosts_illuminant_file_is_the_same_illuminant(tmp_path):
    import os
    import subprocess
    host = os.environ.get("CALCFRAME_HOST")
    if not host:
        pytest.skip("CALCFRAME_HOST names calcframe-host to compare with")
    nm = np.arange(380, 781, 5)
    power = 100 + 0.1 * (nm - 380)
    (tmp_path / "lamp.csv").write_text("nm,power\n" + "".join(f"{n},{p!r}\n" for n, p in zip(nm, power)))
    (tmp_path / "glass.csv").write_text("nm,glass\n" + "".join(f"{n},{v!r}\n" for n, v in zip(NM, GLASSES[1])))
    run = subprocess.run([host, "spectrum", str(tmp_path / "glass.csv"), "--kind", "transmittance",
                          "--illuminant-file", str(tmp_path / "lamp.csv"), "--json"], capture_output=True, text=True)
    assert run.returncode == 0, run.stderr
    import json
    printed = json.loads(run.stdout)
    r = calcframe.dominant_wavelength_of_spectrum(NM, GLASSES[1], kind="transmittance", illuminant=(nm, power))
    assert printed["X"] == float(r.XYZ[0]) and printed["wavelength"] == float(r.wavelength)
    assert printed["white"] == "lamp.csv"
