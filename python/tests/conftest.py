"""The built plug-in, loaded by path through its C ABI, as the reference every result must equal."""
import ctypes
import os

import pytest


class Yxy(ctypes.Structure):
    _fields_ = [("Y", ctypes.c_double), ("x", ctypes.c_double), ("y", ctypes.c_double)]


class Xyz(ctypes.Structure):
    _fields_ = [("X", ctypes.c_double), ("Y", ctypes.c_double), ("Z", ctypes.c_double)]


class ColorData(ctypes.Structure):
    _fields_ = [("kind", ctypes.c_uint16), ("values", ctypes.POINTER(Yxy))]


class Result(ctypes.Structure):
    _fields_ = [("wavelength", ctypes.c_double), ("purity", ctypes.c_double), ("sign", ctypes.c_double)]


class Plugin:
    def __init__(self, path):
        self.lib = ctypes.CDLL(path)
        self.lib.CalcFrame_Absolute.restype = ctypes.c_int32
        self.lib.CalcFrame_Invert.restype = ctypes.c_int32

    def absolute(self, x, y, observer_code, white_select, xyz):
        sample = Yxy(100.0, x, y)
        data = ColorData(3, ctypes.pointer(sample))
        white = Xyz(*xyz)
        r = Result()
        status = self.lib.CalcFrame_Absolute(observer_code, white_select, ctypes.byref(data), None,
                                             ctypes.byref(white), ctypes.byref(r))
        return status, (r.wavelength, r.purity, r.sign)

    def invert(self, wavelength, purity, observer_code):
        inp = (ctypes.c_double * 2)(wavelength, purity)
        out = (ctypes.c_double * 2)()
        status = self.lib.CalcFrame_Invert(observer_code, 0, inp, out)
        return status, (out[0], out[1])


@pytest.fixture(scope="session")
def plugin():
    path = os.environ.get("CALCFRAME_PLUGIN")
    if not path:
        pytest.fail("CALCFRAME_PLUGIN names the built plug-in the results are checked against")
    return Plugin(path)
