"""Velkaro: picture files into JPEG copies that fit a pixel box and land near a target size.

    >>> import velkaro
    >>> result = velkaro.resize("photos/beach.png", "web", max_width=1000, max_height=1000, kb=100)
    >>> result.code, result.output_path, result.width, result.height
    (0, 'web/beach.jpg', 1000, 750)

Result codes are results, not errors: 0 written, 2 no such source file, 3 the picture could
not be converted, 4 the save folder is the source's folder, 5 no such save folder. Wrong
arguments raise TypeError or ValueError. The work runs without the interpreter lock, so a
thread pool converts several pictures at once.
"""
import dataclasses
import os

from . import _velkaro

__all__ = ["Result", "resize"]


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
    error: str  # the system's reason when writing failed, else empty
    refused_pixels: int  # the pixel count of a picture refused for its size, else 0
    reason: str  # why the picture did not load ("the picture data are damaged: ..."), else empty
    read_as: str  # the format the content chose when the name said another ("PNG"), else empty

    @property
    def ok(self):
        return self.code == 0


def _path(value, name):
    try:
        path = os.fsencode(value)
    except TypeError:
        raise TypeError(f"{name} must be a path (str, bytes or os.PathLike), not "
                        f"{type(value).__name__}") from None
    if not path or b"\0" in path:
        raise ValueError(f"{name} must be a non-empty path without NUL characters")
    return path


def _positive(value, name, smallest):
    if isinstance(value, bool) or not isinstance(value, int):
        raise TypeError(f"{name} must be an int, not {type(value).__name__}")
    if value < smallest:
        raise ValueError(f"{name} must be {smallest} or more, not {value}")
    return min(value, 2**31 - 1)


def resize(source, save_folder, max_width=500, max_height=500, sharpen=4, kb=50,
           by_extension=False):
    """Converts `source` into `save_folder`/<name>.jpg, fitted into max_width × max_height
    pixels (brought into 100..2000), sharpened by `sharpen` (0..20, 0 = none) and searched
    for a size near `kb` × 1000 bytes (5..500). A file whose content is another format than
    its extension names (a PNG named .jpg) is read as that format unless `by_extension` is
    set, which keeps to the extension as the C entry ResizeImage does. Returns a Result."""
    fields = _velkaro.resize(_path(source, "source"), _path(save_folder, "save_folder"),
                             _positive(max_width, "max_width", 1),
                             _positive(max_height, "max_height", 1),
                             _positive(sharpen, "sharpen", 0), _positive(kb, "kb", 1),
                             bool(by_extension))
    return Result(code=fields["code"], meaning=_velkaro.meaning(fields["code"]),
                  output_path=os.fsdecode(fields["output_path"]), width=fields["width"],
                  height=fields["height"], bytes=fields["bytes"],
                  target_bytes=fields["target_bytes"],
                  final_quality=fields["final_quality"],
                  qualities_tried=tuple(fields["qualities_tried"]), error=fields["error"],
                  refused_pixels=fields["refused_pixels"], reason=fields["reason"],
                  read_as=fields["read_as"])
