"""Generated result sets and the C++ reference, shared by the tests."""

import os
import subprocess

import pytest

GENERATE = os.environ.get("RAYFOLD_GENERATE")
REFERENCE = os.environ.get("RAYFOLD_REFERENCE")

# Generator options of the sets the queries are checked on: the file forms and compressions,
# and element and instance counts that differ per side.
SETS = {
    "current": [],
    "legacy_gzip": ["--form", "legacy", "--compression", "gzip", "--elements", "1", "3"],
    "mixed": ["--form", "mixed", "--compression", "mixed", "--elements", "3", "1",
              "--instances", "3", "--points", "7", "--points-per-file", "3"],
}

# Sets of the channel calls alone: an input power other than 1 W for instance 0 and none for
# instance 1, and one point of the first pair without its .p2m file.
CHANNEL_SETS = {
    "input_power": ["--input-power", "0.5", "--missing-p2m", "0", "3"],
}


def generate(directory, options=()):
    subprocess.run([GENERATE, *options, str(directory)], check=True, stdout=subprocess.DEVNULL)
    return directory


@pytest.fixture(scope="session")
def generated(tmp_path_factory):
    """name -> directory of a generated set (made on first use)."""
    made = {}

    def directory(name):
        if name not in made:
            made[name] = generate(tmp_path_factory.mktemp(name), {**SETS, **CHANNEL_SETS}[name])
        return made[name]

    return directory


@pytest.fixture
def fresh_set(tmp_path):
    """A generated set of the default layout that a test may damage."""
    return generate(tmp_path / "set")


def offsets_table(data, points):
    """Where a path file's point offsets start: the first offset points just past the table and
    the trailer that follows it."""
    for at in range(0, len(data) - 8):
        if int.from_bytes(data[at:at + 8], "little") == at + 8 * points + 8:
            return at
    raise AssertionError("no offset table found")


def reference_lines(*arguments, stdin=None):
    result = subprocess.run([REFERENCE, *arguments], input=stdin, check=True,
                            capture_output=True, text=True)
    return result.stdout.splitlines()


class Query:
    """One line of the reference's queries: a result type at (point, t, r, i) and its rows."""

    def __init__(self, line):
        fields = line.split()
        self.type, self.point, self.tx, self.rx, self.instance, ok, width = map(int, fields[1:8])
        self.ok = ok == 1
        values = [float.fromhex(v) for v in fields[8:]]
        self.rows = [values[k:k + width] for k in range(0, len(values), width)] if width else []


def reference_queries(index_file, pair):
    lines = reference_lines("queries", index_file, str(pair.tx_set), str(pair.rx_set),
                            str(pair.tx_point))
    return [Query(line) for line in lines]
