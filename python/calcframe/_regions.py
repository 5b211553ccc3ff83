"""Conformance of chromaticities to signal-colour regions (docs/conformance.md): ECE R48, COLREG 1972
and 14 CFR 25.1397, in CIE 1931 2° x, y; the one implementation the host's --region and --classify use."""
from __future__ import annotations

from dataclasses import dataclass
from typing import Any, List, NamedTuple

import numpy as np
import numpy.typing as npt

from . import _core
from ._inputs import _doubles, _points, _unmasked


class RegionInfo(NamedTuple):
    """One region of `regions()`."""
    id: str          # "SET/REGION", as `region=` takes it
    set: str         # "ece-r48"
    name: str        # "red"
    title: str       # what the set is
    source: str      # where its definitions come from
    edges: List[str]  # the edges' names, in order around the region


def regions() -> list[RegionInfo]:
    """The signal-colour regions `conformance` and `classify` know, set by set."""
    return [RegionInfo(f"{s}/{n}", s, n, t, src, list(e)) for s, n, t, src, e in _core.regions()]


@dataclass(frozen=True)
class Conformance:
    """Where chromaticities lie against one region: arrays of the input's shape without its last axis.

    inside is True within the region or on its boundary; margin_xy and margin_uv are the signed distances
    to the boundary (positive inside) in x, y and in CIE 1976 u', v'; nearest_edge names the edge
    nearest in x, y. A point with a NaN or infinite coordinate is not inside, with NaN margins and ""."""
    region: str
    inside: npt.NDArray[np.bool_]
    margin_xy: npt.NDArray[np.float64]
    margin_uv: npt.NDArray[np.float64]
    nearest_edge: npt.NDArray[np.str_]


def _flat(xy: Any):
    data, mask = _unmasked(xy, 2)
    array = _points(data, "xy", 2)
    flat = _doubles(array).reshape(-1, 2).copy()
    if mask is not None:
        flat[np.asarray(mask).reshape(-1)] = np.nan
    return flat, array.shape[:-1]


def conformance(xy: npt.ArrayLike, region: str) -> Conformance:
    """Whether CIE 1931 2° chromaticities lie in a signal-colour region, by how much, and nearest which edge.

    Parameters
    ----------
    xy : array_like, shape (..., 2)
        Chromaticities (x, y) on the last axis (CIE 1931 2°, as the regulations give their regions).
    region : str
        "SET/REGION", one of `regions()`: "ece-r48/red", "colreg-1972/green", "faa-25.1397/white", ...

    Examples
    --------
    >>> import calcframe
    >>> c = calcframe.conformance([[0.67, 0.312], [0.67, 0.308]], region="ece-r48/red")
    >>> c.inside.tolist(), c.margin_xy.round(9).tolist(), c.nearest_edge.tolist()
    ([True, False], [0.001414214, -0.001414214], ['towards purple', 'towards purple'])
    """
    if not isinstance(region, str):
        raise TypeError(f'region must be "SET/REGION" (see regions()), not {region!r}')
    flat, shape = _flat(xy)
    inside, margin_xy, margin_uv, edges, name = _core.conformance(flat, region)
    return Conformance(name, inside.reshape(shape), margin_xy.reshape(shape), margin_uv.reshape(shape),
                       np.array(edges, dtype=str).reshape(shape))


def classify(xy: npt.ArrayLike, set: str) -> npt.NDArray[np.str_]:  # noqa: A002 (the regulations' word)
    """The name of the set's region that holds each chromaticity ("" where none does).

    >>> import calcframe
    >>> calcframe.classify([[0.695, 0.304], [0.58, 0.41], [0.33, 0.20]], "colreg-1972").tolist()
    ['red', 'yellow', '']
    """
    if not isinstance(set, str):
        raise TypeError(f'set must be the name of a set of regions ("ece-r48", "colreg-1972", "faa-25.1397"), '
                        f'not {set!r}')
    flat, shape = _flat(xy)
    return np.array(_core.classify(flat, set), dtype=str).reshape(shape)


@dataclass(frozen=True)
class CorrelatedColourTemperature:
    """CCT (K) and Duv of chromaticities: arrays of the input's shape without its last axis. Where a point
    has none (more than 0.05 from the Planckian locus in u, v, or nearest beyond 1 000-100 000 K), kelvin
    and duv are NaN and reason says why."""
    kelvin: npt.NDArray[np.float64]
    duv: npt.NDArray[np.float64]
    reason: npt.NDArray[np.str_]


def cct(xy: npt.ArrayLike) -> CorrelatedColourTemperature:
    """Correlated colour temperature and Duv of CIE 1931 2° chromaticities (docs/conformance.md): the
    Planckian point nearest in CIE 1960 (u, v), to 0.001 K, and the signed distance (positive above).

    >>> import calcframe
    >>> t = calcframe.cct([[0.31272, 0.32903], [0.695, 0.304]])
    >>> t.kelvin.round(1).tolist()[0], round(float(t.duv[0]), 5), str(t.reason[1])[:26]
    (6503.0, 0.00321, 'more than 0.05 from the Pl')
    """
    flat, shape = _flat(xy)
    kelvin, duv, reasons = _core.cct(flat)
    return CorrelatedColourTemperature(kelvin.reshape(shape), duv.reshape(shape),
                                       np.array(reasons, dtype=str).reshape(shape))


def xy_from_uv(uv: npt.ArrayLike) -> npt.NDArray[np.float64]:
    """CIE 1931 x, y of CIE 1976 u', v' (shape (..., 2) in and out): x = 9u' / ((6u' - 16v') + 12),
    y = 4v' / ((6u' - 16v') + 12).

    >>> import calcframe
    >>> calcframe.xy_from_uv([0.19783, 0.46834]).round(5).tolist()
    [0.31272, 0.32903]
    """
    data, mask = _unmasked(uv, 2)
    array = _points(data, "uv", 2)
    xy = _core.xy_of_uv(_doubles(array).reshape(-1, 2)).reshape(array.shape)
    if mask is not None:
        xy[np.asarray(mask)] = np.nan
    return xy


@dataclass(frozen=True)
class Bins:
    """The bin of each sample: arrays of the input's shape without its last axis. bin is "" and margin NaN
    where no bin holds the sample; near_edge is True within the guard of any bin's edge."""
    bin: npt.NDArray[np.str_]
    margin: npt.NDArray[np.float64]
    near_edge: npt.NDArray[np.bool_]


def assign_bins(xy: npt.ArrayLike, bins: Any, *, white: Any = "E", observer: Any = 2, Y: Any = None,
                guard: float = 0.0) -> Bins:
    """The first bin of a bin table that holds each chromaticity, as `calcframe-host batch --bins` finds it.

    Parameters
    ----------
    xy : array_like, shape (..., 2)
    bins : str or os.PathLike
        The bin table's CSV text, or a path to it (docs/conformance.md: wavelength ranges, ellipses,
        quadrangles).
    white, observer
        For wavelength bins: the white and observer of the dominant wavelengths (as `dominant_wavelength`).
    Y : array_like, optional
        The samples' Y, for a table with Y ranges (without it, no sample is in such a bin).
    guard : float
        near_edge marks samples within this distance of a bin's edge (nm, or x, y).

    >>> import calcframe
    >>> b = calcframe.assign_bins([[0.695, 0.304], [0.58, 0.41]], "bin,wavelength_min,wavelength_max\\nR,615,625\\n")
    >>> b.bin.tolist(), b.margin.round(3).tolist()
    (['R', ''], [2.691, nan])
    """
    import os
    from ._forward import dominant_wavelength
    if isinstance(bins, os.PathLike) or (isinstance(bins, str) and "\n" not in bins and os.path.exists(bins)):
        with open(bins, encoding="utf-8-sig") as f:
            text = f.read()
    elif isinstance(bins, str):
        text = bins
    else:
        raise TypeError(f"bins must be a bin table's CSV text or a path to it, not {bins!r}")
    if not (isinstance(guard, (int, float)) and guard >= 0):
        raise ValueError(f"guard must be a distance of 0 or more, not {guard!r}")
    flat, shape = _flat(xy)
    r = dominant_wavelength(flat, white, observer)
    wavelength = np.where((r.status == 1) & (r.sign > 0), r.wavelength, np.nan)
    y = np.full(len(flat), np.nan) if Y is None else np.broadcast_to(np.asarray(Y, dtype=np.float64), shape).reshape(-1)
    names, margin, edge, _ = _core.assign_bins(flat, np.ascontiguousarray(wavelength), np.ascontiguousarray(y), text,
                                               float(guard))
    return Bins(np.array(names, dtype=str).reshape(shape), margin.reshape(shape), edge.reshape(shape))
