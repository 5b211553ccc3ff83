"""A result is right or refused with a reason, at the Python boundary: the inverse at both ends of the
locus under any white, whites and illuminants by every name they have, spectra as measured, and drawing
sizes that are refused with their range. The references are the plug-in's own CalcFrame_Absolute,
called through its C ABI."""
import numpy as np
import pytest

import calcframe

D65_2 = (95.047, 100.0, 108.883)
D65_10 = (94.811, 100.0, 107.304)


@pytest.mark.parametrize("wavelength, observer, white, xyz, code", [
    (699.0, 2, "D65", D65_2, 1),
    (701.0, 10, "D65", D65_10, 2),
    (360.0, 10, (0.3127, 0.329), None, 2),
    (360.0, 2, "A", (109.85, 100.0, 35.585), 1),
])
def test_the_inverse_reaches_both_ends_of_the_locus(plugin, wavelength, observer, white, xyz, code):
    inv = calcframe.invert(wavelength, 50.0, white=white, observer=observer)
    assert int(inv.status) == 1, inv.reasons()
    x, y = inv.xy.tolist()
    if xyz is None:  # a chromaticity white: the plug-in gets it as (x, y, 1 - x - y)
        xyz = (0.3127, 0.329, 1.0 - (0.3127 + 0.329))
    status, (nm, purity, sign) = plugin.absolute(x, y, code, 1, xyz)
    assert status == 1 and sign == 1.0
    assert abs(nm - wavelength) <= 1e-9 and abs(purity - 50.0) <= 1e-9


def test_every_status_one_inverse_round_trips_and_the_others_say_why(plugin):
    nm = np.arange(3600, 6991, 7) / 10.0  # to 699 nm, the 2-degree last
    for signed in (nm, -nm):
        inv = calcframe.invert(signed, 30.0, white="D65")
        reasons = inv.reasons()
        for w, (x, y), s, why in zip(signed, inv.xy, inv.status, reasons):
            if s != 1:
                assert w < 0 and why.startswith("complementary wavelength whose point is not on the purple side")
                continue
            status, (back, purity, _) = plugin.absolute(float(x), float(y), 1, 1, D65_2)
            assert status == 1 and abs(back - w) <= 1e-9 and abs(purity - 30.0) <= 1e-9, w


@pytest.mark.parametrize("short, long", [("F2", "FL2"), ("f7", "FL7"), ("F11", "fl11"), ("F3", "FL3")])
def test_f_and_fl_names_are_the_same_illuminant(short, long):
    a = calcframe.dominant_wavelength([0.45, 0.41], white=short)
    b = calcframe.dominant_wavelength([0.45, 0.41], white=long)
    assert a.wavelength.tobytes() == b.wavelength.tobytes()
    nm = np.arange(380.0, 781.0, 5.0)
    glass = 0.05 + 0.9 / (1 + np.exp(-(nm - 600) / 10))
    s = calcframe.dominant_wavelength_of_spectrum(nm, glass, kind="transmittance", illuminant=short)
    t = calcframe.dominant_wavelength_of_spectrum(nm, glass, kind="transmittance", illuminant=long)
    assert s.XYZ.tobytes() == t.XYZ.tobytes()


def test_a_typo_is_no_daylight():
    with pytest.raises(ValueError, match=r"did you mean D65, or D5600 for 5600 K daylight\?"):
        calcframe.dominant_wavelength([0.45, 0.41], white="D56")
    assert calcframe.dominant_wavelength([0.45, 0.41], white="D5600").status == 1


def test_spectra_as_measured():
    nm = np.arange(380.0, 781.0, 5.0)
    glass = 0.05 + 0.9 / (1 + np.exp(-(nm - 600) / 10))
    rising = calcframe.dominant_wavelength_of_spectrum(nm, glass, kind="transmittance", illuminant="A")
    falling = calcframe.dominant_wavelength_of_spectrum(nm[::-1], glass[::-1], kind="transmittance", illuminant="A")
    assert rising.XYZ.tobytes() == falling.XYZ.tobytes()
    noisy = glass.copy()
    noisy[0] = -2.2e-16  # rounding noise: used as measured, no word
    r = calcframe.dominant_wavelength_of_spectrum(nm, noisy, kind="reflectance")
    assert int(r.status) == 1 and r.reasons().tolist() == ""
    noisy[0] = -0.05  # beyond 1 % of the largest: said, with its wavelength
    r = calcframe.dominant_wavelength_of_spectrum(nm, noisy, kind="reflectance")
    assert int(r.status) == 1 and "below zero beyond noise: -0.05 at 380 nm" in str(r.reasons())
    r = calcframe.dominant_wavelength_of_spectrum([300, 359, 831, 900], [1, 1, 1, 1])
    assert int(r.status) == 0 and "no measured wavelength in 360-830 nm" in str(r.reasons())


@pytest.mark.parametrize("offset", [1e-10, -1e-10, 9e-10])
def test_whole_nanometres_within_their_tolerance_are_those_nanometres(offset):
    nm = np.arange(380.0, 781.0)
    led = np.exp(-(((nm - 550.0) / 3.0) ** 2))
    exact = calcframe.dominant_wavelength_of_spectrum(nm, led)
    shifted = calcframe.dominant_wavelength_of_spectrum(nm + offset, led)  # just above took 1 nm below
    assert shifted.XYZ.tobytes() == exact.XYZ.tobytes()
    assert abs(float(exact.wavelength) - 550.05) < 0.01


def test_a_narrow_led_is_a_real_colour():
    nm = np.arange(360.0, 831.0)
    led = np.exp(-0.5 * ((nm - 640.0) / (12.0 / 2.3548)) ** 2)
    r = calcframe.dominant_wavelength_of_spectrum(nm, led)
    assert float(r.purity) > 100.0
    assert not (int(r.warning) & calcframe.WarningFlag.PURITY_ABOVE_100)
    assert "beyond the tabulated locus (where it is not convex); a real colour" in str(r.reasons())


@pytest.mark.parametrize("width, says", [(float("nan"), "not nan"), (-1.0, "not -1"), (0.5, "not 0.5"), (1e308, r"not 1e\+308")])
def test_drawing_sizes_out_of_range_are_refused(width, says):
    with pytest.raises(ValueError, match="the diagram's width takes 100 to 20000 px .*" + says):
        calcframe.diagram([0.45, 0.41], width=width)


def test_no_column_of_the_frame_is_dropped():
    pandas = pytest.importorskip("pandas")
    frame = pandas.DataFrame({"No.": [1], "Status": ["OK"], "x": [0.45], "y": [0.41], "Purity": [61.0]})
    with pytest.warns(UserWarning, match="calcframe_purity, calcframe_status"):
        out = calcframe.add_dominant_wavelength(frame)
    assert list(out.columns) == ["No.", "Status", "x", "y", "Purity", "wavelength", "calcframe_purity", "sign",
                                 "calcframe_status"]
    assert out["Status"].tolist() == ["OK"] and out["Purity"].tolist() == [61.0]
    again = calcframe.add_dominant_wavelength(calcframe.add_dominant_wavelength(frame[["x", "y"]]))
    assert list(again.columns) == ["x", "y", "wavelength", "purity", "sign", "status"]


def _locus(observer=2):
    """The 1-nm locus points 360-701 nm from the CIE colour-matching functions (data/), as x, y."""
    import os
    name = "cie1931_2deg_cmf_1nm.csv" if observer == 2 else "cie1964_10deg_cmf_1nm.csv"
    path = os.path.join(os.path.dirname(__file__), "..", "..", "data", name)
    table = np.loadtxt(path, delimiter=",", skiprows=1)
    table = table[(table[:, 0] >= 360) & (table[:, 0] <= 701)]
    s = table[:, 1] + table[:, 2] + table[:, 3]
    return table[:, 0], np.column_stack([table[:, 1] / s, table[:, 2] / s])


def _crossing(w, direction, a, b):
    """Where the ray w + t direction (t > 0) meets the line a-b."""
    m = np.array([direction, a - b]).T
    t, _ = np.linalg.solve(m, a - w)
    return w + t * direction


def test_xy_wl_and_xy_cw_have_colour_sciences_meanings():
    """(0.376, 0.245) under D65: xy_wl the purple-line point (colour-science: (0.4572, 0.1363)), xy_cw the
    complementary wavelength's locus point (0.0104, 0.7321); for a dominant sample both the locus point.
    The references from the definitions: the ray from the white, the purple line and the bracketing chord."""
    nm, points = _locus()
    w = np.array([95.047, 100.0]) / (95.047 + 100.0 + 108.883)
    s = np.array([0.376, 0.245])
    r = calcframe.dominant_wavelength(s, white="D65")
    assert float(r.sign) == -1
    purple = _crossing(w, s - w, points[0], points[-1])
    lam = -float(r.wavelength)
    k = int(lam) - 360
    locus = _crossing(w, w - s, points[k], points[k + 1])
    # colour-science closes its locus at 780 nm, calcframe at 701 nm: its points are 1e-3 from these
    assert np.allclose(r.xy_wl, purple, atol=1e-12) and np.allclose(r.xy_wl, [0.4572, 0.1363], atol=1e-3)
    assert np.allclose(r.xy_cw, locus, atol=1e-12) and np.allclose(r.xy_cw, [0.0104, 0.7321], atol=5e-3)
    assert np.array_equal(r.purple_line_point, r.xy_wl) and np.array_equal(r.locus_point, r.xy_cw)
    d = calcframe.dominant_wavelength([0.45, 0.41], white="D65")
    k = int(float(d.wavelength)) - 360
    expected = _crossing(w, np.array([0.45, 0.41]) - w, points[k], points[k + 1])
    assert np.allclose(d.xy_wl, expected, atol=1e-12) and np.array_equal(d.xy_cw, d.xy_wl)
    assert np.isnan(d.purple_line_point).all()
