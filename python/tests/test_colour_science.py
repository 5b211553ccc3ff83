"""The package as a colour scientist reaches for it: one case per shortcoming a user met (the number is
the one it was reported under), each failing on the package before it and passing now."""
import inspect
import os
import pathlib
import re
import subprocess
import warnings

import numpy as np
import pytest

import calcframe

ROOT = pathlib.Path(__file__).resolve().parents[2]


def bits(a):
    return np.asarray(a, dtype=np.float64).view(np.uint64)


def test_1_the_version_is_the_projects():
    cmake = (ROOT / "CMakeLists.txt").read_text()
    version = re.search(r"project\(calcframe VERSION ([0-9.]+)", cmake).group(1)
    assert calcframe.__version__ == version


def test_3_tristimulus_values_in():
    XYZ = np.array([[20.0, 15.0, 10.0], [41.24, 21.26, 1.93], [0.0, 0.0, 0.0], [-1.0, 0.5, 0.2], [1e-300, 2e-300, 3e-300]])
    r = calcframe.dominant_wavelength_from_XYZ(XYZ, white="D65", observer=10)
    S = (XYZ[:, 0] + XYZ[:, 1]) + XYZ[:, 2]  # the host's order: x = X / ((X + Y) + Z)
    with np.errstate(invalid="ignore"):
        xy = np.column_stack([XYZ[:, 0] / S, XYZ[:, 1] / S])
    direct = calcframe.dominant_wavelength(xy[[0, 1, 4]], white="D65", observer=10)
    assert np.array_equal(bits(r.xy[[0, 1, 4]]), bits(xy[[0, 1, 4]]))
    assert np.array_equal(bits(r.wavelength[[0, 1, 4]]), bits(direct.wavelength))
    assert np.array_equal(bits(r.purity[[0, 1, 4]]), bits(direct.purity))
    assert r.status.tolist() == [1, 1, 0, 0, 1] and np.isnan(r.xy[2]).all() and np.isnan(r.wavelength[3])
    assert r.reasons()[2] == r.reasons()[3] == "sample without a chromaticity: X + Y + Z is not positive"
    with pytest.raises(ValueError, match="dominant_wavelength_from_XYZ"):
        calcframe.dominant_wavelength([20, 15, 10])


def test_3_tristimulus_values_as_the_host_reads_them(tmp_path):
    host = os.environ.get("CALCFRAME_HOST")
    if not host:
        pytest.skip("CALCFRAME_HOST names calcframe-host")
    source = tmp_path / "xyz.csv"
    source.write_text("X,Y,Z\n20,15,10\n41.24,21.26,1.93\n")
    out = subprocess.run([host, "batch", str(source), "--white", "D65"], capture_output=True, text=True).stdout
    rows = [line.split(",") for line in out.splitlines()[1:]]
    r = calcframe.dominant_wavelength_from_XYZ([[20, 15, 10], [41.24, 21.26, 1.93]], white="D65")
    for row, x, y, w, p in zip(rows, r.xy[:, 0], r.xy[:, 1], r.wavelength, r.purity):
        assert [float(v) for v in row[3:7]] == [x, y, w, p]


def test_4_a_white_as_a_chromaticity():
    xy = np.array([[0.45, 0.41], [0.30, 0.20], [0.2, 0.6]])
    as_pair = calcframe.dominant_wavelength(xy, white=(0.3127, 0.329))
    as_text = calcframe.dominant_wavelength(xy, white="0.3127,0.329")  # the host's --white reading
    z = (1.0 - 0.3127) - 0.329
    as_xyz = calcframe.dominant_wavelength(xy, white=(0.3127, 0.329, z))
    for other in (as_text, as_xyz):
        assert np.array_equal(bits(as_pair.wavelength), bits(other.wavelength))
        assert np.array_equal(bits(as_pair.purity), bits(other.purity))
    with pytest.raises(ValueError, match="2 or 3 numbers"):
        calcframe.dominant_wavelength(xy, white=(0.3, 0.3, 0.3, 0.1))
    # The daylight series of any temperature: its white by the spectra's sums, as the spectrum command's.
    d60 = calcframe.dominant_wavelength(xy, white="D60")
    white = calcframe.tristimulus(np.arange(360.0, 831.0), np.ones(471), kind="reflectance", illuminant="D60")
    assert np.array_equal(bits(d60.wavelength), bits(calcframe.dominant_wavelength(xy, white=white).wavelength))
    with pytest.raises(ValueError, match=r"unknown white \"D30\": did you mean D50\?"):
        calcframe.dominant_wavelength(xy, white="D30")


def test_5_locus_points_and_colorimetric_purity():
    rng = np.random.default_rng(12)
    xy = rng.uniform(0.05, 0.7, size=(4000, 2))
    r = calcframe.dominant_wavelength(xy)
    ok = (r.status == 1) & (r.purity <= 100)
    full = calcframe.invert(np.abs(r.wavelength[ok]), 100.0)  # white E: the locus point is invert's at 100 %
    assert np.allclose(r.locus_point[ok], full.xy, rtol=0, atol=1e-12)
    complementary = ok & (r.sign < 0)
    assert complementary.sum() > 200 and np.isnan(r.purple_line_point[ok & (r.sign > 0)]).all()
    e = 1 / 3
    scaled = e + (xy[complementary] - e) * (100 / r.purity[complementary])[:, None]
    assert np.allclose(r.purple_line_point[complementary], scaled, rtol=0, atol=1e-12)
    # colour-science's meanings: xy_wl where the ray leaves the diagram, xy_cw the wavelength's locus point.
    assert np.array_equal(r.xy_cw[ok], r.locus_point[ok])
    assert np.array_equal(r.xy_wl[complementary], r.purple_line_point[complementary])
    assert np.array_equal(r.xy_wl[ok & (r.sign > 0)], r.xy_cw[ok & (r.sign > 0)])
    # CIE 015: p_c = p_e y_d / y with y_d from the locus point, or the purple-line point for -1.
    y_d = r.xy_wl[:, 1]
    assert np.array_equal(bits(r.colorimetric_purity[ok]), bits((r.purity * y_d / xy[:, 1])[ok]))
    # Munsell-like samples under C: colorimetric purity below excitation purity for blues, above for
    # yellows (y_d > y), equal on the locus.
    munsell = calcframe.dominant_wavelength([[0.2, 0.2], [0.45, 0.45], [0.30, 0.20]], white="C")
    assert munsell.colorimetric_purity[0] < munsell.purity[0] and munsell.colorimetric_purity[1] > munsell.purity[1]
    assert np.isnan(calcframe.dominant_wavelength([1 / 3, 1 / 3]).colorimetric_purity)


@pytest.mark.parametrize("observer", [2, 10])
def test_6_the_inverse_for_every_white(observer):
    last = 701.0 if observer == 10 else 699.0
    names = [n for n in calcframe.white_names() if n != "E"]
    wavelength = np.arange(360.25, last, 0.5)
    for name in names:
        for purity in (20.0, 75.0, 110.0):
            dominant = calcframe.invert(wavelength, purity, observer, white=name)
            assert (dominant.status == 1).all(), name
            back = calcframe.dominant_wavelength(dominant.xy, white=name, observer=observer)
            assert np.allclose(back.wavelength, wavelength, rtol=0, atol=1e-9), name
            assert np.allclose(back.purity, purity, rtol=0, atol=1e-9), name
            complementary = calcframe.invert(-wavelength, purity, observer, white=name)
            ok = complementary.status == 1
            assert 50 < ok.sum() < len(wavelength), name  # the white's purple band
            back = calcframe.dominant_wavelength(complementary.xy[ok], white=name, observer=observer)
            assert np.allclose(back.wavelength, -wavelength[ok], rtol=0, atol=1e-9), name
    e = calcframe.invert(wavelength, 40.0, observer)  # white E: the plug-in's own inverse, as before
    assert np.array_equal(bits(calcframe.invert(wavelength, 40.0, observer, white="E").xy), bits(e.xy))


def test_7_purity_is_in_percent():
    assert "percent" in calcframe.invert.__doc__ and "percent" in calcframe.dominant_wavelength.__doc__
    with pytest.warns(UserWarning, match="purity is in percent"):
        calcframe.invert(580, 0.5)
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        calcframe.invert(580, 50)
        calcframe.invert([580, 581], [0.5, 40])  # a small purity among others is a small purity


def test_8_a_sample_outside_the_locus_is_flagged():
    r = calcframe.dominant_wavelength([[0.65, 0.75], [0.45, 0.41]], white="D65")
    assert r.status.tolist() == [1, 1] and r.purity[0] > 100
    assert calcframe.WarningFlag(int(r.warning[0])) == calcframe.WarningFlag.PURITY_ABOVE_100
    assert r.warning[1] == 0
    assert r.reasons().tolist() == ["sample outside the spectral locus (purity above 100 %)", ""]
    outside = calcframe.dominant_wavelength([0.2, 0.2], white=(0.8, 0.15))
    assert int(outside.warning) & calcframe.WarningFlag.WHITE_OUTSIDE


def test_9_xarray_keeps_dims_and_coords_and_laziness():
    xr = pytest.importorskip("xarray")
    pytest.importorskip("dask.array")
    rng = np.random.default_rng(3)
    values = rng.uniform(0.1, 0.6, size=(4, 5, 2))
    image = xr.DataArray(values, dims=("row", "col", "chromaticity"),
                         coords={"row": np.arange(4), "col": list("abcde"), "chromaticity": ["x", "y"]})
    r = calcframe.dominant_wavelength(image, white="D65")
    direct = calcframe.dominant_wavelength(values, white="D65")
    assert r.wavelength.dims == ("row", "col") and list(r.wavelength.col.values) == list("abcde")
    assert np.array_equal(bits(r.wavelength.values), bits(direct.wavelength))
    assert r.status.dtype == np.int8 and r.xy_wl.dims == ("row", "col", "chromaticity")
    assert np.array_equal(bits(r.colorimetric_purity.values), bits(direct.colorimetric_purity))
    # The component dimension found by its size, anywhere, or named.
    moved = calcframe.dominant_wavelength(image.transpose("chromaticity", "row", "col"), white="D65")
    assert np.array_equal(bits(moved.purity.transpose("row", "col").values), bits(direct.purity))
    with pytest.raises(ValueError, match="has size 4, but"):
        calcframe.dominant_wavelength(image, dim="row")
    # Dask-backed: nothing computed until asked, then every field at once.
    lazy = calcframe.dominant_wavelength(image.chunk({"row": 2}), white="D65")
    assert lazy.wavelength.chunks is not None and lazy.xy_wl.chunks is not None
    done = lazy.compute()
    assert np.array_equal(bits(done.purity.values), bits(direct.purity))
    XYZ = xr.DataArray(rng.uniform(1, 50, size=(3, 3)), dims=("sample", "XYZ"))
    from_xyz = calcframe.dominant_wavelength_from_XYZ(XYZ)
    assert from_xyz.wavelength.dims == ("sample",) and from_xyz.xy.dims == ("sample", "XYZ")


def test_10_typed_and_documented():
    package = pathlib.Path(calcframe.__file__).parent
    assert (package / "py.typed").exists() and (package / "_core.pyi").exists()
    for function in (calcframe.dominant_wavelength, calcframe.dominant_wavelength_from_XYZ, calcframe.invert):
        signature = inspect.signature(function)
        for name, parameter in signature.parameters.items():
            assert parameter.annotation not in (inspect.Parameter.empty, "Any"), (function.__name__, name)
        assert "Examples" in function.__doc__ and "Returns" in function.__doc__
    assert calcframe.Inverse.reasons.__doc__ and calcframe.DominantWavelength.reasons.__doc__
    # Each element's actual cause, not one sentence per status.
    r = calcframe.dominant_wavelength([[1 / 3, 1 / 3], [9.0, 0.3]])
    assert r.reasons().tolist() == ["sample at the white point", "sample outside the accepted range -5 to 5"]


def _count_block_calls() -> None:
    """On a worker: count the calls of the block function (tasks look it up by name when they arrive)."""
    import calcframe._xarray as module
    real = getattr(module, "_uncounted_block", module._block)
    module._uncounted_block, module._block_calls = real, 0

    def counted(*args):
        module._block_calls += 1
        return real(*args)
    module._block = counted


def _block_calls() -> int:
    import calcframe._xarray as module
    return module._block_calls


def test_11_dask_takes_numpy_and_computes_each_block_once():
    pytest.importorskip("dask.array")
    distributed = pytest.importorskip("distributed")
    import dask
    import calcframe.dask as cfdask

    xy = np.random.default_rng(4).uniform(0.05, 0.7, size=(2000, 2))
    direct = calcframe.dominant_wavelength(xy)
    from_numpy = cfdask.dominant_wavelength(xy)  # wrapped, not an AttributeError
    assert np.array_equal(bits(from_numpy.wavelength.compute()), bits(direct.wavelength))
    with pytest.raises(TypeError, match="dask array or a numpy array"):
        cfdask.dominant_wavelength({"x": 1})
    lazy = cfdask.dominant_wavelength(dask.array.from_array(xy, chunks=(250, 2)))
    blocks = lazy.wavelength.npartitions
    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True, dashboard_address=None) as cluster, \
            distributed.Client(cluster) as client:
        client.run(_count_block_calls)
        done = lazy.compute()  # every field, extras too
        assert sum(client.run(_block_calls).values()) == blocks == 8
        wavelength, purity = dask.compute(lazy.wavelength, lazy.purity)
        assert sum(client.run(_block_calls).values()) == 2 * blocks
    assert np.array_equal(bits(done.colorimetric_purity), bits(direct.colorimetric_purity))
    assert np.array_equal(bits(purity), bits(direct.purity))


def test_12_the_observer_as_text_or_number():
    expected = calcframe.dominant_wavelength([0.45, 0.41], observer=10).wavelength
    for spelling in (10, "10", 10.0, np.int32(10), " 10"):
        assert calcframe.dominant_wavelength([0.45, 0.41], observer=spelling).wavelength == expected
    assert calcframe.invert(580.0, 50.0, "10").status == 1
    for bad in ("10.5", "ten", True, 4, None):
        with pytest.raises(ValueError, match="observer must be 2"):
            calcframe.dominant_wavelength([0.45, 0.41], observer=bad)
    host = os.environ.get("CALCFRAME_HOST")
    if host:  # the host reads the same spellings
        run = subprocess.run([host, "absolute", "0.45", "0.41", "--observer", "10", "--json"], capture_output=True,
                             text=True)
        assert run.returncode == 0 and f"{float(expected):.9f}" in run.stdout
