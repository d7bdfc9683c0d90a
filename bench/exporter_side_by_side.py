#!/usr/bin/env python3
"""Times whole tintwell-export processes side by side: several builds of the
exporter on one file, pinned to one core, runs interleaved so that the
machine's noise falls on every build alike; prints the median CPU time
(user + system, from the child's rusage) and wall time of each, and MB/s.
Not run by CI.

  python3 bench/exporter_side_by_side.py [--core N] [--runs R] [--format F]
                                         FILE EXPORTER...

  python3 bench/exporter_side_by_side.py --tree [--jobs N] ... FOLDER EXPORTER...

  python3 bench/exporter_side_by_side.py --split --jobs N --cores LIST ... FILE EXPORTER...

Each EXPORTER is a path to a tintwell-export binary (the build before a
change and the build after it, for example), optionally with options of its
own in the same argument ("build/bin/tintwell-export --syntax=modern", to
time one build's syntaxes side by side); FILE is converted to /dev/null.
The figures quoted are of pas20.pas of bench/make_corpus.sh (pas200.pas with
--split).
With --tree, FOLDER is converted with -d --keep-extension into an empty folder and then once
more into the same one, so that the second run replaces every output; both
are timed (wall time, with -j N; --core is not used).
With --split, one large FILE is converted with -j 1 and with -j N, all runs
pinned to the cores of LIST (taskset -c), to /dev/null and to a new file in
a temporary folder; prints the median wall time of each and the speed-up.
"""
import argparse
import os
import shlex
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
                    subprocess.run([*shlex.split(exporter), "-q", "--keep-extension", "-j", str(args.jobs), "-d", out, args.file],
                                   check=True)
                    times.append(time.perf_counter() - start)
            finally:
                shutil.rmtree(out)
    print(f"{args.file}: -d into a new folder, then again into it; -j {args.jobs}, median of {args.runs} runs")
    for exporter in args.exporters:
        print(f"  {exporter}: new outputs {statistics.median(new[exporter]) * 1000:7.1f} ms   "
              f"replaced outputs {statistics.median(replace[exporter]) * 1000:7.1f} ms")


def split_runs(args):
    size = os.path.getsize(args.file)
    out = tempfile.mkdtemp(prefix="tw_side_by_side_")
    targets = {"/dev/null": "/dev/null", "a file": os.path.join(out, "out")}
    wall = {(e, j, t): [] for e in args.exporters for j in (1, args.jobs) for t in targets}
    try:
        for _ in range(args.runs):
            for key in wall:
                exporter, jobs, target = key
                path = targets[target]
                if path != "/dev/null" and os.path.exists(path):
                    os.unlink(path)
                start = time.perf_counter()
                subprocess.run(["taskset", "-c", args.cores, *shlex.split(exporter), "-f", args.format, "-q", "-j", str(jobs),
                                "-o", path, args.file], check=True)
                wall[key].append(time.perf_counter() - start)
    finally:
        shutil.rmtree(out)
    print(f"{args.file}: {size / 1e6:.1f} MB, -f {args.format}, cores {args.cores}, median wall of {args.runs} runs")
    for exporter in args.exporters:
        for target in targets:
            one = statistics.median(wall[(exporter, 1, target)])
            many = statistics.median(wall[(exporter, args.jobs, target)])
            print(f"  {exporter} to {target}: -j 1 {one * 1000:7.1f} ms   -j {args.jobs} {many * 1000:7.1f} ms   "
                  f"{one / many:4.2f} times")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--core", default="8", help="the one core every run is pinned to (taskset -c)")
    parser.add_argument("--runs", type=int, default=15)
    parser.add_argument("--format", default="html", choices=["html", "rtf", "tokens", "ansi", "ansi256", "latex", "pdf"])
    parser.add_argument("--tree", action="store_true", help="FILE is a folder, converted twice with -d")
    parser.add_argument("--jobs", type=int, default=1)
    parser.add_argument("--split", action="store_true", help="FILE with -j 1 against -j N on the cores of --cores")
    parser.add_argument("--cores", default="7-14", help="the cores of --split (taskset -c)")
    parser.add_argument("file")
    parser.add_argument("exporters", nargs="+")
    args = parser.parse_args()
    if args.tree:
        tree_runs(args)
        return
    if args.split:
        split_runs(args)
        return

    size = os.path.getsize(args.file)
    cpu = {e: [] for e in args.exporters}
    wall = {e: [] for e in args.exporters}
    for _ in range(args.runs):
        for exporter in args.exporters:
            start = time.perf_counter()
            child = subprocess.Popen(["taskset", "-c", args.core, *shlex.split(exporter), "-f", args.format, "-q",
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
