#!/usr/bin/env python3
"""Times whole tintwell-export processes side by side: several builds of the
exporter on one file, pinned to one core, runs interleaved so that the
machine's noise falls on every build alike; prints the median CPU time
(user + system, from the child's rusage) and wall time of each, and MB/s.
Not run by CI.

  python3 bench/exporter_side_by_side.py [--core N] [--runs R] [--format F]
                                         FILE EXPORTER...

Each EXPORTER is a path to a tintwell-export binary (the build before a
change and the build after it, for example); FILE is converted to /dev/null.
"""
import argparse
import os
import statistics
import subprocess
import time


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--core", default="8", help="the one core every run is pinned to (taskset -c)")
    parser.add_argument("--runs", type=int, default=15)
    parser.add_argument("--format", default="html", choices=["html", "rtf", "tokens"])
    parser.add_argument("file")
    parser.add_argument("exporters", nargs="+")
    args = parser.parse_args()

    size = os.path.getsize(args.file)
    cpu = {e: [] for e in args.exporters}
    wall = {e: [] for e in args.exporters}
    for _ in range(args.runs):
        for exporter in args.exporters:
            start = time.perf_counter()
            child = subprocess.Popen(["taskset", "-c", args.core, exporter, "-f", args.format, "-q",
                                      "-o", "/dev/null", args.file])
            _, status, usage = os.wait4(child.pid, 0)
            wall[exporter].append(time.perf_counter() - start)
            cpu[exporter].append(usage.ru_utime + usage.ru_stime)
            if status != 0:
                raise SystemExit(f"{exporter} failed on {args.file}")
    print(f"{args.file}: {size / 1e6:.1f} MB, -f {args.format}, core {args.core}, "
          f"median of {args.runs} runs")
    for exporter in args.exporters:
        c = statistics.median(cpu[exporter])
        w = statistics.median(wall[exporter])
        print(f"  {exporter}: cpu {c * 1000:7.1f} ms {size / c / 1e6:6.0f} MB/s   "
              f"wall {w * 1000:7.1f} ms {size / w / 1e6:6.0f} MB/s")


if __name__ == "__main__":
    main()
