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


@pytest.fixture(scope="module")
def client():
    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                                  dashboard_address=":0") as cluster, \
            distributed.Client(cluster) as client:
        yield client


@pytest.mark.skipif(not TOOL, reason="VELKARO_TOOL names the velkaro tool to compare with")
def test_cluster_outputs_equal_the_tools(tmp_path, client):
    sources = tmp_path / "in"
    sources.mkdir()
    for picture in SAMPLES.iterdir():
        if picture.suffix in (".jpg", ".png", ".bmp"):
            for copy in range(3):
                shutil.copy(picture, sources / f"{picture.stem}-{copy}{picture.suffix}")
    paths = sorted(sources.iterdir())
    by_cluster, by_tool = tmp_path / "cluster", tmp_path / "tool"
    by_cluster.mkdir()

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


def rows_of(table):
    return table.to_dict("records") if hasattr(table, "to_dict") else table


def test_a_tree_is_kept_clashes_reported_and_a_run_resumed(tmp_path, client):
    root, web = tmp_path / "photos", tmp_path / "web"
    for sample, name in (("astronaut.jpg", "cam1/IMG_0001.jpg"), ("rocket.jpg", "cam2/IMG_0001.jpg")):
        (root / name).parent.mkdir(parents=True, exist_ok=True)
        shutil.copy(SAMPLES / sample, root / name)

    rows = rows_of(velkaro.dask.resize_many(root, web, client=client, kb=20))
    assert [row["output"] for row in rows] == [str(web / "cam1/IMG_0001.jpg"),
                                               str(web / "cam2/IMG_0001.jpg")]
    assert [row["width"] for row in rows] == [500, 500] and rows[1]["height"] == 333

    flat = rows_of(velkaro.dask.resize_many(root, tmp_path / "flat", client=client, flat=True))
    assert flat[0]["code"] == 0 and flat[1]["code"] is None
    assert flat[1]["message"].startswith("not converted: its output name ")

    (web / "cam2/IMG_0001.jpg").unlink()
    resumed = rows_of(velkaro.dask.resize_many(root, web, client=client, kb=20,
                                               skip_existing=True))
    assert resumed[0]["code"] is None and resumed[0]["message"].startswith("skipped: its copy")
    assert resumed[0]["output"] == str(web / "cam1/IMG_0001.jpg")
    assert resumed[1]["code"] == 0 and (web / "cam2/IMG_0001.jpg").exists()
