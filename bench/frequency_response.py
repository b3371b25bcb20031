"""pair.frequency_response of 64 subcarriers of every receiver point against numpy's vectorised
sum of sqrt(P / P_in) exp(-j phi) exp(-j 2 pi f tau) over the same paths (from pair.paths()):
the Python side of bench/compare-frequency-response. Prints the best time of each in
milliseconds and the ratios; exits 1 when one thread is not 10 times faster than numpy, unless
given --no-target.

    PYTHONPATH=build/release/python /usr/bin/python3 bench/frequency_response.py [--no-target] \
        DIR [ROUNDS]
"""

import sys
import time

import numpy as np

import rayfold

SUBCARRIERS = 64
SPACING_HZ = 30e3
TARGET = 10.0


def best_of(rounds, run):
    best = float("inf")
    for _ in range(rounds):
        start = time.perf_counter()
        result = run()
        best = min(best, time.perf_counter() - start)
    return best, result


def numpy_responses(paths, points, frequencies, input_power=1.0):
    """The channel matrix's paths (specular, aggregate PO, diffuse) of instance 0, summed per
    point with one exp per path and frequency."""
    taken = np.isin(paths["path_id"] & 0xF, [1, 2, 4])
    power = paths["power_w"][taken, :, :, 0]
    phase = paths["phase_rad"][taken, :, :, 0]
    tau = paths["toa_s"][taken, :, :, 0]
    weight = np.sqrt(power / input_power) * np.exp(-1j * phase)
    terms = weight[..., None] * np.exp(-2j * np.pi * np.multiply.outer(tau, frequencies))
    point = paths["point"][taken]
    starts = np.searchsorted(point, np.arange(points))
    H = np.add.reduceat(terms, np.minimum(starts, len(point) - 1), axis=0)
    H[np.bincount(point, minlength=points) == 0] = 0  # reduceat's value for an empty range
    return H


def main():
    arguments = [a for a in sys.argv[1:] if a != "--no-target"]
    pair = rayfold.open(arguments[0]).pairs[0]
    rounds = int(arguments[1]) if len(arguments) > 1 else 5
    frequencies = rayfold.subcarrier_frequencies(SUBCARRIERS, SPACING_HZ)
    read, paths = best_of(rounds, pair.paths)
    # The generated sets' input power is 1 W.
    numpy_time, expected = best_of(max(1, rounds // 2), lambda: numpy_responses(
        paths, pair.receiver_points, frequencies))
    one, got = best_of(rounds, lambda: pair.frequency_response(frequencies, threads=1))
    every, _ = best_of(rounds, lambda: pair.frequency_response(frequencies))
    error = np.abs(got - expected).max() / np.abs(expected).max()
    print(f"{pair.receiver_points} points, {len(paths['path_id'])} paths, "
          f"{SUBCARRIERS} subcarriers (largest difference {error:.1e} of the largest value)")
    print(f"  pair.paths(), the read numpy starts from:          {read * 1e3:8.1f} ms")
    print(f"  numpy, vectorised over those arrays:               {numpy_time * 1e3:8.1f} ms")
    print(f"  pair.frequency_response (its read too), 1 thread:  {one * 1e3:8.1f} ms  "
          f"{numpy_time / one:5.1f} x numpy, {(numpy_time + read) / one:5.1f} x read + numpy")
    print(f"  pair.frequency_response, every core:               {every * 1e3:8.1f} ms  "
          f"{numpy_time / every:5.1f} x numpy, {(numpy_time + read) / every:5.1f} x read + numpy")
    if "--no-target" in sys.argv:
        return 0
    passed = numpy_time / one >= TARGET and error < 1e-9
    print(f"  target: 1 thread >= {TARGET:.0f} x numpy: {'pass' if passed else 'FAIL'}")
    return 0 if passed else 1


if __name__ == "__main__":
    sys.exit(main())
