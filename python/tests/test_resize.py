"""The Python package over the library: results, argument errors and parallel threads."""
import concurrent.futures
import ctypes
import os
import pathlib
import re
import shutil
import threading
import time

import pytest
import velkaro

SAMPLES = pathlib.Path(os.environ.get("VELKARO_SAMPLES", pathlib.Path(__file__).parents[2] / "samples"))


def test_converts_a_sample_into_the_box(tmp_path):
    result = velkaro.resize(SAMPLES / "coffee.png", tmp_path, max_width=300, max_height=200, kb=20)
    assert result.ok and result.code == 0
    assert result.meaning == "the JPEG file was written"
    assert result.output_path == str(tmp_path / "coffee.jpg")
    assert max(result.width / 300, result.height / 200) == pytest.approx(1, abs=0.01)
    assert result.bytes == (tmp_path / "coffee.jpg").stat().st_size
    assert result.final_quality == result.qualities_tried[-1]


@pytest.mark.parametrize("case, code", [("missing source", 2), ("same folder", 4),
                                        ("missing save folder", 5), ("not a picture", 3)])
def test_result_codes_are_results_not_exceptions(tmp_path, case, code):
    picture = tmp_path / "in" / "coffee.png"
    picture.parent.mkdir()
    shutil.copy(SAMPLES / "coffee.png", picture)
    (tmp_path / "in" / "notes.png").write_bytes(b"not a picture")
    source, folder = {
        "missing source": (tmp_path / "none.png", tmp_path),
        "same folder": (picture, picture.parent),
        "missing save folder": (picture, tmp_path / "none"),
        "not a picture": (tmp_path / "in" / "notes.png", tmp_path),
    }[case]
    result = velkaro.resize(source, folder)
    assert result.code == code and not result.ok
    assert result.meaning != "the JPEG file was written"


def test_a_picture_cut_short_carries_its_warnings_and_strict_refuses_it(tmp_path):
    data = (SAMPLES / "astronaut.jpg").read_bytes()
    (tmp_path / "in").mkdir()
    (tmp_path / "strict").mkdir()
    cut = tmp_path / "in" / "holiday.jpg"
    cut.write_bytes(data[: len(data) // 2])
    result = velkaro.resize(cut, tmp_path)
    assert result.ok and (tmp_path / "holiday.jpg").exists()
    assert len(result.warnings) == 1
    assert re.fullmatch(r"the file ends early; the lower \d+ % of the picture is grey",
                        result.warnings[0])
    strict = velkaro.resize(cut, tmp_path / "strict", strict=True)
    assert strict.code == 3 and not strict.ok
    assert strict.warnings == result.warnings and "warnings" in strict.error
    assert not (tmp_path / "strict" / "holiday.jpg").exists()
    assert velkaro.resize(SAMPLES / "coffee.png", tmp_path).warnings == ()


def test_a_picture_too_large_is_refused_with_its_size(tmp_path):
    # A PNG header declaring 60000 × 60000 pixels, more than the process-wide ceiling.
    import struct
    import zlib
    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data
                + struct.pack(">I", zlib.crc32(kind + data)))

    png = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 60000, 60000, 8, 6, 0, 0, 0))
           + chunk(b"IDAT", zlib.compress(bytes(64))) + chunk(b"IEND", b""))
    (tmp_path / "in").mkdir()
    (tmp_path / "in" / "huge.png").write_bytes(png)
    result = velkaro.resize(tmp_path / "in" / "huge.png", tmp_path)
    assert result.code == 3 and result.refused_pixels == 60000 * 60000


@pytest.mark.parametrize("arguments, error", [
    ({"source": 12}, TypeError),
    ({"save_folder": None}, TypeError),
    ({"max_width": "500"}, TypeError),
    ({"kb": 2.5}, TypeError),
    ({"sharpen": True}, TypeError),
    ({"max_width": 0}, ValueError),
    ({"kb": -1}, ValueError),
    ({"sharpen": -1}, ValueError),
    ({"source": ""}, ValueError),
    ({"source": "a\0b.png"}, ValueError),
])
def test_wrong_arguments_raise(tmp_path, arguments, error):
    call = {"source": SAMPLES / "coffee.png", "save_folder": tmp_path, **arguments}
    with pytest.raises(error):
        velkaro.resize(**call)


def test_threads_convert_in_parallel_with_the_same_bytes(tmp_path):
    names = sorted(p.name for p in SAMPLES.iterdir() if p.suffix in (".jpg", ".png", ".bmp"))
    one_by_one, pooled = tmp_path / "one", tmp_path / "pool"
    one_by_one.mkdir()
    pooled.mkdir()
    for name in names:
        assert velkaro.resize(SAMPLES / name, one_by_one, kb=30).ok
    with concurrent.futures.ThreadPoolExecutor(2) as pool:
        results = list(pool.map(lambda n: velkaro.resize(SAMPLES / n, pooled, kb=30), names))
    assert all(r.ok for r in results)
    for name in names:
        jpeg = pathlib.Path(name).with_suffix(".jpg").name
        assert (one_by_one / jpeg).read_bytes() == (pooled / jpeg).read_bytes()


def longest_stall(convert):
    """Runs `convert` in this thread while a second thread counts as fast as the interpreter
    lets it; returns the longest the counter went without a step, and how long `convert` took."""
    stop, counting = threading.Event(), threading.Event()
    longest = [0.0]

    def count():
        last = time.perf_counter()
        counting.set()
        while not stop.is_set():
            now = time.perf_counter()
            longest[0] = max(longest[0], now - last)
            last = now

    counter = threading.Thread(target=count)
    counter.start()
    counting.wait()
    start = time.perf_counter()
    convert()
    took = time.perf_counter() - start
    stop.set()
    counter.join()
    return longest[0], took


def test_the_interpreter_runs_while_a_picture_converts(tmp_path):
    # The same conversion through the library's C export called with the lock held (ctypes'
    # PyDLL keeps it) shows what the measure sees of a held lock: one stall as long as the
    # conversion. Through the package the counter must keep stepping.
    library = os.environ.get("VELKARO_LIBRARY",
                             pathlib.Path(velkaro.__file__).parents[2] / "libVelkaro.so")
    export = ctypes.PyDLL(str(library)).ResizeImage
    export.argtypes = [ctypes.c_char_p, ctypes.c_char_p] + [ctypes.c_int32] * 4
    source, settings = SAMPLES / "chelsea.bmp", (2000, 2000, 20, 500)
    held, unlocked = tmp_path / "held", tmp_path / "unlocked"
    held.mkdir()
    unlocked.mkdir()

    def convert_holding_the_lock():
        assert export(bytes(source), bytes(held), *settings) == 0

    def convert_through_the_package():
        assert velkaro.resize(source, unlocked, max_width=2000, max_height=2000, sharpen=20,
                              kb=500).ok

    held_stall, held_took = longest_stall(convert_holding_the_lock)
    stall, took = longest_stall(convert_through_the_package)
    assert held_stall > 0.5 * held_took, (held_stall, held_took)
    assert stall < 0.25 * took, (stall, took)
    assert (unlocked / "chelsea.jpg").read_bytes() == (held / "chelsea.jpg").read_bytes()


DATA = pathlib.Path(__file__).parents[2] / "tests" / "data"


@pytest.mark.parametrize("fixture", ["heif/hevc_rgb.heic", "heif/av1_rgb.avif",
                                     "webp/lossy.webp", "jxl/lossy.jxl"])
def test_reads_the_newer_formats(tmp_path, fixture):
    result = velkaro.resize(DATA / fixture, tmp_path, max_width=200, max_height=200, kb=10)
    assert result.ok, result.meaning
    assert (result.width, result.height) == (200, 128)
