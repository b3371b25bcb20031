"""pair.stats, pair.frequency_response and rayfold.subcarrier_frequencies against numpy's own
sums over pair.paths() and the .p2m files, and against hand values."""

import os
import struct

import numpy as np
import pytest

import rayfold
from conftest import CHANNEL_SETS, SETS, generate, offsets_table

ALL_SETS = [*SETS, *CHANNEL_SETS]
# The generator's transmitter input power per instance (W); NaN: the antenna holds none.
INPUT_POWER = {"input_power": [0.5, np.nan]}
EXPORTED = [1, 3, 4]  # specular, display, diffuse scattering
MATRIX = [1, 2, 4]  # specular, aggregate PO, diffuse scattering
INDEX_FIELDS = ["point", "tx_element", "rx_element", "instance"]
SPREADS = {"asa_rad": "aoa_phi_rad", "asd_rad": "aod_phi_rad", "zsa_rad": "aoa_theta_rad",
           "zsd_rad": "aod_theta_rad"}
NAN = float("nan")


def input_power(name, instance):
    return INPUT_POWER.get(name, [1.0] * 8)[instance]


def p2m_strings(directory, pair, point):
    """path id -> interaction string of the point's .p2m file; None when there is none."""
    tx_point = point if pair.kind == 8 else pair.tx_point
    path = directory / (f"pathids.txSet{pair.tx_set:03d}.txPt{tx_point + 1:03d}."
                        f"rxSet{pair.rx_set:03d}.rxPt{point + 1:03d}.p2m")
    if not path.exists():
        return None
    words = path.read_text().split()
    return {int(i): word for i, word in zip(words[::2], words[1::2])}


def spread(power, angle):
    ratio = np.abs(np.sum(power * np.exp(1j * angle))) / power.sum()
    return np.sqrt(-2 * np.log(min(ratio, 1.0)))


def expected_statistics(power, toa, angles, direct, strings_read, p_in):
    """One combination's row from the definitions, over the taken paths' values."""
    usable = (power > 0) & np.isfinite(power)
    p, t = power[usable], toa[usable]
    total = p.sum()
    row = dict(paths=len(power), power_w=total, path_gain=total / p_in,
               los=int(direct.any()) if strings_read else -1)
    if len(p) == 0:
        return {**row, **{f: NAN for f in ["strongest_power_w", "strongest_toa_s", "first_toa_s",
                                           "mean_delay_s", "delay_spread_s", "k_factor",
                                           *SPREADS]}}
    k = np.argmax(p)  # the first of equal powers
    mean = (p * t).sum() / total
    rest = np.delete(p, k).sum()
    row.update(strongest_power_w=p[k], strongest_toa_s=t[k], first_toa_s=t.min(),
               mean_delay_s=mean, delay_spread_s=np.sqrt((p * (t - mean) ** 2).sum() / total),
               k_factor=p[k] / rest if rest > 0 else np.inf)
    row.update({field: spread(p, angles[key][usable]) for field, key in SPREADS.items()})
    return row


def expected_pair_statistics(directory, pair, name, types):
    rows = []
    for point in range(pair.receiver_points):
        paths = pair.paths(point)
        kind = paths["path_id"] & 0xF
        taken = np.ones(len(kind), bool) if 16 in types else np.isin(kind, types)
        strings = p2m_strings(directory, pair, point)
        # The export reads the strings of its own path types alone.
        direct = np.array([strings is not None and k in EXPORTED and strings[i] == "Tx-Rx"
                           for i, k in zip(paths["path_id"][taken], kind[taken])], bool)
        _, tx, rx, instances = paths["power_w"].shape
        for t in range(tx):
            for r in range(rx):
                angles = {key: paths[key][taken, t, r] for key in SPREADS.values()}
                for i in range(instances):
                    row = expected_statistics(paths["power_w"][taken, t, r, i],
                                              paths["toa_s"][taken, t, r, i], angles, direct,
                                              strings is not None, input_power(name, i))
                    rows.append({"point": point, "tx_element": t, "rx_element": r,
                                 "instance": i, **row})
    return rows


@pytest.mark.parametrize("name", ALL_SETS)
@pytest.mark.parametrize("types", [None, [2, 5], [rayfold.PathType.ANY]])
def test_stats_are_the_definitions_over_the_paths(generated, name, types):
    directory = generated(name)
    for index, pair in enumerate(rayfold.open(directory).pairs):
        got = pair.stats(types=types)
        expected = expected_pair_statistics(directory, pair, name, types or EXPORTED)
        assert len(got) == len(expected)
        for field in INDEX_FIELDS + ["paths", "los"]:
            assert np.array_equal(got[field], [row[field] for row in expected]), field
        for field in got.dtype.names:
            if field not in INDEX_FIELDS + ["paths", "los"]:
                # One path: the library's spreads are exactly 0, the direct formula's rounding
                # leaves 1e-8 rad and 1e-22 s.
                atol = 1e-7 if field in SPREADS else 1e-18 if field.endswith("_s") else 0
                np.testing.assert_allclose(got[field], [row[field] for row in expected],
                                           rtol=1e-9, atol=atol, equal_nan=True, err_msg=field)
        if name == "input_power" and index == 0:
            assert set(got["los"][got["point"] == 3]) == {-1}  # its .p2m file is left out


def test_stats_of_some_points_are_their_rows_in_that_order(generated):
    pair = rayfold.open(generated("mixed")).pairs[1]
    every = pair.stats()
    got = pair.stats(points=[4, 0])
    assert np.array_equal(got, np.concatenate([every[every["point"] == p] for p in (4, 0)]))
    assert np.array_equal(pair.stats(points=np.uint8(2)), every[every["point"] == 2])


def one_point_set(tmp_path, paths):
    """A set of one receiver point (1 x 1 elements, one instance, 0.5 W input power) holding
    `paths`: (path_id, power_w, phase_rad, toa_s, four angles in degrees, interactions)."""
    directory = generate(tmp_path / "hand", [
        "--pairs", "point-to-set", "--points", "1", "--elements", "1", "1", "--instances", "1",
        "--paths", str(len(paths)), "--exact-paths", "--input-power", "0.5"])
    [name] = [n for n in os.listdir(directory) if n.startswith("paths.")]
    data = bytearray((directory / name).read_bytes())
    table = offsets_table(data, 1)
    at = int.from_bytes(data[table:table + 8], "little")
    assert int.from_bytes(data[at:at + 4], "little") == len(paths)
    records = b"".join(struct.pack("<II4d3d", path_id, 0, *np.radians(angles), power, phase, toa)
                       for path_id, power, phase, toa, angles, _ in paths)
    data[at + 4:at + 4 + len(records)] = records
    (directory / name).write_bytes(bytes(data))
    text = "".join(f"{path[0]} {path[-1]}\n" for path in paths)
    (directory / "pathids.txSet001.txPt001.rxSet002.rxPt001.p2m").write_text(text)
    return rayfold.open(directory).pairs[0]


# Two equal paths 10 ns apart, their angles 90, 120, 60 and 0 degrees apart; an aggregate PO path
# that only the channel matrix takes; a diffuse path of no power at time 0.
HAND_PATHS = [
    (17, 1e-12, 0.0, 100e-9, (0, 90, 0, 90), "Tx-R-Rx"),
    (35, 1e-12, np.pi / 2, 110e-9, (90, 150, 120, 90), "Tx-Rx"),
    (50, 4e-12, 0.3, 50e-9, (10, 20, 30, 40), "Tx-Rx"),
    (68, 0.0, 0.0, 0.0, (45, 45, 45, 45), "Tx-DS-Rx"),
]


@pytest.mark.parametrize("types, expected", [
    (None, dict(paths=3, power_w=2e-12, path_gain=4e-12, strongest_power_w=1e-12,
                strongest_toa_s=100e-9, first_toa_s=100e-9, mean_delay_s=105e-9,
                delay_spread_s=5e-9, asa_rad=np.sqrt(np.log(2)), asd_rad=np.sqrt(2 * np.log(2)),
                zsa_rad=np.sqrt(np.log(4 / 3)), zsd_rad=0.0, k_factor=1.0, los=1)),
    # The aggregate path alone: its string is none the export reads.
    ([2], dict(paths=1, power_w=4e-12, path_gain=8e-12, strongest_power_w=4e-12,
               strongest_toa_s=50e-9, first_toa_s=50e-9, mean_delay_s=50e-9, delay_spread_s=0.0,
               asa_rad=0.0, asd_rad=0.0, zsa_rad=0.0, zsd_rad=0.0, k_factor=np.inf, los=0)),
    ([4], dict(paths=1, power_w=0.0, path_gain=0.0, strongest_power_w=NAN,
               strongest_toa_s=NAN, first_toa_s=NAN, mean_delay_s=NAN, delay_spread_s=NAN,
               asa_rad=NAN, asd_rad=NAN, zsa_rad=NAN, zsd_rad=NAN, k_factor=NAN, los=0)),
])
def test_stats_of_a_hand_made_point(tmp_path, types, expected):
    [row] = one_point_set(tmp_path, HAND_PATHS).stats(types=types)
    for field, value in expected.items():
        np.testing.assert_allclose(row[field], value, rtol=1e-12, atol=1e-20, err_msg=field)


def test_frequency_response_of_a_hand_made_point(tmp_path):
    # The channel matrix's types: the specular path at 100 ns and the aggregate one at 50 ns, not
    # the display path. At f = 1 / (20 ns) they turn by 5 and 2.5 cycles: signs +1 and -1.
    pair = one_point_set(tmp_path, HAND_PATHS)
    terms = np.sqrt(np.array([1e-12, 4e-12]) / 0.5) * np.exp(-1j * np.array([0.0, 0.3]))
    H = pair.frequency_response([0.0, 50e6])[0, 0, 0]
    assert np.allclose(H, [terms.sum(), terms[0] - terms[1]], rtol=1e-12, atol=0)


def expected_responses(pair, frequencies, points, instance, types, p_in):
    """numpy's direct sum of sqrt(P / P_in) exp(-j phi) exp(-j 2 pi f tau) per point."""
    out = []
    for point in points:
        paths = pair.paths(point)
        kind = paths["path_id"] & 0xF
        taken = np.ones(len(kind), bool) if 16 in types else np.isin(kind, types)
        power = paths["power_w"][taken, :, :, instance]
        phase = paths["phase_rad"][taken, :, :, instance]
        tau = paths["toa_s"][taken, :, :, instance]
        weight = np.sqrt(power / p_in) * np.exp(-1j * phase)
        phasors = np.exp(-2j * np.pi * np.multiply.outer(tau, frequencies))
        out.append(np.sum(weight[..., None] * phasors, axis=0))
    return np.array(out)


UNEVEN = np.array([2.5e6, -40e6, 0.0, 1.7e6, 39e6, -3.3e3])
CASES = [
    # set, frequencies, points, instance, types
    ("current", UNEVEN, None, 0, None),
    ("current", rayfold.subcarrier_frequencies(64, 30e3), None, 1, None),
    ("current", np.linspace(-50e6, 50e6, 201), [7, 2, 7], 0, [2, 5]),
    ("legacy_gzip", UNEVEN, 3, 0, [rayfold.PathType.ANY]),
    ("mixed", np.arange(100) * 1e6 + 3e9, None, 2, None),
    ("input_power", UNEVEN, None, 0, None),
    ("input_power", rayfold.subcarrier_frequencies(12, 15e3), None, 1, [1]),
]


@pytest.mark.parametrize("name, frequencies, points, instance, types", CASES)
def test_frequency_response_is_the_direct_sum(generated, name, frequencies, points, instance,
                                              types):
    for pair in rayfold.open(generated(name)).pairs:
        got = pair.frequency_response(frequencies, points=points, instance=instance, types=types)
        listed = range(pair.receiver_points) if points is None else np.atleast_1d(points)
        p_in = input_power(name, instance)
        expected = expected_responses(pair, frequencies, listed, instance, types or MATRIX,
                                      1.0 if np.isnan(p_in) else p_in)
        assert got.shape == expected.shape
        assert np.abs(got - expected).max() <= 1e-10 * np.abs(expected).max()


@pytest.mark.parametrize("name", ALL_SETS)
def test_frequency_response_at_zero_is_the_channel_matrix(generated, name):
    for pair in rayfold.open(generated(name)).pairs:
        for instance in range(pair.instances):
            for types in [None, [1], [2, 4, 6]]:
                H = pair.frequency_response([0.0], instance=instance, types=types)[..., 0]
                matrices = np.array([pair.channel_matrix(p, instance=instance, types=types)
                                     for p in range(pair.receiver_points)])
                assert np.allclose(H, matrices, rtol=1e-12, atol=1e-12 * np.abs(matrices).max())


def test_frequency_response_is_the_same_on_one_thread(generated):
    pair = rayfold.open(generated("current")).pairs[0]
    frequencies = rayfold.subcarrier_frequencies(64, 30e3)
    assert np.array_equal(pair.frequency_response(frequencies, threads=1),
                          pair.frequency_response(frequencies))


@pytest.mark.parametrize("count, expected_khz", [
    (4, [-30, -15, 0, 15]),
    (3, [-15, 0, 15]),
    (1, [0]),
    (0, []),
])
def test_subcarrier_frequencies(count, expected_khz):
    got = rayfold.subcarrier_frequencies(count, 15e3)
    assert got.dtype == np.float64
    assert np.array_equal(got, np.array(expected_khz, float) * 1e3)


@pytest.mark.parametrize("call, error", [
    (lambda p: p.stats(points=10), IndexError),
    (lambda p: p.stats(points=[0, -1]), IndexError),
    (lambda p: p.stats(types=[8]), ValueError),
    (lambda p: p.frequency_response([0.0], points=[0, 10]), IndexError),
    (lambda p: p.frequency_response([0.0], instance=2), IndexError),
    (lambda p: p.frequency_response([0.0], types=[0]), ValueError),
    (lambda p: p.frequency_response([[0.0, 1.0]]), ValueError),
    (lambda p: p.frequency_response([0.0, np.nan]), ValueError),
    (lambda p: p.frequency_response([0.0], threads=0), ValueError),
    (lambda p: rayfold.subcarrier_frequencies(-1, 15e3), ValueError),
])
def test_bad_arguments_raise(generated, call, error):
    with pytest.raises(error):
        call(rayfold.open(generated("current")).pairs[0])


P2M = "pathids.txSet001.txPt001.rxSet002.rxPt{:03d}.p2m"


def first_point_with_exported_paths(directory):
    pair = rayfold.open(directory).pairs[0]
    return next(p for p in range(pair.receiver_points)
                if np.isin(pair.paths(p)["path_id"] & 0xF, EXPORTED).any())


def shift_ids(path):
    words = path.read_text().split()
    path.write_text(" ".join(str(int(w) + 1600) if k % 2 == 0 else w
                             for k, w in enumerate(words)) + "\n")


def replace_with_directory(path):
    os.remove(path)
    os.mkdir(path)


@pytest.mark.parametrize("damage, error, reason", [
    (lambda p: p.write_text(p.read_text() + "99"), rayfold.DamagedFileError, "ends inside"),
    (shift_ids, rayfold.DamagedFileError, "in the identifier file"),
    (lambda p: p.write_text(p.read_text() + "1617 Tx-Rx\n"), rayfold.DamagedFileError,
     "paths of the exported types"),
    (replace_with_directory, rayfold.UnreadableFileError, ""),
])
def test_a_bad_p2m_file_raises_naming_it(fresh_set, damage, error, reason):
    point = first_point_with_exported_paths(fresh_set)
    path = fresh_set / P2M.format(point + 1)
    damage(path)
    pair = rayfold.open(fresh_set).pairs[0]
    with pytest.raises(error, match=reason) as raised:
        pair.stats()
    assert raised.value.file == str(path)
    # The frequency response reads no interaction strings.
    pair.frequency_response([0.0])


@pytest.mark.parametrize("call", [lambda p: p.stats(), lambda p: p.frequency_response([0.0])])
def test_a_cut_path_file_raises_naming_it(fresh_set, call):
    name = "paths.pair00.pts000004-000007.bin"
    os.truncate(fresh_set / name, (fresh_set / name).stat().st_size - 1)
    with pytest.raises(rayfold.DamagedFileError) as raised:
        call(rayfold.open(fresh_set).pairs[0])
    assert raised.value.file == str(fresh_set / name)


@pytest.mark.parametrize("call", [lambda p: p.stats(), lambda p: p.frequency_response([0.0])])
def test_counts_no_record_proves_are_refused(tmp_path, call):
    # One point without paths, its file's header claiming 65535 elements a side and 65535
    # instances: every combination would be empty, and there would be 2.8e14 of them.
    directory = generate(tmp_path / "empty", ["--pairs", "point-to-set", "--points", "1",
                                              "--paths", "0"])
    [name] = [n for n in os.listdir(directory) if n.startswith("paths.")]
    data = bytearray((directory / name).read_bytes())
    counts = offsets_table(data, 1) - 13  # before the 7 reserved bytes of the current form
    assert data[counts:counts + 6] == struct.pack("<3H", 2, 2, 2)
    data[counts:counts + 6] = struct.pack("<3H", 65535, 65535, 65535)
    (directory / name).write_bytes(bytes(data))
    with pytest.raises(rayfold.QueryError, match="claims more element pairs"):
        call(rayfold.open(directory).pairs[0])
