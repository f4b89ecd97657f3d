"""The package's batch planning, ceiling, enlarging and range options."""
import os
import pathlib
import shutil

import pytest
import velkaro

SAMPLES = pathlib.Path(os.environ.get("VELKARO_SAMPLES", pathlib.Path(__file__).parents[2] / "samples"))


@pytest.fixture
def tree(tmp_path):
    """Two cameras' IMG_0001.jpg and a file no decoder reads, the output folder inside."""
    root = tmp_path / "photos"
    for sample, name in (("astronaut.jpg", "cam1/IMG_0001.jpg"),
                         ("rocket.jpg", "cam2/IMG_0001.jpg"),
                         ("chelsea.bmp", "cam2/2024/IMG_0002.bmp")):
        (root / name).parent.mkdir(parents=True, exist_ok=True)
        shutil.copy(SAMPLES / sample, root / name)
    (root / "notes.txt").write_text("not a picture")
    return root


def test_plan_mirrors_the_tree_and_reports_clashes_and_existing_copies(tree):
    web = tree / "web"
    planned = velkaro.plan(tree, web)
    assert [p.output_path for p in planned] == [
        str(web / "cam1/IMG_0001.jpg"), str(web / "cam2/2024/IMG_0002.jpg"),
        str(web / "cam2/IMG_0001.jpg")]
    assert all(not p.skip and pathlib.Path(p.output_path).parent == pathlib.Path(p.save_folder)
               for p in planned)

    flat = velkaro.plan([tree], web, flat=True)
    assert flat[2].skip == (f"not converted: its output name {web}/IMG_0001.jpg is already "
                            f"taken by {tree}/cam1/IMG_0001.jpg")

    (web / "cam1").mkdir(parents=True)
    (web / "cam1/IMG_0001.jpg").write_bytes(b"an earlier copy")
    resumed = velkaro.plan(tree, web, skip_existing=True)
    assert resumed[0].copy_exists and resumed[0].skip.startswith("skipped: its copy ")
    assert not resumed[1].skip and len(resumed) == 3  # the copies are never taken as sources

    with pytest.raises(ValueError, match="inside the output folder"):
        velkaro.plan(web / "cam1", web)


def test_at_most_keeps_under_the_target_where_the_search_lands_over(tmp_path):
    searched = velkaro.resize(SAMPLES / "rocket.jpg", tmp_path, kb=20)
    assert searched.ok and searched.bytes > 20000
    capped = velkaro.resize(SAMPLES / "rocket.jpg", tmp_path, kb=20, at_most=True)
    assert capped.ok and capped.bytes <= 20000
    assert capped.final_quality + 1 in capped.qualities_tried  # the next one up was too big

    over = velkaro.resize(SAMPLES / "rocket.jpg", tmp_path, 2000, 2000, kb=5, at_most=True)
    assert over.code == 3 and "over the ceiling of 5000 bytes" in over.error
    shrunk = velkaro.resize(SAMPLES / "rocket.jpg", tmp_path, 2000, 2000, kb=5,
                            shrink_to_fit=True)
    assert shrunk.ok and shrunk.bytes <= 5000 and shrunk.width < 2000


def test_fast_decodes_large_jpegs_shrunk_to_the_same_copy_size(tmp_path):
    (tmp_path / "exact").mkdir()
    (tmp_path / "fast").mkdir()
    exact = velkaro.resize(SAMPLES / "rocket.jpg", tmp_path / "exact", 150, 150)
    fast = velkaro.resize(SAMPLES / "rocket.jpg", tmp_path / "fast", 150, 150, fast=True)
    assert exact.ok and fast.ok and (fast.width, fast.height) == (exact.width, exact.height)
    assert (exact.load_shrink, fast.load_shrink) == (1, 2)


def test_small_pictures_keep_their_size_without_enlarging(tmp_path):
    assert velkaro.resize(SAMPLES / "chelsea.bmp", tmp_path, 1000, 1000).width == 1000
    kept = velkaro.resize(SAMPLES / "chelsea.bmp", tmp_path, 1000, 1000, enlarge=False)
    assert (kept.width, kept.height) == (451, 300)


def test_values_outside_their_range_are_said(tmp_path):
    with pytest.warns(velkaro.RangeWarning,
                      match=r"^kb=2000 is above the largest target, 500 KB: using 500$"):
        result = velkaro.resize(SAMPLES / "coffee.png", tmp_path, kb=2000)
    assert result.target_bytes == 500000
