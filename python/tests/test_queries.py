"""Every query of the module against the library's own results on generated sets, bit for bit."""

import numpy as np
import pytest

import rayfold
from conftest import SETS, reference_queries

CIR_FIELDS = ["path_id", "source_id", "power_w", "phase_rad", "toa_s"]
ANGLE_FIELDS = ["path_id", "source_id", "aoa_phi_rad", "aoa_theta_rad", "aod_phi_rad",
                "aod_theta_rad", "power_w"]
RADAR_FIELDS = ["sigma1_db", "phase1_rad", "sigma2_db", "phase2_rad", "toa_s"]
BIN_SIDES = {6: ("arrival", "theta"), 7: ("arrival", "phi"), 9: ("departure", "theta"),
             10: ("departure", "phi")}


def columns(array, fields):
    """The structured array as rows of float64, the reference's form."""
    if len(array) == 0:
        return np.zeros((0, len(fields)))
    return np.column_stack([array[name].astype(np.float64) for name in fields])


def assert_same(got, expected_rows):
    expected = np.array(expected_rows, dtype=np.float64).reshape(got.shape)
    assert np.array_equal(got, expected, equal_nan=True)


def run(pair, q):
    """The module's call for a reference query, as float64 rows."""
    at = dict(point=q.point, tx_element=q.tx, rx_element=q.rx, instance=q.instance)
    if q.type == 2:
        matrix = pair.channel_matrix(q.point, instance=q.instance)
        return matrix.view(np.float64).reshape(matrix.shape[0], -1)
    if q.type == 3:
        return columns(pair.cir(**at), CIR_FIELDS)
    if q.type == 13:
        return columns(pair.cir(**at, types=[rayfold.PathType.TIME_BIN]), CIR_FIELDS)
    if q.type == 4:
        return columns(pair.angles(**at), ANGLE_FIELDS)
    if q.type in (5, 8):
        bins = rayfold.PathType.ARRIVAL_ANGLE_BIN if q.type == 5 else \
            rayfold.PathType.DEPARTURE_ANGLE_BIN
        return columns(pair.angles(**at, types=[bins]), ANGLE_FIELDS)
    if q.type in BIN_SIDES:
        side, angle = BIN_SIDES[q.type]
        return columns(pair.angle_bins(**at, side=side, angle=angle), ANGLE_FIELDS)
    timed = q.type == 12
    rows = pair.radar_cross_section(**at, paths="time_bin" if timed else "aggregate")
    return columns(rows, RADAR_FIELDS[:5 if timed else 4])


def out_of_range(pair, q):
    return (q.point >= pair.receiver_points or q.tx >= pair.tx_elements
            or q.rx >= pair.rx_elements or q.instance >= pair.instances)


@pytest.mark.parametrize("name", SETS)
def test_every_query_matches_the_library(generated, name):
    results = rayfold.open(generated(name))
    assert [p.kind for p in results.pairs] == [1, 1, 8, 9]
    checked = set()
    for pair in results.pairs:
        for q in reference_queries(results.index_file, pair):
            if q.type == 2 and (q.tx or q.rx):
                continue  # the matrix spans every element pair
            if q.ok:
                assert_same(run(pair, q), q.rows)
                checked.add((q.type, len(q.rows) > 0))
            elif out_of_range(pair, q):
                with pytest.raises(IndexError):
                    run(pair, q)
            else:
                # Only the radar cross section fails in range: it needs element r + 1.
                assert q.type in (11, 12) and q.rx + 1 == pair.rx_elements
                with pytest.raises(rayfold.QueryError):
                    run(pair, q)
    # Each result type was seen with rows, so the comparison above had values to compare; the
    # radar cross section needs two receiver elements.
    expected = set(range(2, 14))
    if all(p.rx_elements == 1 for p in results.pairs):
        expected -= {11, 12}
    assert {t for t, rows in checked if rows} >= expected


@pytest.mark.parametrize("name", SETS)
def test_paths_hold_every_value_of_the_queries(generated, name):
    results = rayfold.open(generated(name))
    for pair in results.pairs:
        queries = [q for q in reference_queries(results.index_file, pair)
                   if q.ok and q.type in (3, 4)]
        by_point = {}
        for q in queries:
            if q.point not in by_point:
                by_point[q.point] = pair.paths(q.point)
            paths = by_point[q.point]
            # The CIR and angle queries keep the specular, display and diffuse paths.
            kept = np.isin(paths["path_id"] & 0xF, [1, 3, 4])
            t, r, i = q.tx, q.rx, q.instance
            base = [paths["path_id"][kept], paths["source_id"][kept]]
            if q.type == 3:
                values = [paths[f][kept, t, r, i] for f in ("power_w", "phase_rad", "toa_s")]
            else:
                values = [paths[f][kept, t, r] for f in ANGLE_FIELDS[2:6]]
                values.append(paths["power_w"][kept, t, r, i])
            got = np.column_stack([v.astype(np.float64) for v in base + values])
            assert_same(got, q.rows)


def test_paths_shapes_follow_the_point_file(generated):
    pair = rayfold.open(generated("mixed")).pairs[0]
    paths = pair.paths(0)
    count = len(paths["path_id"])
    assert paths["path_id"].dtype == np.uint32
    assert paths["aoa_phi_rad"].shape == (count, 3, 1)
    assert paths["toa_s"].shape == (count, 3, 1, 3)


@pytest.mark.parametrize("name", SETS)
def test_paths_of_many_points_are_each_point_in_turn(generated, name):
    pair = rayfold.open(generated(name)).pairs[2]
    every = range(pair.receiver_points)
    for points, whole in [(every, pair.paths()), ([5, 1, 5], pair.paths(np.array([5, 1, 5]))),
                          ([3], pair.paths(np.uint16(3)))]:
        parts = [pair.paths(point) for point in points]
        for key in whole:
            assert np.array_equal(whole[key], np.concatenate([part[key] for part in parts]))
        counts = [len(part["path_id"]) for part in parts]
        assert np.array_equal(whole["point"], np.repeat(list(points), counts))


@pytest.mark.parametrize("types", [[rayfold.PathType.ANY], [1], [2, 5]])
def test_channel_matrix_of_chosen_path_types_is_the_coherent_sum(generated, types):
    # conj(sum of sqrt(P) exp(i phase) over the accepted paths) / sqrt(input power), the input
    # power being 1 W in generated sets; summed in file order like the reader.
    pair = rayfold.open(generated("current")).pairs[0]
    for point in range(pair.receiver_points):
        paths = pair.paths(point)
        kind = paths["path_id"] & 0xF
        accepted = np.ones(len(kind), bool) if 16 in types else np.isin(kind, types)
        for instance in range(pair.instances):
            expected = np.zeros((pair.tx_elements, pair.rx_elements), complex)
            for p in np.flatnonzero(accepted):
                power = paths["power_w"][p, :, :, instance]
                phase = paths["phase_rad"][p, :, :, instance]
                expected += np.sqrt(power) * (np.cos(phase) + 1j * np.sin(phase))
            got = pair.channel_matrix(point, instance=instance, types=types)
            assert np.allclose(got, np.conj(expected), rtol=1e-13, atol=0)


def test_receiver_positions_are_the_receivers_in_the_local_frame(generated):
    # The generator puts receiver k at x = 10 k m, y = 0, z = 1.5 m (Cartesian points).
    pair = rayfold.open(generated("current")).pairs[0]
    positions = pair.receiver_positions()
    expected = np.column_stack([10.0 * np.arange(10), np.zeros(10), np.full(10, 1.5)])
    assert np.array_equal(positions, expected)


def test_index_fields(generated):
    results = rayfold.open(generated("current"))
    first = results.pairs[0]
    assert (first.tx_set, first.rx_set, first.tx_point, first.kind) == (1, 2, 0, 1)
    assert (first.tx_elements, first.rx_elements, first.instances, first.receiver_points) == \
        (2, 2, 2, 10)
    assert results.pairs[1].tx_point == 4
    assert results.origin == {"latitude_deg": 39.7392, "longitude_deg": -104.9903,
                              "height_m": 1600.0}
    assert {s["type"] for s in results.location_sets} == {"s"}
    assert results.pair(5, 4).kind == 9
    with pytest.raises(KeyError):
        results.pair(7, 7)


@pytest.mark.parametrize("call", [
    lambda p: p.cir(-1),
    lambda p: p.cir(0, tx_element=70000),
    lambda p: p.paths(10),
    lambda p: p.paths([0, 10]),
    lambda p: p.channel_matrix(0, instance=2),
])
def test_indices_out_of_range_raise_index_error(generated, call):
    with pytest.raises(IndexError):
        call(rayfold.open(generated("current")).pairs[0])


def test_unknown_path_type_is_a_value_error(generated):
    pair = rayfold.open(generated("current")).pairs[0]
    with pytest.raises(ValueError):
        pair.cir(0, types=[8])
