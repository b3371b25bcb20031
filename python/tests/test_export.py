"""rayfold.export writes what the command line writes and returns its summary."""

import csv
import filecmp
import json
import os
import shutil
import subprocess
from pathlib import Path

import numpy as np
import pytest

import rayfold
from conftest import generate

try:
    import h5py
except ImportError:
    h5py = None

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


def stats_rows(path):
    """stats.csv as a dict of columns: the pair's name as text, the rest as numbers."""
    with open(path, newline="") as file:
        lines = list(csv.reader(file))
    assert lines[0] == STATS_COLUMNS
    columns = {name: [line[k] for line in lines[1:]] for k, name in enumerate(lines[0])}
    return {name: np.array(values) if name == "pair" else np.array(values, dtype=float)
            for name, values in columns.items()}


STATS_COLUMNS = [
    "pair", "rx_point", "tx_element", "rx_element", "instance", "x_m", "y_m", "z_m", "paths",
    "power_dbm", "path_gain_db", "strongest_power_dbm", "strongest_toa_s", "first_toa_s",
    "mean_delay_s", "delay_spread_s", "asa_deg", "asd_deg", "zsa_deg", "zsd_deg", "k_factor_db",
    "los"]


def decibels(values):
    with np.errstate(divide="ignore"):
        return 10 * np.log10(values)


# stats.csv's columns from pair.stats() in the file's units.
STATS_FROM_PAIR = {
    "paths": lambda s: s["paths"],
    "power_dbm": lambda s: decibels(s["power_w"]) + 30,
    "path_gain_db": lambda s: decibels(s["path_gain"]),
    "strongest_power_dbm": lambda s: decibels(s["strongest_power_w"]) + 30,
    "strongest_toa_s": lambda s: s["strongest_toa_s"],
    "first_toa_s": lambda s: s["first_toa_s"],
    "mean_delay_s": lambda s: s["mean_delay_s"],
    "delay_spread_s": lambda s: s["delay_spread_s"],
    "asa_deg": lambda s: np.degrees(s["asa_rad"]),
    "asd_deg": lambda s: np.degrees(s["asd_rad"]),
    "zsa_deg": lambda s: np.degrees(s["zsa_rad"]),
    "zsd_deg": lambda s: np.degrees(s["zsd_rad"]),
    "k_factor_db": lambda s: decibels(s["k_factor"]),
    "los": lambda s: s["los"],
}


@pytest.mark.parametrize("options", [
    ["--form", "mixed", "--compression", "mixed", "--elements", "3", "1", "--instances", "3",
     "--points", "7", "--points-per-file", "3"],
    # An input power of 0.5 W for instance 0 and none for instance 1; a point without its .p2m.
    ["--input-power", "0.5", "--missing-p2m", "0", "3"],
])
def test_stats_export_holds_what_pair_stats_gives(tmp_path, options):
    results = generate(tmp_path / "run", options)
    summary = rayfold.export(results, format="stats", output=tmp_path / "out")
    assert summary["exitStatus"] == 0 and summary["totals"]["filesWritten"] == 1
    if h5py is not None:  # the receiver positions are those of paths.h5
        rayfold.export(results, format="hdf5", output=tmp_path / "out")
    rows = stats_rows(tmp_path / "out" / "run" / "stats.csv")
    pairs = rayfold.open(results).pairs
    names = [f"txSet{p.tx_set:03d}.txPt{p.tx_point + 1:03d}.rxSet{p.rx_set:03d}" for p in pairs]
    # Each pair once, in the order of the index.
    assert list(dict.fromkeys(rows["pair"])) == names
    for pair, name in zip(pairs, names):
        taken = rows["pair"] == name
        expected = pair.stats()
        assert taken.sum() == len(expected)
        for column, field in [("rx_point", "point"), ("tx_element", "tx_element"),
                              ("rx_element", "rx_element"), ("instance", "instance")]:
            assert np.array_equal(rows[column][taken], expected[field] + 1), column
        if h5py is not None:
            with h5py.File(tmp_path / "out" / "run" / "paths.h5") as paths:
                positions = paths[name]["rx_position"][:][expected["point"]]
            for axis, column in enumerate(["x_m", "y_m", "z_m"]):
                np.testing.assert_allclose(rows[column][taken], positions[:, axis],
                                           rtol=1e-11, equal_nan=True)
        for column, convert in STATS_FROM_PAIR.items():
            # The file keeps 12 digits.
            np.testing.assert_allclose(rows[column][taken], convert(expected), rtol=1e-11,
                                       equal_nan=True, err_msg=f"{name} {column}")
    if "--missing-p2m" in options:
        assert set(rows["los"][(rows["pair"] == names[0]) & (rows["rx_point"] == 4)]) == {-1}


def test_stats_export_of_a_hand_made_point(tmp_path):
    """The hand-made point of the channel tests (0.5 W input power): two equal paths 10 ns
    apart, 90 and 120 degrees apart in arrival and departure azimuth."""
    from test_channel import HAND_PATHS, one_point_set
    one_point_set(tmp_path, HAND_PATHS)
    rayfold.export(tmp_path / "hand", format="stats")
    [row] = zip(*stats_rows(tmp_path / "hand" / "stats.csv").values())
    got = dict(zip(STATS_COLUMNS, row))
    expected = dict(paths=3, power_dbm=10 * np.log10(2e-12) + 30,
                    path_gain_db=10 * np.log10(4e-12), strongest_power_dbm=-90.0,
                    strongest_toa_s=100e-9, first_toa_s=100e-9, mean_delay_s=105e-9,
                    delay_spread_s=5e-9, asa_deg=np.degrees(np.sqrt(np.log(2))),
                    asd_deg=np.degrees(np.sqrt(2 * np.log(2))),
                    zsa_deg=np.degrees(np.sqrt(np.log(4 / 3))), zsd_deg=0.0, k_factor_db=0.0,
                    los=1)
    for column, value in expected.items():
        np.testing.assert_allclose(got[column], value, rtol=1e-11, atol=1e-20, err_msg=column)


@pytest.mark.parametrize("arguments", [
    {"format": "stats", "subcarriers": 64}, {"format": "hdf5", "spacing": 15e3},
    {"format": "channels"}, {"format": "channels", "subcarriers": 64},
    {"format": "channels", "spacing": 15e3},
    {"format": "channels", "subcarriers": 0, "spacing": 15e3},
    {"format": "channels", "subcarriers": 65537, "spacing": 15e3},
    {"format": "channels", "subcarriers": 64, "spacing": 0.0},
    {"format": "channels", "subcarriers": 64, "spacing": -1.0},
    {"format": "channels", "subcarriers": 64, "spacing": float("inf")},
    {"format": "channels", "subcarriers": 64, "spacing": float("nan")},
    {"format": "channels", "subcarriers": 2 ** 70, "spacing": 15e3}])
def test_bad_subcarrier_grids_are_value_errors(tmp_path, arguments):
    with pytest.raises(ValueError):
        rayfold.export([tmp_path], **arguments)


@pytest.mark.parametrize("arguments", [
    {"subcarriers": 64.0, "spacing": 15e3}, {"subcarriers": True, "spacing": 15e3},
    {"subcarriers": 64, "spacing": "15e3"}])
def test_subcarrier_grids_of_other_types_are_type_errors(tmp_path, arguments):
    with pytest.raises(TypeError):
        rayfold.export([tmp_path], format="channels", **arguments)


@pytest.mark.skipif(h5py is None, reason="needs h5py")
@pytest.mark.parametrize("options", [
    ["--form", "mixed", "--compression", "mixed", "--elements", "3", "1", "--instances", "3",
     "--points", "7", "--points-per-file", "3"],
    ["--input-power", "0.5"],
])
def test_channels_export_holds_what_frequency_response_gives(tmp_path, options):
    results = generate(tmp_path / "run", options)
    summary = rayfold.export(results, format="channels", subcarriers=5, spacing=30e3,
                             output=tmp_path / "out")
    assert summary["exitStatus"] == 0 and summary["totals"]["filesWritten"] == 1
    # Offsets (k - 5 // 2) * 30 kHz, k = 0 ... 4.
    offsets = np.array([-60e3, -30e3, 0.0, 30e3, 60e3])
    with h5py.File(tmp_path / "out" / "run" / "channels.h5") as channels:
        assert channels.attrs["schema"] == "rayfold-channels/1"
        for pair in rayfold.open(results).pairs:
            group = channels[f"txSet{pair.tx_set:03d}.txPt{pair.tx_point + 1:03d}."
                             f"rxSet{pair.rx_set:03d}"]
            np.testing.assert_array_equal(group["frequencies_hz"][:], offsets)
            assert group.attrs["subcarrier_spacing_hz"] == 30e3
            h = group["H"][:]  # points x instances x tx elements x rx elements x subcarriers
            assert h.dtype == np.complex64
            for instance in range(h.shape[1]):
                expected = pair.frequency_response(offsets, instance=instance)
                # complex64: within float32 rounding of the largest path's amplitude.
                scale = max(np.abs(expected).max(), 1e-30)
                np.testing.assert_allclose(h[:, instance], expected, rtol=0, atol=4e-7 * scale)
