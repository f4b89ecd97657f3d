"""Batches across machines: the conversions of many pictures mapped over the workers of a
Dask distributed cluster.

    >>> from distributed import Client
    >>> import velkaro.dask
    >>> client = Client("tcp://scheduler:8786")   # every worker sees the same storage
    >>> table = velkaro.dask.resize_many(paths, "/shared/web", client=client, kb=100)

Each row has the columns of the `velkaro resize --report` file: source, output, code,
output_bytes, target_bytes, final_quality, qualities_tried, width, height, milliseconds,
message. The table is a pandas DataFrame when pandas is installed, else a list of dicts.
"""
import time

import velkaro

COLUMNS = ("source", "output", "code", "output_bytes", "target_bytes", "final_quality",
           "qualities_tried", "width", "height", "milliseconds", "message")


def _convert(path, save_folder, options):
    """One row of the table; runs on a worker."""
    start = time.perf_counter()
    result = velkaro.resize(path, save_folder, **options)
    return {
        "source": str(path),
        "output": result.output_path if result.ok else "",
        "code": result.code,
        "output_bytes": result.bytes,
        "target_bytes": result.target_bytes,
        "final_quality": result.final_quality,
        "qualities_tried": list(result.qualities_tried),
        "width": result.width,
        "height": result.height,
        "milliseconds": round((time.perf_counter() - start) * 1000),
        "message": result.meaning,
    }


def resize_many(paths, save_folder, client=None, **options):
    """Converts every picture of `paths` into `save_folder` on the cluster of `client` (a
    distributed.Client; the default client of the session when None) with the options of
    velkaro.resize (max_width, max_height, sharpen, kb). Returns the rows in the order of
    `paths`. The save folder must be one path that every worker reaches."""
    from distributed import get_client

    client = client or get_client()
    paths = [str(p) for p in paths]
    futures = client.map(_convert, paths, save_folder=str(save_folder), options=options,
                         pure=False)
    rows = client.gather(futures)
    try:
        import pandas
    except ImportError:
        return rows
    return pandas.DataFrame(rows, columns=COLUMNS)
