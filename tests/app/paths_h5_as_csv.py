"""Writes the CSV files that paths.h5 stands for, read with h5py: paths_h5_as_csv.py FILE OUT_DIR.

Formatting is Python's own ('%.12g'), so that a comparison with rayfold's CSV files checks the
HDF5 file's numbers, not a shared formatter.
"""
import os
import sys

import h5py
import numpy as np

HEADER = ("#PathID,Interactions,PathType,Power(dBmW),Phase(deg),ToA(s),AoAPhi(deg),"
          "AoATheta(deg),AoDPhi(deg),AoDTheta(deg)\n")
TYPE_NAMES = {1: "specular", 2: "aggregate_PO", 3: "display", 4: "diffuse_scattering",
              5: "time_bin", 6: "arrival_angle_bin", 7: "departure_angle_bin", 16: "any"}
REALS = ["power_dbm", "phase_deg", "toa_s", "aoa_phi_deg", "aoa_theta_deg", "aod_phi_deg",
         "aod_theta_deg"]


def number(value):
    return "nan" if np.isnan(value) else "%.12g" % value


def write_pair(name, pair, out_dir):
    path_id = pair["path_id"][:]
    path_type = pair["path_type"][:]
    interaction = pair["interaction"][:]
    strings = pair["interaction_strings"][:]
    reals = [pair[column][:] for column in REALS]
    for k in range(len(pair["rx_point"])):
        file_name = "cir.%s.rxPt%03d.txEl%03d.rxEl%03d.inst%03d.csv" % (
            name, pair["rx_point"][k], pair["tx_element"][k], pair["rx_element"][k],
            pair["instance"][k])
        first = int(pair["first_row"][k])
        lines = [HEADER]
        for row in range(first, first + int(pair["row_count"][k])):
            assert path_type[row] == path_id[row] & 15
            text = b"" if interaction[row] < 0 else strings[interaction[row]]
            fields = [str(path_id[row]), text.decode("latin-1"),
                      TYPE_NAMES.get(int(path_id[row]) & 15, "unknown")]
            fields += [number(column[row]) for column in reals]
            lines.append(",".join(fields) + "\n")
        with open(os.path.join(out_dir, file_name), "w", encoding="latin-1", newline="") as out:
            out.write("".join(lines))


def main():
    with h5py.File(sys.argv[1], "r") as paths:
        assert paths.attrs["schema"] == "rayfold-paths/1"
        for name, pair in paths.items():
            write_pair(name, pair, sys.argv[2])


main()
