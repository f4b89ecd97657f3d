#!/usr/bin/env python3
"""Throughput of one batch three ways in one run: the tool with -j 2, a Python thread pool of
2 over the package, and Dask with 2 worker processes. The batch: the samples and a few large
photos (bench/make_test_photo.sh), copied up to 200 pictures. Prints pictures per second of
each and the ratios to the tool.
    PYTHONPATH=build-release/python /usr/bin/python3 bench/python_throughput.py [COUNT]
Needs a release build and the test photo's tool (scripts/setup.sh --bench)."""
import concurrent.futures
import pathlib
import shutil
import subprocess
import sys
import tempfile
import time

import distributed
import velkaro
import velkaro.dask

ROOT = pathlib.Path(__file__).resolve().parents[1]
TOOL = ROOT / "build-release" / "velkaro"
OPTIONS = {"max_width": 1000, "max_height": 1000, "sharpen": 4, "kb": 100}


def batch(folder, count):
    photos = folder / "photos"
    subprocess.run([ROOT / "bench" / "make_test_photo.sh", photos], check=True,
                   stdout=subprocess.DEVNULL)
    originals = sorted(p for p in ROOT.joinpath("samples").iterdir()
                       if p.suffix in (".jpg", ".png", ".bmp")) + sorted(photos.iterdir())
    pictures = folder / "in"
    pictures.mkdir()
    for n in range(count):
        source = originals[n % len(originals)]
        shutil.copy(source, pictures / f"{n:04d}-{source.name}")
    return sorted(pictures.iterdir())


def timed(run):
    start = time.perf_counter()
    run()
    return time.perf_counter() - start


def main():
    count = int(sys.argv[1]) if len(sys.argv) > 1 else 200
    with tempfile.TemporaryDirectory() as scratch:
        scratch = pathlib.Path(scratch)
        paths = batch(scratch, count)
        outputs = {name: scratch / name for name in ("tool", "threads", "dask")}
        for folder in outputs.values():
            folder.mkdir()
        seconds = {}
        seconds["tool -j 2"] = timed(lambda: subprocess.run(
            [TOOL, "resize", "-q", "-j", "2", "--box", "1000x1000", "--sharpen", "4", "--kb",
             "100", "-o", outputs["tool"], *paths], check=True))
        with concurrent.futures.ThreadPoolExecutor(2) as pool:
            seconds["Python threads (2)"] = timed(lambda: list(pool.map(
                lambda p: velkaro.resize(p, outputs["threads"], **OPTIONS), paths)))
        with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                                      dashboard_address=":0") as cluster, \
                distributed.Client(cluster) as client:
            seconds["Dask (2 workers)"] = timed(lambda: velkaro.dask.resize_many(
                paths, outputs["dask"], client=client, **OPTIONS))
        base = seconds["tool -j 2"]
        print(f"{count} pictures ({len(paths)} files), box 1000x1000, 100 kB")
        print(f"{'way':<22}{'seconds':>9}{'pictures/s':>12}{'time / tool':>13}")
        for way, s in seconds.items():
            print(f"{way:<22}{s:>9.2f}{count / s:>12.1f}{s / base:>13.2f}")


if __name__ == "__main__":
    main()
