"""rayfold.export writes what the command line writes and returns its summary."""

import filecmp
import json
import os
import shutil
import subprocess
from pathlib import Path

import pytest

import rayfold
from conftest import generate

RAYFOLD = os.environ.get("RAYFOLD_EXECUTABLE")


def files_of(directory):
    return sorted(p.relative_to(directory) for p in directory.rglob("*") if p.is_file())


def assert_same_tree(first, second):
    assert files_of(first) == files_of(second)
    for name in files_of(first):
        assert filecmp.cmp(first / name, second / name, shallow=False), name


def comparable(summary):
    """The summary without what differs between two runs: times and the directories' names."""
    for part in summary["directories"] + [summary["totals"]]:
        for varying in ("seconds", "path", "output"):
            part.pop(varying, None)
    return summary


@pytest.mark.parametrize("options", [[], ["--form", "mixed", "--compression", "mixed"]])
def test_export_writes_the_command_lines_files_and_summary(tmp_path, options):
    by_module = generate(tmp_path / "module", options)
    by_command = tmp_path / "command"
    shutil.copytree(by_module, by_command)
    summary = rayfold.export(by_module)
    subprocess.run([RAYFOLD, "--summary", str(tmp_path / "summary.json"), str(by_command)],
                   check=True, stdout=subprocess.DEVNULL)
    assert_same_tree(by_module, by_command)
    expected = json.loads((tmp_path / "summary.json").read_text())
    assert comparable(summary) == comparable(expected)
    assert summary["exitStatus"] == 0 and summary["totals"]["filesWritten"] > 0


def test_export_into_an_output_folder_as_the_command_line(tmp_path):
    results = generate(tmp_path / "run")
    summary = rayfold.export([results], output=tmp_path / "a")
    subprocess.run([RAYFOLD, "--output", str(tmp_path / "b"), str(results)], check=True,
                   stdout=subprocess.DEVNULL)
    assert_same_tree(tmp_path / "a", tmp_path / "b")
    assert summary["directories"][0]["output"] == str(tmp_path / "a" / "run")


def test_a_missing_directory_is_reported_not_raised(tmp_path, capsys):
    summary = rayfold.export([tmp_path / "nowhere"], quiet=False)
    assert summary["exitStatus"] == 1
    [error] = summary["directories"][0]["errors"]
    assert error["file"] == str(tmp_path / "nowhere")
    shown = capsys.readouterr()
    assert "Unable to load data from" in shown.out
    assert f"rayfold: {tmp_path / 'nowhere'}:" in shown.err


def test_hdf5_export_writes_the_command_lines_file(tmp_path):
    results = generate(tmp_path / "run")
    summary = rayfold.export([results], format="hdf5", output=tmp_path / "a")
    subprocess.run([RAYFOLD, "--format", "hdf5", "--output", str(tmp_path / "b"), str(results)],
                   check=True, stdout=subprocess.DEVNULL)
    assert files_of(tmp_path / "a") == files_of(tmp_path / "b") == [Path("run/paths.h5")]
    assert summary["exitStatus"] == 0 and summary["totals"]["filesWritten"] == 1


def test_jobs_and_shards_write_what_one_worker_writes(tmp_path):
    one = generate(tmp_path / "one", ["--points", "40"])
    many = tmp_path / "many"
    shutil.copytree(one, many)
    parts = tmp_path / "parts"
    shutil.copytree(one, parts)
    single = rayfold.export(one, jobs=1)
    assert comparable(rayfold.export(many, jobs=8)) == comparable(single)
    shards = [rayfold.export(parts, shard=(k, 3)) for k in (1, 2, 3)]
    assert_same_tree(one, many)
    assert_same_tree(one, parts)
    assert sum(s["totals"]["filesWritten"] for s in shards) == single["totals"]["filesWritten"]


@pytest.mark.parametrize("arguments", [{"format": "HDF5"}, {"format": "xml"}, {"jobs": 0},
                                       {"shard": (0, 2)}, {"shard": (3, 2)}])
def test_unsupported_options_are_value_errors(tmp_path, arguments):
    with pytest.raises(ValueError):
        rayfold.export([tmp_path], **arguments)
