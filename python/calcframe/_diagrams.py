"""Chromaticity diagrams for notebooks: the host's pictures."""
from __future__ import annotations

import enum
import math
import os
import warnings
from dataclasses import dataclass, field
from typing import TYPE_CHECKING, Any, Generic, Literal, Optional, Sequence, Tuple, TypeVar, Union, overload

import numpy as np
import numpy.typing as npt

from . import _core

if TYPE_CHECKING:  # only for the annotations: pandas and xarray are extras
    import pandas
    import xarray

from ._forward import dominant_wavelength, dominant_wavelength_from_XYZ
from ._inputs import Observer, White, _doubles, _numbers, _observer, _white
from ._results import reason


class Diagram:
    """A chromaticity diagram for notebooks: the same picture as calcframe-host --svg."""

    def __init__(self, svg: str):
        self.svg = svg

    def _repr_svg_(self) -> str:
        return self.svg

    def save(self, path: str) -> None:
        """Writes the diagram as an SVG file at `path`, whole or not at all: to a temporary file beside
        it, flushed to the disk, then renamed over it (an existing file keeps its contents on failure)."""
        import tempfile
        folder = os.path.dirname(os.path.abspath(path))
        fd, temporary = tempfile.mkstemp(prefix="." + os.path.basename(path) + ".", dir=folder)
        try:
            with os.fdopen(fd, "w", encoding="utf-8") as f:
                f.write(self.svg)
                f.flush()
                os.fsync(f.fileno())
            if os.path.exists(path):
                os.chmod(temporary, os.stat(path).st_mode & 0o7777)
            else:
                umask = os.umask(0)
                os.umask(umask)
                os.chmod(temporary, 0o666 & ~umask)
            os.replace(temporary, path)
        except BaseException:
            if os.path.exists(temporary):
                os.unlink(temporary)
            raise


def diagram(xy: npt.ArrayLike, white: White = "E", observer: Observer = 2, *, width: Optional[float] = None,
            height: Optional[float] = None, font_scale: float = 1.0,
            legend: Union[bool, Literal["right", "below", "none"]] = True,
            fill: Optional[Literal["colours", "grey", "none"]] = None, region: Optional[str] = None,
            u_xy: Any = None, r_xy: float = 0.0, coverage: float = 0.95,
            zoom: Optional[Literal["region"]] = None) -> Diagram:
    """One sample (shape (2,)) as its construction, or many (shape (..., 2)) as a batch of dots (beyond
    20 000 rows, their density), the same picture as calcframe-host --svg with the same options.

    width, height : the picture's size in px (default 806 wide; one alone keeps the aspect).
    font_scale : every text's size, 0.5 to 2. legend : "right" (or True), "below", or "none" (or False).
    fill : inside the locus, "colours" (a sample's default), "grey" (a batch's) or "none".
    region : "SET/REGION", its outline drawn with its name (2° observer), as --region draws it.
    u_xy, r_xy, coverage : for one sample, u(x), u(y), their correlation and the coverage probability:
        the coverage ellipse, as --u-xy draws it.
    zoom : "region" frames the region (with a tenth of its size around) instead of the whole
        diagram, as --zoom region does.
    """
    if fill not in (None, "colours", "grey", "none"):
        raise ValueError(f'fill must be "colours", "grey" or "none", not {fill!r}')
    if not 0.5 <= float(font_scale) <= 2.0:
        raise ValueError(f"font_scale must be 0.5 to 2, not {font_scale!r}")
    if legend not in (True, False, "right", "below", "none"):
        raise ValueError(f'legend must be "right", "below" or "none", not {legend!r}')
    place = "right" if legend is True else "none" if legend is False else legend
    if zoom not in (None, "region"):
        raise ValueError(f'zoom must be "region" or None, not {zoom!r}')
    if zoom is not None and region is None:
        raise ValueError('zoom="region" frames the region drawn: give region="SET/REGION"')
    observer = _observer(observer)
    if region is not None and observer != 2:
        raise ValueError("region= takes the CIE 1931 2 degree observer, as the regulations give their regions")
    ellipse = (0.0, 0.0, 0.0, 0.0)
    if u_xy is not None:
        ux, uy = (float(v) for v in np.asarray(u_xy, dtype=np.float64).reshape(2))
        if not (ux >= 0 and uy >= 0 and -1 <= float(r_xy) <= 1):
            raise ValueError("u_xy takes two standard uncertainties of 0 or more and r_xy a correlation from -1 to 1")
        if not 0 < float(coverage) < 1:
            raise ValueError(f"coverage must be a probability between 0 and 1, not {coverage!r}")
        ellipse = (ux * ux, uy * uy, float(r_xy) * ux * uy, math.sqrt(-2.0 * math.log(1.0 - float(coverage))))
    options = (float(width or 0), float(height or 0), float(font_scale), place, fill or "", region or "", *ellipse,
               zoom is not None, float(coverage))
    select, (X, Y, Z), name = _white(white, observer)
    array = _numbers(xy, "xy")
    r = dominant_wavelength(array, white=white, observer=observer)
    if array.shape == (2,):
        status = int(r.status)
        text = str(r.reasons())  # the reason, or the warning, as the host's caption gives it
        invalid = _core.invalid
        values = [float(v) if status == 1 else invalid for v in (r.wavelength, r.purity, r.sign)]
        return Diagram(_core.sample_svg(observer, select, X, Y, Z, name, float(array[0]), float(array[1]), status,
                                        *values, text, options))
    flat = _doubles(array).reshape(-1, 2)
    return Diagram(_core.batch_svg(observer, select, X, Y, Z, name, flat, r.status.reshape(-1),
                                   r.wavelength.reshape(-1), r.purity.reshape(-1), r.sign.reshape(-1), options))
