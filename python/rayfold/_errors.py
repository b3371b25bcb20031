"""The exceptions of rayfold: every failure a result set can cause is one of these."""


class Error(Exception):
    """Root of rayfold's exceptions."""


class FileError(Error):
    """A result file that cannot be used.

    Attributes:
        file: the path of the file (or directory) at fault.
        reason: what is wrong with it.
    """

    def __init__(self, file, reason):
        super().__init__(f"{file}: {reason}")
        self.file = file
        self.reason = reason


class MissingFileError(FileError):
    """A directory or file the result set needs is not there."""


class UnreadableFileError(FileError):
    """A file is there but cannot be read: no permission, not a regular file, or ambiguous."""


class DamagedFileError(FileError):
    """A file reads, but is cut short or holds values that cannot be right."""


class QueryError(Error):
    """The files read well but do not hold what the query needs."""


class ProjectionError(Error, ValueError):
    """A point outside a projection's domain, or parameters no projection accepts."""
