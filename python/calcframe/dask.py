"""calcframe's functions for dask arrays: computed block by block where the data lives, so that an
image mosaic or a table larger than one machine runs on a dask.distributed cluster unchanged.

Each block's whole result (every field, the extras too) is one task; the fields are views of it, so
`result.compute()` (or `dask.compute(result.wavelength, result.purity)`) runs each block once.
"""
from __future__ import annotations

from typing import Any

import dask.array as da
import numpy as np
from dask.base import tokenize

import calcframe
from calcframe._xarray import _FIELDS, _block

__all__ = ["dominant_wavelength", "dominant_wavelength_from_XYZ", "invert"]


def _dask_points(values: Any, what: str, size: int) -> da.Array:
    if isinstance(values, da.Array):
        array = values
    elif isinstance(values, np.ndarray) or np.isscalar(values) or isinstance(values, (list, tuple)):
        array = da.from_array(np.asarray(values))  # numpy in: wrapped, in dask's own chunks
    else:
        raise TypeError(f"{what} must be a dask array or a numpy array, not {type(values).__name__}; for an "
                        f"xarray DataArray use calcframe.dominant_wavelength, which keeps it lazy")
    names = "(x, y)" if size == 2 else "(X, Y, Z)"
    if array.ndim == 0 or array.shape[-1] != size:
        raise ValueError(f"{what} must have {names} on its last axis: shape (..., {size}), not {array.shape}")
    if array.dtype.kind not in "biuf":
        raise TypeError(f"{what} must be numeric, not an array of {array.dtype}")
    return array.rechunk({array.ndim - 1: size})


def _forward(values: Any, size: int, white: Any, observer: Any) -> "calcframe.DominantWavelength[da.Array]":
    observer = calcframe._observer(observer)
    parsed = calcframe._white(white, observer)  # a bad white fails here, not on the workers
    what = "xy" if size == 2 else "XYZ"
    array = _dask_points(values, what, size)
    name = "calcframe-dominant-wavelength-" + tokenize(array, size, parsed, observer)
    stacked = da.map_blocks(_block, array, size, parsed, observer, dtype=np.float64, name=name,
                            chunks=array.chunks[:-1] + ((len(_FIELDS),),))

    def one(field: str) -> da.Array:
        return stacked[..., _FIELDS.index(field)]

    def point(x: str, y: str) -> da.Array:
        return stacked[..., [_FIELDS.index(x), _FIELDS.index(y)]]

    extras = {"warning": one("warning").astype(np.uint8), "colorimetric_purity": one("colorimetric_purity"),
              "xy_wl": point("xy_wl_x", "xy_wl_y"), "xy_cw": point("xy_cw_x", "xy_cw_y"), "xy": point("x", "y"),
              "locus_point": point("locus_x", "locus_y"), "purple_line_point": point("purple_x", "purple_y"),
              "_faults": one("fault"), "_conditions": (observer, parsed, size == 3)}
    return calcframe.DominantWavelength(one("wavelength"), one("purity"), one("sign"),
                                        one("status").astype(np.int8), None, extras)


def dominant_wavelength(xy: Any, white: Any = "E", observer: Any = 2) -> "calcframe.DominantWavelength[da.Array]":
    """As `calcframe.dominant_wavelength`, lazily: each field is a dask array of xy's shape without its
    last axis. A numpy array is wrapped. Each block is computed once, by one worker, on one thread."""
    return _forward(xy, 2, white, observer)


def dominant_wavelength_from_XYZ(XYZ: Any, white: Any = "E", observer: Any = 2) -> "calcframe.DominantWavelength[da.Array]":
    """As `calcframe.dominant_wavelength_from_XYZ`, lazily."""
    return _forward(XYZ, 3, white, observer)


def _inverse_block(wavelength: np.ndarray, purity: np.ndarray, observer: int, white: Any) -> np.ndarray:
    with np.errstate(all="ignore"):
        r = calcframe._invert_quietly(wavelength, purity, observer, white)
    return np.concatenate([r.xy, r.status.astype(np.float64)[..., None]], axis=-1)


def invert(wavelength: Any, purity: Any, place3: Any = None, place4: Any = None, /, *, white: Any = "E",
           observer: Any = 2) -> "calcframe.Inverse[da.Array]":
    """As `calcframe.invert`, lazily, for dask arrays (or anything dask can broadcast); the same
    arguments in the same places (an observer in white's place is the observer, as before 1.1)."""
    white, observer = calcframe._inputs._invert_places(place3, place4, white, observer)
    observer = calcframe._observer(observer)
    parsed = calcframe._white(white, observer)
    w, p = da.broadcast_arrays(da.asarray(wavelength), da.asarray(purity))
    p = p.rechunk(w.chunks)
    stacked = da.map_blocks(_inverse_block, w, p, observer, parsed, dtype=np.float64, new_axis=w.ndim,
                            chunks=w.chunks + ((3,),))
    return calcframe.Inverse(stacked[..., :2], stacked[..., 2].astype(np.int8))
