"""The DataFrame helper and the dask functions, against the numpy functions."""
import numpy as np
import pandas as pd
import pytest

import calcframe


def test_dataframe_gets_the_columns_row_by_row():
    frame = pd.DataFrame({
        "id": [1, 2, 3, 4, 5],
        "x": [0.45, 0.30, 0.45, 1 / 3, 0.5],
        "y": [0.41, 0.20, 0.41, 1 / 3, 0.4],
        "observer": [None, 10, "", 2, 10],
        "white": ["", "D65", "95.047,100,108.883", None, "94.811 100 107.304"],
    }, index=[10, 11, 12, 13, 14])
    out = calcframe.add_dominant_wavelength(frame)
    assert list(out.columns) == ["id", "x", "y", "observer", "white", "wavelength", "purity", "sign", "status"]
    assert list(out.index) == [10, 11, 12, 13, 14]
    expected = [calcframe.dominant_wavelength([0.45, 0.41]),
                calcframe.dominant_wavelength([0.30, 0.20], white="D65", observer=10),
                calcframe.dominant_wavelength([0.45, 0.41], white=(95.047, 100, 108.883)),
                calcframe.dominant_wavelength([1 / 3, 1 / 3]),
                calcframe.dominant_wavelength([0.5, 0.4], white=(94.811, 100, 107.304), observer=10)]
    for row, e in zip(out.itertuples(), expected):
        assert row.status == e.status
        if e.status == 1:
            assert row.wavelength == float(e.wavelength) and row.purity == float(e.purity)
        else:
            assert np.isnan(row.wavelength)
    with pytest.raises(KeyError, match="no column 'x'"):
        calcframe.add_dominant_wavelength(pd.DataFrame({"a": [1]}))


def test_dask_on_a_cluster_equals_numpy():
    da = pytest.importorskip("dask.array")
    distributed = pytest.importorskip("distributed")
    import calcframe.dask as cfdask

    rng = np.random.default_rng(9)
    xy = rng.uniform(0.0, 0.8, size=(300, 200, 2))
    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True, dashboard_address=None) as cluster, \
            distributed.Client(cluster) as client:
        lazy = cfdask.dominant_wavelength(da.from_array(xy, chunks=(100, 50, 2)), white="D65", observer=10)
        wavelength, purity, status = client.compute([lazy.wavelength, lazy.purity, lazy.status], sync=True)
        direct = calcframe.dominant_wavelength(xy, white="D65", observer=10)
        assert np.array_equal(wavelength.view(np.uint64), direct.wavelength.view(np.uint64))
        assert np.array_equal(purity.view(np.uint64), direct.purity.view(np.uint64))
        assert np.array_equal(status, direct.status) and status.dtype == np.int8

        w = da.from_array(np.linspace(-700, 700, 40_000).reshape(200, 200), chunks=50)
        inverse = cfdask.invert(w, 35.0)
        xy_back, inv_status = client.compute([inverse.xy, inverse.status], sync=True)
        direct_inverse = calcframe.invert(np.linspace(-700, 700, 40_000).reshape(200, 200), 35.0)
        assert np.array_equal(xy_back.view(np.uint64), direct_inverse.xy.view(np.uint64))
        assert np.array_equal(inv_status, direct_inverse.status)
        workers = len(client.scheduler_info()["workers"])
    print(f"dask: {xy.shape[0] * xy.shape[1]} samples in {len(lazy.wavelength.chunks[0]) * len(lazy.wavelength.chunks[1])}"
          f" blocks on {workers} worker processes, equal to numpy bit for bit; inverse of 40000 pairs too")
    assert workers == 2

    with pytest.raises(ValueError, match="unknown white"):
        cfdask.dominant_wavelength(da.zeros((4, 2)), white="D66x")


def test_the_hosts_batch_output_reads_back_with_integer_status(tmp_path):
    """pandas reads calcframe-host batch's status as integers, unreadable rows included."""
    import os
    import subprocess
    host = os.environ.get("CALCFRAME_HOST")
    if not host:
        pytest.skip("CALCFRAME_HOST names calcframe-host")
    source = tmp_path / "in.csv"
    source.write_text("id,x,y\n1,0.45,0.41\n2,abc,0.2\n3,0.3333333333333333,0.3333333333333333\n4,0.3,0.2,555\n")
    run = subprocess.run([host, "batch", str(source), "-o", str(tmp_path / "out.csv")], capture_output=True, text=True)
    assert run.returncode == 1 and "3 of 4 rows have no result" in run.stderr
    frame = pd.read_csv(tmp_path / "out.csv")
    assert frame["status"].dtype.kind == "i"
    assert list(frame.status == 1) == [True, False, False, False]
    assert frame.reason[1].startswith("unreadable: ") and frame.reason[2] == "sample at the white point"
