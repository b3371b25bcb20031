"""Every path of every pair of a result set read into numpy through pair.paths: the Python side
of bench/compare-pair-paths. Prints the best time of a full read in milliseconds and the paths;
with --per-point, one pair.paths call per receiver point instead of one per pair.

    PYTHONPATH=build/release/python /usr/bin/python3 bench/pair_paths.py [--per-point] DIR [ROUNDS]
"""

import sys
import time

import rayfold


def read_all(results):
    # One call per pair: every receiver point's paths in one set of arrays.
    return sum(len(pair.paths()["path_id"]) for pair in results.pairs)


def read_per_point(results):
    return sum(len(pair.paths(point)["path_id"])
               for pair in results.pairs for point in range(pair.receiver_points))


def main():
    arguments = [a for a in sys.argv[1:] if a != "--per-point"]
    read = read_per_point if "--per-point" in sys.argv else read_all
    results = rayfold.open(arguments[0])
    rounds = int(arguments[1]) if len(arguments) > 1 else 10
    best = float("inf")
    for _ in range(rounds):
        start = time.perf_counter()
        paths = read(results)
        best = min(best, time.perf_counter() - start)
    print(f"{best * 1e3:.2f} ms {paths} paths")


if __name__ == "__main__":
    main()
