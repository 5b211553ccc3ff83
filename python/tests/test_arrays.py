"""calcframe's array functions against the plug-in's C ABI, bit for bit, and the shapes, dtypes,
thread counts and bad inputs users give them."""
import json
import os
import subprocess
import sys

import numpy as np
import pytest

import calcframe

D65_2 = (95.047, 100.0, 108.883)


def bits(a):
    return np.asarray(a, dtype=np.float64).view(np.uint64)


def samples(seed, n):
    rng = np.random.default_rng(seed)
    xy = rng.uniform(-0.2, 0.9, size=(n, 2))
    xy[:20] = [[1 / 3, 1 / 3], [0.3, 0.2], [0.7347, 0.2653], [0.1741, 0.005], [6, 0], [0, -5], [5, 5],
               [0.45, 0.41], [0.25, 0.05], [0.72, 0.28], [0.1, 0.8], [0.2, 0.0], [0.31271, 0.32902],
               [0.33333, 0.33334], [0.5, 0.1], [0.15, 0.02], [0.6, 0.39], [0.01, 0.5], [-5, 5], [0.4, 0.5]]
    return xy


@pytest.mark.parametrize("observer", [2, 10])
@pytest.mark.parametrize("white", ["E", "D65", "a", "F11", (95.047, 100.0, 108.883), (30.0, 10.0, 60.0)])
def test_dominant_wavelength_equals_the_plugin(plugin, observer, white):
    xy = samples(observer * 7 + len(str(white)), 3000)
    r = calcframe.dominant_wavelength(xy, white=white, observer=observer)
    select, xyz, _ = calcframe._white(white, observer)
    code = 2 if observer == 10 else 1
    for i, (x, y) in enumerate(xy):
        status, values = plugin.absolute(x, y, code, select, xyz)
        assert r.status[i] == status, (i, x, y)
        got = (r.wavelength[i], r.purity[i], r.sign[i])
        if status == 1:
            assert list(bits(got)) == list(bits(values)), (i, x, y, got, values)
        else:
            assert np.isnan(got).all(), (i, x, y, got)


@pytest.mark.parametrize("observer", [2, 10])
def test_invert_equals_the_plugin(plugin, observer):
    rng = np.random.default_rng(observer)
    wavelength = np.concatenate([np.arange(355.0, 706.0, 0.5), -np.arange(355.0, 706.0, 0.5),
                                 rng.uniform(-710, 710, 2000), [0.0, -0.0, np.nan]])
    purity = np.resize(np.array([0.0, 50.0, 100.0, 120.0, 130.0, -1.0, 33.3]), wavelength.shape)
    r = calcframe.invert(wavelength, purity, observer=observer)
    code = 2 if observer == 10 else 1
    for i, (w, p) in enumerate(zip(wavelength, purity)):
        status, values = plugin.invert(w, p, code)
        assert r.status[i] == status, (i, w, p)
        if status == 1:
            assert list(bits(r.xy[i])) == list(bits(values)), (i, w, p)
        else:
            assert np.isnan(r.xy[i]).all()


@pytest.mark.parametrize("white", ["D65", "A", (30.0, 10.0, 60.0)])
def test_the_inverse_of_an_array_is_each_points_own(white):
    # An array's forward checks run under one prepared white; each point alone calls the export.
    rng = np.random.default_rng(11)
    wavelength = np.concatenate([rng.uniform(-699, -360, 150), rng.uniform(360, 699, 150), [360.0, -500.0, 699.0]])
    purity = np.resize(np.array([0.0, 12.5, 50.0, 99.0, 100.0, 118.0]), wavelength.shape)
    many = calcframe.invert(wavelength, purity, white=white, threads=1)
    for i, (w, p) in enumerate(zip(wavelength, purity)):
        one = calcframe.invert(w, p, white=white)
        assert int(one.status) == many.status[i], (i, w, p)
        assert list(bits(one.xy)) == list(bits(many.xy[i])), (i, w, p)
        assert str(one.reasons()) == str(many.reasons()[i]), (i, w, p)


def test_any_thread_count_gives_the_same_bits():
    xy = samples(3, 300_000)
    one = calcframe.dominant_wavelength(xy, white="D65", threads=1)
    for threads in (2, 3, 16, None):
        other = calcframe.dominant_wavelength(xy, white="D65", threads=threads)
        for field in ("wavelength", "purity", "sign"):
            assert np.array_equal(bits(getattr(one, field)), bits(getattr(other, field))), (threads, field)
        assert np.array_equal(one.status, other.status)
    w = np.linspace(-700, 700, 300_000)
    a, b = calcframe.invert(w, 40.0, threads=1), calcframe.invert(w, 40.0, threads=5)
    assert np.array_equal(bits(a.xy), bits(b.xy)) and np.array_equal(a.status, b.status)


def test_threads_the_system_refuses_leave_no_element_undone():
    # Address space for the arrays and a few thread stacks only: the threads that start do every part.
    script = """
import resource, numpy as np, calcframe
xy = np.random.default_rng(5).uniform(0.0, 0.8, size=(300_000, 2))
one = calcframe.dominant_wavelength(xy, white="D65", threads=1)
size = int(open("/proc/self/statm").read().split()[0]) * resource.getpagesize()
resource.setrlimit(resource.RLIMIT_AS, (size + (48 << 20), resource.RLIM_INFINITY))
many = calcframe.dominant_wavelength(xy, white="D65", threads=64)
assert np.array_equal(one.wavelength.view(np.uint64), many.wavelength.view(np.uint64))
assert np.array_equal(one.status, many.status)
print("ok")
"""
    done = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True, timeout=120)
    assert done.returncode == 0 and done.stdout.strip() == "ok", done.stderr[-2000:]


def test_shapes_dtypes_and_layouts():
    xy = samples(4, 60)
    flat = calcframe.dominant_wavelength(xy)
    image = calcframe.dominant_wavelength(xy.reshape(3, 4, 5, 2))
    assert image.wavelength.shape == (3, 4, 5) and image.status.dtype == np.int8
    assert np.array_equal(bits(image.wavelength.reshape(-1)), bits(flat.wavelength))
    one = calcframe.dominant_wavelength((0.45, 0.41))
    assert one.wavelength.shape == () and one.status == 1
    empty = calcframe.dominant_wavelength(np.empty((0, 2)))
    assert empty.wavelength.shape == (0,)
    strided = calcframe.dominant_wavelength(np.asfortranarray(xy)[::3])
    assert np.array_equal(bits(strided.wavelength), bits(flat.wavelength[::3]))
    as32 = calcframe.dominant_wavelength(xy.astype(np.float32))
    assert np.array_equal(bits(as32.wavelength), bits(calcframe.dominant_wavelength(
        xy.astype(np.float32).astype(np.float64)).wavelength))
    assert calcframe.dominant_wavelength(np.array([[0, 1], [1, 0]], dtype=np.int16)).status.shape == (2,)
    inv = calcframe.invert(np.full((2, 3), 520.0), [10.0, 50.0, 90.0])
    assert inv.xy.shape == (2, 3, 2) and inv.status.shape == (2, 3)


def test_failures_are_statuses_not_exceptions():
    r = calcframe.dominant_wavelength([[1 / 3, 1 / 3], [9.0, 9.0], [np.nan, 0.3]])
    assert list(r.status) == [0, 0, 0]
    assert np.isnan(r.wavelength).all()
    assert list(r.reasons()) == ["sample at the white point", "sample outside the accepted range -5 to 5",
                                 "x is not a finite number"]
    inv = calcframe.invert([800.0, 520.0], [50.0, 150.0])
    assert list(inv.status) == [-1, -1]
    assert list(inv.reasons()) == ["wavelength outside 360 to 699 nm", "purity outside 0 to 120 %"]
    assert calcframe.reason(1) == "" and str(calcframe.reason(0)).startswith("no result")


def test_reasons_and_warnings_are_the_hosts_words(tmp_path):
    """Every text a result carries is the one calcframe-host prints for the same sample, white and observer."""
    host = os.environ.get("CALCFRAME_HOST")
    if not host:
        pytest.skip("CALCFRAME_HOST names calcframe-host to compare with")
    cases = [([0.65, 0.75], "D65", 2), ([1 / 3, 1 / 3], "E", 2), ([0.8, 0.15], "30,10,60", 10),
             ([0.3, 0.3], "0,0,0", 2), ([9.0, 0.3], "E", 10), ([0.45, 0.41], "D65", 2)]
    for xy, white, observer in cases:
        run = subprocess.run([host, "absolute", repr(xy[0]), repr(xy[1]), "--white", white, "--observer",
                              str(observer), "--json"], capture_output=True, text=True)
        printed = json.loads(run.stdout)
        expected = printed.get("reason", printed.get("warning", ""))
        assert str(calcframe.dominant_wavelength(xy, white=white, observer=observer).reasons()) == expected
        svg = calcframe.diagram(xy, white=white, observer=observer)._repr_svg_()
        path = tmp_path / "host.svg"
        subprocess.run([host, "absolute", repr(xy[0]), repr(xy[1]), "--white", white, "--observer", str(observer),
                        "--svg", str(path)], capture_output=True)
        assert svg == path.read_text(), f"{xy} {white}: the diagram differs from the host's"


@pytest.mark.parametrize("call, error, message", [
    (lambda: calcframe.dominant_wavelength(np.zeros((4, 3))), ValueError, "shape (..., 2)"),
    (lambda: calcframe.dominant_wavelength(0.3), ValueError, "shape (..., 2)"),
    (lambda: calcframe.dominant_wavelength([["a", "b"]]), TypeError, "numeric"),
    (lambda: calcframe.dominant_wavelength([0.3, 0.3], white="D66x"), ValueError, "A, C, D50, D55, D65"),
    (lambda: calcframe.dominant_wavelength([0.3, 0.3], white=(1, 2, 3, 4)), ValueError, "2 or 3 numbers"),
    (lambda: calcframe.dominant_wavelength([0.3, 0.3], observer=4), ValueError, "observer must be 2"),
    (lambda: calcframe.dominant_wavelength([0.3, 0.3], threads=-1), ValueError, "from 1 to 256"),
    (lambda: calcframe.dominant_wavelength([0.3, 0.3], threads=0), ValueError, "from 1 to 256"),
    (lambda: calcframe.dominant_wavelength([0.3, 0.3], threads=2.5), TypeError, "whole number"),
    (lambda: calcframe.invert([520.0, 530.0], [1.0, 2.0, 3.0]), ValueError, "broadcast"),
    (lambda: calcframe.invert("x", 3.0), TypeError, "numeric"),
    (lambda: calcframe.invert(520.0, 50.0, observer=1), ValueError, "observer must be 2"),
])
def test_bad_input_raises_at_once(call, error, message):
    with pytest.raises(error) as caught:
        call()
    assert message in str(caught.value)


def test_observers_list_the_table_and_every_name_selects_its_observer():
    rows = calcframe.observers()
    # The CIE's two observers, with the plug-in's codes and last wavelengths (its header and the plug-in's documented ranges).
    assert [(o.degrees, o.id, o.abi_code, o.last_wavelength) for o in rows] == [
        (2, "cie1931-2", 1, 699.0), (10, "cie1964-10", 2, 701.0)]
    results = {}
    for o in rows:
        want = calcframe.dominant_wavelength([0.45, 0.41], observer=o.degrees).wavelength.tobytes()
        for name in (o.id, o.id.upper(), o.colour_science_name, o.colour_science_name.lower(), str(o.degrees),
                     float(o.degrees), np.int64(o.degrees), f" {o.degrees}.0 "):
            got = calcframe.dominant_wavelength([0.45, 0.41], observer=name).wavelength.tobytes()
            assert got == want, name
        results[o.degrees] = want
    assert results[2] != results[10]
    for wrong in ("cie1931", "1931 2 deg", True, 2.5, "CIE 1931 2° observer"):
        with pytest.raises(ValueError, match="observer must be 2"):
            calcframe.dominant_wavelength([0.45, 0.41], observer=wrong)


def test_diagrams_for_notebooks():
    one = calcframe.diagram([0.3, 0.2])._repr_svg_()
    assert one.startswith("<svg") and "563.72 nm (complementary)" in one
    many = calcframe.diagram(samples(5, 500), white="D65")._repr_svg_()
    assert "batch of 500 rows" in many and "white D65" in many


def test_the_default_threads_are_the_allowed_processors():
    # As calcframe-host counts them: the processors this process may run on, not the machine's.
    if not hasattr(os, "sched_setaffinity"):
        pytest.skip("no affinity on this system")
    code = ("import os; os.sched_setaffinity(0, {0}); from calcframe._inputs import _threads; print(_threads(None))")
    out = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, check=True).stdout
    assert out.strip() == "1"
