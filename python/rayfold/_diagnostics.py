"""Where the readers' messages go: a callback if one is set, else warnings for the failures."""

import warnings

_callback = None


class DiagnosticWarning(UserWarning):
    """A reader's warning or error message about a result set that still opened."""


def set_diagnostics(callback):
    """Sends every message of the readers to callback(text); None restores the default.

    By default the messages that report a problem (those starting with "Warning" or "Error")
    become warnings of category rayfold.DiagnosticWarning and the others are dropped.
    Returns the callback that was set before.
    """
    global _callback
    previous, _callback = _callback, callback
    return previous


def report(lines):
    for line in lines:
        if _callback is not None:
            _callback(line)
        elif line.startswith(("Warning", "Error")):
            warnings.warn(line, DiagnosticWarning, stacklevel=3)
