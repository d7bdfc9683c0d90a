#!/usr/bin/env bash
# Find in files against ripgrep, side by side on one tree: whole processes,
# alternating, each query run by both tools in every round; prints the
# median wall times, their ratio, and the matching lines each tool counted
# (they must agree, or the two did not do the same work). Not run by CI.
#
#   bash bench/find_side_by_side.sh [BUILD_DIR] [FOLDER]
#
# Defaults: BUILD_DIR build, FOLDER Debian's fpc-source. ROUNDS (default 21)
# sets the rounds; THREADS the threads of both tools (default: all cores,
# both tools' own default being all usable cores already). Run as root, it
# installs ripgrep with apt-get when it is missing. The tree is read once
# before timing, so that both find it in the page cache (warm cache).
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build}
folder=${2:-/usr/share/fpcsrc/3.2.2}
bench=$(realpath "$build/bench/find_bench" 2>/dev/null || true)
[ -x "$bench" ] || { echo "find_side_by_side: no $build/bench/find_bench; build first" >&2; exit 1; }
[ -d "$folder" ] || { echo "find_side_by_side: no folder $folder" >&2; exit 1; }
if ! command -v rg >/dev/null 2>&1; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "find_side_by_side: ripgrep is missing; run as root to install it" >&2
    exit 1
  fi
  echo "find_side_by_side: installing ripgrep" >&2
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends ripgrep >/dev/null
fi
threads=${THREADS:-$(nproc)}

python3 - "$bench" "$folder" "${ROUNDS:-21}" "$threads" <<'PY'
import statistics, subprocess, sys, time

bench, folder, rounds, threads = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4]
# Each query: a name, ripgrep's arguments, find_bench's. Both fold case
# only where asked; ripgrep is told not to read ignore files, so that both
# search the same files (every file but hidden ones).
queries = [
    ("literal TComponent", ["-s", "TComponent"], ["-s", "TComponent"]),
    ("literal, case folded, whole words", ["-i", "-w", "TComponent"], ["-i", "-w", "TComponent"]),
    ("regex with a literal: TComp\\w+\\.Create", ["-s", r"TComp\w+\.Create"], ["-s", "-e", r"TComp\w+\.Create"]),
    # Lines ending in CR LF: "$" matches before the CR here, as the viewer
    # ends lines there, and not in ripgrep; the counts may differ by those.
    ("regex with a literal: ^\\s*end\\.$", ["-s", r"^\s*end\.$"], ["-s", "-e", r"^\s*end\.$"]),
    # No literal to scan for: std::regex runs on every line.
    ("regex, no literal: [A-Z][a-z]+[0-9]{3,}", ["-s", r"[A-Z][a-z]+[0-9]{3,}"], ["-s", "-e", r"[A-Z][a-z]+[0-9]{3,}"]),
]
rg_base = ["rg", "--no-ignore", "-c", "-j", threads]
tw_base = [bench, "--counts", "--threads", threads]

def lines_counted(output):
    return sum(int(line.rsplit(":", 1)[1]) for line in output.splitlines() if line)

def run(command):
    start = time.perf_counter()
    done = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    return time.perf_counter() - start, done.stdout

subprocess.run(rg_base + ["-s", "warm the page cache", folder], stdout=subprocess.DEVNULL)
print(f"{folder}, {threads} threads, median of {rounds} rounds (whole processes, wall time)")
print(f"{'query':44} {'ripgrep':>9} {'tintwell':>9} {'ratio':>6}  lines rg / tw")
for name, rg_args, tw_args in queries:
    times = {"rg": [], "tw": []}
    counts = {}
    for _ in range(rounds):
        for tool, command in (("rg", rg_base + rg_args + [folder]), ("tw", tw_base + tw_args + [folder])):
            seconds, output = run(command)
            times[tool].append(seconds)
            counts[tool] = lines_counted(output)
    rg, tw = statistics.median(times["rg"]) * 1e3, statistics.median(times["tw"]) * 1e3
    print(f"{name:44} {rg:7.1f}ms {tw:7.1f}ms {tw / rg:6.2f}  {counts['rg']} / {counts['tw']}")
PY
