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
    y = 4v' / ((6u' - 16v') + 12); NaN where u', v' comes from no x, y (6u' - 16v' + 12 not positive, or
    not finite), as `calcframe-host batch` gives such a row no chromaticity.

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


@dataclass(frozen=True)
class ResultUncertainty:
    """The uncertainty of the dominant wavelength and purity (docs/uncertainty.md): arrays of the input's
    shape without its last axis; NaN where the sample has no result (note says why)."""
    u_wavelength: npt.NDArray[np.float64]
    u_purity: npt.NDArray[np.float64]
    r_wavelength_purity: npt.NDArray[np.float64]
    wavelength_low: npt.NDArray[np.float64]
    wavelength_high: npt.NDArray[np.float64]
    u_method: npt.NDArray[np.str_]  # "gum" or "monte-carlo"
    note: npt.NDArray[np.str_]      # why the first order was not used, or why there is no result


@dataclass(frozen=True)
class SpectrumUncertainty(ResultUncertainty):
    """A `ResultUncertainty` of spectra (docs/uncertainty.md, "From a spectrum"), with the standard
    uncertainties of their chromaticity and tristimulus values propagated from the values'."""
    u_x: npt.NDArray[np.float64]
    u_y: npt.NDArray[np.float64]
    r_xy: npt.NDArray[np.float64]
    u_X: npt.NDArray[np.float64]
    u_Y: npt.NDArray[np.float64]
    u_Z: npt.NDArray[np.float64]


def _propagate(flat: np.ndarray, cov: np.ndarray, degrees: int, parsed: Any, coverage: float, monte_carlo: bool,
               seed: int) -> tuple:
    """The result uncertainty arrays of chromaticities `flat` (m, 2) of covariances `cov` (m, 3)."""
    if not (isinstance(coverage, (int, float)) and 0 < coverage < 1):
        raise ValueError(f"coverage must be a probability between 0 and 1, not {coverage!r}")
    select, (X, Y, Z), name = parsed
    return _core.propagate_xy(np.ascontiguousarray(flat), np.ascontiguousarray(cov), degrees, select, X, Y, Z, name,
                              float(coverage), bool(monte_carlo), int(seed))


def _spectrum_uncertainty(xy: np.ndarray, cov_xy: np.ndarray, cov_XYZ: np.ndarray, shape: tuple, degrees: int,
                          parsed: Any, coverage: float, monte_carlo: bool, seed: int) -> SpectrumUncertainty:
    """The uncertainty of spectra's results from their propagated covariances (m, 3) and (m, 6)."""
    flat = np.asarray(xy, dtype=np.float64).reshape(-1, 2)
    cov = np.asarray(cov_xy, dtype=np.float64).reshape(-1, 3)
    uw, up, r, low, high, methods, notes = _propagate(flat, np.nan_to_num(cov, nan=0.0), degrees, parsed, coverage,
                                                      monte_carlo, seed)
    ux, uy = np.sqrt(cov[:, 0]), np.sqrt(cov[:, 1])
    with np.errstate(invalid="ignore", divide="ignore"):
        rxy = np.where((ux > 0) & (uy > 0), cov[:, 2] / (ux * uy), np.nan)
    c3 = np.asarray(cov_XYZ, dtype=np.float64).reshape(-1, 6)
    def shaped(a: Any) -> Any:
        return np.asarray(a).reshape(shape)
    return SpectrumUncertainty(shaped(uw), shaped(up), shaped(r), shaped(low), shaped(high),
                               np.array(methods, dtype=str).reshape(shape), np.array(notes, dtype=str).reshape(shape),
                               shaped(ux), shaped(uy), shaped(rxy), shaped(np.sqrt(c3[:, 0])),
                               shaped(np.sqrt(c3[:, 1])), shaped(np.sqrt(c3[:, 2])))


def uncertainty(xy: npt.ArrayLike, *, u_xy: Any = None, cov_xy: Any = None, white: Any = "E", observer: Any = 2,
                coverage: float = 0.95, monte_carlo: bool = False, seed: int = 1) -> ResultUncertainty:
    """The uncertainty of `dominant_wavelength`'s results from that of the chromaticities, as
    `calcframe-host absolute --u-xy` gives it: GUM first order, or Monte Carlo where it does not hold.

    u_xy : array_like, shape (..., 2)  u(x), u(y) (uncorrelated); or
    cov_xy : array_like, shape (..., 2, 2)  the covariance of (x, y).

    >>> import calcframe
    >>> u = calcframe.uncertainty([0.58, 0.41], u_xy=[0.0015, 0.0015])
    >>> round(float(u.u_wavelength), 6), str(u.u_method)
    (0.223902, 'gum')
    """
    from ._inputs import _observer, _white
    if (u_xy is None) == (cov_xy is None):
        raise TypeError("give u_xy (u(x), u(y)) or cov_xy (the 2 x 2 covariance), one of them")
    flat, shape = _flat(xy)
    if u_xy is not None:
        u = np.broadcast_to(np.asarray(u_xy, dtype=np.float64), shape + (2,)).reshape(-1, 2)
        cov = np.column_stack([u[:, 0] ** 2, u[:, 1] ** 2, np.zeros(len(u))])
    else:
        m = np.broadcast_to(np.asarray(cov_xy, dtype=np.float64), shape + (2, 2)).reshape(-1, 2, 2)
        if not np.array_equal(m[:, 0, 1], m[:, 1, 0]):
            raise ValueError("cov_xy must be symmetric")
        cov = np.column_stack([m[:, 0, 0], m[:, 1, 1], m[:, 0, 1]])
    degrees = _observer(observer)
    uw, up, r, low, high, methods, notes = _propagate(flat, cov, degrees, _white(white, degrees), coverage,
                                                      monte_carlo, seed)
    return ResultUncertainty(uw.reshape(shape), up.reshape(shape), r.reshape(shape), low.reshape(shape),
                             high.reshape(shape), np.array(methods, dtype=str).reshape(shape),
                             np.array(notes, dtype=str).reshape(shape))
