"""rayfold.plot.coverage() of every receiver point of a pair against the pair.stats() it draws
from: the Python side of bench/compare-coverage. The two run in turn, ROUNDS times each, on
matplotlib's Agg backend with nothing rendered (the figure is closed unsaved). Prints the best
time of each in seconds and their ratio; exits 1 when coverage() takes more than 3 times
pair.stats(), unless given --no-target.

    PYTHONPATH=build/release/python /usr/bin/python3 bench/coverage.py [--no-target] DIR [ROUNDS]
"""

import sys
import time

import matplotlib

matplotlib.use("Agg")

import matplotlib.pyplot as plt  # noqa: E402

import rayfold  # noqa: E402
import rayfold.plot  # noqa: E402

TARGET = 3.0


def timed(run):
    start = time.perf_counter()
    result = run()
    return time.perf_counter() - start, result


def main():
    arguments = [a for a in sys.argv[1:] if a != "--no-target"]
    pair = rayfold.open(arguments[0]).pairs[0]
    rounds = int(arguments[1]) if len(arguments) > 1 else 3
    stats_best = coverage_best = float("inf")
    for _ in range(rounds):
        seconds, stats = timed(pair.stats)
        stats_best = min(stats_best, seconds)
        seconds, ax = timed(lambda: rayfold.plot.coverage(pair))
        coverage_best = min(coverage_best, seconds)
        plt.close(ax.figure)
    ratio = coverage_best / stats_best
    print(f"{pair.receiver_points} points, {len(stats)} combinations, best of {rounds}")
    print(f"  pair.stats():           {stats_best:8.3f} s")
    print(f"  rayfold.plot.coverage(): {coverage_best:7.3f} s  {ratio:5.2f} x pair.stats()")
    if "--no-target" in sys.argv:
        return 0
    passed = ratio <= TARGET
    print(f"  target: coverage() <= {TARGET:.0f} x pair.stats(): {'pass' if passed else 'FAIL'}")
    return 0 if passed else 1


if __name__ == "__main__":
    sys.exit(main())
