"""A user's script that uses every public function, as colour-science users write them: checked by
`mypy --strict` (python/tests/test_typing.py), never run."""
from dask.array.core import from_array
import numpy as np
import numpy.typing as npt
import xarray as xr

import calcframe
import calcframe.dask

observer: int = 10
xy = np.array([[0.45, 0.41], [0.30, 0.20]])
r = calcframe.dominant_wavelength(xy, white="D65", observer=observer)
r2 = calcframe.dominant_wavelength(xy, "D65", 10.0)
wl: npt.NDArray[np.float64] = r.wavelength
bad = (r.warning & calcframe.WarningFlag.PURITY_ABOVE_100) != 0
texts = r.reasons()
points = r.xy_wl, r.xy_cw, r.locus_point, r.purple_line_point, r.colorimetric_purity
x = calcframe.dominant_wavelength_from_XYZ([[41.24, 21.26, 1.93]], white=(0.3127, 0.3290), observer=2)
c = calcframe.complementary_wavelength(xy, white="D65")
inv = calcframe.invert(580.0, 50.0, "D65", observer)
inv2 = calcframe.invert(580.0, 50.0, white="D65", observer=10.0)
back: npt.NDArray[np.float64] = inv.xy
nm = np.arange(380.0, 781.0, 5.0)
glass = 0.05 + 0.9 / (1 + np.exp(-(nm - 600) / 10))
XYZ = calcframe.tristimulus(nm, glass, kind="transmittance", illuminant="A", observer=observer)
s = calcframe.dominant_wavelength_of_spectrum(nm, glass, kind="transmittance", illuminant=(nm, np.ones_like(nm)))
names: list[str] = calcframe.white_names()
d = calcframe.diagram(xy, white="D65", observer=observer, width=640.0)
# dask 2022.12 leaves from_array untyped: its call needs the ignore, calcframe's do not.
chunked = from_array(xy, chunks=1)  # type: ignore[no-untyped-call]
lazy = calcframe.dask.dominant_wavelength(chunked, white="D65", observer=observer)
computed = lazy.wavelength.compute()
array = calcframe.dominant_wavelength(xr.DataArray(xy, dims=("row", "xy")), observer=observer)
lazy_inverse = calcframe.dask.invert(from_array(np.array([580.0])), 50.0, white="D65")  # type: ignore[no-untyped-call]
print(calcframe.reason(0), calcframe.__version__)
