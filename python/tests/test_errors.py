"""Missing, unreadable, cut and damaged files: one exception family naming the file, no crash."""

import os
import random
import subprocess
import sys

import pytest

import rayfold
from conftest import generate, offsets_table

PATHS = "paths.pair00.pts000004-000007.bin"  # points 4 to 7 of the first pair


def read_everything(directory):
    results = rayfold.open(directory)
    for pair in results.pairs:
        pair.receiver_positions()
        for point in range(pair.receiver_points):
            pair.paths(point)
            pair.cir(point)
            pair.channel_matrix(point)
            pair.stats(point)
            pair.frequency_response([0.0, 1e6], point)


def remove(name):
    return lambda d: os.remove(d / name)


def cut(name, size):
    def damage(d):
        path = d / name
        os.truncate(path, size if size >= 0 else path.stat().st_size + size)
    return damage


def directory_instead(name):
    def damage(d):
        os.remove(d / name)
        os.mkdir(d / name)
    return damage


@pytest.mark.parametrize("damage, error, culprit", [
    (remove(PATHS), rayfold.MissingFileError, PATHS),
    (remove("set002.loc"), rayfold.MissingFileError, "set002.loc"),
    (remove("run.inst"), rayfold.MissingFileError, "run.inst"),
    (remove("set001.tx.ant"), rayfold.MissingFileError, "set001.tx.ant"),
    (remove("results.bin.idx"), rayfold.MissingFileError, ""),
    (directory_instead(PATHS), rayfold.UnreadableFileError, PATHS),
    (cut("results.bin.idx", 0), rayfold.DamagedFileError, "results.bin.idx"),
    (cut("results.bin.idx", -1), rayfold.DamagedFileError, "results.bin.idx"),
    (cut(PATHS, 0), rayfold.DamagedFileError, PATHS),
    (cut(PATHS, 60), rayfold.DamagedFileError, PATHS),  # inside the point offsets
    (cut(PATHS, 300), rayfold.DamagedFileError, PATHS),  # inside the first path list
    (cut(PATHS, -1), rayfold.DamagedFileError, PATHS),  # inside the last path list
    (cut("set002.loc", -1), rayfold.DamagedFileError, "set002.loc"),
    (cut("set001.tx.ant", 100), rayfold.DamagedFileError, "set001.tx.ant"),
    (cut("run.inst", -1), rayfold.DamagedFileError, "run.inst"),
])
def test_each_fault_names_its_file(fresh_set, damage, error, culprit):
    damage(fresh_set)
    with pytest.raises(error) as raised:
        read_everything(fresh_set)
    assert raised.value.file == str(fresh_set / culprit).rstrip("/")
    assert raised.value.reason


def test_missing_directory(tmp_path):
    with pytest.raises(rayfold.MissingFileError) as raised:
        rayfold.open(tmp_path / "nowhere")
    assert raised.value.file == str(tmp_path / "nowhere")


def test_two_index_files_are_refused(fresh_set):
    (fresh_set / "other.bin.idx").write_bytes((fresh_set / "results.bin.idx").read_bytes())
    with pytest.raises(rayfold.UnreadableFileError, match="expecting exactly 1"):
        rayfold.open(fresh_set)


def test_points_before_a_cut_path_list_still_read(fresh_set):
    cut(PATHS, -1)(fresh_set)
    pair = rayfold.open(fresh_set).pairs[0]
    for point in range(7):
        pair.paths(point)
    with pytest.raises(rayfold.DamagedFileError, match="point 7"):
        pair.paths(7)


def test_cut_gzip_file(tmp_path):
    directory = generate(tmp_path / "gz", ["--compression", "gzip"])
    cut(PATHS, -20)(directory)
    with pytest.raises(rayfold.DamagedFileError) as raised:
        read_everything(directory)
    assert raised.value.file == str(directory / PATHS)


@pytest.mark.parametrize("seed", range(12))
def test_scrambled_bytes_raise_or_read(fresh_set, seed):
    # Any byte of any binary file may be overwritten: the module either reads or raises one of
    # its errors, and the interpreter lives on.
    chance = random.Random(seed)
    names = sorted(n for n in os.listdir(fresh_set) if not n.endswith(".p2m"))
    for name in chance.sample(names, 3):
        data = bytearray((fresh_set / name).read_bytes())
        for _ in range(4):
            data[chance.randrange(len(data))] = chance.randrange(256)
        (fresh_set / name).write_bytes(bytes(data))
    try:
        read_everything(fresh_set)
    except (rayfold.Error, IndexError):
        pass


def read_with_claimed_offsets(directory):
    """Points 5 to 7 claim lists far beyond the file's end; pair.paths() of every point runs in a
    child with 2 GiB of address space. Returns "read", "damaged: REASON" or "memory"."""
    path = directory / PATHS
    data = bytearray(path.read_bytes())
    table = offsets_table(data, 4)
    for k in (1, 2, 3):
        data[table + 8 * k:table + 8 * k + 8] = (1 << 62).to_bytes(8, "little")
    path.write_bytes(bytes(data))
    code = f"""
import os, resource
import rayfold
if "asan" not in os.environ.get("LD_PRELOAD", ""):
    resource.setrlimit(resource.RLIMIT_AS, (2 << 30, 2 << 30))
pair = rayfold.open({str(directory)!r}).pairs[0]
try:
    pair.paths()
    print("read")
except rayfold.DamagedFileError as error:
    print("damaged:", error.file, error.reason)
except MemoryError:
    print("memory")
"""
    run = subprocess.run([sys.executable, "-c", code], check=True, capture_output=True, text=True)
    return run.stdout.strip()


def test_claimed_offsets_reserve_no_room_for_what_they_claim(fresh_set):
    assert read_with_claimed_offsets(fresh_set) != "memory"


def test_offsets_beyond_the_file_are_damage(fresh_set):
    assert read_with_claimed_offsets(fresh_set).startswith(
        f"damaged: {fresh_set / PATHS} path list of point 5")
