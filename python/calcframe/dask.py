"""calcframe's functions for dask arrays: computed block by block where the data lives, so that an
image mosaic or a table larger than one machine runs on a dask.distributed cluster unchanged."""
from __future__ import annotations

from typing import Any

import dask.array as da
import numpy as np

import calcframe

__all__ = ["dominant_wavelength", "invert"]


def _forward_block(block: np.ndarray, white: Any, observer: int) -> np.ndarray:
    r = calcframe.dominant_wavelength(block, white=white, observer=observer, threads=1)
    return np.stack([r.wavelength, r.purity, r.sign, r.status.astype(np.float64)], axis=-1)


def dominant_wavelength(xy: da.Array, white: Any = "E", observer: int = 2) -> calcframe.DominantWavelength:
    """As calcframe.dominant_wavelength, lazily: each field is a dask array of xy's shape without its
    last axis. Each block is computed once, by one worker, on one thread."""
    calcframe._observer(observer)
    parsed = calcframe._white(white, observer)  # a bad white fails here, not on the workers
    if xy.ndim == 0 or xy.shape[-1] != 2:
        raise ValueError(f"xy must have (x, y) on its last axis: shape (..., 2), not {xy.shape}")
    xy = xy.rechunk({xy.ndim - 1: 2})
    stacked = da.map_blocks(_forward_block, xy, white, observer, dtype=np.float64,
                            chunks=xy.chunks[:-1] + ((4,),))
    return calcframe.DominantWavelength(stacked[..., 0], stacked[..., 1], stacked[..., 2],
                                        stacked[..., 3].astype(np.int8), (xy, observer, parsed))


def _inverse_block(wavelength: np.ndarray, purity: np.ndarray, observer: int) -> np.ndarray:
    r = calcframe.invert(wavelength, purity, observer=observer, threads=1)
    return np.concatenate([r.xy, r.status.astype(np.float64)[..., None]], axis=-1)


def invert(wavelength: Any, purity: Any, observer: int = 2) -> calcframe.Inverse:
    """As calcframe.invert, lazily, for dask arrays (or anything dask can broadcast)."""
    calcframe._observer(observer)
    w, p = da.broadcast_arrays(da.asarray(wavelength), da.asarray(purity))
    p = p.rechunk(w.chunks)
    stacked = da.map_blocks(_inverse_block, w, p, observer, dtype=np.float64, new_axis=w.ndim,
                            chunks=w.chunks + ((3,),))
    return calcframe.Inverse(stacked[..., :2], stacked[..., 2].astype(np.int8))
