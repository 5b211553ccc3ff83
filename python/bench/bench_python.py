"""calcframe.dominant_wavelength against plain C calls of CalcFrame_Absolute, in one run:
one thread against one thread, all cores against the speed-up plain C calls get on as many threads,
and one million samples' wall time and peak memory. Measures; asserts nothing."""
import os
import resource
import subprocess
import sys
import tempfile
import time

import numpy as np

import calcframe

plain, plugin = sys.argv[1], sys.argv[2]
n = int(sys.argv[3]) if len(sys.argv) > 3 else 1_000_000
cores = os.cpu_count() or 1


def c_calls(threads):
    return float(subprocess.check_output([plain, plugin, str(n), str(threads), samples_file]))


def python_calls(xy, threads):
    start = time.perf_counter()
    calcframe.dominant_wavelength(xy, white="D65", threads=threads)
    return time.perf_counter() - start


xy = np.random.default_rng(1).uniform(0.0, 0.8, size=(n, 2))
samples_file = os.path.join(tempfile.mkdtemp(), "xy.bin")  # both sides get the same samples
xy.tofile(samples_file)
# The four measurements take turns, best of five each, so that a slow spell of a shared machine
# falls on all of them alike.
passes = [(c_calls(1), python_calls(xy, 1), c_calls(cores), python_calls(xy, None)) for _ in range(5)]
c1, p1, cn, pn = (min(column) for column in zip(*passes))
print(f"{n} samples, white D65 as (X, Y, Z), {cores} cores")
print(f"{'':28} {'seconds':>9} {'ns/sample':>10}")
print(f"{'plain C, 1 thread':28} {c1:9.3f} {c1 / n * 1e9:10.0f}")
print(f"{'calcframe, threads=1':28} {p1:9.3f} {p1 / n * 1e9:10.0f}   {p1 / c1:.3f} x plain C")
print(f"{'plain C, ' + str(cores) + ' threads':28} {cn:9.3f} {cn / n * 1e9:10.0f}   speed-up {c1 / cn:.2f}")
print(f"{'calcframe, all cores':28} {pn:9.3f} {pn / n * 1e9:10.0f}   speed-up {p1 / pn:.2f} "
      f"({(p1 / pn) / (c1 / cn) * 100:.0f} % of plain C's)")
os.remove(samples_file)
os.rmdir(os.path.dirname(samples_file))
print(f"peak memory of this process: {resource.getrusage(resource.RUSAGE_SELF).ru_maxrss / 1024:.0f} MiB "
      f"(the input alone: {xy.nbytes / 2**20:.0f} MiB)")
