"""Batches on a Dask cluster: two worker processes convert the samples and copies of them,
and every output equals the tool's byte for byte."""
import os
import pathlib
import shutil
import subprocess

import pytest

distributed = pytest.importorskip("distributed")
import velkaro.dask  # noqa: E402

SAMPLES = pathlib.Path(os.environ.get("VELKARO_SAMPLES", pathlib.Path(__file__).parents[2] / "samples"))
TOOL = os.environ.get("VELKARO_TOOL")


@pytest.mark.skipif(not TOOL, reason="VELKARO_TOOL names the velkaro tool to compare with")
def test_cluster_outputs_equal_the_tools(tmp_path):
    sources = tmp_path / "in"
    sources.mkdir()
    for picture in SAMPLES.iterdir():
        if picture.suffix in (".jpg", ".png", ".bmp"):
            for copy in range(3):
                shutil.copy(picture, sources / f"{picture.stem}-{copy}{picture.suffix}")
    paths = sorted(sources.iterdir())
    by_cluster, by_tool = tmp_path / "cluster", tmp_path / "tool"
    by_cluster.mkdir()

    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                                  dashboard_address=":0") as cluster, \
            distributed.Client(cluster) as client:
        table = velkaro.dask.resize_many(paths, by_cluster, client=client, max_width=400,
                                         max_height=300, sharpen=2, kb=30)
    rows = table.to_dict("records") if hasattr(table, "to_dict") else table
    assert [row["source"] for row in rows] == [str(p) for p in paths]
    assert all(row["code"] == 0 and row["target_bytes"] == 30000 for row in rows)
    assert set(rows[0]) == set(velkaro.dask.COLUMNS)

    subprocess.run([TOOL, "resize", "--quiet", "--box", "400x300", "--sharpen", "2", "--kb", "30",
                    "-o", str(by_tool), str(sources)], check=True)
    for row in rows:
        output = pathlib.Path(row["output"])
        assert output.read_bytes() == (by_tool / output.name).read_bytes(), output.name
