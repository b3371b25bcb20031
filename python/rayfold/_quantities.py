"""The statistics of pair.stats() as the pictures draw them: one name per field, in SI or as its
stats.csv column, and the unit it is drawn in (delays in ns, angles in degrees, powers and
ratios in dB)."""

import dataclasses

import numpy as np


def _dbm(watts):
    with np.errstate(divide="ignore", invalid="ignore"):
        return 10 * np.log10(watts) + 30


def _db(ratio):
    with np.errstate(divide="ignore", invalid="ignore"):
        return 10 * np.log10(ratio)


def _ns(seconds):
    return seconds * 1e9


def _same(values):
    return values.astype(float)


@dataclasses.dataclass(frozen=True)
class Quantity:
    field: str  # of pair.stats()
    column: str  # of stats.csv
    label: str
    unit: str
    kind: str  # "power", "ratio", "delay", "spread", "count"
    convert: object

    def drawn(self, values):
        """Values of the field in the unit they are drawn in."""
        return self.convert(np.asarray(values))

    def axis_label(self):
        return f"{self.label} ({self.unit})" if self.unit else self.label


QUANTITIES = [
    Quantity("paths", "paths", "selected paths", "", "count", _same),
    Quantity("power_w", "power_dbm", "received power", "dBm", "power", _dbm),
    Quantity("path_gain", "path_gain_db", "path gain", "dB", "ratio", _db),
    Quantity("strongest_power_w", "strongest_power_dbm", "strongest path's power", "dBm", "power",
             _dbm),
    Quantity("strongest_toa_s", "strongest_toa_s", "strongest path's time of arrival", "ns",
             "delay", _ns),
    Quantity("first_toa_s", "first_toa_s", "first time of arrival", "ns", "delay", _ns),
    Quantity("mean_delay_s", "mean_delay_s", "mean delay", "ns", "delay", _ns),
    Quantity("delay_spread_s", "delay_spread_s", "RMS delay spread", "ns", "delay", _ns),
    Quantity("asa_rad", "asa_deg", "azimuth spread of arrival", "°", "spread", np.degrees),
    Quantity("asd_rad", "asd_deg", "azimuth spread of departure", "°", "spread", np.degrees),
    Quantity("zsa_rad", "zsa_deg", "zenith spread of arrival", "°", "spread", np.degrees),
    Quantity("zsd_rad", "zsd_deg", "zenith spread of departure", "°", "spread", np.degrees),
    Quantity("k_factor", "k_factor_db", "K-factor", "dB", "ratio", _db),
    Quantity("los", "los", "line of sight (1 yes, 0 no, -1 unknown)", "", "count", _same),
]

_BY_NAME = {name: q for q in QUANTITIES for name in (q.field, q.column)}


def names():
    """Every accepted name: the stats.csv columns, then the SI fields that differ from them."""
    return [q.column for q in QUANTITIES] + [q.field for q in QUANTITIES if q.field != q.column]


def quantity(name):
    """The quantity a field of pair.stats() or a stats.csv column names; ValueError otherwise."""
    try:
        return _BY_NAME[name]
    except (KeyError, TypeError):
        raise ValueError(f"unknown value {name!r}: one of {', '.join(names())}") from None
