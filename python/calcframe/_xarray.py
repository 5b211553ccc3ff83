"""xarray in, xarray out: the results as DataArrays with the input's other dimensions and coordinates,
computed by one function per block (a dask-backed DataArray stays lazy; all fields share one graph)."""
from __future__ import annotations

from typing import Any, Optional

import numpy as np

import calcframe

# The fields of one block's result, in the order the block function stacks them.
_FIELDS = ("wavelength", "purity", "sign", "status", "warning", "colorimetric_purity",
           "xy_wl_x", "xy_wl_y", "xy_cw_x", "xy_cw_y", "x", "y", "locus_x", "locus_y", "purple_x", "purple_y", "fault")
_STACK = "calcframe_field"


def _component_dim(array: Any, size: int, dim: Optional[str]) -> str:
    what = "(x, y)" if size == 2 else "(X, Y, Z)"
    if dim is not None:
        if dim not in array.dims:
            raise ValueError(f"dim {dim!r} is not a dimension of the DataArray {tuple(array.dims)}")
        if array.sizes[dim] != size:
            raise ValueError(f"dim {dim!r} has size {array.sizes[dim]}, but {what} needs {size}")
        return dim
    candidates = [d for d in array.dims if array.sizes[d] == size]
    if not candidates:
        raise ValueError(f"the DataArray has no dimension of size {size} for {what}: name it with dim=")
    return candidates[-1]


def _faults(r: "calcframe.DominantWavelength[Any]", size: int) -> np.ndarray:
    """A tristimulus sample's reason code for no chromaticity (0 for one; always 0 for xy input)."""
    codes = r._source.no_chromaticity if size == 3 and r._source is not None else None
    return np.zeros(np.shape(r.status), np.float64) if codes is None else codes.astype(np.float64)


def _block(values: np.ndarray, size: int, parsed: Any, observer: int) -> np.ndarray:
    """The whole result of one block (the component axis last) as one float array, fields last."""
    flat = values.reshape(-1, size)
    if size == 2:
        r = calcframe.dominant_wavelength(flat, white=parsed, observer=observer, threads=1)
    else:
        r = calcframe.dominant_wavelength_from_XYZ(flat, white=parsed, observer=observer, threads=1)
    stacked = np.stack([r.wavelength, r.purity, r.sign, r.status.astype(np.float64), r.warning.astype(np.float64),
                        r.colorimetric_purity, r.xy_wl[:, 0], r.xy_wl[:, 1], r.xy_cw[:, 0], r.xy_cw[:, 1],
                        r.xy[:, 0], r.xy[:, 1], r.locus_point[:, 0], r.locus_point[:, 1],
                        r.purple_line_point[:, 0], r.purple_line_point[:, 1], _faults(r, size)], axis=-1)
    return stacked.reshape(values.shape[:-1] + (len(_FIELDS),))


def forward(array: Any, size: int, dim: Optional[str], white: Any, observer: Any,
            threads: Optional[int]) -> "calcframe.DominantWavelength[Any]":
    import xarray as xr

    observer = calcframe._observer(observer)
    parsed = calcframe._white(white, observer)  # a bad white fails here, not in a block
    component = _component_dim(array, size, dim)
    stacked = xr.apply_ufunc(
        _block, array, kwargs={"size": size, "parsed": parsed, "observer": observer},
        input_core_dims=[[component]], output_core_dims=[[_STACK]], dask="parallelized",
        output_dtypes=[np.float64], dask_gufunc_kwargs={"output_sizes": {_STACK: len(_FIELDS)},
                                                       "allow_rechunk": True})

    def one(name: str, dtype: Any = None) -> Any:
        field = stacked.isel({_STACK: _FIELDS.index(name)}, drop=True)
        field = field if dtype is None else field.astype(dtype)
        return field.rename(name)

    def point(x: str, y: str, name: str) -> Any:
        both = stacked.isel({_STACK: [_FIELDS.index(x), _FIELDS.index(y)]}).rename({_STACK: component})
        both = both.drop_vars([c for c in both.coords if component in both[c].dims], errors="ignore")
        return both.assign_coords({component: ["x", "y"]}).rename(name)

    extras = {"warning": one("warning", np.uint8), "colorimetric_purity": one("colorimetric_purity"),
              "xy_wl": point("xy_wl_x", "xy_wl_y", "xy_wl"), "xy_cw": point("xy_cw_x", "xy_cw_y", "xy_cw"),
              "xy": point("x", "y", "xy"), "locus_point": point("locus_x", "locus_y", "locus_point"),
              "purple_line_point": point("purple_x", "purple_y", "purple_line_point"),
              "_faults": one("fault"), "_conditions": (observer, parsed, size == 3)}
    return calcframe.DominantWavelength(one("wavelength"), one("purity"), one("sign"), one("status", np.int8),
                                        None, extras)


def to_dataset(result: "calcframe.DominantWavelength[Any]") -> Any:
    """All fields of a DataArray result as one Dataset: `.compute()` on it runs every block once."""
    import xarray as xr

    fields = {name: getattr(result, name) for name in ("wavelength", "purity", "sign", "status", "warning",
                                                         "colorimetric_purity", "xy_wl", "xy_cw", "locus_point",
                                                         "purple_line_point")}
    return xr.Dataset(fields)
