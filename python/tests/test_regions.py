"""Conformance to signal-colour regions: hand-worked margins, lamps classified as the regulations' lines
place them, the same answers as calcframe-host's --region and --classify, and refusals."""
import csv
import math
import os
import subprocess

import numpy as np
import pytest

import calcframe


def test_margins_are_the_distances_to_the_regulations_lines():
    # ECE red by its line x + y = 0.98, ECE white by y = 0.150 + 0.640x, FAA green by x = 0.440 - 0.320y.
    cases = [("ece-r48/red", (0.67, 0.312), 0.002 / math.sqrt(2), "towards purple"),
             ("ece-r48/red", (0.67, 0.308), -0.002 / math.sqrt(2), "towards purple"),
             ("ece-r48/white", (0.40, 0.40), 0.006 / math.sqrt(1.4096), "towards green"),
             ("faa-25.1397/green", (0.2, 0.5), 0.08 / math.hypot(1, 0.32), "x = 0.440 - 0.320y")]
    for region, xy, margin, edge in cases:
        c = calcframe.conformance(xy, region=region)
        assert c.inside.shape == () and bool(c.inside) == (margin > 0), region
        assert abs(float(c.margin_xy) - margin) < 1e-12, region
        assert str(c.nearest_edge) == edge, region
        assert np.sign(c.margin_uv) == np.sign(margin)


def test_lamps_are_classified_and_shapes_kept():
    lamps = np.array([[0.695, 0.304], [0.66, 0.33], [0.58, 0.41], [0.40, 0.40], [0.20, 0.55], [0.33, 0.20]])
    want = {"ece-r48": ["red", "red", "amber", "white", "", ""],
            "colreg-1972": ["red", "", "yellow", "white", "green", ""],
            "faa-25.1397": ["red", "", "", "white", "green", ""]}
    for set_, names in want.items():
        assert calcframe.classify(lamps, set_).tolist() == names
        assert calcframe.classify(lamps.reshape(2, 3, 2), set_.upper()).shape == (2, 3)
    masked = np.ma.masked_array(lamps[:2], mask=[[False, False], [True, False]])
    c = calcframe.conformance(masked, "ece-r48/red")
    assert c.inside.tolist() == [True, False] and math.isnan(c.margin_xy[1]) and c.nearest_edge[1] == ""


def test_the_host_gives_the_same_answers(tmp_path):
    host = os.environ.get("CALCFRAME_HOST")
    if not host:
        pytest.skip("CALCFRAME_HOST names calcframe-host to compare with")
    rng = np.random.default_rng(5)
    xy = np.column_stack([rng.uniform(0.0, 0.75, 400), rng.uniform(0.0, 0.85, 400)])
    path = tmp_path / "samples.csv"
    path.write_text("x,y\n" + "".join(f"{x!r},{y!r}\n" for x, y in xy))
    for region in ("ece-r48/white", "colreg-1972/white", "faa-25.1397/white", "ece-r48/red"):
        out = subprocess.run([host, "batch", str(path), "--region", region, "--classify", region.split("/")[0]],
                             capture_output=True, text=True, check=False).stdout.splitlines()
        assert out[0].split(",")[5:11] == ["inside", "margin_xy", "margin_uv", "nearest_edge", "region", "status"]
        c = calcframe.conformance(xy, region)
        names = calcframe.classify(xy, region.split("/")[0])
        rows = list(csv.DictReader(out))
        assert [r["inside"] == "1" for r in rows] == c.inside.tolist()
        assert [float(r["margin_xy"]) for r in rows] == c.margin_xy.tolist()
        assert [float(r["margin_uv"]) for r in rows] == c.margin_uv.tolist()
        assert [r["nearest_edge"] for r in rows] == c.nearest_edge.tolist()
        assert [r["region"] for r in rows] == names.tolist()


def test_regions_list_and_refusals():
    listed = calcframe.regions()
    assert [r.id for r in listed][:4] == ["ece-r48/white", "ece-r48/selective-yellow", "ece-r48/amber", "ece-r48/red"]
    assert {r.set for r in listed} == {"ece-r48", "colreg-1972", "faa-25.1397"}
    with pytest.raises(ValueError, match='unknown region "ece-r48/blue"'):
        calcframe.conformance([0.6, 0.3], "ece-r48/blue")
    with pytest.raises(ValueError, match='unknown set of regions "colreg"'):
        calcframe.classify([0.6, 0.3], "colreg")
    with pytest.raises(ValueError, match="shape"):
        calcframe.conformance([0.6, 0.3, 0.1], "ece-r48/red")
    with pytest.raises(TypeError):
        calcframe.conformance([0.6, 0.3], 5)


def test_cct_and_uv_agree_with_the_host_and_the_definitions():
    # D65 (CIE 015: CCT 6504 K just above the locus), a red LED (no CCT), u'v' back to x, y.
    t = calcframe.cct([[0.31272, 0.32903], [0.695, 0.304]])
    assert abs(t.kelvin[0] - 6504) < 2 and abs(t.duv[0] - 0.0032) < 2e-4 and t.reason[0] == ""
    assert math.isnan(t.kelvin[1]) and "no correlated colour temperature" in t.reason[1]
    uv = np.array([[0.19783, 0.46834], [0.45, 0.52]])
    d = (6 * uv[:, 0] - 16 * uv[:, 1]) + 12
    assert calcframe.xy_from_uv(uv).tolist() == np.column_stack([9 * uv[:, 0] / d, 4 * uv[:, 1] / d]).tolist()
    r = calcframe.dominant_wavelength_from_uv(uv, white="D65")
    assert r.wavelength.tolist() == calcframe.dominant_wavelength(calcframe.xy_from_uv(uv), white="D65").wavelength.tolist()
    host = os.environ.get("CALCFRAME_HOST")
    if host:
        import json
        out = json.loads(subprocess.run([host, "absolute", "--uv", "0.19783", "0.46834", "--cct", "--json"],
                                        capture_output=True, text=True, check=True).stdout)
        again = calcframe.cct(calcframe.xy_from_uv([0.19783, 0.46834]))
        assert out["cct"]["kelvin"] == float(again.kelvin) and out["cct"]["duv"] == float(again.duv)
        # The batch's u', v' columns give the same x, y and results as the package.
        rows = subprocess.run([host, "batch", "-"], input="u',v'\n0.19783,0.46834\n0.45,0.52\n",
                              capture_output=True, text=True, check=True).stdout.splitlines()[1:]
        fields = [row.split(",") for row in rows]
        assert [[float(f[2]), float(f[3])] for f in fields] == calcframe.xy_from_uv(uv).tolist()
        assert [float(f[4]) for f in fields] == calcframe.dominant_wavelength_from_uv(uv).wavelength.tolist()
    # A u', v' that comes from no x, y (6u' - 16v' + 12 not positive) has no chromaticity: NaN, never numbers.
    assert np.isnan(calcframe.xy_from_uv([[0.0, 1.0], [2.0, 1.5]])).all()


def test_bins_of_each_kind_agree_with_the_host(tmp_path):
    lamps = np.array([[0.695, 0.304], [0.66, 0.33], [0.58, 0.41], [0.40, 0.40], [0.30, 0.20]])
    tables = {"wl.csv": "bin,wavelength_min,wavelength_max\nA1,585,590\nA2,590,595\nR1,615,625\n",
              "el.csv": "bin,x,y,a,b,angle\nW1,0.40,0.40,0.01,0.005,30\n",
              "quad.csv": "bin,x1,y1,x2,y2,x3,y3,x4,y4\nQ,0.55,0.40,0.62,0.40,0.62,0.44,0.55,0.44\n"}
    want = {"wl.csv": ["R1", "", "A2", "", ""], "el.csv": ["", "", "", "W1", ""], "quad.csv": ["", "", "Q", "", ""]}
    samples = tmp_path / "lamps.csv"
    samples.write_text("x,y\n" + "".join(f"{x!r},{y!r}\n" for x, y in lamps))
    host = os.environ.get("CALCFRAME_HOST")
    for name, text in tables.items():
        (tmp_path / name).write_text(text)
        b = calcframe.assign_bins(lamps, tmp_path / name, guard=0.5)
        assert b.bin.tolist() == want[name], name
        np.testing.assert_array_equal(calcframe.assign_bins(lamps, text, guard=0.5).margin, b.margin)
        if host:
            out = subprocess.run([host, "batch", str(samples), "--bins", str(tmp_path / name), "--bin-guard", "0.5"],
                                 capture_output=True, text=True, check=True).stdout.splitlines()
            rows = list(csv.DictReader(out))
            assert [r["bin"] for r in rows] == b.bin.tolist()
            assert [float(r["bin_margin"]) if r["bin_margin"] else None for r in rows] == \
                [None if math.isnan(m) else m for m in b.margin.tolist()]
            assert [r["bin_edge"] == "1" for r in rows] == b.near_edge.tolist()
    # The wavelength bin's margin is the distance in nm to the nearer end of its range.
    r = calcframe.dominant_wavelength(lamps[0])
    assert calcframe.assign_bins(lamps[0], tables["wl.csv"]).margin == pytest.approx(min(r.wavelength - 615, 625 - r.wavelength))
    with pytest.raises(ValueError, match="line 1: a bin table's header"):
        calcframe.assign_bins(lamps, "bin,lo,hi\nA,1,2\n")


def test_uncertainty_is_the_hosts_and_its_forms_agree():
    xy = np.array([[0.58, 0.41], [0.45, 0.41], [0.3128, 0.3291]])  # the last by D65
    a = calcframe.uncertainty(xy, u_xy=[0.0015, 0.0015], white="D65")
    b = calcframe.uncertainty(xy, cov_xy=[[0.0015 ** 2, 0.0], [0.0, 0.0015 ** 2]], white="D65")
    np.testing.assert_array_equal(a.u_wavelength, b.u_wavelength)
    assert a.u_method.tolist() == ["gum", "gum", "monte-carlo"]
    host = os.environ.get("CALCFRAME_HOST")
    if host:
        import json
        for (x, y), uw, method in zip(xy, a.u_wavelength, a.u_method):
            out = json.loads(subprocess.run([host, "absolute", repr(x), repr(y), "--white", "D65", "--json",
                                             "--u-xy", "0.0015", "0.0015"], capture_output=True, text=True).stdout)
            assert out["uncertainty"]["u_wavelength"] == uw and out["uncertainty"]["u_method"] == method
    with pytest.raises(TypeError, match="one of them"):
        calcframe.uncertainty(xy)
    with pytest.raises(ValueError, match="symmetric"):
        calcframe.uncertainty(xy[0], cov_xy=[[1e-6, 1e-7], [0.0, 1e-6]])


def test_spectral_uncertainty_is_the_hosts_and_its_inputs_are_checked(tmp_path):
    # An amber LED measured every 5 nm, 2 % of each value uncorrelated and a 5 % scale error: the same
    # numbers as calcframe-host spectrum --u-relative 0.02 --u-correlated 0.05, to the bit.
    nm = np.arange(380.0, 781.0, 5.0)
    v = 0.002 + np.exp(-0.5 * ((nm - 592.0) / 7.0) ** 2)
    r = calcframe.dominant_wavelength_of_spectrum(nm, v, u_values=0.02 * v, u_correlated=0.05)
    u = r.uncertainty
    assert isinstance(u, calcframe.SpectrumUncertainty) and str(u.u_method) == "gum"
    assert float(u.u_Y) > 0.05 * float(r.XYZ[1])  # both parts reach Y: more than the scale error's 5 %
    # A scale error alone reaches Y (5 % of it) and leaves x, y without uncertainty.
    scale = calcframe.dominant_wavelength_of_spectrum(nm, v, u_correlated=0.05).uncertainty
    assert float(scale.u_x) == 0.0 and abs(float(scale.u_Y) / float(r.XYZ[1]) - 0.05) < 1e-12
    # Several spectra at once: each its own, the same as alone; u_values broadcast from one row.
    both = calcframe.dominant_wavelength_of_spectrum(nm, np.stack([v, 0.5 * v]), u_values=0.02 * v)
    alone = calcframe.dominant_wavelength_of_spectrum(nm, 0.5 * v, u_values=0.02 * v)
    assert float(both.uncertainty.u_x[1]) == float(alone.uncertainty.u_x)
    assert r.uncertainty is not None and calcframe.dominant_wavelength_of_spectrum(nm, v).uncertainty is None
    host = os.environ.get("CALCFRAME_HOST")
    if host:
        import json
        path = tmp_path / "amber.csv"
        path.write_text("nm,amber\n" + "".join(f"{a!r},{b!r}\n" for a, b in zip(nm, v)))
        out = json.loads(subprocess.run([host, "spectrum", str(path), "--u-relative", "0.02", "--u-correlated", "0.05",
                                         "--json"], capture_output=True, text=True, check=True).stdout)["uncertainty"]
        for name in ("u_x", "u_y", "r_xy", "u_X", "u_Y", "u_Z", "u_wavelength", "u_purity", "wavelength_low",
                     "wavelength_high"):
            assert out[name] == float(getattr(u, name)), name
    with pytest.raises(ValueError, match="0 or more"):
        calcframe.dominant_wavelength_of_spectrum(nm, v, u_values=-v)
    with pytest.raises(ValueError, match="shape"):
        calcframe.dominant_wavelength_of_spectrum(nm, v, u_values=v[:5])
    with pytest.raises(ValueError, match="relative standard uncertainty"):
        calcframe.dominant_wavelength_of_spectrum(nm, v, u_correlated=-0.1)


def test_region_keyword_on_xyz_and_spectra_is_the_hosts_conformance(tmp_path):
    # X, Y, Z and spectra carry their conformance through region=, the numbers of calcframe.conformance of
    # their x, y, and of calcframe-host batch/spectrum --region.
    XYZ = np.array([[45.0, 20.0, 0.5], [30.0, 30.0, 30.0]])
    r = calcframe.dominant_wavelength_from_XYZ(XYZ, region="ece-r48/red")
    direct = calcframe.conformance(r.xy, "ece-r48/red")
    assert r.conformance.inside.tolist() == [True, False]
    assert r.conformance.margin_xy.tolist() == direct.margin_xy.tolist()
    assert calcframe.dominant_wavelength(XYZ[:, :2] / XYZ.sum(axis=1, keepdims=True)).conformance is None
    nm = np.arange(380.0, 781.0, 5.0)
    red = np.exp(-0.5 * ((nm - 630.0) / 8.0) ** 2)
    s = calcframe.dominant_wavelength_of_spectrum(nm, red, region="ece-r48/red")
    assert bool(s.conformance.inside) and str(s.conformance.nearest_edge) == "the spectral locus"
    uv = calcframe.dominant_wavelength_from_uv([0.5, 0.5], region="ece-r48/red")
    assert uv.conformance.margin_xy.tolist() == calcframe.conformance(calcframe.xy_from_uv([0.5, 0.5]),
                                                                      "ece-r48/red").margin_xy.tolist()
    host = os.environ.get("CALCFRAME_HOST")
    if host:
        path = tmp_path / "xyz.csv"
        path.write_text("X,Y,Z\n45,20,0.5\n30,30,30\n")
        rows = list(csv.DictReader(subprocess.run([host, "batch", str(path), "--region", "ece-r48/red"],
                                                  capture_output=True, text=True).stdout.splitlines()))
        assert [float(row["margin_xy"]) for row in rows] == r.conformance.margin_xy.tolist()
        assert [row["nearest_edge"] for row in rows] == r.conformance.nearest_edge.tolist()
        spectrum = tmp_path / "red.csv"
        spectrum.write_text("nm,red\n" + "".join(f"{a!r},{b!r}\n" for a, b in zip(nm, red)))
        import json
        out = json.loads(subprocess.run([host, "spectrum", str(spectrum), "--region", "ece-r48/red", "--json"],
                                        capture_output=True, text=True, check=True).stdout)
        assert out["region"]["marginXy"] == float(s.conformance.margin_xy)
    with pytest.raises(ValueError, match="2 degree"):
        calcframe.dominant_wavelength([0.6, 0.3], observer=10, region="ece-r48/red")


def test_diagram_draws_the_region_and_the_ellipse_as_the_host_does(tmp_path):
    # The same picture, byte for byte, as calcframe-host absolute --region --u-xy --svg and batch --region --svg.
    d = calcframe.diagram([0.58, 0.41], region="ece-r48/amber", u_xy=[0.0015, 0.0015], r_xy=0.3, coverage=0.9)
    assert "coverage-ellipse" in d.svg and "amber" in d.svg
    many = calcframe.diagram([[0.58, 0.41], [0.695, 0.304]], region="ece-r48/red")
    host = os.environ.get("CALCFRAME_HOST")
    if host:
        one = tmp_path / "one.svg"
        subprocess.run([host, "absolute", "0.58", "0.41", "--region", "ece-r48/amber", "--u-xy", "0.0015", "0.0015",
                        "--r-xy", "0.3", "--coverage", "0.9", "--svg", str(one)], check=True, capture_output=True)
        assert d.svg == one.read_text()
        rows, batch = tmp_path / "rows.csv", tmp_path / "batch.svg"
        rows.write_text("x,y\n0.58,0.41\n0.695,0.304\n")
        subprocess.run([host, "batch", str(rows), "--region", "ece-r48/red", "--svg", str(batch), "-o",
                        str(tmp_path / "out.csv")], check=True, capture_output=True)
        assert many.svg == batch.read_text()
        zoomed, framed = calcframe.diagram([0.58, 0.41], region="ece-r48/amber", zoom="region"), tmp_path / "zoom.svg"
        subprocess.run([host, "absolute", "0.58", "0.41", "--region", "ece-r48/amber", "--zoom", "region", "--svg",
                        str(framed)], check=True, capture_output=True)
        assert zoomed.svg == framed.read_text() and zoomed.svg != calcframe.diagram([0.58, 0.41],
                                                                                    region="ece-r48/amber").svg
    with pytest.raises(ValueError, match="zoom must be"):
        calcframe.diagram([0.58, 0.41], region="ece-r48/amber", zoom="all")
    with pytest.raises(ValueError, match="give region="):
        calcframe.diagram([0.58, 0.41], zoom="region")
    with pytest.raises(ValueError, match="unknown region"):
        calcframe.diagram([0.58, 0.41], region="ece-r48/blue")
    with pytest.raises(ValueError, match="2 degree"):
        calcframe.diagram([0.58, 0.41], observer=10, region="ece-r48/red")
    with pytest.raises(ValueError, match="standard uncertainties"):
        calcframe.diagram([0.58, 0.41], u_xy=[-1, 0.001])
