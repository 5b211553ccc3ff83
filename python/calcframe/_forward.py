"""Chromaticities to dominant and complementary wavelengths, and the inverse."""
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

from ._inputs import (Arrays, Observer, White, _Parsed, _doubles, _invert_places, _is_data_array, _numbers,
                      _observer, _points, _threads, _unmasked, _white)
from ._results import ComplementaryWavelength, DominantWavelength, Inverse, _masked, _Source, _with_region


@overload
def dominant_wavelength(xy: "xarray.DataArray", white: White = "E", observer: Observer = 2, *,
                        threads: Optional[int] = None, dim: Optional[str] = None, region: Optional[str] = None) -> "DominantWavelength[xarray.DataArray]": ...


@overload
def dominant_wavelength(xy: npt.ArrayLike, white: White = "E", observer: Observer = 2, *,
                        threads: Optional[int] = None, dim: Optional[str] = None, region: Optional[str] = None) -> "DominantWavelength[Arrays]": ...


def _no_region_for_data_arrays(region: Optional[str]) -> None:
    if region is not None:
        raise TypeError("region= takes numpy input; for a DataArray, call calcframe.conformance(result.xy.values, "
                        "region)")


def dominant_wavelength(xy: Union[npt.ArrayLike, "xarray.DataArray"], white: White = "E", observer: Observer = 2, *,
                        threads: Optional[int] = None, dim: Optional[str] = None, region: Optional[str] = None) -> "DominantWavelength[Any]":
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
    region : str, optional
        "SET/REGION" (see `regions`): the result's `conformance` then holds the samples' conformance to it
        (inside, margin_xy, margin_uv, nearest_edge), as `calcframe-host --region` gives it. Numpy input,
        2° observer.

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
        _no_region_for_data_arrays(region)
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
    return _with_region(_masked(DominantWavelength(wavelength.reshape(shape), purity.reshape(shape),
                                                   sign.reshape(shape), status.reshape(shape),
                                                   _Source(flat, shape, observer, parsed, threads, None)), mask),
                        region)


@overload
def dominant_wavelength_from_XYZ(XYZ: "xarray.DataArray", white: White = "E", observer: Observer = 2, *,
                                 threads: Optional[int] = None, dim: Optional[str] = None, region: Optional[str] = None) -> "DominantWavelength[xarray.DataArray]": ...


@overload
def dominant_wavelength_from_XYZ(XYZ: npt.ArrayLike, white: White = "E", observer: Observer = 2, *,
                                 threads: Optional[int] = None, dim: Optional[str] = None, region: Optional[str] = None) -> "DominantWavelength[Arrays]": ...


def dominant_wavelength_from_XYZ(XYZ: Union[npt.ArrayLike, "xarray.DataArray"], white: White = "E", observer: Observer = 2, *,
                                 threads: Optional[int] = None, dim: Optional[str] = None, region: Optional[str] = None) -> "DominantWavelength[Any]":
    """`dominant_wavelength` of tristimulus values: x = X / (X + Y + Z), y = Y / (X + Y + Z), as
    calcframe-host's batch reads X, Y, Z columns; a sample whose X + Y + Z is not positive has no
    chromaticity (status 0, NaN). The chromaticities are the result's `xy`.

    Parameters
    ----------
    XYZ : array_like, shape (..., 3)
        Tristimulus values (X, Y, Z) on the last axis (any scale). A DataArray as in
        `dominant_wavelength`, its (X, Y, Z) dimension `dim` or the one of size 3.
    white, observer, threads, dim, region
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
        _no_region_for_data_arrays(region)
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
    return _with_region(_masked(DominantWavelength(wavelength.reshape(shape), purity.reshape(shape),
                                                   sign.reshape(shape), status.reshape(shape),
                                                   _Source(xy, shape, observer, parsed, threads, none)), mask),
                        region)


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
    white, observer = _invert_places(place3, place4, white, observer)
    observer = _observer(observer)
    threads = _threads(threads)
    (wavelength, wavelength_mask), (purity, purity_mask) = _unmasked(wavelength, 1), _unmasked(purity, 1)
    w, p = np.broadcast_arrays(_numbers(wavelength, "wavelength"), _numbers(purity, "purity"))
    finite = p[np.isfinite(p)]
    if finite.size and np.all(finite <= 1.0) and np.any(finite > 0.0):
        warnings.warn("purity is in percent: every purity here is at most 1, which is at most 1 %; for 50 % "
                      "write 50", UserWarning, stacklevel=2)
    result = _invert(w, p, observer, _white(white, observer), threads)
    if wavelength_mask is None and purity_mask is None:
        return result
    mask = np.zeros(w.shape, dtype=bool)  # masked where either input was (numpy.ma in, numpy.ma out)
    for m in (wavelength_mask, purity_mask):
        if m is not None:
            mask |= np.broadcast_to(m, w.shape)
    codes, code_observer = result._inputs
    codes = np.where(mask, np.uint8(255), codes)  # 255: masked, as the reasons say
    status = np.ma.masked_array(np.where(mask, np.int8(0), result.status).astype(np.int8), mask=mask)
    xy = np.ma.masked_array(result.xy, mask=np.broadcast_to(mask[..., None], result.xy.shape))
    return Inverse(xy, status, (codes, code_observer))


def _invert(w: np.ndarray, p: np.ndarray, observer: int, parsed: _Parsed, threads: int) -> "Inverse[Arrays]":
    shape = w.shape
    select, (X, Y, Z), _ = parsed
    xy, status, codes = _core.invert_under(_doubles(w), _doubles(p), observer, select, X, Y, Z, threads)
    return Inverse(xy.reshape(shape + (2,)), status.reshape(shape), (codes.reshape(shape), observer))


def _invert_quietly(wavelength: np.ndarray, purity: np.ndarray, observer: int, parsed: _Parsed) -> "Inverse[Arrays]":
    """`invert` of one block of a dask array: checked inputs, one thread, no warning."""
    w, p = np.broadcast_arrays(np.asarray(wavelength), np.asarray(purity))
    return _invert(w, p, observer, parsed, 1)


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


def dominant_wavelength_from_uv(uv: npt.ArrayLike, white: White = "E", observer: Observer = 2, *,
                                threads: Optional[int] = None, region: Optional[str] = None) -> "DominantWavelength[Any]":
    """`dominant_wavelength` of CIE 1976 u', v' (shape (..., 2)), read as x, y by `xy_from_uv`.

    >>> import calcframe
    >>> r = calcframe.dominant_wavelength_from_uv([0.2506, 0.5406])
    >>> round(float(r.wavelength), 3)
    580.02
    """
    from ._regions import xy_from_uv
    return dominant_wavelength(xy_from_uv(uv), white, observer, threads=threads, region=region)
