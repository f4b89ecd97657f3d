"""Velkaro: picture files into JPEG copies that fit a pixel box and land near a target size.

    >>> import velkaro
    >>> result = velkaro.resize("samples/rocket.jpg", "web", max_width=1000, max_height=1000, kb=100)
    >>> result.code, result.output_path, result.width, result.height
    (0, 'web/rocket.jpg', 1000, 667)

Result codes are results, not errors: 0 written, 2 no such source file, 3 the picture could
not be converted, 4 the save folder is the source's folder, 5 no such save folder. Wrong
arguments raise TypeError or ValueError; numbers outside their range are brought into it
with a RangeWarning. The work runs without the interpreter lock, so a thread pool converts
several pictures at once. `plan` lists the conversions of a whole folder tree as the velkaro
tool does; velkaro.dask runs them on a Dask cluster.
"""
import dataclasses
import os
import warnings

from . import _velkaro

__all__ = ["Planned", "RangeWarning", "Result", "plan", "resize"]


class RangeWarning(UserWarning):
    """A number was outside its range; the nearest value in it was used."""


@dataclasses.dataclass(frozen=True)
class Result:
    """What one conversion did."""

    code: int  # 0 written, 2, 3, 4 or 5 (see `meaning`)
    meaning: str
    output_path: str  # the JPEG written, or the one that would have been
    width: int
    height: int
    bytes: int
    target_bytes: int  # the size searched for: kb (brought into 5..500) × 1000
    final_quality: int
    qualities_tried: tuple
    error: str  # why nothing was written (a write error, a ceiling missed), else empty
    refused_pixels: int  # the pixel count of a picture refused for its size, else 0
    reason: str  # why the picture did not load ("the picture data are damaged: ..."), else empty
    read_as: str  # the format the content chose when the name said another ("PNG"), else empty
    load_shrink: int  # 2, 4 or 8 when fast=True had a JPEG decoded shrunk that much, else 1
    # What the reader passed over or filled in ("the file ends early; the lower 48 % of the
    # picture is grey"), one string each; with strict=True such a picture is not written.
    warnings: tuple = ()

    @property
    def ok(self):
        return self.code == 0


@dataclasses.dataclass(frozen=True)
class Planned:
    """One conversion of a batch."""

    source: str
    save_folder: str  # where its copy goes (below the output folder, as in the source tree)
    output_path: str
    skip: str  # why it is not converted (its output name clashes, its copy exists), else ""
    copy_exists: bool  # skipped because its copy is there (with skip_existing)


def _path(value, name):
    try:
        path = os.fsencode(value)
    except TypeError:
        raise TypeError(f"{name} must be a path (str, bytes or os.PathLike), not "
                        f"{type(value).__name__}") from None
    if not path or b"\0" in path:
        raise ValueError(f"{name} must be a non-empty path without NUL characters")
    return path


def _whole(value, name, smallest):
    if isinstance(value, bool) or not isinstance(value, int):
        raise TypeError(f"{name} must be an int, not {type(value).__name__}")
    if value < smallest:
        raise ValueError(f"{name} must be {smallest} or more, not {value}")
    return min(value, 2**63 - 1)


def _settings(max_width, max_height, sharpen, kb, warn=True):
    """The numbers checked, and said once when outside their range (the library brings them
    into it)."""
    settings = {"max_width": _whole(max_width, "max_width", 1),
                "max_height": _whole(max_height, "max_height", 1),
                "sharpen": _whole(sharpen, "sharpen", 0), "kb": _whole(kb, "kb", 1)}
    for name, value in settings.items():
        note = _velkaro.range_note(name, value)
        if note and warn:
            warnings.warn(note, RangeWarning, stacklevel=3)
    return {name: min(value, 2**31 - 1) for name, value in settings.items()}


def _resize(source, save_folder, settings, at_most, shrink_to_fit, enlarge, by_extension=False,
            fast=False, strict=False):
    fields = _velkaro.resize(_path(source, "source"), _path(save_folder, "save_folder"),
                             settings["max_width"], settings["max_height"], settings["sharpen"],
                             settings["kb"], bool(at_most), bool(shrink_to_fit), bool(enlarge),
                             bool(by_extension), bool(fast), bool(strict))
    return Result(code=fields["code"], meaning=_velkaro.meaning(fields["code"]),
                  output_path=os.fsdecode(fields["output_path"]), width=fields["width"],
                  height=fields["height"], bytes=fields["bytes"],
                  target_bytes=fields["target_bytes"],
                  final_quality=fields["final_quality"],
                  qualities_tried=tuple(fields["qualities_tried"]), error=fields["error"],
                  refused_pixels=fields["refused_pixels"], reason=fields["reason"],
                  read_as=fields["read_as"], load_shrink=fields["load_shrink"],
                  warnings=tuple(fields["warnings"]))


def resize(source, save_folder, max_width=500, max_height=500, sharpen=4, kb=50, *,
           at_most=False, shrink_to_fit=False, enlarge=True, by_extension=False, fast=False,
           strict=False):
    """Converts `source` into `save_folder`/<name>.jpg, fitted into max_width × max_height
    pixels (brought into 100..2000), sharpened by `sharpen` (0..20, 0 = none) and searched
    for a size near `kb` × 1000 bytes (5..500; the search may land up to 10 % over).

    at_most: the size is a ceiling: the highest quality whose copy is not larger; when even
    the lowest quality is over, nothing is written (code 3, `error` says so) unless
    shrink_to_fit (which implies at_most) makes the box smaller until the copy fits.
    enlarge=False keeps a picture smaller than the box at its size.
    by_extension: read the file as the format its extension names, as the C entry ResizeImage
    does; by default a file whose content is another format (a PNG named .jpg) is read as that
    format and `read_as` says so.
    fast=True: a large JPEG is decoded already shrunk (1/2, 1/4 or 1/8, keeping at least twice
    the copy's size) before it is fitted, several times faster on camera photos; the copy's
    pixels differ slightly from the default's.
    A picture the reader could load only with damage (a file that ends early, damaged data
    passed over) is written and `warnings` says what it lacks; strict=True writes no such
    picture (code 3, `error` says why, `warnings` what). Returns a Result."""
    return _resize(source, save_folder, _settings(max_width, max_height, sharpen, kb),
                   at_most, shrink_to_fit, enlarge, by_extension, fast, strict)


def plan(sources, save_folder, *, recursive=True, flat=False, skip_existing=False):
    """The conversions of a batch, as `velkaro resize` plans them: `sources` is a path or a
    list of paths; files are taken as named, folders give the pictures in them (and in their
    subfolders unless recursive=False), the output folder itself never. A picture found in a
    subfolder has its copy in the same subfolder below `save_folder` unless `flat`. Sources
    whose output names clash, and with skip_existing those whose copy exists, have `skip` set.
    Returns a list of Planned in order."""
    if isinstance(sources, (str, bytes, os.PathLike)):
        sources = [sources]
    files, inside_output = _velkaro.plan([_path(s, "sources") for s in sources],
                                         _path(save_folder, "save_folder"), bool(recursive),
                                         bool(flat), bool(skip_existing))
    if inside_output:
        raise ValueError(f"{os.fsdecode(inside_output[0])} is inside the output folder "
                         f"{os.fsdecode(save_folder)}, whose copies are never read back")
    return [Planned(*(os.fsdecode(field) for field in fields[:4]), fields[4]) for fields in files]
