#!/usr/bin/env bash
# Times tintwell-export --site on a tree of real sources, on one core and on
# all of them, and prints MB/s of source, the pages written, the links to
# files and to declarations and the anchors made. Not run by CI.
#
#   bash bench/site_bench.sh [BUILD_DIR]      (default: build)
#
# Environment: CORPUS (a folder of Pascal sources; default Debian's
# fpc-source under /usr/share/fpcsrc), RUNS (timed runs of each, default 5;
# the median is printed), CORE (the core the one-core runs are pinned to,
# default one of 8 to 14), BEFORE (another tintwell-export, timed in the same
# runs, alternating with this one, for a before-and-after figure).
#
# The site is written into memory (/dev/shm when there is one) and removed
# before each run, so that the figures are the program's and not the disk's:
# the site of fpc-source is over a gigabyte.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build}
exporter=$(realpath "$build/bin/tintwell-export" 2>/dev/null || true)
[ -x "$exporter" ] || { echo "site_bench: no $build/bin/tintwell-export; build first" >&2; exit 1; }
corpus=${CORPUS:-/usr/share/fpcsrc}
[ -d "$corpus" ] || { echo "site_bench: no corpus at $corpus (apt-get install fpc-source, or set CORPUS)" >&2; exit 1; }
runs=${RUNS:-5}
core=${CORE:-$((8 + RANDOM % 7))}
before=${BEFORE:-}

scratch_parent=/dev/shm
[ -d "$scratch_parent" ] && [ -w "$scratch_parent" ] || scratch_parent=${TMPDIR:-/tmp}
scratch=$(mktemp -d "$scratch_parent/site_bench.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

# The sources the site is made of, as -d and --site find them.
bytes=$(find "$corpus" -type f \( -iname '*.pas' -o -iname '*.dpr' -o -iname '*.pp' -o -iname '*.inc' \
          -o -iname '*.lpr' -o -iname '*.dpk' \) -printf '%s\n' | awk '{s += $1} END {print s + 0}')
files=$(find "$corpus" -type f \( -iname '*.pas' -o -iname '*.dpr' -o -iname '*.pp' -o -iname '*.inc' \
          -o -iname '*.lpr' -o -iname '*.dpk' \) | wc -l)

# Seconds of wall time of one run of "$@" writing the site into $scratch/site.
time_run() {
  rm -rf "$scratch/site"
  local start end
  start=$(date +%s.%N)
  "$@" -q --site "$scratch/site" "$corpus" || true
  end=$(date +%s.%N)
  echo "$end - $start" | bc -l
}

median() { sort -g | awk '{a[NR] = $1} END {print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2}'; }

declare -A times
labels=(now)
[ -n "$before" ] && labels+=(before)
for ((i = 0; i < runs; i++)); do
  for label in "${labels[@]}"; do
    program=$exporter
    [ "$label" = before ] && program=$before
    times[$label,one]+="$(time_run taskset -c "$core" "$program" -j 1)"$'\n'
    times[$label,all]+="$(time_run "$program")"$'\n'
  done
done

# The last site written, by this build on all cores, for the counts.
rm -rf "$scratch/site"
"$exporter" -q --site "$scratch/site" "$corpus" || true
pages=$(find "$scratch/site" -name '*.html' ! -name index.html | wc -l)
indexes=$(find "$scratch/site" -name index.html | wc -l)
links=$(grep -rho 'class="ref"' "$scratch/site" | wc -l)
# A name's link has an address with an anchor and no class; a declaration carries an id.
name_links=$(grep -rhoE '<a (id="[^"]*" )?href="[^"]*#' "$scratch/site" | wc -l)
anchors=$(grep -rhoE '<(span|a) id="[^L"][^"]*"' "$scratch/site" | wc -l)
site_bytes=$(du -sb "$scratch/site" | cut -f1)

printf 'corpus: %s, %d files, %.1f MB\n' "$corpus" "$files" "$(echo "$bytes / 1000000" | bc -l)"
printf 'site: %d pages, %d indexes, %d links, %d name links, %d anchors, %.1f MB written\n' "$pages" "$indexes" \
  "$links" "$name_links" "$anchors" "$(echo "$site_bytes / 1000000" | bc -l)"
printf '%-8s %-22s %10s %10s\n' build run 'median s' 'MB/s'
for label in "${labels[@]}"; do
  for what in one all; do
    t=$(printf '%s' "${times[$label,$what]}" | median)
    name="all cores ($(nproc))"
    [ "$what" = one ] && name="one core (cpu $core)"
    printf '%-8s %-22s %10.2f %10.1f\n' "$label" "$name" "$t" "$(echo "$bytes / 1000000 / $t" | bc -l)"
  done
done
