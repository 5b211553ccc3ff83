"""The diagrams draw alike in another renderer: every label comes out dark on light in CairoSVG too
(a halo drawn over its own text, as CSS paint-order left it in renderers that lack it, would hide it)."""
import re

import numpy as np
import pytest

import calcframe

LABEL = re.compile(r'<text id="[^"]*-label-\d+" x="([\d.]+)" y="([\d.]+)" font-size="([\d.]+)"'
                   r'( text-anchor="middle")?[^>]*>([^<]*)</text>')


def darkest_per_label(svg):
    cairosvg = pytest.importorskip("cairosvg")
    from cairosvg.parser import Tree
    from cairosvg.surface import PNGSurface

    surface = PNGSurface(Tree(bytestring=svg.encode()), None, 96).cairo
    surface.flush()
    w, h, stride = surface.get_width(), surface.get_height(), surface.get_stride()
    pixels = np.frombuffer(bytes(surface.get_data()), dtype=np.uint8).reshape(h, stride // 4, 4)[:, :w, :3]
    grey = pixels.astype(np.int32).mean(axis=2)
    found = []
    for x, y, size, middle, text in LABEL.findall(svg):
        x, y, size = float(x), float(y), float(size)
        width = 0.55 * size * len(text)
        x0 = x - width / 2 if middle else x
        box = grey[max(0, int(y - 0.75 * size)):int(y + 0.15 * size) + 1, max(0, int(x0)):int(x0 + width) + 1]
        found.append((text, int(box.min()) if box.size else 255))
    assert cairosvg  # the import is the renderer
    return found


@pytest.mark.parametrize("make", [
    lambda: calcframe.diagram([0.45, 0.41], white="D65"),
    lambda: calcframe.diagram([0.30, 0.20]),
    lambda: calcframe.diagram([3.0, 3.0]),
    lambda: calcframe.diagram(np.random.default_rng(2).uniform(0, 0.8, size=(500, 2))),
], ids=["dominant", "complementary", "outside", "batch"])
def test_every_label_is_dark_in_cairosvg(make):
    labels = darkest_per_label(make()._repr_svg_())
    assert len(labels) > 20
    light = [(text, value) for text, value in labels if value > 150]
    assert light == [], light


def test_the_drawing_options_are_the_hosts(tmp_path):
    import os
    import subprocess
    host = os.environ.get("CALCFRAME_HOST")
    if not host:
        pytest.skip("CALCFRAME_HOST is not set")
    d = calcframe.diagram([0.30, 0.20], white="D65", width=640, font_scale=1.2, legend=False, fill="grey")
    run = subprocess.run([host, "absolute", "0.3", "0.2", "--white", "D65", "--svg", str(tmp_path / "h.svg"),
                          "--width", "640", "--font-scale", "1.2", "--no-legend", "--fill", "grey"],
                         capture_output=True, text=True)
    assert run.returncode == 0, run.stderr
    assert d._repr_svg_() == (tmp_path / "h.svg").read_text(encoding="utf-8")
    assert 'width="640"' in d._repr_svg_() and "<image" not in d._repr_svg_()
    with pytest.raises(ValueError, match="fill must be"):
        calcframe.diagram([0.3, 0.2], fill="purple")
