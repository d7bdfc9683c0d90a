#!/usr/bin/env python3
"""Runs bench/open_bench of several builds on one file in turns, each run a
process of its own pinned to one core, and prints the median of every
figure per build. Not run by CI.

  python3 bench/open_side_by_side.py [--core N] [--runs R] FILE OPEN_BENCH...

The figures quoted are of open40.pas and open200.pas of bench/make_corpus.sh.
"""
import argparse
import statistics
import subprocess


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--core", default="8", help="the one core every run is pinned to (taskset -c)")
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("file")
    parser.add_argument("benches", nargs="+")
    args = parser.parse_args()
    figures = {b: {} for b in args.benches}
    for _ in range(args.runs):
        for bench in args.benches:
            out = subprocess.run(["taskset", "-c", args.core, bench, args.file], check=True,
                                 capture_output=True, text=True).stdout.split()
            for name, value in zip(out[::2], out[1::2]):
                figures[bench].setdefault(name, []).append(float(value))
    print(f"{args.file}: core {args.core}, median of {args.runs} runs")
    for bench in args.benches:
        print(f"  {bench}:")
        print("    " + "  ".join(f"{name} {statistics.median(values):.2f}"
                                 for name, values in figures[bench].items()))


if __name__ == "__main__":
    main()
