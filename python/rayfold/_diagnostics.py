"""Where the readers' diagnostics go: a callback if one is set, else warnings for the problems."""

import collections
import warnings

Diagnostic = collections.namedtuple("Diagnostic", "kind source file text reason")
Diagnostic.__doc__ = """One thing a reader reported.

kind: "note", "warning" or "error"; source: "cache_build" (a pair's reader building its cache)
or "file_reader" (the reader of one file, about its content); file: the file it concerns ("" when
none); text: the line as the command line prints it; reason: for the failure that ended a build,
why in plain words ("" otherwise)."""

_callback = None


class DiagnosticWarning(UserWarning):
    """A reader's warning or error about a result set."""


def set_diagnostics(callback):
    """Sends every diagnostic of the readers to callback(diagnostic); None restores the default.

    diagnostic is a rayfold.Diagnostic. By default the warnings and errors become warnings of
    category rayfold.DiagnosticWarning (except those of a failure that raises an exception)
    and the notes are dropped; nothing is printed by the readers themselves. Returns the callback that was set before.
    """
    global _callback
    previous, _callback = _callback, callback
    return previous


def report(diagnostics, failing=False):
    """Called by the readers; failing: an exception that tells the problem follows."""
    for diagnostic in diagnostics:
        if _callback is not None:
            _callback(diagnostic)
        elif diagnostic.kind != "note" and not failing:
            warnings.warn(diagnostic.text, DiagnosticWarning, stacklevel=3)
