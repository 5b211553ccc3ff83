"""What the functions take: observers, whites, thread counts, arrays and masks, checked and read one way."""
from __future__ import annotations

import enum
import os
import warnings
from dataclasses import dataclass, field
from typing import (TYPE_CHECKING, Any, Generic, Literal, NamedTuple, Optional, Sequence, Tuple, TypeVar, Union,
                    overload)

import numpy as np
import numpy.typing as npt

from . import _core

if TYPE_CHECKING:  # only for the annotations: pandas and xarray are extras
    import pandas
    import xarray



_A = TypeVar("_A")  # the arrays a result holds: numpy's, or xarray's or dask's for their inputs


Arrays = npt.NDArray[Any]


Observer = Union[int, float, str]


"""A standard observer of `observers()`: its field size as a number (2, 10.0) or as text ("10"), its id
("cie1964-10") or colour-science's name ("CIE 1931 2 Degree Standard Observer"); anything else is a
ValueError."""


White = Union[str, Sequence[float], npt.ArrayLike]


"""A white point: an illuminant name ("D65", see `white_names`), "E" (the plug-in's equal-energy white),
numbers as text ("95.047,100,108.883"), or numbers: two are a chromaticity (x, y), three tristimulus
values (X, Y, Z)."""


_NAMES = sorted({name for name, _, _ in _core.white_points()})


_Parsed = Tuple[int, Tuple[float, float, float], str]  # (white_select, (X, Y, Z), name) as the plug-in takes it


def white_names() -> list[str]:
    """The illuminants `white` accepts by name, E included."""
    return list(_NAMES)


def _threads(threads: Optional[int]) -> int:
    if threads is None:  # the processors this process may run on (taskset, cpusets), as calcframe-host counts them
        affinity = getattr(os, "sched_getaffinity", None)
        return max(1, len(affinity(0))) if affinity is not None else (os.cpu_count() or 1)
    if isinstance(threads, bool) or not isinstance(threads, (int, np.integer)):
        raise TypeError(f"threads must be a whole number or None, not {threads!r}")
    if not 1 <= threads <= _MOST_THREADS:
        raise ValueError(f"threads must be a whole number from 1 to {_MOST_THREADS}, not {threads}")
    return int(threads)


_MOST_THREADS = 256  # as the host's --threads


class ObserverInfo(NamedTuple):
    """One observer of the project's table (`observers()`)."""
    degrees: int            # the field size: what `observer=` takes as a number
    id: str                 # the project's name for it, also accepted ("cie1931-2")
    label: str              # as diagrams name it ("CIE 1931 2° observer")
    colour_science_name: str  # colour-science's name, also accepted
    abi_code: int           # the plug-in's observer code
    last_wavelength: float  # nm: the highest wavelength its results reach


_OBSERVERS = tuple(ObserverInfo(*row) for row in _core.observers())


def observers() -> list[ObserverInfo]:
    """The observers `observer=` accepts, in the table's order (the first is the default)."""
    return list(_OBSERVERS)


def _observer(observer: Any) -> int:
    """The observer's field size from a number equal to it (2, 10.0), the same as text ("10"), the
    observer's id ("cie1964-10") or colour-science's name ("CIE 1964 10 Degree Standard Observer")."""
    degrees = None
    if isinstance(observer, str):
        degrees = _core.parse_observer(observer)
    elif not isinstance(observer, bool) and isinstance(observer, (int, float, np.integer, np.floating)):
        degrees = _core.observer_degrees(float(observer))
    if degrees is not None:
        return int(degrees)
    choices = " or ".join(f"{o.degrees} ({o.label})" for o in _OBSERVERS)
    raise ValueError(f"observer must be {choices}, as a number, as text, by its id "
                     f"({', '.join(o.id for o in _OBSERVERS)}) or by colour-science's name "
                     f"({' / '.join(repr(o.colour_science_name) for o in _OBSERVERS)}), not {observer!r}")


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
    return data, mask.any(axis=-1) if size > 1 else mask  # size 1: a scalar per point (invert's inputs)


def _is_data_array(value: Any) -> bool:
    return type(value).__module__.startswith("xarray.") and hasattr(value, "dims")


def _invert_places(place3: Any, place4: Any, white: Any, observer: Any) -> Tuple[Any, Any]:
    """(white, observer) from invert's third and fourth places and its keywords: an observer in the third
    place (a number, or text that is one) is the observer, as the third argument was before 1.1."""
    if place3 is not None:
        number = not isinstance(place3, bool) and isinstance(place3, (int, float, np.integer, np.floating))
        if number or (isinstance(place3, str) and _core.parse_observer(place3) is not None):
            observer = place3
        else:
            white = place3
    if place4 is not None:
        observer = place4
    return white, observer
