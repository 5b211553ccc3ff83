"""Dominant wavelength, excitation and colorimetric purity for numpy arrays, exactly as the calcframe
plug-in computes them (the same engine, the same bits), vectorised and multithreaded.

    >>> import calcframe
    >>> r = calcframe.dominant_wavelength([0.45, 0.41], white="D65")
    >>> float(r.wavelength), float(r.purity)
    (583.857203035546, 61.060328499347804)

Wavelengths are in nm, negative for a complementary wavelength; purities are in percent.
"""
from . import _core
from ._version import __version__
from ._inputs import Observer, ObserverInfo, White, observers, white_names, _observer, _threads, _white  # noqa: F401 (_xarray, dask)
from ._results import (ComplementaryWavelength, DominantWavelength, Inverse, SpectrumResult, WarningFlag,
                       reason)
from ._forward import (complementary_wavelength, dominant_wavelength, dominant_wavelength_from_XYZ,
                       dominant_wavelength_from_uv, invert,
                       _invert_quietly)  # noqa: F401 (dask)
from ._spectra import dominant_wavelength_of_spectra, dominant_wavelength_of_spectrum, tristimulus
from ._frames import add_dominant_wavelength
from ._diagrams import Diagram, diagram
from ._regions import (Bins, Conformance, CorrelatedColourTemperature, RegionInfo, ResultUncertainty, SpectrumUncertainty,
                       assign_bins,
                       cct, classify, conformance, regions, uncertainty, xy_from_uv)

__all__ = ["DominantWavelength", "Inverse", "WarningFlag", "dominant_wavelength", "dominant_wavelength_from_XYZ",
           "complementary_wavelength", "ComplementaryWavelength",
           "SpectrumResult", "tristimulus", "dominant_wavelength_of_spectrum",
           "dominant_wavelength_of_spectra", "invert", "reason", "observers", "ObserverInfo", "white_names", "add_dominant_wavelength", "diagram", "Diagram",
           "conformance", "Conformance", "classify", "regions", "RegionInfo", "cct", "CorrelatedColourTemperature",
           "xy_from_uv", "dominant_wavelength_from_uv", "assign_bins", "Bins",
           "uncertainty", "ResultUncertainty", "SpectrumUncertainty",
           "__version__"]


def _set_module(names: list) -> None:
    """The public names as calcframe's own (as numpy does for its submodules): their reprs, help() and
    plain doctest.testmod(calcframe) see them, and their methods, where they are."""
    for name in names:
        obj = globals()[name]
        if not hasattr(obj, "__module__") or not str(getattr(obj, "__module__", "")).startswith("calcframe"):
            continue
        try:
            obj.__module__ = __name__
        except (AttributeError, TypeError):
            continue
        for member in vars(obj).values() if isinstance(obj, type) else ():
            function = getattr(member, "__func__", member)
            if callable(function) and str(getattr(function, "__module__", "") or "").startswith("calcframe"):
                function.__module__ = __name__


_set_module(__all__)
