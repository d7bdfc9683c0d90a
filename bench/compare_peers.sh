#!/usr/bin/env bash
# Times tintwell-export against other highlighters that turn Pascal into HTML,
# on the same real sources, and prints MB/s side by side. Not run by CI.
#
#   bash bench/compare_peers.sh [BUILD_DIR]      (default: build)
#
# Environment: PEER_MB (size of the subset the peers convert, default 6),
# RUNS (timed runs per command, default 3), JOBS (for the -j N run, default
# the number of cores), CORPUS (a folder of Pascal sources; default the
# .pas/.pp/.inc files of Debian's fpc-source).
#
# Fairness: the peers are much slower, so they convert a subset (every k-th
# file of the sorted list, about PEER_MB megabytes), and tintwell-export is
# timed on that same subset as well as on the whole corpus; MB/s is the
# input size over the mean wall time of a run, start-up included. Every tool
# writes its HTML files into a folder of its own, emptied before each run.
# highlight and source-highlight get all files in one process (their batch
# modes); pygmentize has none, so it is started once per file, as a user
# would run it; its figure therefore includes Python's start-up per file,
# and the same conversions through the pygments library in one Python
# process are timed beside it.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build}
exporter=$(realpath "$build/bin/tintwell-export" 2>/dev/null || true)
[ -x "$exporter" ] || { echo "compare_peers: no $build/bin/tintwell-export; build first" >&2; exit 1; }
peer_mb=${PEER_MB:-6}
runs=${RUNS:-3}
jobs=${JOBS:-$(nproc)}

packages=(hyperfine fpc-source python3-pygments highlight source-highlight python3)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "compare_peers: missing packages (${missing[*]}); run as root to install them" >&2
    exit 1
  fi
  echo "compare_peers: installing ${missing[*]}" >&2
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
# Debian's own pygmentize, not one that a Python version manager puts first.
pygmentize=/usr/bin/pygmentize

work=$(mktemp -d "${TMPDIR:-/tmp}/tintwell-peers-XXXXXX")
trap 'rm -rf "$work"' EXIT

# The corpus, copied so that every tool reads the same files from the same
# place. tintwell-export -d names outputs by the input's stem and refuses two
# inputs with one output ("x.pas" and "x.inc" in one folder), so such files
# get their extension folded into the name ("x.inc" -> "x_inc.inc").
python3 - "$work" "$peer_mb" "${CORPUS:-}" <<'EOF'
import os, shutil, sys
work, peer_mb, corpus = sys.argv[1], float(sys.argv[2]), sys.argv[3]
roots = [corpus] if corpus else [os.path.join("/usr/share/fpcsrc", d)
                                 for d in sorted(os.listdir("/usr/share/fpcsrc"))]
files = []
for root in roots:
    for folder, dirs, names in os.walk(root):
        dirs.sort()
        for name in sorted(names):
            if os.path.splitext(name)[1].lower() in (".pas", ".pp", ".inc"):
                path = os.path.join(folder, name)
                if os.path.isfile(path) and not os.path.islink(path):
                    files.append((root, path))
seen = set()
targets = []
for root, path in files:
    rel = os.path.join(os.path.basename(root), os.path.relpath(path, root))
    stem, ext = os.path.splitext(rel)
    if stem.lower() in seen:
        stem = stem + "_" + ext[1:]
    seen.add(stem.lower())
    targets.append((path, stem + ext))
total = sum(os.path.getsize(p) for p, _ in targets)
step = max(1, round(total / (peer_mb * 1e6)))
for index, (path, rel) in enumerate(targets):
    for part in (["full"] + (["subset"] if index % step == 0 else [])):
        dest = os.path.join(work, part, rel)
        os.makedirs(os.path.dirname(dest), exist_ok=True)
        shutil.copyfile(path, dest)
EOF

size_of() { find "$1" -type f -printf '%s\n' | awk '{s += $1} END {print s}'; }
full_bytes=$(size_of "$work/full")
subset_bytes=$(size_of "$work/subset")
subset_files=$(find "$work/subset" -type f | wc -l)
find "$work/subset" -type f | sort > "$work/subset.list"

# The same conversions in one Python process, to show what start-up costs pygmentize.
cat > "$work/pygments-once.py" <<EOF
from pygments import highlight
from pygments.formatters import HtmlFormatter
from pygments.lexers import DelphiLexer
lexer, formatter = DelphiLexer(), HtmlFormatter(full=True)
for n, path in enumerate(open("$work/subset.list").read().splitlines()):
    with open(path, encoding="latin-1") as src, open(f"$work/out-pygmentize/{n}.html", "w") as out:
        highlight(src.read(), lexer, formatter, out)
EOF

cat > "$work/pygmentize-each.sh" <<EOF
#!/usr/bin/env bash
set -e
n=0
while IFS= read -r f; do
  n=\$((n + 1))
  "$pygmentize" -l delphi -f html -o "$work/out-pygmentize/\$n.html" "\$f"
done < "$work/subset.list"
EOF

mapfile -t subset_list < "$work/subset.list"
echo "corpus: $(find "$work/full" -type f | wc -l) files, $((full_bytes / 1000000)) MB;" \
     "peer subset: $subset_files files, $((subset_bytes / 1000000)) MB; $(nproc) cores" >&2

hyperfine --style basic --warmup 1 --runs "$runs" \
  --prepare "rm -rf '$work'/out-*; mkdir -p '$work/out-highlight' '$work/out-source-highlight' '$work/out-pygmentize'" \
  --export-json "$work/results.json" \
  -n "tintwell-export -j 1 (subset)" "'$exporter' -q -j 1 -d '$work/out-tw-subset' '$work/subset'" \
  -n "highlight -S pas -O html (subset)" \
     "highlight -q -S pas -O html -d '$work/out-highlight' ${subset_list[*]@Q}" \
  -n "source-highlight -s pascal (subset)" \
     "source-highlight -s pascal -f html --output-dir='$work/out-source-highlight' ${subset_list[*]@Q}" \
  -n "pygmentize -l delphi -f html (subset)" "bash '$work/pygmentize-each.sh'" \
  -n "pygments, one process (subset)" "/usr/bin/python3 '$work/pygments-once.py'" \
  -n "tintwell-export -j 1 (full)" "'$exporter' -q -j 1 -d '$work/out-tw-full1' '$work/full'" \
  -n "tintwell-export -j $jobs (full)" "'$exporter' -q -j $jobs -d '$work/out-tw-fullN' '$work/full'" \
  >&2

python3 - "$work/results.json" "$subset_bytes" "$full_bytes" <<'EOF'
import json, sys
results = json.load(open(sys.argv[1]))["results"]
sizes = {"subset": int(sys.argv[2]), "full": int(sys.argv[3])}
print()
print(f"{'command':<42} {'MB':>8} {'mean s':>9} {'+/- s':>7} {'MB/s':>9}")
for r in results:
    name = r["command"]
    size = sizes["full" if name.endswith("(full)") else "subset"]
    mbps = size / 1e6 / r["mean"]
    print(f"{name:<42} {size / 1e6:>8.1f} {r['mean']:>9.3f} {r['stddev'] or 0:>7.3f} {mbps:>9.1f}")
EOF
