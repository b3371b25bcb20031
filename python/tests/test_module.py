"""Threads, diagnostics and the package as a whole."""

import os
import subprocess
import sys
import threading

import numpy as np
import pytest

import rayfold
from conftest import generate


def all_paths(pair):
    return [pair.paths(point) for point in range(pair.receiver_points)]


def same(first, second):
    return all(np.array_equal(a[key], b[key]) for a, b in zip(first, second) for key in a)


def test_threads_read_pairs_at_once(generated):
    results = rayfold.open(generated("legacy_gzip"))
    expected = [all_paths(pair) for pair in results.pairs]
    # Two threads per pair: different pairs read side by side, one pair's queries take turns.
    got = {}

    def read(slot, pair):
        got[slot] = [all_paths(pair) for _ in range(5)]

    threads = [threading.Thread(target=read, args=((k, copy), pair))
               for k, pair in enumerate(results.pairs) for copy in range(2)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    for (k, _), rounds in got.items():
        assert all(same(expected[k], one) for one in rounds)


def collected(action):
    seen = []
    previous = rayfold.set_diagnostics(seen.append)
    try:
        action()
    finally:
        assert rayfold.set_diagnostics(previous) == seen.append
    return seen


def test_diagnostics_reach_the_callback_not_the_terminal(generated, capfd):
    # The legacy set's readers remark on every legacy file, during the build and the queries.
    directory = generated("legacy_gzip")
    seen = collected(lambda: rayfold.open(directory).pairs[0].paths())
    assert capfd.readouterr().out == ""
    texts = [d.text for d in seen]
    assert "Build binary cache: Path data is PointToSetPathResults" in texts
    legacy = [d for d in seen if d.text == "Legacy paths file..."]
    assert legacy and all(d.kind == "note" and d.source == "file_reader" for d in legacy)
    assert all(d.file.startswith(str(directory)) for d in legacy)


def test_a_failed_build_tells_its_error_once(fresh_set, recwarn):
    (fresh_set / "run.inst").unlink()
    with pytest.raises(rayfold.MissingFileError):
        rayfold.open(fresh_set)
    assert len(recwarn) == 0  # the exception says it; a callback still hears it
    seen = collected(lambda: pytest.raises(rayfold.MissingFileError, rayfold.open, fresh_set))
    [error] = [d for d in seen if d.kind == "error"]
    assert error.file == str(fresh_set / "run.inst") and error.reason


def test_module_imports_in_a_fresh_interpreter():
    # The package's parts and their docstrings, as a user's first import sees them.
    code = ("import rayfold; "
            "assert 'W' in rayfold.Pair.cir.__doc__ and 'rad' in rayfold.Pair.angles.__doc__; "
            "assert 'degrees' in rayfold.gctp.UTM.__doc__; "
            "assert 'hPa' in rayfold.atmosphere.refractive_index.__doc__; "
            "assert issubclass(rayfold.DamagedFileError, rayfold.Error)")
    subprocess.run([sys.executable, "-c", code], check=True)


def test_version_is_the_command_lines(tmp_path):
    # "rayfold - version: 1.0.0.0 (64-bit), r1": the number between "version: " and " (".
    line = subprocess.run([os.environ["RAYFOLD_EXECUTABLE"], "--version"], capture_output=True,
                          text=True, check=True).stdout
    number = line.split("version: ", 1)[1].split(" (", 1)[0]
    assert rayfold.__version__ == number
    summary = rayfold.export([generate(tmp_path / "set")])
    assert summary["version"].startswith(rayfold.__version__ + ".r")
