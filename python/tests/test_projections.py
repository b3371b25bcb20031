"""The vectorised projections and refractive index against the library's own calls, per point."""

import numpy as np
import pytest

import rayfold
from conftest import reference_lines


def reference(requests):
    """The library's answer per request line: (a, b), or None where it raised."""
    answers = []
    for line in reference_lines("compute", stdin="".join(r + "\n" for r in requests)):
        fields = line.split()
        answers.append(None if fields[0] == "error" else tuple(map(float.fromhex, fields[1:])))
    return answers


def assert_matches(got_a, got_b, answers):
    for k, answer in enumerate(answers):
        if answer is None:
            assert np.isnan(got_a[k]) and np.isnan(got_b[k])
        else:
            assert np.array_equal([got_a[k], got_b[k]], answer, equal_nan=True)


# Each projection with points inside its domain, and some outside it where one exists.
POINTS = np.random.default_rng(7)
LON = POINTS.uniform(-180, 180, 400)
LAT = POINTS.uniform(-89, 89, 400)


@pytest.mark.parametrize("zone, ellipsoid", [(32, "wgs84"), (-17, "wgs84"), (5, "sphere")])
def test_utm_forward_and_inverse(zone, ellipsoid):
    utm = rayfold.gctp.UTM(zone, ellipsoid=ellipsoid)
    centre = -183 + 6 * abs(zone)
    lon = centre + LON / 40  # within a few degrees of the central meridian
    x, y = utm.forward(lon, LAT, errors="nan")
    head = f"utm {zone} 0.9996 {ellipsoid}"
    assert_matches(x, y, reference([f"{head} fwd {a!r} {b!r}" for a, b in zip(lon, LAT)]))
    back_lon, back_lat = utm.inverse(x, y, errors="nan")
    assert_matches(back_lon, back_lat,
                   reference([f"{head} inv {a!r} {b!r}" for a, b in zip(x, y)]))


@pytest.mark.parametrize("centre, ellipsoid", [((-104.9903, 39.7392), "wgs84"),
                                                ((0.0, 90.0), "sphere")])
def test_azimuthal_equidistant_forward_and_inverse(centre, ellipsoid):
    frame = rayfold.gctp.AzimuthalEquidistant(*centre, 100.0, -50.0, ellipsoid=ellipsoid)
    # The antipode of the centre raises, so its line answers "error".
    lon = np.append(LON, centre[0] + 180.0)
    lat = np.append(LAT, -centre[1])
    x, y = frame.forward(lon, lat, errors="nan")
    head = f"aeq {centre[0]!r} {centre[1]!r} 100.0 -50.0 {ellipsoid}"
    answers = reference([f"{head} fwd {a!r} {b!r}" for a, b in zip(lon, lat)])
    assert answers[-1] is None
    assert_matches(x, y, answers)
    far_x = np.append(x[:-1], 3e7)  # beyond pi * radius from the centre
    lon2, lat2 = frame.inverse(far_x, np.append(y[:-1], 0.0), errors="nan")
    answers = reference([f"{head} inv {a!r} {b!r}" for a, b in zip(far_x, np.append(y[:-1], 0))])
    assert answers[-1] is None
    assert_matches(lon2, lat2, answers)


def test_points_broadcast_and_keep_their_shape():
    utm = rayfold.gctp.UTM(32)
    x, y = utm.forward(np.full((2, 3), 9.0), 48.0)
    assert x.shape == y.shape == (2, 3)
    assert x[1, 2] == 500000.0  # on the central meridian the easting is the false easting


def test_a_point_outside_the_domain_raises_with_its_index():
    frame = rayfold.gctp.AzimuthalEquidistant(0.0, 0.0)
    with pytest.raises(rayfold.ProjectionError, match="point 2"):
        frame.forward([0.0, 10.0, 180.0], [0.0, 0.0, 0.0])


def test_invalid_zone_raises_projection_error():
    with pytest.raises(rayfold.ProjectionError):
        rayfold.gctp.UTM(61)


def test_refractive_index_matches_per_point():
    rng = np.random.default_rng(3)
    f = rng.uniform(1e9, 1e12, 300)
    p = rng.uniform(200, 1100, 300)
    t = rng.uniform(-50, 45, 300)
    h = rng.uniform(-5, 100, 300)
    n = rayfold.atmosphere.refractive_index(f, p, t, h)
    assert n.dtype == np.complex128
    answers = reference([f"atm {a!r} {b!r} {c!r} {d!r}" for a, b, c, d in zip(f, p, t, h)])
    assert [(v.real, v.imag) for v in n] == answers


def test_refractive_index_broadcasts():
    n = rayfold.atmosphere.refractive_index(np.array([[1e9], [60e9]]), 1013.25, 15.0,
                                            [0.0, 50.0, 100.0])
    assert n.shape == (2, 3)
    assert np.isnan(rayfold.atmosphere.refractive_index(np.nan, 1013.25, 15.0, 50.0).real)
