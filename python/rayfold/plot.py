"""Pictures of a result set on matplotlib: coverage maps, delay profiles, angular spectra and CDFs.

    import rayfold, rayfold.plot
    pair = rayfold.open("results_directory").pairs[0]
    ax = rayfold.plot.coverage(pair, value="power_dbm")
    ax.figure.savefig("map.png")

Each function draws into the Axes it is given (ax=...) or into a new figure, and returns the
Axes. Everything drawn comes from pair.stats(), pair.cir(), pair.angles() and the positions as
they return them, converted for display only: delays in ns, angles in degrees, powers in dBm,
gains and K-factors in dB. Values are named as the fields of pair.stats() (power_w,
delay_spread_s, asa_rad, ...) or as the columns of stats.csv (power_dbm, path_gain_db, asa_deg,
...). Points, elements and instances are counted from 0 here, from 1 in titles and on the
command line, as in the CSV names.

Command line (headless): python3 -m rayfold.plot DIR --what coverage -o map.png
"""

import argparse
import os
import sys
import tempfile

import numpy as np

from . import _quantities
from ._quantities import quantity

NO_VALUE_COLOUR = "0.7"
# Marker area (pt²) on the angular spectrum: grows with the zenith angle, 0° (up) to 180°.
ZENITH_AREA_MIN = 15.0
ZENITH_AREA_SPAN = 135.0


def _pyplot():
    try:
        import matplotlib.pyplot as plt
    except ImportError as error:
        raise ImportError("rayfold.plot needs matplotlib (Debian: python3-matplotlib)") from error
    return plt


def pair_name(pair):
    """The pair's name as the HDF5 groups and CSV files give it: txSet001.txPt001.rxSet002."""
    return f"txSet{pair.tx_set:03d}.txPt{pair.tx_point + 1:03d}.rxSet{pair.rx_set:03d}"


def _combination_name(pair, tx_element, rx_element, instance, point=None):
    name = pair_name(pair)
    if point is not None:
        name += f".rxPt{point + 1:03d}"
    return f"{name}.txEl{tx_element + 1:03d}.rxEl{rx_element + 1:03d}.inst{instance + 1:03d}"


def _new_axes(ax, polar=False):
    if ax is not None:
        if polar and ax.name != "polar":
            raise ValueError("the angular spectrum needs a polar Axes "
                             "(fig.add_subplot(projection='polar'))")
        return ax
    figure = _pyplot().figure(figsize=(6.4, 6.4) if polar else (8.0, 6.0))
    return figure.add_subplot(projection="polar" if polar else None)


def _point_values(pair, stats, q, tx_element, rx_element, instance):
    """The quantity of one combination per receiver point, drawn units; NaN where a point's
    files hold no such combination."""
    rows = stats[(stats["tx_element"] == tx_element) & (stats["rx_element"] == rx_element)
                 & (stats["instance"] == instance)]
    if len(rows) == 0 and len(stats) > 0:
        raise IndexError(
            f"no combination tx_element {tx_element}, rx_element {rx_element}, instance "
            f"{instance}: the pair has {pair.tx_elements} x {pair.rx_elements} elements and "
            f"{pair.instances} instances")
    values = np.full(pair.receiver_points, np.nan)
    values[rows["point"]] = q.drawn(rows[q.field])
    return values


def _combination_stats(pair, point, tx_element, rx_element, instance):
    stats = pair.stats(points=[point])
    row = stats[(stats["tx_element"] == tx_element) & (stats["rx_element"] == rx_element)
                & (stats["instance"] == instance)]
    return row[0]


def coverage(pair, value="power_dbm", instance=0, tx_element=0, rx_element=0, ax=None):
    """Map of one statistic over the receiver points (x, y in the local frame, m).

    Points whose value is not finite (no selected path; no input power for the path gain; one
    path for the K-factor) are drawn in grey and counted in the title; points without a
    position are left out and counted too. The transmitter is marked where the pair has one.
    """
    q = quantity(value)
    ax = _new_axes(ax)
    values = _point_values(pair, pair.stats(), q, tx_element, rx_element, instance)
    xyz = pair.receiver_positions()
    placed = np.isfinite(xyz[:, 0]) & np.isfinite(xyz[:, 1])
    valued = placed & np.isfinite(values)
    grey = placed & ~valued
    # Small markers for dense grids; big sets rasterised so that SVG and PDF stay small.
    area = float(np.clip(40000 / max(placed.sum(), 1), 1, 36))
    rasterized = bool(placed.sum() > 10000)
    ax.scatter(xyz[grey, 0], xyz[grey, 1], s=area, c=NO_VALUE_COLOUR, linewidths=0,
               rasterized=rasterized, gid="no_value")
    points = ax.scatter(xyz[valued, 0], xyz[valued, 1], s=area, c=values[valued],
                        cmap="viridis", linewidths=0, rasterized=rasterized, gid="value")
    ax.figure.colorbar(points, ax=ax, label=q.axis_label())
    key = []
    if grey.any():
        key.append(_marker_key("o", NO_VALUE_COLOUR, "no value"))
    tx = pair.transmitter_position()
    if np.isfinite(tx[0]) and np.isfinite(tx[1]):
        ax.plot([tx[0]], [tx[1]], ls="", marker="^", ms=10, color="red", mec="black",
                gid="transmitter")
        key.append(_marker_key("^", "red", "transmitter", ms=10))
    ax.set_aspect("equal", adjustable="datalim")
    ax.set_xlabel("x (m)")
    ax.set_ylabel("y (m)")
    counts = f"{grey.sum()} of {len(values)} points without a value (grey)"
    if (~placed).any():
        counts += f", {(~placed).sum()} without a position"
    ax.set_title(f"{q.label}: {_combination_name(pair, tx_element, rx_element, instance)}\n"
                 f"{counts}")
    if key:
        ax.legend(handles=key, loc="upper right")
    return ax


def _marker_key(marker, colour, label, ms=6.0):
    """A legend entry of its own size: the map's markers may be a pixel wide."""
    from matplotlib.lines import Line2D
    return Line2D([], [], ls="", marker=marker, ms=ms, color=colour, mec="black", mew=0.5,
                  label=label)


def _path_type_name(code):
    from . import PathType
    try:
        return PathType(int(code)).name.lower().replace("_", " ")
    except ValueError:
        return f"type {int(code)}"


def _by_path_type(path_ids):
    """(type code, mask of its paths, colour) per path type present, in code order."""
    codes = path_ids & 0xF
    return [(code, codes == code, f"C{int(code) % 10}") for code in np.unique(codes)]


def delay_profile(pair, point, tx_element=0, rx_element=0, instance=0, ax=None):
    """Received power (dBm) against delay (ns) of one combination: a stem per path of
    pair.cir(), coloured by path type, with the mean delay and the RMS delay spread of
    pair.stats() marked (a dashed line at the mean, a band of ± one spread about it). Paths of
    zero power have no dBm value and are left out, counted in the title."""
    ax = _new_axes(ax)
    cir = pair.cir(point, tx_element, rx_element, instance)
    row = _combination_stats(pair, point, tx_element, rx_element, instance)
    power = _quantities.quantity("power_dbm").drawn(cir["power_w"])
    delay = _quantities.quantity("first_toa_s").drawn(cir["toa_s"])
    drawable = np.isfinite(power) & np.isfinite(delay)
    bottom = power[drawable].min() - 10 if drawable.any() else -100.0
    for code, paths, colour in _by_path_type(cir["path_id"]):
        taken = paths & drawable
        if taken.any():
            ax.stem(delay[taken], power[taken], linefmt=f"{colour}-", markerfmt=f"{colour}o",
                    basefmt=" ", bottom=bottom, label=_path_type_name(code))
    mean = row["mean_delay_s"] * 1e9
    spread = row["delay_spread_s"] * 1e9
    if np.isfinite(mean):
        ax.axvline(mean, color="black", ls="--", lw=1, gid="mean_delay",
                   label=f"mean delay {mean:.4g} ns")
        ax.axvspan(mean - spread, mean + spread, color="black", alpha=0.1, lw=0,
                   gid="delay_spread", label=f"RMS delay spread {spread:.4g} ns")
    ax.set_ylim(bottom=bottom)
    ax.set_xlabel("delay (ns)")
    ax.set_ylabel("received power (dBm)")
    title = f"delay profile: {_combination_name(pair, tx_element, rx_element, instance, point)}"
    left_out = len(cir) - int(drawable.sum())
    title += f"\n{len(cir)} paths" + (f", {left_out} of zero power not drawn" if left_out else "")
    ax.set_title(title)
    if len(cir):
        ax.legend(loc="upper right")
    return ax


def zenith_area(zenith_deg):
    """Marker area (pt²) of a path at that zenith angle on the angular spectrum."""
    return ZENITH_AREA_MIN + ZENITH_AREA_SPAN * np.asarray(zenith_deg) / 180.0


def angular_spectrum(pair, point, side="arrival", tx_element=0, rx_element=0, instance=0,
                     ax=None):
    """Power (dBm) against azimuth of arrival or departure on a polar Axes: a marker per path of
    pair.angles(), coloured by path type, its area growing with the zenith angle
    (zenith_area())."""
    if side not in ("arrival", "departure"):
        raise ValueError(f"side is 'arrival' or 'departure', not {side!r}")
    ax = _new_axes(ax, polar=True)
    rows = pair.angles(point, tx_element, rx_element, instance)
    end = "aoa" if side == "arrival" else "aod"
    azimuth = rows[f"{end}_phi_rad"]
    zenith = np.degrees(rows[f"{end}_theta_rad"])
    power = _quantities.quantity("power_dbm").drawn(rows["power_w"])
    drawable = np.isfinite(power) & np.isfinite(azimuth) & np.isfinite(zenith)
    for code, paths, colour in _by_path_type(rows["path_id"]):
        taken = paths & drawable
        if taken.any():
            ax.scatter(azimuth[taken], power[taken], s=zenith_area(zenith[taken]), c=colour,
                       edgecolors="black", linewidths=0.5, label=_path_type_name(code))
    if drawable.any():
        ax.set_ylim(power[drawable].min() - 10, power[drawable].max() + 5)
    handles, _ = ax.get_legend_handles_labels()
    handles += _zenith_key()
    if len(rows):
        ax.legend(handles=handles, loc="upper left", bbox_to_anchor=(1.05, 1.0), fontsize="small")
    ax.set_xlabel(f"azimuth of {side} (°)")
    ax.set_ylabel("power (dBm)", labelpad=30)
    left_out = len(rows) - int(drawable.sum())
    title = (f"angular spectrum ({side}): "
             f"{_combination_name(pair, tx_element, rx_element, instance, point)}\n"
             f"power (dBm) against azimuth; marker area: zenith; {len(rows)} paths")
    ax.set_title(title + (f", {left_out} of zero power not drawn" if left_out else ""),
                 fontsize="medium")
    return ax


def _zenith_key():
    return [_marker_key("o", "white", f"zenith {angle}°", ms=float(np.sqrt(zenith_area(angle))))
            for angle in (0, 90, 180)]


def _pairs_of(pairs):
    if hasattr(pairs, "pairs"):
        return list(pairs.pairs)
    if hasattr(pairs, "stats"):
        return [pairs]
    return list(pairs)


def cdf(pairs, value="delay_spread_s", instance=0, tx_element=0, rx_element=0, ax=None):
    """Empirical CDF of a statistic over the receiver points with a finite value, one line per
    pair (a ResultSet, a list of pairs or one pair), each reaching 1. Delays and spreads take a
    log axis when their positive values span more than two decades."""
    q = quantity(value)
    ax = _new_axes(ax)
    positive = []
    for pair in _pairs_of(pairs):
        values = _point_values(pair, pair.stats(), q, tx_element, rx_element, instance)
        finite = np.sort(values[np.isfinite(values)])
        fraction = np.arange(1, len(finite) + 1) / max(len(finite), 1)
        ax.step(finite, fraction, where="post",
                label=f"{pair_name(pair)} ({len(finite)} of {len(values)} points)")
        positive.append(finite[finite > 0])
    positive = np.concatenate(positive) if positive else np.empty(0)
    if q.kind in ("delay", "spread") and len(positive) and positive.max() > 100 * positive.min():
        ax.set_xscale("log")
    ax.set_ylim(0, 1.02)
    ax.set_xlabel(q.axis_label())
    ax.set_ylabel("fraction of receiver points")
    ax.set_title(f"CDF of the {q.label}: txEl{tx_element + 1:03d}.rxEl{rx_element + 1:03d}."
                 f"inst{instance + 1:03d}")
    ax.grid(True, alpha=0.3)
    ax.legend(loc="upper left", fontsize="small")
    return ax


# The command line.

WHAT = ("coverage", "profile", "spectrum", "cdf")
FORMATS = (".png", ".svg", ".pdf")


class UsageError(Exception):
    """A bad argument: exit status 2."""


class _Parser(argparse.ArgumentParser):
    def error(self, message):
        raise UsageError(message)


def _parser():
    values = "\n".join(f"  {q.column:<21} {q.axis_label()}" + (
        f"  (also {q.field})" if q.field != q.column else "") for q in _quantities.QUANTITIES)
    parser = _Parser(
        prog="python3 -m rayfold.plot", formatter_class=argparse.RawDescriptionHelpFormatter,
        description="Draws a picture of a results directory into a PNG, SVG or PDF file.",
        epilog=f"values (--value), drawn in the unit shown:\n{values}\n\n"
               "Exit status: 0 written, 1 the directory or the file could not be read or "
               "written, 2 a bad argument.")
    parser.add_argument("directory", help="the results directory")
    parser.add_argument("--what", required=True, choices=WHAT,
                        help="coverage map, delay profile, angular spectrum or CDF")
    parser.add_argument("--pair", action="append", metavar="NAME",
                        help="the pair, named like txSet001.txPt001.rxSet002 (default: the "
                             "first; cdf: every pair, or each one given)")
    parser.add_argument("--value", metavar="NAME",
                        help="coverage and cdf: the statistic (default power_dbm for coverage, "
                             "delay_spread_s for cdf)")
    parser.add_argument("--point", type=int, metavar="N",
                        help="profile and spectrum: the receiver point, from 1 (default 1)")
    parser.add_argument("--instance", type=int, default=1, metavar="N", help="from 1 (default 1)")
    parser.add_argument("--tx-element", type=int, default=1, metavar="N",
                        help="from 1 (default 1)")
    parser.add_argument("--rx-element", type=int, default=1, metavar="N",
                        help="from 1 (default 1)")
    parser.add_argument("--side", choices=("arrival", "departure"), default="arrival",
                        help="spectrum: the angles of arrival or of departure (default arrival)")
    parser.add_argument("-o", "--output", required=True, metavar="FILE",
                        help="the picture, its format by suffix: .png, .svg or .pdf")
    return parser


def _check_arguments(args):
    if os.path.splitext(args.output)[1].lower() not in FORMATS:
        raise UsageError(f"{args.output}: the file's suffix is none of {', '.join(FORMATS)}")
    if args.value is not None:
        if args.what not in ("coverage", "cdf"):
            raise UsageError("--value applies to coverage and cdf")
        quantity(args.value)
    if args.point is not None and args.what not in ("profile", "spectrum"):
        raise UsageError("--point applies to profile and spectrum")
    if args.pair and len(args.pair) > 1 and args.what != "cdf":
        raise UsageError("--pair once, except for cdf")
    for name in ("point", "instance", "tx_element", "rx_element"):
        number = getattr(args, name)
        if number is not None and number < 1:
            raise UsageError(f"--{name.replace('_', '-')} {number}: counted from 1")


def _selected_pairs(results, names):
    pairs = {}
    for pair in results.pairs:
        pairs.setdefault(pair_name(pair), pair)
    if not names:
        if not pairs:
            raise UsageError(f"{results.index_file}: lists no pairs")
        return list(pairs.values())
    for name in names:
        if name not in pairs:
            raise UsageError(f"unknown pair {name}: the directory has {', '.join(pairs)}")
    return [pairs[name] for name in names]


def _check_combination(pair, args):
    counts = {"instance": pair.instances, "tx_element": pair.tx_elements,
              "rx_element": pair.rx_elements}
    if args.what in ("profile", "spectrum"):
        counts["point"] = pair.receiver_points
    for name, count in counts.items():
        number = getattr(args, name) or 1
        if number > count:
            raise UsageError(f"--{name.replace('_', '-')} {number} out of range: "
                             f"{pair_name(pair)} has {count}")


def _draw(results, args):
    pairs = _selected_pairs(results, args.pair)
    for pair in pairs if args.what == "cdf" else pairs[:1]:
        _check_combination(pair, args)
    combination = dict(instance=args.instance - 1, tx_element=args.tx_element - 1,
                       rx_element=args.rx_element - 1)
    point = (args.point or 1) - 1
    if args.what == "coverage":
        return coverage(pairs[0], value=args.value or "power_dbm", **combination)
    if args.what == "profile":
        return delay_profile(pairs[0], point, **combination)
    if args.what == "spectrum":
        return angular_spectrum(pairs[0], point, side=args.side, **combination)
    return cdf(pairs, value=args.value or "delay_spread_s", **combination)


def _save(figure, output):
    """Written whole or not at all: into a file beside it, renamed over it when complete."""
    folder = os.path.dirname(os.path.abspath(output))
    suffix = os.path.splitext(output)[1].lower()
    handle, partial = tempfile.mkstemp(prefix=".rayfold-plot-", suffix=suffix, dir=folder)
    try:
        with os.fdopen(handle, "wb") as stream:
            figure.savefig(stream, format=suffix[1:], bbox_inches="tight", dpi=120)
        os.chmod(partial, 0o666 & ~_umask())
        os.replace(partial, output)
    except BaseException:
        os.unlink(partial)
        raise


def _umask():
    mask = os.umask(0)
    os.umask(mask)
    return mask


def _tell(diagnostic):
    if diagnostic.kind != "note":
        print(f"rayfold.plot: {diagnostic.text}", file=sys.stderr)


def main(argv=None):
    """The command line; returns its exit status."""
    try:
        args = _parser().parse_args(argv)
        _check_arguments(args)
    except (UsageError, ValueError) as error:
        print(f"rayfold.plot: {error}", file=sys.stderr)
        return 2
    import matplotlib
    matplotlib.use("Agg")
    import rayfold
    previous = rayfold.set_diagnostics(_tell)
    try:
        results = rayfold.open(args.directory)
        axes = _draw(results, args)
        _save(axes.figure, args.output)
    except (UsageError, IndexError) as error:
        print(f"rayfold.plot: {error}", file=sys.stderr)
        return 2
    except (rayfold.Error, OSError) as error:
        print(f"rayfold.plot: {error}", file=sys.stderr)
        return 1
    finally:
        rayfold.set_diagnostics(previous)
    return 0


if __name__ == "__main__":
    sys.exit(main())
