"""A DataFrame of samples with the results appended, as the host's batch does."""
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

from ._forward import dominant_wavelength
from ._inputs import Observer, White, _observer, _white


def add_dominant_wavelength(frame: "pandas.DataFrame", x: str = "x", y: str = "y", *, observer: Observer = 2,
                            white: White = "E", observer_column: Optional[str] = "observer",
                            white_column: Optional[str] = "white",
                            threads: Optional[int] = None) -> "pandas.DataFrame":
    """A copy of a pandas DataFrame with wavelength, purity, sign and status columns appended.

    As the CSV batch does, optional per-row `observer` (as `observer=` takes it) and `white` (a name or "X,Y,Z") columns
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
