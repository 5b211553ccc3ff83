"""What the functions give: the result classes, their extras and reasons, and the warning bits."""
from __future__ import annotations

import enum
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

from ._inputs import Arrays, _A, _Parsed


class WarningFlag(enum.IntFlag):
    """Placeholder docstring, set below."""

    WHITE_OUTSIDE = 1
    WAVELENGTH_OUTSIDE = 2
    PURITY_ABOVE_100 = 4
    SAMPLE_OUTSIDE = 8
    KINDS_DIFFER = 16


WarningFlag.__doc__ = """The bits of `DominantWavelength.warning`: why a result the plug-in returns as a success
belongs to no real colour. WHITE_OUTSIDE: the white lies outside the spectral locus; WAVELENGTH_OUTSIDE:
the wavelength lies outside the locus's 360 to 701 nm; PURITY_ABOVE_100: the sample lies outside the
convex hull of the locus's tabulated points and the purple line, where no real colour is (purity above
100 %); SAMPLE_OUTSIDE: the same with a purity not above 100 % (a white outside the locus);
KINDS_DIFFER is for differences of two results. A purity above 100 % between the tabulated 1-nm
polyline and its hull (a narrow-band LED: the polyline is not convex) is a real colour: no bit, and
`reasons()` says "beyond the tabulated locus (where it is not convex); a real colour"."""


@dataclass(frozen=True)
class _Source:
    """What a result was computed from, for its extras and reasons: flat arrays."""

    xy: np.ndarray                          # (n, 2) float64
    shape: Tuple[int, ...]                  # the result's shape
    observer: int
    white: _Parsed
    threads: int
    no_chromaticity: Optional[np.ndarray]   # (n,) uint8 reason codes (0: a chromaticity), for XYZ input


@dataclass(frozen=True)
class DominantWavelength(Generic[_A]):
    """The results of `dominant_wavelength` and `dominant_wavelength_from_XYZ`, each of the input's shape
    without its last axis (points: with a last axis of 2).

    Attributes
    ----------
    wavelength : ndarray of float64
        Dominant wavelength in nm; for a sample on the purple side of the white, the complementary
        wavelength, negative. NaN where ``status != 1``.
    purity : ndarray of float64
        Excitation purity in percent: the sample's distance from the white as a share of the distance
        to the locus (or the purple line) along the same ray; above 100 outside the locus.
    sign : ndarray of float64
        +1 for a dominant, -1 for a complementary wavelength.
    status : ndarray of int8
        The plug-in's status: 1 for a result, 0 for none (see `reasons`).

    The properties `warning`, `xy_wl`, `xy_cw` (colour-science's meanings), `locus_point`,
    `purple_line_point` and `colorimetric_purity` are computed, all at once, when one is first read.
    """

    wavelength: _A
    purity: _A
    sign: _A
    status: _A
    _source: Optional[_Source] = field(default=None, repr=False, compare=False)
    _extras: Optional[dict] = field(default=None, repr=False, compare=False)
    _mask: Optional[np.ndarray] = field(default=None, repr=False, compare=False)  # flat: masked input points
    #: with region="SET/REGION": the samples' Conformance to it (inside, margin_xy, margin_uv, nearest_edge)
    conformance: Any = None

    def _extra(self, name: str) -> Any:
        if self._extras is None:
            src = self._source
            if src is None:
                raise ValueError("this result was made without its inputs: it has no extras")
            select, (X, Y, Z), _ = src.white
            flat = {f: np.ascontiguousarray(np.asarray(getattr(self, f)).reshape(-1))
                    for f in ("wavelength", "purity", "sign", "status")}
            warning, locus, purple, colorimetric = _core.extras(
                src.xy, src.observer, select, X, Y, Z, flat["wavelength"], flat["purity"], flat["sign"],
                flat["status"], src.threads)
            locus = locus.reshape(src.shape + (2,))
            purple = purple.reshape(src.shape + (2,))
            complementary = (np.asarray(self.sign).reshape(src.shape) < 0)[..., None]
            object.__setattr__(self, "_extras", {
                "warning": warning.reshape(src.shape), "locus_point": locus, "purple_line_point": purple,
                # colour-science's meanings: the ray's first crossing of the closed diagram, and the
                # complementary (opposite) direction's locus point, the same as the first for a dominant one
                "xy_wl": np.where(complementary, purple, locus), "xy_cw": locus,
                "colorimetric_purity": colorimetric.reshape(src.shape),
                "xy": src.xy.reshape(src.shape + (2,))})
        assert self._extras is not None
        value = self._extras[name]
        if self._mask is not None and self._source is not None:  # masked where the input was
            mask = self._mask.reshape(self._source.shape)
            value = np.ma.masked_array(value, mask=np.broadcast_to(mask[..., None], value.shape) if
                                       value.ndim > mask.ndim else mask)
        return value

    @property
    def warning(self) -> _A:
        """`WarningFlag` bits per sample, 0 for a sound result (and for no result: see `reasons`)."""
        return self._extra("warning")

    @property
    def xy_wl(self) -> _A:
        """Shape (..., 2), as colour-science's `dominant_wavelength` gives it: where the ray from the white
        through the sample leaves the diagram, that is `locus_point` for a dominant result and
        `purple_line_point` for a complementary one. NaN without a result."""
        return self._extra("xy_wl")

    @property
    def xy_cw(self) -> _A:
        """Shape (..., 2), as colour-science's `dominant_wavelength` gives it: the locus point of the
        wavelength, which for a complementary result lies on the ray's opposite direction; for a dominant
        result the same point as `xy_wl`. This is `locus_point` in both cases. NaN without a result."""
        return self._extra("xy_cw")

    @property
    def locus_point(self) -> _A:
        """Shape (..., 2): the point of the spectral locus whose wavelength is the result's, where the line
        from the white through the sample (for a complementary result, its opposite direction) crosses
        the locus chord between the two 1-nm points that bracket the wavelength. For white E this is
        ``invert(abs(wavelength), 100)`` (to rounding). NaN without a result."""
        return self._extra("locus_point")

    @property
    def purple_line_point(self) -> _A:
        """Shape (..., 2): for a complementary result, where the ray from the white through the sample
        crosses the purple line; NaN for a dominant result and without one."""
        return self._extra("purple_line_point")

    @property
    def colorimetric_purity(self) -> _A:
        """Colorimetric purity in percent (CIE 015): p_c = p_e * y_d / y, with p_e the excitation purity,
        y the sample's y and y_d the y of `locus_point` for a dominant wavelength, of `purple_line_point`
        for a complementary one (of `xy_wl` in both cases). NaN without a result."""
        return self._extra("colorimetric_purity")

    @property
    def xy(self) -> _A:
        """Shape (..., 2): the chromaticities the results are for (from X, Y, Z: x = X / (X + Y + Z),
        y = Y / (X + Y + Z); NaN where that sum is not positive)."""
        return self._extra("xy")

    def compute(self) -> "DominantWavelength[Any]":
        """A lazy result (from `calcframe.dask`, or of a dask-backed DataArray) with every field computed,
        in one pass over the blocks; an eager result as it is."""
        fields = ("wavelength", "purity", "sign", "status")
        extras = dict(self._extras or {})
        values = [getattr(self, f) for f in fields] + list(extras.values())
        if not any(hasattr(v, "dask") for v in values):
            return self
        import dask

        done = dask.compute(*values)
        return DominantWavelength(*done[:4], self._source, dict(zip(extras, done[4:])), self._mask)

    def reasons(self) -> np.ndarray:
        """Each sample's reason for no result, or its warnings for a result no real colour has ("" for a
        sound result), in calcframe-host's words, as an array of str of the result's shape.

        >>> import calcframe
        >>> calcframe.dominant_wavelength([[1/3, 1/3], [0.65, 0.75]]).reasons().tolist()
        ['sample at the white point', 'sample outside the spectral locus (purity above 100 %)']
        """
        src = self._source
        if src is None:
            return self._lazy_reasons()
        select, (X, Y, Z), name = src.white
        texts = _core.explain(src.xy, src.observer, select, X, Y, Z, name, src.no_chromaticity)
        if self._mask is not None:
            texts = ["masked" if m else t for t, m in zip(texts, self._mask)]
        return np.array(texts, dtype=object).reshape(np.shape(self.status))

    def _lazy_reasons(self) -> np.ndarray:
        """The reasons of an xarray or dask result: the numpy path's, sample by sample, from its
        chromaticities (computed) and the conditions it was made under."""
        lazy = (self._extras or {}).get("_conditions")
        if lazy is None:
            return reason(self.status)
        observer, parsed, from_xyz = lazy
        xy = np.asarray(self._extras["xy"] if not hasattr(self._extras["xy"], "compute") else self._extras["xy"].compute())
        faults = np.asarray(self._extras["_faults"].compute() if hasattr(self._extras["_faults"], "compute")
                            else self._extras["_faults"]).astype(np.uint8).reshape(-1) if from_xyz else None
        flat = np.ascontiguousarray(xy, dtype=np.float64).reshape(-1, 2)
        select, (X, Y, Z), name = parsed
        texts = _core.explain(flat, observer, select, X, Y, Z, name, faults)
        return np.array(texts, dtype=object).reshape(np.shape(xy)[:-1])


@dataclass(frozen=True)
class SpectrumResult(DominantWavelength[Arrays]):
    """A `DominantWavelength` of spectra, with their tristimulus values `XYZ` (..., 3) and the white the
    results are for (`white`: its name); `reasons()` names a spectrum's own faults too."""

    XYZ: npt.NDArray[np.float64] = field(default=None)  # type: ignore[assignment]
    white: str = ""
    _texts: Any = field(default=None, repr=False, compare=False)
    #: with u_values= or u_correlated=: a SpectrumUncertainty (docs/uncertainty.md); else None
    uncertainty: Any = None

    def reasons(self) -> np.ndarray:
        """Each spectrum's reason for no result (its own fault, or the plug-in's), or its warnings ("" for a
        sound result), in calcframe-host's words, as an array of str of the result's shape.

        >>> import calcframe, numpy as np
        >>> nm = np.arange(380.0, 781.0, 5.0)
        >>> calcframe.dominant_wavelength_of_spectrum(nm, np.zeros_like(nm)).reasons().tolist()
        'emission without light the eye sees: the sum of S ybar over 360-830 nm is 0'
        """
        return np.array(self._texts, dtype=object).reshape(np.shape(self.status))


@dataclass(frozen=True)
class Inverse(Generic[_A]):
    """The results of `invert`.

    Attributes
    ----------
    xy : ndarray of float64, shape (..., 2)
        The chromaticity (x, y) with the wavelength and purity asked for; NaN where ``status != 1``.
    status : ndarray of int8
        1 for a point; -1 for input out of range (wavelength magnitude outside 360 nm to the observer's
        last, purity outside 0 to 120 %) or a wavelength without such a point (a complementary one off
        the purple side); 0 when the plug-in could not build its table.
    """

    xy: _A
    status: _A
    _inputs: Any = field(default=None, repr=False, compare=False)  # (reason codes, observer)

    def reasons(self) -> np.ndarray:
        """Each element's reason for its status, in calcframe-host's words ("" for a point), as an array
        of str of the status's shape.

        >>> import calcframe
        >>> calcframe.invert([580, 800, -600], 50).reasons().tolist()
        ['', 'wavelength outside 360 to 699 nm', 'complementary wavelength whose point is not on the purple side of the white']
        """
        if self._inputs is None:
            return reason(self.status)
        codes, observer = self._inputs
        status = np.asarray(self.status)
        flat = np.ascontiguousarray(codes, dtype=np.uint8).reshape(-1)
        texts = _core.inverse_reasons(np.where(flat == 255, 0, flat).astype(np.uint8), observer)
        texts = ["masked" if c == 255 else t for t, c in zip(texts, flat)]
        return np.array(texts, dtype=object).reshape(status.shape)


def reason(status: npt.ArrayLike) -> np.ndarray:
    """The text for each status value alone: "" for 1 (a result), the possible causes for 0 and -1. A
    result's `reasons()` names each element's actual cause."""
    codes = np.asarray(status)
    return np.vectorize(lambda s: _core.status_text(int(s)), otypes=[object])(codes)


def _with_region(result: Any, region: Optional[str]) -> Any:
    """`result` with its samples' conformance to `region` (none asked: as it is), as calcframe-host's
    --region gives it; refused for the 10 degree observer, whose x, y the regions are not drawn in."""
    if region is None:
        return result
    if result._source is not None and result._source.observer != 2:
        raise ValueError("region= takes CIE 1931 2 degree chromaticities, as the regulations give their regions; "
                         "observer=10 gives other coordinates")
    import dataclasses
    from ._regions import conformance
    return dataclasses.replace(result, conformance=conformance(result.xy, region))


def _masked(result: "DominantWavelength[Any]", mask: Optional[np.ndarray]) -> "DominantWavelength[Any]":
    """The result with status 0 and every field masked where the input was (numpy.ma in, numpy.ma out)."""
    if mask is None:
        return result
    status = np.where(mask, np.int8(0), result.status).astype(np.int8)
    fields = [np.ma.masked_array(getattr(result, f), mask=mask) for f in ("wavelength", "purity", "sign")]
    return DominantWavelength(*fields, np.ma.masked_array(status, mask=mask), result._source, result._extras,
                              np.asarray(mask).reshape(-1))


@dataclass(frozen=True)
class ComplementaryWavelength:
    """The result of `complementary_wavelength`, each of the input's shape without its last axis.

    Attributes
    ----------
    wavelength : ndarray of float64
        The wavelength (nm) of the locus point on the ray from the sample through the white; negative
        where that ray meets the purple line instead (then its magnitude is the sample's own dominant
        wavelength), as colour-science's `complementary_wavelength` writes it. NaN where ``status != 1``.
    sign : ndarray of float64
        +1 where the ray meets the spectral locus, -1 where it meets the purple line.
    status : ndarray of int8
        1 for a result, 0 for none (see `reasons`).
    xy_wl, xy_cw : ndarray of float64, shape (..., 2)
        As colour-science's: where the ray from the sample through the white leaves the diagram, and the
        locus point of the wavelength.
    """

    wavelength: npt.NDArray[np.float64]
    sign: npt.NDArray[np.float64]
    status: npt.NDArray[np.int8]
    xy_wl: npt.NDArray[np.float64]
    xy_cw: npt.NDArray[np.float64]
    _reflected: Any = field(default=None, repr=False, compare=False)

    def reasons(self) -> np.ndarray:
        """Each sample's reason for no result ("" for a result), in calcframe-host's words.

        >>> import calcframe
        >>> calcframe.complementary_wavelength([[1 / 3, 1 / 3], [0.45, 0.41]]).reasons().tolist()
        ['sample at the white point', '']
        """
        texts = self._reflected.reasons()
        return np.where(np.asarray(self.status) == 1, "", texts).astype(object)
