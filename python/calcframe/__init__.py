"""Dominant wavelength and excitation purity for numpy arrays, exactly as the calcframe plug-in
computes them (the same engine, the same bits), vectorised and multithreaded.

    >>> import calcframe
    >>> r = calcframe.dominant_wavelength([0.45, 0.41], white="D65")
    >>> float(r.wavelength), float(r.purity)
    (583.857203035546, 61.060328499347804)
"""
from __future__ import annotations

import os
from dataclasses import dataclass, field
from typing import Any, Optional

import numpy as np

from . import _core

__all__ = ["DominantWavelength", "Inverse", "dominant_wavelength", "invert", "reason", "white_names",
           "add_dominant_wavelength", "diagram", "Diagram"]

_NAMES = sorted({name for name, _, _ in _core.white_points()})

@dataclass(frozen=True)
class DominantWavelength:
    """Results of `dominant_wavelength`, each of the input's shape without its last axis."""

    wavelength: np.ndarray  # nm; negative for a complementary wavelength; NaN where status != 1
    purity: np.ndarray      # excitation purity, %
    sign: np.ndarray        # +1 dominant, -1 complementary
    status: np.ndarray      # int8: the plug-in's status, 1 for a result
    _inputs: Any = field(default=None, repr=False, compare=False)  # (xy, observer, white) for reasons()

    def reasons(self) -> np.ndarray:
        """Each element's reason for no result, or its warning for a result no real colour has ("" for a
        sound result), in calcframe-host's words, as an array of str of the result's shape."""
        if self._inputs is None:
            return reason(self.status)
        xy, observer, (select, (X, Y, Z), name) = self._inputs
        flat = _doubles(np.asarray(xy)).reshape(-1, 2)
        texts = _core.explain(flat, observer, select, X, Y, Z, name)
        return np.array(texts, dtype=object).reshape(np.shape(self.status))


@dataclass(frozen=True)
class Inverse:
    """Results of `invert`: chromaticities of shape (..., 2) and the plug-in's status."""

    xy: np.ndarray
    status: np.ndarray
    _inputs: Any = field(default=None, repr=False, compare=False)  # (wavelength, purity, observer)

    def reasons(self) -> np.ndarray:
        """Each element's reason for no result ("" for a result), in calcframe-host's words."""
        if self._inputs is None:
            return reason(self.status)
        wavelength, purity, observer = self._inputs
        status = np.asarray(self.status)
        texts = _core.inverse_reasons(_doubles(np.asarray(wavelength)), _doubles(np.asarray(purity)), observer,
                                      np.ascontiguousarray(status, dtype=np.int8).reshape(-1))
        return np.array(texts, dtype=object).reshape(status.shape)


def reason(status: Any) -> np.ndarray:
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
    if threads < 1:
        raise ValueError(f"threads must be at least 1, not {threads}")
    return int(threads)


def _observer(observer: Any) -> int:
    if isinstance(observer, bool) or observer not in (2, 10):
        raise ValueError(f"observer must be 2 (CIE 1931) or 10 (CIE 1964), not {observer!r}")
    return int(observer)


def _white(white: Any, observer: int) -> tuple[int, tuple[float, float, float], str]:
    """(white_select, (X, Y, Z), name) as the plug-in takes a white."""
    if isinstance(white, str):
        select, xyz, name = _core.parse_white(white, observer)  # the host's own reading: a name or "X,Y,Z"
        return select, xyz, name
    if isinstance(white, tuple) and len(white) == 3 and isinstance(white[1], tuple):
        return white  # already read: (white_select, (X, Y, Z), name)
    try:
        xyz = tuple(float(v) for v in white)
    except (TypeError, ValueError):
        raise TypeError(f"white must be a name or an (X, Y, Z) triple, not {white!r}") from None
    if len(xyz) != 3:
        raise ValueError(f"white must be an (X, Y, Z) triple, not {len(xyz)} numbers")
    return 1, xyz, ",".join(f"{v:g}" for v in xyz)


def _numbers(values: Any, what: str) -> np.ndarray:
    array = np.asarray(values)
    if array.dtype.kind not in "biuf":
        raise TypeError(f"{what} must be numeric, not an array of {array.dtype}")
    return array


def _doubles(array: np.ndarray) -> np.ndarray:
    """C-ordered float64, flat: one copy at most, whatever the dtype and strides."""
    return np.ascontiguousarray(array, dtype=np.float64).reshape(-1)


def dominant_wavelength(xy: Any, white: Any = "E", observer: int = 2, *,
                        threads: Optional[int] = None) -> DominantWavelength:
    """Dominant (or complementary, negative) wavelength and excitation purity of chromaticities.

    xy: array-like of shape (..., 2), (x, y) on the last axis; any numeric dtype and layout.
    white: "E" (the plug-in's equal-energy white), an illuminant name (see `white_names`), or (X, Y, Z).
    observer: 2 (CIE 1931) or 10 (CIE 1964).
    threads: worker threads for large arrays (default: all cores); the result is the same for any count.

    Elements the plug-in fails on have status 0 and NaN in wavelength, purity and sign.
    """
    observer = _observer(observer)
    select, (X, Y, Z), name = _white(white, observer)
    threads = _threads(threads)
    array = _numbers(xy, "xy")
    if array.ndim == 0 or array.shape[-1] != 2:
        raise ValueError(f"xy must have (x, y) on its last axis: shape (..., 2), not {array.shape}")
    shape = array.shape[:-1]
    flat = _doubles(array).reshape(-1, 2)
    wavelength, purity, sign, status = _core.dominant_wavelength(flat, observer, select, X, Y, Z, threads)
    return DominantWavelength(wavelength.reshape(shape), purity.reshape(shape), sign.reshape(shape),
                              status.reshape(shape), (flat, observer, (select, (X, Y, Z), name)))


def invert(wavelength: Any, purity: Any, observer: int = 2, *, threads: Optional[int] = None) -> Inverse:
    """Chromaticity (x, y) of signed wavelengths (nm; negative: complementary) and purities (%), for the
    equal-energy white. The two broadcast against each other; failures have NaN and status -1 or 0."""
    observer = _observer(observer)
    threads = _threads(threads)
    w, p = np.broadcast_arrays(_numbers(wavelength, "wavelength"), _numbers(purity, "purity"))
    shape = w.shape
    xy, status = _core.invert(_doubles(w), _doubles(p), observer, threads)
    return Inverse(xy.reshape(shape + (2,)), status.reshape(shape), (w, p, observer))


def add_dominant_wavelength(frame: Any, x: str = "x", y: str = "y", *, observer: Any = 2, white: Any = "E",
                            observer_column: Optional[str] = "observer", white_column: Optional[str] = "white",
                            threads: Optional[int] = None) -> Any:
    """A copy of a pandas DataFrame with wavelength, purity, sign and status columns appended.

    As the CSV batch does, optional per-row `observer` (2 or 10) and `white` (a name or "X,Y,Z") columns
    override `observer` and `white` where they hold a value.
    """
    import pandas as pd

    for column in (x, y):
        if column not in frame.columns:
            raise KeyError(f"the DataFrame has no column {column!r}")
    out = frame.copy()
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

    observers = [_observer(int(float(o))) for o in per_row(observer_column, observer)]
    groups: dict = {}
    for i, (o, w) in enumerate(zip(observers, per_row(white_column, white))):
        groups.setdefault((o, white_key(w, o)), []).append(i)
    for (o, w), rows in groups.items():
        index = np.asarray(rows)
        r = dominant_wavelength(xy[index], white=w, observer=o, threads=threads)
        for name in results:
            results[name][index] = getattr(r, name)
    for name, values in results.items():
        out[name] = pd.Series(values, index=frame.index)
    return out


class Diagram:
    """A chromaticity diagram for notebooks: the same picture as calcframe-host --svg."""

    def __init__(self, svg: str):
        self.svg = svg

    def _repr_svg_(self) -> str:
        return self.svg

    def save(self, path: str) -> None:
        with open(path, "w", encoding="utf-8") as f:
            f.write(self.svg)


def diagram(xy: Any, white: Any = "E", observer: int = 2) -> Diagram:
    """One sample (shape (2,)) as its construction, or many (shape (..., 2)) as a batch of dots."""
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
                                        *values, text))
    flat = _doubles(array).reshape(-1, 2)
    return Diagram(_core.batch_svg(observer, select, X, Y, Z, name, flat, r.status.reshape(-1),
                                   r.wavelength.reshape(-1), r.purity.reshape(-1), r.sign.reshape(-1)))
