#!/usr/bin/env bash
# Times tintwell-export --site on a tree of real sources, on one core and on
# all of them, and prints MB/s of source, the peak memory of each, the pages
# written, the links to files and to declarations and the anchors made, the
# site's size against its sources', and what the link checker finds broken
# in it. Not run by CI.
#
#   bash bench/site_bench.sh [BUILD_DIR]      (default: build)
#
# Environment: CORPUS (a folder of Pascal sources; default Debian's
# fpc-source under /usr/share/fpcsrc), RUNS (timed runs of each, default 5;
# the median is printed), CORE (the core the one-core runs are pinned to,
# default one of 8 to 14), BEFORE (another tintwell-export, timed in the same
# runs, alternating with this one, for a before-and-after figure: its site is
# measured too), SCRATCH (where the sites are written; default /dev/shm when
# there is one, else TMPDIR or /tmp), LINKS (the link checker, default
# BUILD_DIR/tests/cli/site_link_check; "none" to leave it out).
#
# The site is written into memory (/dev/shm) by default and removed before
# each run, so that the figures are the program's and not the disk's; on a
# machine short of memory, SCRATCH=/tmp puts it on disk (the site of
# fpc-source was over a gigabyte before its pages got lighter).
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
checker=${LINKS:-$build/tests/cli/site_link_check}

scratch_parent=${SCRATCH:-/dev/shm}
[ -d "$scratch_parent" ] && [ -w "$scratch_parent" ] || scratch_parent=${TMPDIR:-/tmp}
scratch=$(mktemp -d "$scratch_parent/site_bench.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

# The sources the site is made of, as -d and --site find them.
bytes=$(find "$corpus" -type f \( -iname '*.pas' -o -iname '*.dpr' -o -iname '*.pp' -o -iname '*.inc' \
          -o -iname '*.lpr' -o -iname '*.dpk' \) -printf '%s\n' | awk '{s += $1} END {print s + 0}')
files=$(find "$corpus" -type f \( -iname '*.pas' -o -iname '*.dpr' -o -iname '*.pp' -o -iname '*.inc' \
          -o -iname '*.lpr' -o -iname '*.dpk' \) | wc -l)

# Seconds of wall time and peak resident kilobytes of one run of "$@"
# writing the site into $scratch/site.
time_run() {
  rm -rf "$scratch/site"
  local start end
  start=$(date +%s.%N)
  /usr/bin/time -f %M -o "$scratch/rss" "$@" -q --site "$scratch/site" "$corpus" || true
  end=$(date +%s.%N)
  echo "$(echo "$end - $start" | bc -l) $(tail -n 1 "$scratch/rss")"
}

median() { sort -g | awk '{a[NR] = $1} END {print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2}'; }

declare -A times rss
labels=(now)
[ -n "$before" ] && labels+=(before)
for ((i = 0; i < runs; i++)); do
  for label in "${labels[@]}"; do
    program=$exporter
    [ "$label" = before ] && program=$before
    for what in one all; do
      if [ "$what" = one ]; then result=$(time_run taskset -c "$core" "$program" -j 1)
      else result=$(time_run "$program"); fi
      times[$label,$what]+="${result% *}"$'\n'
      rss[$label,$what]+="${result#* }"$'\n'
    done
  done
done

printf 'corpus: %s, %d files, %.1f MB\n' "$corpus" "$files" "$(echo "$bytes / 1000000" | bc -l)"
# The last site of each build, written on all cores, for the counts.
for label in "${labels[@]}"; do
  program=$exporter
  [ "$label" = before ] && program=$before
  rm -rf "$scratch/site"
  "$program" -q --site "$scratch/site" "$corpus" || true
  pages=$(find "$scratch/site" -name '*.html' ! -name index.html | wc -l)
  indexes=$(find "$scratch/site" -name index.html | wc -l)
  # grep finds nothing in a site without them, which is no failure.
  links=$({ grep -rho 'class="ref"' "$scratch/site" || true; } | wc -l)
  # A name's link has an address with an anchor and no class; a declaration carries an id.
  name_links=$({ grep -rhoE '<a (id="[^"]*" )?href="[^"]*#' "$scratch/site" || true; } | wc -l)
  anchors=$({ grep -rhoE '<(span|a) id="[^L"][^"]*"' "$scratch/site" || true; } | wc -l)
  site_bytes=$(du -sb "$scratch/site" | cut -f1)
  page_bytes=$(find "$scratch/site" -name '*.html' ! -name index.html -printf '%s\n' | awk '{s += $1} END {print s + 0}')
  printf '%-8s site: %d pages, %d indexes, %d links, %d name links, %d anchors, %.1f MB written (%.2f times the sources; the pages alone %.2f)\n' \
    "$label" "$pages" "$indexes" "$links" "$name_links" "$anchors" "$(echo "$site_bytes / 1000000" | bc -l)" \
    "$(echo "$site_bytes / $bytes" | bc -l)" "$(echo "$page_bytes / $bytes" | bc -l)"
  if [ "$checker" != none ] && [ -x "$checker" ]; then
    printf '%-8s links: %s\n' "$label" "$("$checker" "$scratch/site" | tail -n 1)"
  fi
done
rm -rf "$scratch/site"

printf '%-8s %-22s %10s %10s %12s\n' build run 'median s' 'MB/s' 'peak MB'
for label in "${labels[@]}"; do
  for what in one all; do
    t=$(printf '%s' "${times[$label,$what]}" | median)
    kb=$(printf '%s' "${rss[$label,$what]}" | median)
    name="all cores ($(nproc))"
    [ "$what" = one ] && name="one core (cpu $core)"
    printf '%-8s %-22s %10.2f %10.1f %12.1f\n' "$label" "$name" "$t" "$(echo "$bytes / 1000000 / $t" | bc -l)" \
      "$(echo "$kb / 1000" | bc -l)"
  done
done
