#!/usr/bin/env python3
"""Peak anonymous memory of a large file's conversion, -j 1 against -j N:
each EXPORTER converts FILE to a new file and to a pipe, runs interleaved;
prints the median of each run's peak RssAnon (sampled from /proc/PID/status
every half millisecond) and of its VmHWM (the kernel's own peak of the
resident set, which counts the pages of a mapped output file too), and the
ratio of -j N to -j 1. Not run by CI.

  python3 bench/piece_memory.py [--jobs N] [--runs R] [--format F] [--cores LIST] FILE EXPORTER...

FILE is pas200.pas of bench/make_corpus.sh for the figures quoted.
"""
import argparse
import os
import shlex
import statistics
import subprocess
import tempfile
import time


def status_kb(pid, field):
    try:
        with open(f"/proc/{pid}/status") as status:
            for line in status:
                if line.startswith(field + ":"):
                    return int(line.split()[1])
    except (FileNotFoundError, ProcessLookupError):
        pass
    return None


def one_run(command, to_pipe, path):
    """Peak RssAnon and the last VmHWM seen, in MB."""
    if to_pipe:
        child = subprocess.Popen(command, stdout=subprocess.PIPE)
        reader = subprocess.Popen(["cat"], stdin=child.stdout, stdout=subprocess.DEVNULL)
        child.stdout.close()
    else:
        child = subprocess.Popen([*command, "-o", path])
        reader = None
    peak_anon = 0
    hwm = 0
    while child.poll() is None:
        anon = status_kb(child.pid, "RssAnon")
        high = status_kb(child.pid, "VmHWM")
        if anon is not None:
            peak_anon = max(peak_anon, anon)
        if high is not None:
            hwm = max(hwm, high)
        time.sleep(0.0005)
    if reader:
        reader.wait()
    if child.returncode != 0:
        raise SystemExit(f"{' '.join(command)} failed")
    return peak_anon / 1024, hwm / 1024


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--jobs", type=int, default=8)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--format", default="html")
    parser.add_argument("--cores", default="7-14", help="taskset -c for every run")
    parser.add_argument("file")
    parser.add_argument("exporters", nargs="+")
    args = parser.parse_args()

    out = tempfile.mkdtemp(prefix="tw_piece_memory_")
    path = os.path.join(out, "out")
    targets = ("a file", "a pipe")
    anon = {}
    hwm = {}
    try:
        for _ in range(args.runs):
            for exporter in args.exporters:
                for jobs in (1, args.jobs):
                    for target in targets:
                        if os.path.exists(path):
                            os.unlink(path)
                        command = ["taskset", "-c", args.cores, *shlex.split(exporter), "-f", args.format, "-q",
                                   "-j", str(jobs), args.file]
                        a, h = one_run(command, target == "a pipe", path)
                        anon.setdefault((exporter, jobs, target), []).append(a)
                        hwm.setdefault((exporter, jobs, target), []).append(h)
    finally:
        if os.path.exists(path):
            os.unlink(path)
        os.rmdir(out)
    size = os.path.getsize(args.file)
    print(f"{args.file}: {size / 1e6:.1f} MB, -f {args.format}, cores {args.cores}, medians of {args.runs} runs")
    for exporter in args.exporters:
        for target in targets:
            one = statistics.median(anon[(exporter, 1, target)])
            many = statistics.median(anon[(exporter, args.jobs, target)])
            one_h = statistics.median(hwm[(exporter, 1, target)])
            many_h = statistics.median(hwm[(exporter, args.jobs, target)])
            print(f"  {exporter} to {target}: RssAnon -j 1 {one:6.0f} MB, -j {args.jobs} {many:6.0f} MB, "
                  f"{many / one:4.2f} times;  VmHWM {one_h:6.0f} / {many_h:6.0f} MB")


if __name__ == "__main__":
    main()
