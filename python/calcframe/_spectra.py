"""Spectra to colour (docs/spectra.md): arrays, spectrum objects and DataFrames in their layouts."""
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

from ._inputs import Observer, White, _doubles, _numbers, _observer, _threads, _white
from ._results import SpectrumResult, _Source, _with_region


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
             white: Any, percent: bool, threads: Optional[int], u_values: Any = None, u_correlated: Any = None,
             coverage: float = 0.95, monte_carlo: bool = False, seed: int = 1) -> SpectrumResult:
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
    u_flat = None
    if u_values is not None:
        u = _numbers(u_values, "u_values")
        try:
            u_flat = _doubles(np.ascontiguousarray(np.broadcast_to(u, v.shape), dtype=np.float64).reshape(-1, nm.size))
        except ValueError:
            raise ValueError(f"u_values must have the values' shape {v.shape} (or broadcast to it), not "
                             f"{u.shape}") from None
        if not (u_flat >= 0).all():
            raise ValueError("u_values are standard uncertainties: 0 or more")
    if u_correlated is not None and not (isinstance(u_correlated, (int, float)) and u_correlated >= 0):
        raise ValueError(f"u_correlated is a relative standard uncertainty of 0 or more, not {u_correlated!r}")
    correlated = -1.0 if u_correlated is None else float(u_correlated)
    d = _core.spectra(nm, np.ascontiguousarray(v).reshape(-1, nm.size), kind, name, observer,
                      bool(percent), parsed, threads, own, u_flat, correlated)
    source = _Source(d["xy"], shape, observer, d["white"], threads, None)
    spread = None
    if "cov_xy" in d:
        from ._regions import _spectrum_uncertainty
        spread = _spectrum_uncertainty(d["xy"], d["cov_xy"], d["cov_XYZ"], shape, observer, d["white"], coverage,
                                       monte_carlo, seed)
    return SpectrumResult(d["wavelength"].reshape(shape), d["purity"].reshape(shape), d["sign"].reshape(shape),
                          d["status"].reshape(shape), source, None, XYZ=d["XYZ"].reshape(shape + (3,)),
                          white=d["white"][2], _texts=d["reasons"], uncertainty=spread)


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
                                    percent: bool = False, threads: Optional[int] = None,
                                    u_values: Optional[npt.ArrayLike] = None, u_correlated: Optional[float] = None,
                                    coverage: float = 0.95, monte_carlo: bool = False,
                                    seed: int = 1, region: Optional[str] = None) -> SpectrumResult:
    """Dominant wavelength and excitation purity of spectra, the host's `spectrum` command for arrays.

    The chromaticity is x = X / (X + Y + Z), y = Y / (X + Y + Z) of `tristimulus`; the white is E for an
    emission and the illuminant's own white (by the same sums) for a reflectance or transmittance, so a
    perfect reflector is "sample at the white point"; `white` overrides it. A spectrum with a fault
    (wavelengths not increasing, no overlap with 360-830 nm, a value not finite, a negative reflectance,
    no light, a black sample) has status 0, NaN and its reason.

    u_values : array_like, shape of the values, optional
        Each value's standard uncertainty (absolute, in the values' unit), uncorrelated between
        wavelengths.
    u_correlated : float, optional
        A relative standard uncertainty common to all values (a scale error: it reaches X, Y, Z, not x, y).
    coverage, monte_carlo, seed
        As for `uncertainty`.
    region : str, optional
        "SET/REGION": the result's `conformance` holds the spectra's conformance to it, as `calcframe-host
        spectrum --region` gives it.

    Returns
    -------
    SpectrumResult
        As `dominant_wavelength` (wavelength in nm, purity in percent, sign, status, the extras), plus
        `XYZ` (..., 3), `xy` (..., 2) and `white`; with `u_values` or `u_correlated`, `uncertainty` is a
        `SpectrumUncertainty` (u_x, u_y, r_xy, u_X, u_Y, u_Z and the result's u_wavelength, u_purity, ...,
        as `calcframe-host spectrum --u-relative` writes them; docs/uncertainty.md).

    Examples
    --------
    >>> import calcframe, numpy as np
    >>> nm = np.arange(380.0, 781.0, 5.0)
    >>> red_glass = 0.05 + 0.9 / (1 + np.exp(-(nm - 600) / 10))
    >>> r = calcframe.dominant_wavelength_of_spectrum(nm, red_glass, kind="transmittance", illuminant="A")
    >>> float(r.wavelength.round(4)), float(r.purity.round(4)), r.white
    (612.8792, 85.7354, 'A')
    """
    return _with_region(_spectra(wavelengths, values, kind, illuminant, observer, white, percent, threads, u_values,
                                 u_correlated, coverage, monte_carlo, seed), region)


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
