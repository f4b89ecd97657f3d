"""Batches across machines: the conversions of many pictures mapped over the workers of a
Dask distributed cluster.

    >>> from distributed import Client
    >>> import velkaro.dask
    >>> client = Client("tcp://scheduler:8786")   # every worker sees the same storage
    >>> table = velkaro.dask.resize_many("/shared/photos", "/shared/web", client=client, kb=100)

Each row has the columns of the `velkaro resize --report` file: source, output, code,
output_bytes, target_bytes, final_quality, qualities_tried, width, height, milliseconds,
message, warnings. The table is a pandas DataFrame when pandas is installed, else a list of dicts.
"""
import os
import time

import velkaro

COLUMNS = ("source", "output", "code", "output_bytes", "target_bytes", "final_quality",
           "qualities_tried", "width", "height", "milliseconds", "message", "warnings")


def _row(source, output="", code=None, message="", result=None, milliseconds=0):
    return {
        "source": source,
        "output": output,
        "code": code,
        "output_bytes": result.bytes if result else 0,
        "target_bytes": result.target_bytes if result else 0,
        "final_quality": result.final_quality if result else 0,
        "qualities_tried": list(result.qualities_tried) if result else [],
        "width": result.width if result else 0,
        "height": result.height if result else 0,
        "milliseconds": milliseconds,
        "message": message,
        "warnings": list(result.warnings) if result else [],
    }


def _convert(source, save_folder, settings, switches):
    """One row of the table; runs on a worker."""
    start = time.perf_counter()
    try:
        os.makedirs(save_folder, exist_ok=True)
    except OSError as error:
        return _row(source, code=3, message=f"cannot make the folder {save_folder}: "
                                            f"{error.strerror}")
    result = velkaro._resize(source, save_folder, settings, **switches)
    message = result.meaning + (f": {result.error}" if result.error else "")
    if result.ok and result.warnings:
        message += ", with warnings"
    return _row(source, result.output_path if result.ok else "", result.code, message, result,
                round((time.perf_counter() - start) * 1000))


def resize_many(sources, save_folder, client=None, *, recursive=True, flat=False,
                skip_existing=False, retries=2, progress=False, max_width=500, max_height=500,
                sharpen=4, kb=50, at_most=False, shrink_to_fit=False, enlarge=True, fast=False,
                strict=False):
    """Converts the pictures of `sources` (a folder, a file, or a list of them; see
    velkaro.plan for recursive, flat and skip_existing) into `save_folder` on the cluster of
    `client` (a distributed.Client; the default client of the session when None), with the
    options of velkaro.resize. A picture found in a subfolder has its copy in the same
    subfolder below `save_folder`. Returns one row per planned picture, in plan order:
    pictures not converted (an output name taken by an earlier source, a copy that exists)
    have no code and say why. A task that raises (a worker lost, say) is run again up to
    `retries` times and then reported in its row. progress=True shows Dask's progress bar
    while the batch runs. `save_folder` must be one path that every worker reaches."""
    from distributed import get_client, wait

    settings = velkaro._settings(max_width, max_height, sharpen, kb)
    switches = {"at_most": at_most, "shrink_to_fit": shrink_to_fit, "enlarge": enlarge,
                "fast": fast, "strict": strict}
    client = client or get_client()
    planned = velkaro.plan(sources, save_folder, recursive=recursive, flat=flat,
                           skip_existing=skip_existing)
    runs = [p for p in planned if not p.skip]
    futures = client.map(_convert, [p.source for p in runs], [p.save_folder for p in runs],
                         settings=settings, switches=switches, pure=False, retries=retries)
    if progress:
        from distributed import progress as progress_bar
        progress_bar(futures)
    wait(futures)
    results = iter(futures)
    rows = []
    for p in planned:
        if p.skip:
            rows.append(_row(p.source, p.output_path if p.copy_exists else "", message=p.skip))
            continue
        future = next(results)
        if future.status == "finished":
            rows.append(future.result())
        else:
            rows.append(_row(p.source, message=f"the task failed: {future.exception()!r}"))
    try:
        import pandas
    except ImportError:
        return rows
    return pandas.DataFrame(rows, columns=COLUMNS)
