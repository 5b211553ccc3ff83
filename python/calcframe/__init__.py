"""Dominant wavelength, excitation and colorimetric purity for numpy arrays, exactly as the calcframe
plug-in computes them (the same engine, the same bits), vectorised and multithreaded.

    >>> import calcframe
    >>> r = calcframe.dominant_wavelength([0.45, 0.41], white="D65")
    >>> float(r.wavelength), float(r.purity)
    (583.857203035546, 61.060328499347804)

Wavelengths are in nm, negative for a complementary wavelength; purities are in percent.
"""
from __future__ import annotations

import enum
import os
import warnings
from dataclasses import dataclass, field
from typing import TYPE_CHECKING, Any, Generic, Literal, Optional, Sequence, Tuple, TypeVar, Union, overload

import numpy as np
import numpy.typing as npt

from . import _core
from ._version import __version__

if TYPE_CHECKING:  # only for the annotations: pandas and xarray are extras
    import pandas
    import xarray

_A = TypeVar("_A")  # the arrays a result holds: numpy's, or xarray's or dask's for their inputs
Arrays = npt.NDArray[Any]

__all__ = ["DominantWavelength", "Inverse", "WarningFlag", "dominant_wavelength", "dominant_wavelength_from_XYZ",
           "complementary_wavelength", "ComplementaryWavelength",
           "SpectrumResult", "tristimulus", "dominant_wavelength_of_spectrum",
           "dominant_wavelength_of_spectra", "invert", "reason", "white_names", "add_dominant_wavelength", "diagram", "Diagram", "__version__"]

Observer = Union[int, float, str]
"""A standard observer: 2 (CIE 1931) or 10 (CIE 1964), as a number (2, 10.0), as text ("10"), or by
colour-science's names ("CIE 1931 2 Degree Standard Observer"); anything else is a ValueError."""

White = Union[str, Sequence[float], npt.ArrayLike]
"""A white point: an illuminant name ("D65", see `white_names`), "E" (the plug-in's equal-energy white),
numbers as text ("95.047,100,108.883"), or numbers: two are a chromaticity (x, y), three tristimulus
values (X, Y, Z)."""

_NAMES = sorted({name for name, _, _ in _core.white_points()})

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

_Parsed = Tuple[int, Tuple[float, float, float], str]  # (white_select, (X, Y, Z), name) as the plug-in takes it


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

    def reasons(self) -> np.ndarray:
        """Each spectrum's reason for no result (its own fault, or the plug-in's), or its warnings ("" for a
        sound result), in calcframe-host's words, as an array of str of the result's shape.

        >>> import calcframe, numpy as np
        >>> nm = np.arange(380.0, 781.0, 5.0)
        >>> calcframe.dominant_wavelength_of_spectrum(nm, np.zeros_like(nm)).reasons().tolist()
        'emission without light the eye sees: the sum of S ybar over 360-830 nm is 0'
        """
        return np.array(self._texts, dtype=object).reshape(np.shape(self.status))


def _spectral(obj: Any) -> bool:
    """Whether `obj` is a spectrum object: it has `.wavelengths` and `.values` (colour-science's
    SpectralDistribution and MultiSpectralDistributions, duck-typed; no import of colour-science)."""
    return hasattr(obj, "wavelengths") and hasattr(obj, "values") and not isinstance(obj, np.ndarray)


def _spectrum_arrays(wavelengths: Any, values: Any) -> Tuple[np.ndarray, np.ndarray]:
    """(nm, values (..., n)) from arrays, or from a spectrum object whose values are in (wavelength, n)
    order, as MultiSpectralDistributions holds them."""
    if _spectral(wavelengths):
        if values is not None:
            raise TypeError("give a spectrum object alone, or wavelengths and values, not both")
        nm = _numbers(np.asarray(wavelengths.wavelengths), "wavelengths")
        held = _numbers(np.asarray(wavelengths.values), "values")
        if held.ndim == 2 and held.shape[0] != nm.size and held.shape[1] == nm.size:
            raise ValueError(f"the object's values are in (spectrum, wavelength) order, shape {held.shape}: a "
                             f"spectrum object holds them as (wavelength, spectrum), shape ({nm.size}, n); "
                             f"pass its values transposed (values.T)")
        return nm, (held if held.ndim == 1 else held.T)
    if values is None:
        raise TypeError("values are missing: give wavelengths and values, or one spectrum object "
                        "(with .wavelengths and .values)")
    return _numbers(wavelengths, "wavelengths"), _numbers(values, "values")


def _spectra(wavelengths: Any, values: Any, kind: str, illuminant: Any, observer: Any,
             white: Any, percent: bool, threads: Optional[int]) -> SpectrumResult:
    observer = _observer(observer)
    threads = _threads(threads)
    nm_array, value_array = _spectrum_arrays(wavelengths, values)
    nm = _doubles(nm_array)
    if nm.size == 0:
        raise ValueError("no wavelengths: a spectrum needs at least 2")
    v = np.asarray(value_array, dtype=np.float64)
    if v.ndim == 0 or v.shape[-1] != nm.size:
        hint = (f"; for values in (wavelength, spectrum) order, as colour-science's MultiSpectralDistributions "
                f"holds them, pass values.T") if v.ndim == 2 and v.shape[0] == nm.size else ""
        raise ValueError(f"values must have one value per wavelength on their last axis: shape (..., {nm.size}), "
                         f"not {v.shape}{hint}")
    if not isinstance(kind, str):
        raise ValueError(f'kind must be "emission", "reflectance" or "transmittance", not {kind!r}')
    own = None
    if isinstance(illuminant, str):
        name = illuminant
    else:  # the user's own illuminant: a spectrum object, or (wavelengths, powers)
        if _spectral(illuminant):
            own = (np.asarray(illuminant.wavelengths), np.asarray(illuminant.values))
            name = str(getattr(illuminant, "name", "") or "own illuminant")
        else:
            try:
                a, b = illuminant
            except (TypeError, ValueError):
                raise TypeError(f"illuminant must be a name, a spectrum object (.wavelengths, .values) or "
                                f"(wavelengths, powers), not {illuminant!r}") from None
            own, name = (np.asarray(a), np.asarray(b)), "own illuminant"
        own = (_doubles(_numbers(own[0], "illuminant wavelengths")), _doubles(_numbers(own[1], "illuminant powers")))
    parsed = None if white is None else _white(white, observer)
    shape = v.shape[:-1]
    d = _core.spectra(nm, np.ascontiguousarray(v).reshape(-1, nm.size), kind, name, observer,
                      bool(percent), parsed, threads, own)
    source = _Source(d["xy"], shape, observer, d["white"], threads, None)
    return SpectrumResult(d["wavelength"].reshape(shape), d["purity"].reshape(shape), d["sign"].reshape(shape),
                          d["status"].reshape(shape), source, None, XYZ=d["XYZ"].reshape(shape + (3,)),
                          white=d["white"][2], _texts=d["reasons"])


def tristimulus(wavelengths: Any, values: Optional[npt.ArrayLike] = None, *, kind: str = "emission",
                illuminant: Any = "D65", observer: Observer = 2, percent: bool = False,
                threads: Optional[int] = None) -> npt.NDArray[np.float64]:
    """Tristimulus values (X, Y, Z) of spectra, by the method of docs/spectra.md (CIE 015 sums at 1 nm over
    360-830 nm; the input interpolated to 1 nm by CIE 167's rules: as given, Sprague, or linear).

    Parameters
    ----------
    wavelengths : array_like, shape (n,), or a spectrum object
        nm, strictly rising or falling, shared by every spectrum. An object with `.wavelengths` and
        `.values` (colour-science's SpectralDistribution or MultiSpectralDistributions) stands for
        both, its values in (wavelength, spectrum) order.
    values : array_like, shape (..., n)
        Spectral power (emission), or reflectance / transmittance as fractions (in percent with
        `percent=True`); used as measured, below zero too.
    kind : {"emission", "reflectance", "transmittance"}
        Emission: X = 683.002 sum S xbar (cd/m2 for a spectral radiance in W/(sr m2 nm)). Otherwise
        X = 100 / sum(S ybar) * sum S R xbar under `illuminant` (Y of the perfect diffuser is 100).
    illuminant : str, a spectrum object, or (wavelengths, powers)
        A, C, D50, D55, D65, D75, FL1-FL12 (or F1-F12), E, the daylight series (D60, D93, "D5600");
        or the user's own illuminant as a spectrum, brought to 1 nm by the rule for samples, whose white
        is its own by the same sums.
    observer : {2, 10, "2", "10"}
    threads : int, optional
        Worker threads for many spectra (default: all cores); the result is the same for any count.

    Returns
    -------
    ndarray, shape (..., 3)
        NaN for a spectrum with a fault (see `dominant_wavelength_of_spectrum` for the reason).

    Examples
    --------
    >>> import calcframe, numpy as np
    >>> nm = np.arange(380.0, 781.0, 5.0)
    >>> calcframe.tristimulus(nm, np.ones_like(nm), kind="reflectance", illuminant="D65").round(4).tolist()
    [95.0471, 100.0, 108.8828]
    """
    return _spectra(wavelengths, values, kind, illuminant, observer, None, percent, threads).XYZ


def dominant_wavelength_of_spectrum(wavelengths: Any, values: Optional[npt.ArrayLike] = None, *,
                                    kind: str = "emission", illuminant: Any = "D65", observer: Observer = 2, white: Optional[White] = None,
                                    percent: bool = False, threads: Optional[int] = None) -> SpectrumResult:
    """Dominant wavelength and excitation purity of spectra, the host's `spectrum` command for arrays.

    The chromaticity is x = X / (X + Y + Z), y = Y / (X + Y + Z) of `tristimulus`; the white is E for an
    emission and the illuminant's own white (by the same sums) for a reflectance or transmittance, so a
    perfect reflector is "sample at the white point"; `white` overrides it. A spectrum with a fault
    (wavelengths not increasing, no overlap with 360-830 nm, a value not finite, a negative reflectance,
    no light, a black sample) has status 0, NaN and its reason.

    Returns
    -------
    SpectrumResult
        As `dominant_wavelength` (wavelength in nm, purity in percent, sign, status, the extras), plus
        `XYZ` (..., 3), `xy` (..., 2) and `white`.

    Examples
    --------
    >>> import calcframe, numpy as np
    >>> nm = np.arange(380.0, 781.0, 5.0)
    >>> red_glass = 0.05 + 0.9 / (1 + np.exp(-(nm - 600) / 10))
    >>> r = calcframe.dominant_wavelength_of_spectrum(nm, red_glass, kind="transmittance", illuminant="A")
    >>> float(r.wavelength.round(4)), float(r.purity.round(4)), r.white
    (612.8792, 85.7354, 'A')
    """
    return _spectra(wavelengths, values, kind, illuminant, observer, white, percent, threads)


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
        texts = _core.inverse_reasons(np.ascontiguousarray(codes, dtype=np.uint8).reshape(-1), observer)
        return np.array(texts, dtype=object).reshape(status.shape)


def reason(status: npt.ArrayLike) -> np.ndarray:
    """The text for each status value alone: "" for 1 (a result), the possible causes for 0 and -1. A
    result's `reasons()` names each element's actual cause."""
    codes = np.asarray(status)
    return np.vectorize(lambda s: _core.status_text(int(s)), otypes=[object])(codes)


def white_names() -> list[str]:
    """The illuminants `white` accepts by name, E included."""
    return list(_NAMES)


def _threads(threads: Optional[int]) -> int:
    if threads is None:
        return os.cpu_count() or 1
    if isinstance(threads, bool) or not isinstance(threads, (int, np.integer)):
        raise TypeError(f"threads must be a whole number or None, not {threads!r}")
    if not 1 <= threads <= _MOST_THREADS:
        raise ValueError(f"threads must be a whole number from 1 to {_MOST_THREADS}, not {threads}")
    return int(threads)


_MOST_THREADS = 256  # as the host's --threads


def _observer(observer: Any) -> int:
    """2 or 10 from 2, 10, "2" or "10" (numbers equal to them too: 10.0), or colour-science's names "CIE 1931 2
    Degree Standard Observer" and "CIE 1964 10 Degree Standard Observer"."""
    if isinstance(observer, str):
        degrees = _core.parse_observer(observer)
        if degrees is not None:
            return int(degrees)
    elif not isinstance(observer, bool) and isinstance(observer, (int, float, np.integer, np.floating)) \
            and observer in (2, 10):
        return int(observer)
    raise ValueError(f'observer must be 2 (CIE 1931) or 10 (CIE 1964), as a number, as text "2" or "10", or '
                     f'"CIE 1931 2 Degree Standard Observer" / "CIE 1964 10 Degree Standard Observer", not {observer!r}')


def _white(white: Any, observer: int) -> _Parsed:
    """(white_select, (X, Y, Z), name) as the plug-in takes a white."""
    if white is None:
        raise TypeError('white must be a name ("E", "D65", see white_names()), a chromaticity (x, y) or '
                        'tristimulus values (X, Y, Z), not None')
    if isinstance(white, str):
        select, xyz, name = _core.parse_white(white, observer)  # the host's own reading: a name or numbers
        return select, xyz, name
    if isinstance(white, tuple) and len(white) == 3 and isinstance(white[1], tuple):
        return white  # already read: (white_select, (X, Y, Z), name)
    try:
        values = [float(v) for v in np.asarray(white, dtype=np.float64).reshape(-1)]
    except (TypeError, ValueError):
        raise TypeError(f"white must be a name, a chromaticity (x, y) or tristimulus values (X, Y, Z), "
                        f"not {white!r}") from None
    if len(values) not in (2, 3):
        raise ValueError(f"white must be a chromaticity (x, y) or tristimulus values (X, Y, Z): 2 or 3 numbers, "
                         f"not {len(values)}")
    select, xyz, name = _core.white_numbers(values, ",".join(f"{v:g}" for v in values), observer)
    return select, xyz, name


def _numbers(values: Any, what: str) -> np.ndarray:
    try:
        array = np.asarray(values)
    except ValueError:  # lists of mixed lengths
        raise ValueError(f"{what} must be a rectangular array of numbers (lists of one length each), not "
                         f"lists of mixed lengths") from None
    if array.dtype.kind not in "biuf":
        raise TypeError(f"{what} must be numeric, not an array of {array.dtype}")
    return array


def _doubles(array: np.ndarray) -> np.ndarray:
    """C-ordered float64, flat: one copy at most, whatever the dtype and strides."""
    return np.ascontiguousarray(array, dtype=np.float64).reshape(-1)


def _points(values: Any, what: str, size: int) -> np.ndarray:
    array = _numbers(values, what)
    names = "(x, y)" if size == 2 else "(X, Y, Z)"
    if array.ndim == 0 or array.shape[-1] != size:
        hint = ("; for tristimulus values (X, Y, Z) use dominant_wavelength_from_XYZ, and for xyY data take "
                "the chromaticity with [..., :2]") if size == 2 and array.ndim and array.shape[-1] == 3 else ""
        raise ValueError(f"{what} must have {names} on its last axis: shape (..., {size}), not {array.shape}{hint}")
    return array


def _unmasked(values: Any, size: int) -> Tuple[Any, Optional[np.ndarray]]:
    """A numpy masked array's data with NaN where it is masked, and the mask per point (any component
    masked masks the point); other input as it is, and None."""
    if not np.ma.isMaskedArray(values):
        return values, None
    data = np.ma.getdata(values).astype(np.float64, copy=True)
    mask = np.ma.getmaskarray(values)
    data[mask] = np.nan
    return data, mask.any(axis=-1) if size > 1 else mask


def _masked(result: "DominantWavelength[Any]", mask: Optional[np.ndarray]) -> "DominantWavelength[Any]":
    """The result with status 0 and every field masked where the input was (numpy.ma in, numpy.ma out)."""
    if mask is None:
        return result
    status = np.where(mask, np.int8(0), result.status).astype(np.int8)
    fields = [np.ma.masked_array(getattr(result, f), mask=mask) for f in ("wavelength", "purity", "sign")]
    return DominantWavelength(*fields, np.ma.masked_array(status, mask=mask), result._source, result._extras,
                              np.asarray(mask).reshape(-1))


def _is_data_array(value: Any) -> bool:
    return type(value).__module__.startswith("xarray.") and hasattr(value, "dims")


@overload
def dominant_wavelength(xy: "xarray.DataArray", white: White = "E", observer: Observer = 2, *,
                        threads: Optional[int] = None, dim: Optional[str] = None) -> "DominantWavelength[xarray.DataArray]": ...


@overload
def dominant_wavelength(xy: npt.ArrayLike, white: White = "E", observer: Observer = 2, *,
                        threads: Optional[int] = None, dim: Optional[str] = None) -> "DominantWavelength[Arrays]": ...


def dominant_wavelength(xy: Union[npt.ArrayLike, "xarray.DataArray"], white: White = "E", observer: Observer = 2, *,
                        threads: Optional[int] = None, dim: Optional[str] = None) -> "DominantWavelength[Any]":
    """Dominant (or complementary, negative) wavelength and excitation purity of chromaticities.

    Parameters
    ----------
    xy : array_like, shape (..., 2)
        Chromaticities (x, y) on the last axis; any numeric dtype and layout. An xarray DataArray gives
        DataArrays (dims and coordinates kept, a dask-backed one stays lazy); its (x, y) dimension is
        `dim`, or the one of size 2 (the last, if several).
    white : str or sequence of float
        "E" (the plug-in's equal-energy white), an illuminant name (see `white_names`), a chromaticity
        (x, y) or tristimulus values (X, Y, Z).
    observer : {2, 10, "2", "10"}
        2 for the CIE 1931 2° observer, 10 for the CIE 1964 10° observer.
    threads : int, optional
        Worker threads for large arrays (default: all cores); the result is the same for any count.
    dim : str, optional
        For a DataArray: the dimension that holds (x, y).

    Returns
    -------
    DominantWavelength
        wavelength (nm, negative for a complementary wavelength), excitation purity (percent), sign (+1 / -1) and status
        (1, or 0 where the plug-in gives no result: NaN in the others); on first use warning,
        xy_wl, xy_cw and colorimetric_purity.

    Examples
    --------
    >>> import calcframe
    >>> r = calcframe.dominant_wavelength([[0.45, 0.41], [0.30, 0.20]], white=(0.3127, 0.329))
    >>> r.wavelength.round(6).tolist(), r.sign.tolist(), r.status.tolist()
    ([583.856738, -555.998541], [1.0, -1.0], [1, 1])
    >>> r.colorimetric_purity.round(6).tolist()
    [68.757638, 13.401291]
    >>> r.xy_wl.round(6).tolist()  # where the ray leaves the diagram: the purple line for the second
    [[0.53754, 0.461644], [0.285882, 0.056598]]
    >>> r.xy_cw.round(6).tolist()  # the wavelength's locus point
    [[0.53754, 0.461644], [0.344503, 0.652038]]
    """
    if _is_data_array(xy):
        from . import _xarray
        return _xarray.forward(xy, 2, dim, white, observer, threads)
    observer = _observer(observer)
    parsed = _white(white, observer)
    select, (X, Y, Z), _ = parsed
    threads = _threads(threads)
    xy, mask = _unmasked(xy, 2)
    array = _points(xy, "xy", 2)
    shape = array.shape[:-1]
    flat = _doubles(array).reshape(-1, 2)
    wavelength, purity, sign, status = _core.dominant_wavelength(flat, observer, select, X, Y, Z, threads)
    return _masked(DominantWavelength(wavelength.reshape(shape), purity.reshape(shape), sign.reshape(shape),
                                      status.reshape(shape), _Source(flat, shape, observer, parsed, threads, None)),
                   mask)


@overload
def dominant_wavelength_from_XYZ(XYZ: "xarray.DataArray", white: White = "E", observer: Observer = 2, *,
                                 threads: Optional[int] = None, dim: Optional[str] = None) -> "DominantWavelength[xarray.DataArray]": ...


@overload
def dominant_wavelength_from_XYZ(XYZ: npt.ArrayLike, white: White = "E", observer: Observer = 2, *,
                                 threads: Optional[int] = None, dim: Optional[str] = None) -> "DominantWavelength[Arrays]": ...


def dominant_wavelength_from_XYZ(XYZ: Union[npt.ArrayLike, "xarray.DataArray"], white: White = "E", observer: Observer = 2, *,
                                 threads: Optional[int] = None, dim: Optional[str] = None) -> "DominantWavelength[Any]":
    """`dominant_wavelength` of tristimulus values: x = X / (X + Y + Z), y = Y / (X + Y + Z), as
    calcframe-host's batch reads X, Y, Z columns; a sample whose X + Y + Z is not positive has no
    chromaticity (status 0, NaN). The chromaticities are the result's `xy`.

    Parameters
    ----------
    XYZ : array_like, shape (..., 3)
        Tristimulus values (X, Y, Z) on the last axis (any scale). A DataArray as in
        `dominant_wavelength`, its (X, Y, Z) dimension `dim` or the one of size 3.
    white, observer, threads, dim
        As in `dominant_wavelength`.

    Returns
    -------
    DominantWavelength
        As `dominant_wavelength`'s, with the chromaticities in `xy`.

    Examples
    --------
    >>> import calcframe
    >>> r = calcframe.dominant_wavelength_from_XYZ([[20.0, 15.0, 10.0], [0.0, 0.0, 0.0]], white="D65")
    >>> r.xy[0].round(6).tolist(), r.wavelength.round(6).tolist(), r.status.tolist()
    ([0.444444, 0.333333], [608.056728, nan], [1, 0])
    >>> r.reasons()[1]
    'sample without a chromaticity: X + Y + Z is not positive'
    """
    if _is_data_array(XYZ):
        from . import _xarray
        return _xarray.forward(XYZ, 3, dim, white, observer, threads)
    observer = _observer(observer)
    parsed = _white(white, observer)
    select, (X, Y, Z), _ = parsed
    threads = _threads(threads)
    XYZ, mask = _unmasked(XYZ, 3)
    array = _points(XYZ, "XYZ", 3)
    shape = array.shape[:-1]
    flat = _doubles(array).reshape(-1, 3)
    xy, wavelength, purity, sign, status, none = _core.dominant_wavelength_xyz(flat, observer, select, X, Y, Z,
                                                                               threads)
    return _masked(DominantWavelength(wavelength.reshape(shape), purity.reshape(shape), sign.reshape(shape),
                                      status.reshape(shape), _Source(xy, shape, observer, parsed, threads, none)),
                   mask)


def invert(wavelength: npt.ArrayLike, purity: npt.ArrayLike, place3: Union[White, Observer, None] = None,
           place4: Optional[Observer] = None, /, *, white: White = "E", observer: Observer = 2,
           threads: Optional[int] = None) -> "Inverse[Arrays]":
    """The chromaticity (x, y) with a given dominant wavelength and excitation purity.

    Parameters
    ----------
    wavelength : array_like
        Signed wavelengths in nm: negative for a complementary wavelength. 360 nm to 699 nm (2°) or
        701 nm (10°).
    purity : array_like
        Excitation purities in percent, 0 to 120 (above 100: beyond the locus). Broadcast against
        `wavelength`. Purities all between 0 and 1 draw a UserWarning: 0.5 means 0.5 %, not 50 %.
    white : str or sequence of float
        As in `dominant_wavelength`, in the same place: the third argument, or `white=`. An observer
        there (a number, or text that is one: 10, "10") is the observer, as the third argument was
        before version 1.1, so `invert(580, 50, 10, white="D65")` works as it did.
    observer : {2, 10, "2", "10"}
        The fourth argument, or `observer=`.
    threads : int, optional

    The point is the one whose forward result, by the plug-in's own calculation under that white, is
    the wavelength and purity asked for (docs/inverse.md): status 1 only where `dominant_wavelength`
    of it gives them back within 1e-9 nm and 1e-9 %.

    Returns
    -------
    Inverse
        xy (..., 2) and status (1 for a point, -1 out of range or without such a point).

    Examples
    --------
    >>> import calcframe
    >>> calcframe.invert(-563.716722028, 46.268695053).xy.round(9).tolist()
    [0.3, 0.2]
    >>> back = calcframe.invert(583.854698, 56.0, white="D65")
    >>> r = calcframe.dominant_wavelength(back.xy, white="D65")
    >>> round(float(r.wavelength), 6), round(float(r.purity), 6)
    (583.854698, 56.0)
    """
    if place3 is not None:
        number = not isinstance(place3, bool) and isinstance(place3, (int, float, np.integer, np.floating))
        if number or (isinstance(place3, str) and _core.parse_observer(place3) is not None):
            observer = place3  # invert(wavelength, purity, observer): the order before 1.1
        else:
            white = place3
    if place4 is not None:
        observer = place4
    observer = _observer(observer)
    threads = _threads(threads)
    w, p = np.broadcast_arrays(_numbers(wavelength, "wavelength"), _numbers(purity, "purity"))
    finite = p[np.isfinite(p)]
    if finite.size and np.all(finite <= 1.0) and np.any(finite > 0.0):
        warnings.warn("purity is in percent: every purity here is at most 1, which is at most 1 %; for 50 % "
                      "write 50", UserWarning, stacklevel=2)
    return _invert(w, p, observer, _white(white, observer), threads)


def _invert(w: np.ndarray, p: np.ndarray, observer: int, parsed: _Parsed, threads: int) -> "Inverse[Arrays]":
    shape = w.shape
    select, (X, Y, Z), _ = parsed
    xy, status, codes = _core.invert_under(_doubles(w), _doubles(p), observer, select, X, Y, Z, threads)
    return Inverse(xy.reshape(shape + (2,)), status.reshape(shape), (codes.reshape(shape), observer))


def _invert_quietly(wavelength: np.ndarray, purity: np.ndarray, observer: int, parsed: _Parsed) -> "Inverse[Arrays]":
    """`invert` of one block of a dask array: checked inputs, one thread, no warning."""
    w, p = np.broadcast_arrays(np.asarray(wavelength), np.asarray(purity))
    return _invert(w, p, observer, parsed, 1)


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


def complementary_wavelength(xy: npt.ArrayLike, white: White = "E", observer: Observer = 2, *,
                             threads: Optional[int] = None) -> ComplementaryWavelength:
    """The complementary wavelength of samples: the wavelength of the locus point on the ray from the
    sample through the white (colour-science's `complementary_wavelength`).

    It is `dominant_wavelength` of the sample reflected through the white, w + (w - xy): the same
    construction in the opposite direction, by the plug-in's own calculation. A sample on the purple
    side of the white gets the magnitude of the complementary wavelength `dominant_wavelength` gives
    (``complementary_wavelength(s).wavelength == -dominant_wavelength(s).wavelength``); a sample whose
    opposite direction lies in the purple sector gets a negative number, minus its own dominant
    wavelength, as colour-science gives it.

    Examples
    --------
    >>> import calcframe
    >>> r = calcframe.complementary_wavelength([[0.45, 0.41], [0.30, 0.20], [0.25, 0.60]], white="D65")
    >>> r.wavelength.round(6).tolist(), r.sign.tolist()
    ([484.151709, 556.009288, -537.442825], [1.0, 1.0, -1.0])
    """
    observer = _observer(observer)
    parsed = _white(white, observer)
    array = _points(_unmasked(xy, 2)[0], "xy", 2).astype(np.float64)
    select, (X, Y, Z), _ = parsed
    w = np.array([1 / 3, 1 / 3]) if select == 0 else np.array([X, Y]) / ((X + Y) + Z)
    reflected = dominant_wavelength(w + (w - array), white=parsed, observer=observer, threads=threads)
    return ComplementaryWavelength(reflected.wavelength, reflected.sign, reflected.status, reflected.xy_wl,
                                   reflected.xy_cw, reflected)


def add_dominant_wavelength(frame: "pandas.DataFrame", x: str = "x", y: str = "y", *, observer: Observer = 2,
                            white: White = "E", observer_column: Optional[str] = "observer",
                            white_column: Optional[str] = "white",
                            threads: Optional[int] = None) -> "pandas.DataFrame":
    """A copy of a pandas DataFrame with wavelength, purity, sign and status columns appended.

    As the CSV batch does, optional per-row `observer` (2 or 10) and `white` (a name or "X,Y,Z") columns
    override `observer` and `white` where they hold a value. No column of the frame is dropped or
    overwritten: an earlier call's four result columns at the frame's end are replaced, and where another
    column has a result's name (an instrument's "Status", any case) the result is written as
    "calcframe_status", with a UserWarning.
    """
    import pandas as pd

    if not isinstance(frame, pd.DataFrame):
        raise TypeError(f"add_dominant_wavelength takes a pandas DataFrame with {x!r} and {y!r} columns, not a "
                        f"{type(frame).__name__}; for arrays use dominant_wavelength")
    for column in (x, y):
        if column not in frame.columns:
            raise KeyError(f"the DataFrame has no column {column!r}")
        if list(frame.columns).count(column) > 1:
            raise ValueError(f"the DataFrame has {list(frame.columns).count(column)} columns named {column!r}: "
                             f"one column each for x and y is wanted; rename the others")
    if x == y:
        raise ValueError(f"x and y name the same column {x!r}: one column cannot be both")
    block = ["wavelength", "purity", "sign", "status"]
    out = frame.copy()
    if [str(c) for c in frame.columns[-4:]] == block or [str(c) for c in frame.columns[-4:]] == [f"calcframe_{b}" for b in block]:
        out = out.iloc[:, :-4].copy()  # an earlier call's results: replaced
    kept = {str(c).strip().lower() for c in out.columns}
    names = {b: (f"calcframe_{b}" if b in kept else b) for b in block}
    renamed = [n for b, n in names.items() if n != b]
    if renamed:
        warnings.warn(f"the DataFrame's own columns are kept; calcframe's results of those names are written as "
                      f"{', '.join(renamed)}", UserWarning, stacklevel=2)
    n = len(frame)
    results = {"wavelength": np.full(n, np.nan), "purity": np.full(n, np.nan), "sign": np.full(n, np.nan),
               "status": np.zeros(n, dtype=np.int8)}
    xy = np.column_stack([frame[x].to_numpy(dtype=np.float64), frame[y].to_numpy(dtype=np.float64)])

    def per_row(column: Optional[str], default: Any) -> list:
        if column is None or column not in frame.columns:
            return [default] * n
        return [default if (v is None or (isinstance(v, float) and np.isnan(v)) or str(v).strip() == "") else v
                for v in frame[column].tolist()]

    def white_key(w: Any, o: int) -> Any:
        return _white(w, o) if isinstance(w, str) else w  # a text as the batch's white column reads it

    observers = [_observer(o) for o in per_row(observer_column, observer)]
    groups: dict = {}
    for i, (o, w) in enumerate(zip(observers, per_row(white_column, white))):
        groups.setdefault((o, white_key(w, o)), []).append(i)
    for (o, w), rows in groups.items():
        index = np.asarray(rows)
        r = dominant_wavelength(xy[index], white=w, observer=o, threads=threads)
        for name in results:
            results[name][index] = getattr(r, name)
    for name, values in results.items():
        out[names[name]] = pd.Series(values, index=frame.index)
    return out


def _wavelength_label(label: Any) -> Optional[float]:
    """A column label that is a wavelength: a number, or text that reads as one ("380", " 380.5 ")."""
    if isinstance(label, bool):
        return None
    if isinstance(label, (int, float, np.integer, np.floating)):
        return float(label)
    if isinstance(label, str):
        try:
            return float(label.strip())
        except ValueError:
            return None
    return None


def _wavelengths_column(values: np.ndarray) -> bool:
    """Numbers that read as wavelengths: all above 0 and at most 100000 nm, rising or falling throughout,
    one at least in 360-830 nm."""
    v = np.asarray(values)
    if v.dtype.kind not in "iuf" or v.size < 2 or not np.isfinite(v).all():
        return False
    d = np.diff(v.astype(np.float64))
    return bool(((d > 0).all() or (d < 0).all()) and (v > 0).all() and (v <= 100000).all()
                and ((v >= 360) & (v <= 830)).any())


def _frame_layouts(frame: "pandas.DataFrame", at: list) -> list:
    """Every way the frame reads: "wide" (two or more labels are wavelengths), "index" (the index, not
    pandas' default 0, 1, 2, ..., holds wavelengths), "long" (a named first column of wavelengths)."""
    import pandas as pd

    found = []
    if sum(v is not None for v in at) >= 2:
        found.append("wide")
    default = isinstance(frame.index, pd.RangeIndex) and frame.index.start == 0 and frame.index.step == 1
    if not default and _wavelengths_column(frame.index.to_numpy()):
        found.append("index")
    if frame.shape[1] >= 2 and at[0] is None and _wavelengths_column(frame.iloc[:, 0].to_numpy()):
        found.append("long")
    return found


def dominant_wavelength_of_spectra(frame: Any, *, layout: Optional[str] = None,
                                   kind: str = "emission", illuminant: Any = "D65", observer: Observer = 2,
                                   white: Optional[White] = None, percent: bool = False,
                                   threads: Optional[int] = None) -> "pandas.DataFrame":
    """The results of the spectra in a pandas DataFrame, one row per spectrum, as `calcframe-host spectrum`
    writes them: the identifiers, white, X, Y, Z, x, y, wavelength (nm), purity (%), sign, status, reason.

    `layout` "wide": one spectrum a row, the columns whose labels are wavelengths (numbers, or text that
    reads as one) hold its values and the others are identifiers kept in the result; "long": the first
    column holds the wavelengths in nm and each further column is a spectrum named by its label;
    "index": the index holds the wavelengths and each column is a spectrum (colour-science's
    `MultiSpectralDistributions.to_dataframe()`). Without `layout` the frame's layout is the one it reads
    as; a frame that reads as more than one (or none) is a ValueError naming them, never a guess. A
    spectrum object (`.wavelengths`, `.values` in (wavelength, spectrum) order, `.labels`) is read as it is.

    Examples
    --------
    >>> import calcframe, numpy as np
    >>> import pandas as pd
    >>> nm = np.arange(380.0, 781.0, 5.0)
    >>> long = pd.DataFrame({"nm": nm, "red glass": 0.05 + 0.9 / (1 + np.exp(-(nm - 600) / 10))})
    >>> calcframe.dominant_wavelength_of_spectra(long, kind="transmittance", illuminant="A")[
    ...     ["spectrum", "white", "wavelength", "status"]].round(4).to_dict("records")
    [{'spectrum': 'red glass', 'white': 'A', 'wavelength': 612.8792, 'status': 1}]
    """
    import pandas as pd

    if _spectral(frame):  # a spectrum object: its wavelengths, its spectra named by their labels
        nm, values = _spectrum_arrays(frame, None)
        values = np.atleast_2d(values)
        labels = list(getattr(frame, "labels", None) or [getattr(frame, "name", "spectrum")])
        ids = pd.DataFrame({"spectrum": [str(c) for c in labels][:values.shape[0]]})
        frame = None
    else:
        if not isinstance(frame, pd.DataFrame):
            raise TypeError(f"dominant_wavelength_of_spectra takes a pandas DataFrame or a spectrum object, not a "
                            f"{type(frame).__name__}")
        if layout not in (None, "long", "wide", "index"):
            raise ValueError(f'layout must be "long", "wide" or "index", not {layout!r}')
        labels = list(frame.columns)
        at = [_wavelength_label(c) for c in labels]
        readings = _frame_layouts(frame, at) if layout is None else [layout]
        if len(readings) != 1:
            found = " and ".join(readings) if readings else "none"
            raise ValueError(f"the frame's layout is not certain (it reads as {found}): say which with layout= "
                             f'"wide" (a spectrum a row, wavelengths as column labels), "long" (wavelengths in '
                             f'the first column) or "index" (wavelengths in the index, a spectrum a column, as '
                             f"colour-science's to_dataframe() writes them)")
        if readings[0] == "wide":
            columns = [c for c, v in zip(labels, at) if v is not None]
            if len(columns) < 2:
                raise ValueError("a wide frame needs two or more columns labelled with wavelengths (nm)")
            nm = np.array([v for v in at if v is not None])
            values = frame[columns].to_numpy(dtype=np.float64)
            ids = frame[[c for c, v in zip(labels, at) if v is None]].reset_index(drop=True)
            if ids.shape[1] == 0:
                ids = pd.DataFrame({"spectrum": frame.index.to_list()})
        elif readings[0] == "index":
            nm = frame.index.to_numpy(dtype=np.float64)
            values = frame.to_numpy(dtype=np.float64).T
            ids = pd.DataFrame({"spectrum": [str(c) for c in labels]})
        else:
            if len(labels) < 2:
                raise ValueError("a long frame has the wavelengths (nm) in its first column and a spectrum in "
                                 "each further column")
            nm = frame[labels[0]].to_numpy(dtype=np.float64)
            values = frame[labels[1:]].to_numpy(dtype=np.float64).T
            ids = pd.DataFrame({"spectrum": [str(c) for c in labels[1:]]})
    r = dominant_wavelength_of_spectrum(nm, values, kind=kind, illuminant=illuminant, observer=observer,
                                        white=white, percent=percent, threads=threads)
    out = ids.copy()
    out["white"] = r.white
    for k, name in enumerate("XYZ"):
        out[name] = r.XYZ[:, k]
    out["x"], out["y"] = r.xy[:, 0], r.xy[:, 1]
    out["wavelength"], out["purity"], out["sign"], out["status"] = r.wavelength, r.purity, r.sign, r.status
    out["reason"] = r.reasons()
    return out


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
            fill: Optional[Literal["colours", "grey", "none"]] = None) -> Diagram:
    """One sample (shape (2,)) as its construction, or many (shape (..., 2)) as a batch of dots (beyond
    20 000 rows, their density), the same picture as calcframe-host --svg with the same options.

    width, height : the picture's size in px (default 806 wide; one alone keeps the aspect).
    font_scale : every text's size, 0.5 to 2. legend : "right" (or True), "below", or "none" (or False).
    fill : inside the locus, "colours" (a sample's default), "grey" (a batch's) or "none".
    """
    if fill not in (None, "colours", "grey", "none"):
        raise ValueError(f'fill must be "colours", "grey" or "none", not {fill!r}')
    if not 0.5 <= float(font_scale) <= 2.0:
        raise ValueError(f"font_scale must be 0.5 to 2, not {font_scale!r}")
    if legend not in (True, False, "right", "below", "none"):
        raise ValueError(f'legend must be "right", "below" or "none", not {legend!r}')
    place = "right" if legend is True else "none" if legend is False else legend
    options = (float(width or 0), float(height or 0), float(font_scale), place, fill or "")
    observer = _observer(observer)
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
