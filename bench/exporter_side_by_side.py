#!/usr/bin/env python3
"""Times whole tintwell-export processes side by side: several builds of the
exporter on one file, pinned to one core, runs interleaved so that the
machine's noise falls on every build alike; prints the median CPU time
(user + system, from the child's rusage) and wall time of each, and MB/s.
Not run by CI.

  python3 bench/exporter_side_by_side.py [--core N] [--runs R] [--format F]
                                         FILE EXPORTER...

  python3 bench/exporter_side_by_side.py --tree [--jobs N] ... FOLDER EXPORTER...

Each EXPORTER is a path to a tintwell-export binary (the build before a
change and the build after it, for example); FILE is converted to /dev/null.
With --tree, FOLDER is converted with -d --keep-extension into an empty folder and then once
more into the same one, so that the second run replaces every output; both
are timed (wall time, with -j N; --core is not used).
"""
import argparse
import os
import shutil
import statistics
import subprocess
import tempfile
import time


def tree_runs(args):
    new = {e: [] for e in args.exporters}
    replace = {e: [] for e in args.exporters}
    for _ in range(args.runs):
        for exporter in args.exporters:
            out = tempfile.mkdtemp(prefix="tw_side_by_side_")
            try:
                for times in (new[exporter], replace[exporter]):
                    start = time.perf_counter()
                    subprocess.run([exporter, "-q", "--keep-extension", "-j", str(args.jobs), "-d", out, args.file],
                                   check=True)
                    times.append(time.perf_counter() - start)
            finally:
                shutil.rmtree(out)
    print(f"{args.file}: -d into a new folder, then again into it; -j {args.jobs}, median of {args.runs} runs")
    for exporter in args.exporters:
        print(f"  {exporter}: new outputs {statistics.median(new[exporter]) * 1000:7.1f} ms   "
              f"replaced outputs {statistics.median(replace[exporter]) * 1000:7.1f} ms")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--core", default="8", help="the one core every run is pinned to (taskset -c)")
    parser.add_argument("--runs", type=int, default=15)
    parser.add_argument("--format", default="html", choices=["html", "rtf", "tokens"])
    parser.add_argument("--tree", action="store_true", help="FILE is a folder, converted twice with -d")
    parser.add_argument("--jobs", type=int, default=1)
    parser.add_argument("file")
    parser.add_argument("exporters", nargs="+")
    args = parser.parse_args()
    if args.tree:
        tree_runs(args)
        return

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
