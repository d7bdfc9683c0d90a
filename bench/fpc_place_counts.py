#!/usr/bin/env python3
"""Counts, over a source tree (Debian's fpc-source by default), what the
modern syntax's place rules and dialects must leave at zero:

  - reserved words right after a member "." (not "..") in the token lists
    of -f tokens;
  - stray "}" symbols, which a nesting comment read without nesting
    leaves, in the token lists of the .pp/.pas files where comments nest
    (Free Pascal's fpc and objfpc modes: a .pp file or {$mode objfpc} or
    {$mode fpc}, unless {$modeswitch nestedcomments-}); all of them are
    listed too, those of Delphi-mode files being right. With --site, in
    the pages of the .inc files, which take their includer's dialect there.

  python3 bench/fpc_place_counts.py [--root DIR] [--site] [--jobs N] EXPORTER...

Each EXPORTER is a tintwell-export binary (the build before a change and
the one after it, say); every figure is printed per EXPORTER. Too slow for
test.sh: the whole tree takes a few seconds per exporter.
"""
import argparse
import collections
import os
import re
import shutil
import subprocess
import tempfile

SOURCE_EXTENSIONS = (".pp", ".pas")
MODE = re.compile(rb"^(?:\{|\(\*)\$mode\s+(\w+)", re.I)
SWITCH = re.compile(rb"^(?:\{|\(\*)\$modeswitch\s+nestedcomments\s*([+-]?)", re.I)
NESTING_MODES = {b"objfpc", b"fpc"}
KNOWN_MODES = NESTING_MODES | {b"delphi", b"delphiunicode", b"tp", b"macpas", b"iso", b"extendedpascal"}


def token_counts(exporter, root, jobs):
    out = tempfile.mkdtemp(prefix="tw_place_counts_")
    try:
        subprocess.run([exporter, "-q", "--syntax", "modern", "-f", "tokens", "--keep-extension", "-j", str(jobs),
                        "-d", out, root], check=False)
        after_dot = collections.Counter()
        stray = collections.Counter()
        nesting_stray = collections.Counter()
        for folder, _, names in os.walk(out):
            for name in names:
                source = name[:-len(".tokens")]
                kind = "inc" if source.lower().endswith(".inc") else "pp/pas"
                nesting = source.lower().endswith((".pp", ".lpr"))
                previous = []  # the last two tokens that are neither blanks, comments nor line ends
                with open(os.path.join(folder, name), "rb") as tokens:
                    for line in tokens:
                        parts = line.rstrip(b"\n").split(b"\t", 3)
                        if len(parts) < 4:
                            continue
                        token_kind, text = parts[2], parts[3]
                        if token_kind == b"tkPreprocessor":
                            mode, switch = MODE.match(text), SWITCH.match(text)
                            if mode and mode.group(1).lower() in KNOWN_MODES:
                                nesting = mode.group(1).lower() in NESTING_MODES
                            elif switch:
                                nesting = switch.group(1) != b"-"
                        if token_kind in (b"tkSpace", b"tkComment", b"tkEndOfLine"):
                            continue
                        if (token_kind == b"tkReserved" and previous[-1:] == [(b"tkSymbol", b".")]
                                and previous[-2:-1] != [(b"tkSymbol", b".")]):
                            after_dot[kind] += 1
                        if token_kind == b"tkSymbol" and text == b"}" and source.lower().endswith(SOURCE_EXTENSIONS):
                            stray[os.path.relpath(os.path.join(folder, source), out)] += 1
                            if nesting:
                                nesting_stray[os.path.relpath(os.path.join(folder, source), out)] += 1
                        previous = (previous + [(token_kind, text)])[-2:]
        return after_dot, stray, nesting_stray
    finally:
        shutil.rmtree(out)


def site_counts(exporter, root, jobs):
    out = tempfile.mkdtemp(prefix="tw_place_site_")
    try:
        subprocess.run([exporter, "-q", "--syntax", "modern", "-j", str(jobs), "--site", out, root], check=False)
        stray = collections.Counter()
        for folder, _, names in os.walk(out):
            for name in names:
                if not name.lower().endswith(".inc.html"):
                    continue
                with open(os.path.join(folder, name), "rb") as page:
                    found = page.read().count(b'<span class="symbol">}</span>')
                if found:
                    stray[os.path.relpath(os.path.join(folder, name), out)] = found
        return stray
    finally:
        shutil.rmtree(out)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", default="/usr/share/fpcsrc/3.2.2")
    parser.add_argument("--site", action="store_true")
    parser.add_argument("--jobs", type=int, default=4)
    parser.add_argument("exporters", nargs="+")
    args = parser.parse_args()
    for exporter in args.exporters:
        after_dot, stray, nesting_stray = token_counts(exporter, args.root, args.jobs)
        print(f"{exporter}:")
        print(f"  -f tokens: reserved words right after a member '.': "
              f"{after_dot['pp/pas']} in .pp/.pas, {after_dot['inc']} in .inc")
        print(f"  -f tokens: stray '}}' symbols in .pp/.pas where comments nest: "
              f"{sum(nesting_stray.values())} in {len(nesting_stray)} files")
        for path, count in nesting_stray.most_common(8):
            print(f"      {count:5d}  {path}")
        print(f"  -f tokens: stray '}}' symbols in all .pp/.pas: {sum(stray.values())} in {len(stray)} files")
        for path, count in stray.most_common(8):
            print(f"      {count:5d}  {path}")
        if args.site:
            site = site_counts(exporter, args.root, args.jobs)
            print(f"  --site: stray '}}' symbols in .inc pages: {sum(site.values())} in {len(site)} files")
            for path, count in site.most_common(8):
                print(f"      {count:5d}  {path}")


if __name__ == "__main__":
    main()
