"""calcframe.dominant_wavelength against plain C calls of CalcFrame_Absolute, in one run:
one thread against one thread, all cores against the speed-up plain C calls get on as many threads,
and one million samples' wall time and peak memory; on one thread also tristimulus input and the full
result (warnings, locus points, colorimetric purity). Measures; asserts nothing.

    bench_python.py PLAIN_CALLS PLUGIN [SAMPLES]

Every measurement runs in a fresh process, C and Python alike, and the kinds take turns (best of
seven rounds each), the one-thread pair of a round pinned to the same core: a slow spell of a shared
machine, or a core slower than the others, then weighs on both sides alike. A C pass writes its
results into memory touched before its clock starts; a Python process times its first call, which
also faults in the pages of its fresh result arrays, and the best of the calls after it, whose arrays
reuse memory the allocator kept, as repeated work does.
"""
import os
import subprocess
import sys
import tempfile

ROUNDS = 7
CALLS = 5  # per Python process


def child(samples_file, threads, kind):
    """Calls of the package over the samples (kind: xy, XYZ, or full: xy with every extra field): prints
    the first call's seconds, the best of the others, and the process's peak memory (KiB)."""
    import resource
    import time

    import numpy as np

    import calcframe

    xy = np.fromfile(samples_file).reshape(-1, 2)
    XYZ = np.stack([xy[:, 0] * 50.0, xy[:, 1] * 50.0, (1.0 - xy[:, 0] - xy[:, 1]) * 50.0], axis=-1)
    threads = None if threads == 0 else threads
    seconds = []
    for _ in range(CALLS):
        start = time.perf_counter()
        if kind == "XYZ":
            calcframe.dominant_wavelength_from_XYZ(XYZ, white="D65", threads=threads)
        else:
            r = calcframe.dominant_wavelength(xy, white="D65", threads=threads)
            if kind == "full":
                r.colorimetric_purity  # computes the warnings, both locus points and the purity at once
        seconds.append(time.perf_counter() - start)
    print(seconds[0], min(seconds[1:]), resource.getrusage(resource.RUSAGE_SELF).ru_maxrss)


def main(plain, plugin, n):
    import numpy as np

    cores = os.cpu_count() or 1
    folder = tempfile.mkdtemp()
    samples_file = os.path.join(folder, "xy.bin")  # both sides get the same samples
    xy = np.random.default_rng(1).uniform(0.0, 0.8, size=(n, 2))
    xy.tofile(samples_file)
    peak_kib = 0
    cpus = sorted(os.sched_getaffinity(0))

    def pinned(cpu):  # one-thread passes of a round run on the same core, a different one each round
        return None if cpu is None else (lambda: os.sched_setaffinity(0, {cpu}))

    def c_calls(threads, cpu=None):
        command = [plain, plugin, str(n), str(threads), samples_file]
        return float(subprocess.check_output(command, preexec_fn=pinned(cpu)))

    def python_calls(threads, cpu=None, kind="xy"):
        nonlocal peak_kib
        command = [sys.executable, __file__, "--child", samples_file, str(threads), kind]
        out = subprocess.check_output(command, preexec_fn=pinned(cpu))
        first, repeated, kib = out.split()
        peak_kib = max(peak_kib, int(kib))
        return float(first), float(repeated)

    try:
        passes = [(c_calls(1, cpus[r % len(cpus)]), python_calls(1, cpus[r % len(cpus)]), c_calls(cores),
                   python_calls(0), python_calls(1, cpus[r % len(cpus)], "XYZ"),
                   python_calls(1, cpus[r % len(cpus)], "full")) for r in range(ROUNDS)]
    finally:
        os.remove(samples_file)
        os.rmdir(folder)
    c1, cn = min(p[0] for p in passes), min(p[2] for p in passes)
    (f1, p1), (fn, pn), (_, x1), (_, full1) = ((min(p[k][0] for p in passes), min(p[k][1] for p in passes))
                                               for k in (1, 3, 4, 5))
    print(f"{n} samples, white D65 as (X, Y, Z), {cores} cores, best of {ROUNDS} rounds")
    print(f"{'':36} {'seconds':>8} {'ns/sample':>10}")

    def row(label, seconds, note=""):
        print(f"{label:36} {seconds:8.3f} {seconds / n * 1e9:10.0f}   {note}")

    row("plain C, 1 thread", c1)
    row("calcframe, threads=1, repeated", p1, f"{p1 / c1:.3f} x plain C")
    row("calcframe, threads=1, first call", f1, f"{f1 / c1:.3f} x plain C")
    row("calcframe from XYZ, threads=1", x1, f"{x1 / c1:.3f} x plain C")
    row("calcframe full result, threads=1", full1, f"{full1 / c1:.3f} x plain C (locus points, purity, warnings)")
    row(f"plain C, {cores} threads", cn, f"speed-up {c1 / cn:.2f}")
    row("calcframe, all cores, repeated", pn,
        f"speed-up {p1 / pn:.2f} ({(p1 / pn) / (c1 / cn) * 100:.0f} % of plain C's)")
    row("calcframe, all cores, first call", fn,
        f"speed-up {f1 / fn:.2f} ({(f1 / fn) / (c1 / cn) * 100:.0f} % of plain C's)")
    print(f"peak memory of a Python process for the {n} samples: {peak_kib / 1024:.0f} MiB "
          f"(the input alone: {xy.nbytes / 2**20:.0f} MiB)")


if __name__ == "__main__":
    if len(sys.argv) == 5 and sys.argv[1] == "--child":
        child(sys.argv[2], int(sys.argv[3]), sys.argv[4])
    else:
        main(sys.argv[1], sys.argv[2], int(sys.argv[3]) if len(sys.argv) > 3 else 1_000_000)
