"""rayfold.plot draws what pair.stats(), pair.cir() and pair.angles() return, in the units it
labels; its command line writes each format and refuses bad arguments with exit status 2."""

import os
import subprocess
import sys

import matplotlib

matplotlib.use("Agg")

import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402
import pytest  # noqa: E402

import rayfold  # noqa: E402
import rayfold.plot as rplot  # noqa: E402

SAMPLE = os.path.join(os.environ.get("RAYFOLD_SOURCE_DIR", ""), "examples", "sample")
SETS = ["current", "mixed", "input_power"]


@pytest.fixture(autouse=True)
def close_figures():
    yield
    plt.close("all")


def dbm(watts):
    with np.errstate(divide="ignore"):
        return 10 * np.log10(watts) + 30


def collection(ax, gid):
    [found] = [c for c in ax.collections if c.get_gid() == gid]
    return found


def line(ax, gid):
    found = [artist for artist in ax.lines + ax.patches if artist.get_gid() == gid]
    return found[0] if found else None


def combination_rows(stats, t, r, i):
    rows = stats[(stats["tx_element"] == t) & (stats["rx_element"] == r)
                 & (stats["instance"] == i)]
    return rows[np.argsort(rows["point"])]


# (name, stats field, SI value, drawn value, unit on the axis): the conversions by hand.
CONVERSIONS = [
    ("power_dbm", "power_w", 1e-3, 0.0, "dBm"),
    ("power_w", "power_w", 2e-6, -26.98970004336019, "dBm"),
    ("power_dbm", "power_w", 0.0, -np.inf, "dBm"),
    ("path_gain_db", "path_gain", 0.01, -20.0, "dB"),
    ("strongest_power_dbm", "strongest_power_w", 1.0, 30.0, "dBm"),
    ("delay_spread_s", "delay_spread_s", 2.5e-9, 2.5, "ns"),
    ("first_toa_s", "first_toa_s", 1e-6, 1000.0, "ns"),
    ("mean_delay_s", "mean_delay_s", 3e-8, 30.0, "ns"),
    ("strongest_toa_s", "strongest_toa_s", 1e-9, 1.0, "ns"),
    ("asa_deg", "asa_rad", np.pi / 2, 90.0, "°"),
    ("asd_rad", "asd_rad", np.pi, 180.0, "°"),
    ("zsa_deg", "zsa_rad", np.pi / 4, 45.0, "°"),
    ("zsd_deg", "zsd_rad", np.pi / 6, 30.0, "°"),
    ("k_factor_db", "k_factor", 100.0, 20.0, "dB"),
    ("k_factor", "k_factor", np.inf, np.inf, "dB"),
    ("paths", "paths", 7, 7.0, ""),
    ("los", "los", -1, -1.0, ""),
]


@pytest.mark.parametrize("name, field, si, drawn, unit", CONVERSIONS)
def test_value_names_and_their_units(name, field, si, drawn, unit):
    q = rplot.quantity(name)
    assert q.field == field
    assert q.unit == unit
    assert q.drawn(np.array([si]))[0] == pytest.approx(drawn, rel=1e-12)


def test_every_stats_csv_column_is_a_value():
    columns = ("paths,power_dbm,path_gain_db,strongest_power_dbm,strongest_toa_s,first_toa_s,"
               "mean_delay_s,delay_spread_s,asa_deg,asd_deg,zsa_deg,zsd_deg,k_factor_db,los")
    fields = set(rayfold.open(SAMPLE).pairs[0].stats().dtype.names) - {
        "point", "tx_element", "rx_element", "instance"}
    for name in columns.split(",") + sorted(fields):
        rplot.quantity(name)
    with pytest.raises(ValueError, match="unknown value 'power_dB'.*power_dbm"):
        rplot.quantity("power_dB")


def test_pair_names_and_transmitter_positions_are_those_of_paths_h5(generated, tmp_path):
    h5py = pytest.importorskip("h5py")
    directory = generated("current")
    rayfold.export([directory], format="hdf5", output=tmp_path)
    [h5_file] = tmp_path.rglob("*.h5")
    with h5py.File(h5_file, "r") as h5:
        for pair in rayfold.open(directory).pairs:
            group = h5[rplot.pair_name(pair)]
            assert group.attrs["tx_set_id"] == pair.tx_set
            assert group.attrs["kind"] == pair.kind
            expected = group["tx_position"][:]
            np.testing.assert_array_equal(pair.transmitter_position(), expected)
            # Monostatic pairs have none; the point-to-set pairs theirs.
            assert np.isnan(expected).all() == (pair.kind != 1)


@pytest.mark.parametrize("name", SETS)
@pytest.mark.parametrize("value", ["power_dbm", "delay_spread_s", "path_gain_db", "asa_deg"])
def test_coverage_draws_the_statistic_at_the_receiver_positions(generated, name, value):
    results = rayfold.open(generated(name))
    q = rplot.quantity(value)
    for pair in results.pairs:
        t, r, i = pair.tx_elements - 1, pair.rx_elements - 1, pair.instances - 1
        ax = rplot.coverage(pair, value=value, instance=i, tx_element=t, rx_element=r)
        rows = combination_rows(pair.stats(), t, r, i)
        expected = q.drawn(rows[q.field])
        positions = pair.receiver_positions()[rows["point"], :2]
        has = np.isfinite(expected)
        points = collection(ax, "value")
        np.testing.assert_array_equal(points.get_offsets(), positions[has])
        np.testing.assert_array_equal(points.get_array(), expected[has])
        np.testing.assert_array_equal(collection(ax, "no_value").get_offsets(), positions[~has])
        assert f"{(~has).sum()} of {pair.receiver_points} points without a value" in \
            ax.get_title()
        assert rplot.pair_name(pair) in ax.get_title() and q.label in ax.get_title()
        assert ax.figure.axes[-1].get_ylabel() == q.axis_label()  # the colour bar
        tx = line(ax, "transmitter")
        if pair.kind == 1:
            assert list(tx.get_xydata()[0]) == list(pair.transmitter_position()[:2])
        else:
            assert tx is None
        plt.close("all")


def test_coverage_greys_points_without_a_path_and_draws_into_a_given_axes(generated):
    pair = rayfold.open(generated("current")).pairs[0]
    # Instance 1 of point 8, 9 has no selected path: power 0 W (-inf dBm) and NaN spreads.
    rows = combination_rows(pair.stats(), 0, 0, 0)
    without = rows["paths"] == 0
    assert without.any()
    figure, ax = plt.subplots()
    assert rplot.coverage(pair, value="power_w", ax=ax) is ax
    grey = collection(ax, "no_value").get_offsets()
    np.testing.assert_array_equal(grey, pair.receiver_positions()[rows["point"][without], :2])
    assert ax.get_aspect() == 1.0


@pytest.mark.parametrize("arguments, error", [
    (dict(value="spread"), ValueError),
    (dict(instance=9), IndexError),
    (dict(tx_element=5), IndexError),
])
def test_coverage_refuses_what_the_pair_does_not_have(generated, arguments, error):
    pair = rayfold.open(generated("current")).pairs[0]
    with pytest.raises(error):
        rplot.coverage(pair, **arguments)


@pytest.mark.parametrize("name", SETS)
def test_delay_profile_stems_are_the_paths_and_marks_the_statistics(generated, name):
    pair = rayfold.open(generated(name)).pairs[2]
    t, i = pair.tx_elements - 1, pair.instances - 1
    for point in range(pair.receiver_points):
        ax = rplot.delay_profile(pair, point, tx_element=t, instance=i)
        cir = pair.cir(point, t, 0, i)
        power = dbm(cir["power_w"])
        drawn = {}
        for stem in ax.containers:
            marker = stem.markerline
            drawn[stem.get_label()] = (marker.get_xdata(), marker.get_ydata(), marker.get_color())
        expected = {}
        for code in np.unique(cir["path_id"] & 0xF):
            taken = ((cir["path_id"] & 0xF) == code) & np.isfinite(power)
            if taken.any():
                label = rayfold.PathType(code).name.lower().replace("_", " ")
                expected[label] = (cir["toa_s"][taken] * 1e9, power[taken])
        assert drawn.keys() == expected.keys()
        for label, (x, y) in expected.items():
            np.testing.assert_allclose(drawn[label][0], x, rtol=1e-15)
            np.testing.assert_array_equal(drawn[label][1], y)
        assert len({colour for _, _, colour in drawn.values()}) == len(drawn)
        row = combination_rows(pair.stats(points=[point]), t, 0, i)[0]
        mean, spread = row["mean_delay_s"] * 1e9, row["delay_spread_s"] * 1e9
        if np.isfinite(mean):
            assert line(ax, "mean_delay").get_xdata()[0] == pytest.approx(mean, rel=1e-15)
            corners = line(ax, "delay_spread").get_xy()[:, 0]
            assert [corners.min(), corners.max()] == pytest.approx(
                [mean - spread, mean + spread], rel=1e-12)
        else:
            assert line(ax, "mean_delay") is None
        assert ax.get_xlabel() == "delay (ns)" and ax.get_ylabel() == "received power (dBm)"
        plt.close("all")


class ProfilePair:
    """One point's paths and statistics as given: the marks must be the statistics' values,
    which here differ from what the paths would give."""

    tx_set, rx_set, tx_point, kind = 1, 2, 0, 1

    def cir(self, point, tx_element, rx_element, instance):
        rows = np.zeros(3, [("path_id", "u4"), ("source_id", "u4"), ("power_w", "f8"),
                            ("phase_rad", "f8"), ("toa_s", "f8")])
        rows["path_id"] = [17, 35, 49]  # specular, display, specular
        rows["power_w"] = [1e-3, 0.0, 1e-6]
        rows["toa_s"] = [10e-9, 20e-9, 30e-9]
        return rows

    def stats(self, points):
        row = np.zeros(1, [("tx_element", "u2"), ("rx_element", "u2"), ("instance", "u2"),
                           ("mean_delay_s", "f8"), ("delay_spread_s", "f8")])
        row["mean_delay_s"], row["delay_spread_s"] = 12e-9, 3e-9
        return row


def test_delay_profile_leaves_out_paths_of_zero_power():
    ax = rplot.delay_profile(ProfilePair(), 0)
    [stem] = ax.containers
    assert stem.get_label() == "specular"
    np.testing.assert_allclose(stem.markerline.get_xydata(), [[10, 0], [30, -30]], rtol=1e-12)
    assert "3 paths, 1 of zero power not drawn" in ax.get_title()
    assert line(ax, "mean_delay").get_xdata()[0] == pytest.approx(12)
    corners = line(ax, "delay_spread").get_xy()[:, 0]
    assert [corners.min(), corners.max()] == pytest.approx([9, 15])


@pytest.mark.parametrize("side, end", [("arrival", "aoa"), ("departure", "aod")])
def test_angular_spectrum_places_each_path_by_azimuth_and_power(generated, side, end):
    pair = rayfold.open(generated("mixed")).pairs[0]
    for point in range(pair.receiver_points):
        ax = rplot.angular_spectrum(pair, point, side=side, tx_element=2, instance=1)
        assert ax.name == "polar"
        rows = pair.angles(point, 2, 0, 1)
        finite = np.isfinite(dbm(rows["power_w"]))
        offsets = np.concatenate([c.get_offsets() for c in ax.collections] or [np.empty((0, 2))])
        sizes = np.concatenate([c.get_sizes() for c in ax.collections] or [np.empty(0)])
        order = np.lexsort(offsets.T[::-1])
        expected = np.column_stack([rows[f"{end}_phi_rad"], dbm(rows["power_w"])])[finite]
        expected_order = np.lexsort(expected.T[::-1])
        np.testing.assert_array_equal(offsets[order], expected[expected_order])
        # Area 15 pt² at zenith 0°, 150 pt² at 180°.
        zenith = np.degrees(rows[f"{end}_theta_rad"])[finite]
        np.testing.assert_allclose(sizes[order], (15 + 135 * zenith / 180)[expected_order])
        plt.close("all")


def test_angular_spectrum_needs_a_polar_axes_and_a_side():
    pair = rayfold.open(SAMPLE).pairs[0]
    with pytest.raises(ValueError, match="polar"):
        rplot.angular_spectrum(pair, 0, ax=plt.subplots()[1])
    with pytest.raises(ValueError, match="arrival"):
        rplot.angular_spectrum(pair, 0, side="up")


@pytest.mark.parametrize("value", ["delay_spread_s", "power_dbm", "k_factor_db"])
def test_cdf_has_one_line_per_pair_over_the_finite_values(generated, value):
    results = rayfold.open(generated("mixed"))
    q = rplot.quantity(value)
    ax = rplot.cdf(results, value=value, instance=2)
    assert len(ax.lines) == len(results.pairs)
    for pair, drawn in zip(results.pairs, ax.lines):
        values = q.drawn(combination_rows(pair.stats(), 0, 0, 2)[q.field])
        values = np.sort(values[np.isfinite(values)])
        np.testing.assert_array_equal(drawn.get_xdata(), values)
        np.testing.assert_array_equal(drawn.get_ydata(),
                                      np.arange(1, len(values) + 1) / len(values))
        assert drawn.get_label().startswith(rplot.pair_name(pair))
        assert f"{len(values)} of {pair.receiver_points} points" in drawn.get_label()
    assert ax.get_xlabel() == q.axis_label()


class TablePair:
    """A pair whose statistics are given: one combination, one row per point."""

    tx_set, rx_set, tx_point, kind = 1, 2, 0, 1
    tx_elements = rx_elements = instances = 1

    def __init__(self, field, values):
        self.receiver_points = len(values)
        self._stats = np.zeros(len(values), [("point", "u4"), ("tx_element", "u2"),
                                             ("rx_element", "u2"), ("instance", "u2"),
                                             (field, "f8")])
        self._stats["point"] = np.arange(len(values))
        self._stats[field] = values

    def stats(self):
        return self._stats


@pytest.mark.parametrize("value, field, values, scale, x", [
    # Spread over 200 ns / 1 ns: more than two decades, log; NaN left out.
    ("delay_spread_s", "delay_spread_s", [5e-9, np.nan, 2e-7, 1e-9], "log", [1, 5, 200]),
    ("delay_spread_s", "delay_spread_s", [5e-9, 0.0, 1e-7, 1e-9], "linear", [0, 1, 5, 100]),
    ("asa_deg", "asa_rad", [np.pi / 180, np.pi], "log", [1, 180]),
    # dB quantities stay linear whatever their span.
    ("power_dbm", "power_w", [1e-3, 1e-12, 0.0], "linear", [-90, 0]),
])
def test_cdf_axis_by_hand(value, field, values, scale, x):
    ax = rplot.cdf([TablePair(field, values)], value=value)
    assert ax.get_xscale() == scale
    np.testing.assert_allclose(ax.lines[0].get_xdata(), x, rtol=1e-12)
    np.testing.assert_allclose(ax.lines[0].get_ydata(), np.arange(1, len(x) + 1) / len(x))


def run_plot(*arguments):
    return subprocess.run([sys.executable, "-m", "rayfold.plot", *map(str, arguments)],
                          capture_output=True, text=True)


@pytest.mark.parametrize("what, suffix, magic", [
    ("coverage", "png", b"\x89PNG"),
    ("profile", "svg", b"<?xml"),
    ("spectrum", "pdf", b"%PDF"),
    ("cdf", "PNG", b"\x89PNG"),
])
def test_command_line_writes_each_format(tmp_path, what, suffix, magic):
    output = tmp_path / f"picture.{suffix}"
    run = run_plot(SAMPLE, "--what", what, "-o", output)
    assert run.returncode == 0, run.stderr
    assert output.read_bytes().startswith(magic)
    assert os.listdir(tmp_path) == [output.name]


def test_command_line_options_reach_the_picture(tmp_path):
    status = rplot.main([SAMPLE, "--what", "coverage", "--pair", "txSet001.txPt005.rxSet002",
                         "--value", "asa_deg", "--instance", "2", "--tx-element", "2",
                         "-o", str(tmp_path / "map.png")])
    assert status == 0
    ax = plt.gcf().axes[0]
    assert "txSet001.txPt005.rxSet002.txEl002.rxEl001.inst002" in ax.get_title()
    pair = rayfold.open(SAMPLE).pairs[1]
    expected = np.degrees(combination_rows(pair.stats(), 1, 0, 1)["asa_rad"])
    np.testing.assert_array_equal(collection(ax, "value").get_array(),
                                  expected[np.isfinite(expected)])


@pytest.mark.parametrize("arguments, reason", [
    (["--what", "coverage", "--pair", "txSet009.txPt001.rxSet002"], "unknown pair"),
    (["--what", "profile", "--point", "7"], "--point 7 out of range"),
    (["--what", "profile", "--point", "0"], "counted from 1"),
    (["--what", "spectrum", "--instance", "3"], "--instance 3 out of range"),
    (["--what", "coverage", "--value", "power"], "unknown value 'power'"),
    (["--what", "cdf", "--point", "2"], "--point applies to profile and spectrum"),
    (["--what", "profile", "--value", "power_dbm"], "--value applies to coverage and cdf"),
    (["--what", "map"], "invalid choice"),
    (["--what", "coverage", "--point", "x"], "invalid int value"),
])
def test_command_line_bad_arguments_exit_2_with_one_line(tmp_path, arguments, reason):
    output = tmp_path / "out.png"
    run = run_plot(SAMPLE, *arguments, "-o", output)
    assert run.returncode == 2
    assert len(run.stderr.splitlines()) == 1 and reason in run.stderr, run.stderr
    assert not output.exists()


def test_command_line_bad_suffix_and_missing_output_exit_2(tmp_path):
    run = run_plot(SAMPLE, "--what", "cdf", "-o", tmp_path / "out.jpg")
    assert run.returncode == 2 and ".png, .svg, .pdf" in run.stderr
    run = run_plot(SAMPLE, "--what", "cdf")
    assert run.returncode == 2 and len(run.stderr.splitlines()) == 1


def test_command_line_unreadable_directory_or_output_exit_1(tmp_path, fresh_set):
    run = run_plot(tmp_path / "nowhere", "--what", "coverage", "-o", tmp_path / "map.png")
    assert run.returncode == 1 and "nowhere" in run.stderr
    (fresh_set / "results.bin.idx").write_bytes(b"\0" * 12)
    run = run_plot(fresh_set, "--what", "coverage", "-o", tmp_path / "map.png")
    assert run.returncode == 1 and "results.bin.idx" in run.stderr
    run = run_plot(SAMPLE, "--what", "coverage", "-o", tmp_path / "no" / "map.png")
    assert run.returncode == 1 and len(run.stderr.splitlines()) == 1
    assert os.listdir(tmp_path) == ["set"]


def test_command_line_help_lists_the_values():
    run = run_plot("--help")
    assert run.returncode == 0
    for name in ["power_dbm", "path_gain_db", "delay_spread_s", "asa_deg", "k_factor_db", "los"]:
        assert f"  {name} " in run.stdout


def test_import_rayfold_leaves_matplotlib_unloaded():
    probe = ("import sys; import rayfold; import rayfold.plot; "
             "assert 'matplotlib' not in sys.modules, 'loaded'; "
             "sys.modules['matplotlib'] = None; "
             "pair = rayfold.open(sys.argv[1]).pairs[0]\n"
             "try:\n    rayfold.plot.coverage(pair)\n"
             "except ImportError as error:\n    print(error)")
    run = subprocess.run([sys.executable, "-c", probe, SAMPLE], capture_output=True, text=True)
    assert run.returncode == 0, run.stderr
    assert "python3-matplotlib" in run.stdout
