"""rayfold: the path results of a ray-tracing radio propagation simulator as numpy arrays.

    import rayfold
    results = rayfold.open("results_directory")
    pair = results.pairs[0]
    rows = pair.cir(point=0)          # structured array: path_id, source_id, power_w, ...

Units throughout: powers in W, angles in radians, times in seconds, positions in metres,
geographic coordinates in degrees.
"""

import enum

from . import _core
from ._version import __version__
from ._diagnostics import Diagnostic, DiagnosticWarning, set_diagnostics
from ._errors import (DamagedFileError, Error, FileError, MissingFileError, ProjectionError,
                      QueryError, UnreadableFileError)
from . import atmosphere, gctp

ResultSet = _core.ResultSet
Pair = _core.Pair
subcarrier_frequencies = _core.subcarrier_frequencies


class PathType(enum.IntEnum):
    """Path type codes: the low 4 bits of a path identifier; ANY accepts every path."""

    SPECULAR = 1
    AGGREGATE_PO = 2
    DISPLAY = 3
    DIFFUSE_SCATTERING = 4
    TIME_BIN = 5
    ARRIVAL_ANGLE_BIN = 6
    DEPARTURE_ANGLE_BIN = 7
    ANY = 16


def open(directory):  # noqa: A001 - the module's entry point, as in rayfold.open(...)
    return _core.open(str(directory))


open.__doc__ = _core.open.__doc__


def __getattr__(name):
    # rayfold.plot loads matplotlib's parts on first use, so rayfold works without it.
    if name == "plot":
        import importlib
        return importlib.import_module(".plot", __name__)
    raise AttributeError(f"module 'rayfold' has no attribute {name!r}")
export = _core.export


__all__ = ["open", "export", "ResultSet", "Pair", "PathType", "subcarrier_frequencies",
           "set_diagnostics", "Diagnostic", "DiagnosticWarning", "gctp", "atmosphere", "Error",
           "FileError", "MissingFileError", "UnreadableFileError", "DamagedFileError",
           "QueryError", "ProjectionError"]
