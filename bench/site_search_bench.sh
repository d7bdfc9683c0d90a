#!/usr/bin/env bash
# The search page of a site in headless Chromium from file://: the index's
# size on disk, the time until its scripts are loaded, the time to read them
# into the page's index, and per query the time from the query to the rows
# the page shows (matching and ranking alone, and with the list drawn), as
# medians of repeated runs measured with performance.now(). Not run by CI.
#
#   bash bench/site_search_bench.sh [BUILD_DIR]      (default: build)
#
# Environment: CORPUS (a folder of Pascal sources; default Debian's
# fpc-source 3.2.2), SITE (a site already written, to time instead of
# writing one), RUNS (Chromium runs, default 3; each repeats each query 11
# times), CORE (the core Chromium is pinned to, default one of 8 to 14).
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build}
corpus=${CORPUS:-/usr/share/fpcsrc/3.2.2}
runs=${RUNS:-3}
core=${CORE:-$((8 + RANDOM % 7))}
chromium=$(command -v chromium || command -v chromium-browser || true)
[ -n "$chromium" ] || { echo "site_search_bench: chromium is not installed" >&2; exit 1; }

scratch_parent=/dev/shm
[ -d "$scratch_parent" ] && [ -w "$scratch_parent" ] || scratch_parent=${TMPDIR:-/tmp}
scratch=$(mktemp -d "$scratch_parent/site_search_bench.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

site=${SITE:-}
if [ -z "$site" ]; then
  exporter=$(realpath "$build/bin/tintwell-export" 2>/dev/null || true)
  [ -x "$exporter" ] || { echo "site_search_bench: no $build/bin/tintwell-export; build first" >&2; exit 1; }
  [ -d "$corpus" ] || { echo "site_search_bench: no corpus at $corpus (set CORPUS)" >&2; exit 1; }
  site=$scratch/site
  "$exporter" -q --site "$site" "$corpus" || true
fi
[ -f "$site/search.html" ] || { echo "site_search_bench: $site has no search.html" >&2; exit 1; }

index_bytes=$(find "$site/search" -name '*.js' ! -name search.js -printf '%s\n' | awk '{s += $1} END {print s + 0}')
index_files=$(find "$site/search" -name '*.js' ! -name search.js | wc -l)
site_bytes=$(du -sb "$site" | cut -f1)
echo "index: $index_bytes bytes in $index_files scripts (site: $site_bytes bytes)"

# The probe: the search page, then a script that times what the page does.
probe=$site/search-bench-probe.html
cp "$site/search.html" "$probe"
cat >> "$probe" <<'EOF'
<script>
var loadedAt = performance.now();
function median(a) { a = a.slice().sort(function (x, y) { return x - y; }); return a[a.length >> 1]; }
var lines = ['loaded ' + loadedAt.toFixed(1)];
var readTimes = [], index = null;
for (var i = 0; i < 5; ++i) {
  var t0 = performance.now();
  index = new tintwellSearch.Index(self.tintwellIndex);
  readTimes.push(performance.now() - t0);
}
lines.push('read ' + median(readTimes).toFixed(1) + ' ' + index.nameCount + ' names ' + index.paths.length + ' files');
document.addEventListener('DOMContentLoaded', function () {
  var box = document.getElementById('search-query');
  ['s', 'create', 'sort', 'tsl', 'TStringList', 'getmem', 'xyzzy', 'classesh', 'objpas/sysutils', 'tsl.sort'].forEach(function (q) {
    var match = [], shown = [], count = 0;
    for (var r = 0; r < 11; ++r) {
      var t0 = performance.now();
      count = index.rows(q, 100).count;
      match.push(performance.now() - t0);
      box.value = q;
      t0 = performance.now();
      box.dispatchEvent(new Event('input', {bubbles: true}));
      shown.push(performance.now() - t0);
    }
    lines.push('query ' + q + ' ' + count + ' ' + median(match).toFixed(1) + ' ' + Math.max.apply(null, match).toFixed(1) +
               ' ' + median(shown).toFixed(1));
  });
  var t = document.createElement('textarea'); t.id = 'bench'; t.textContent = lines.join('\n'); document.body.appendChild(t);
});
</script>
EOF

results=$scratch/results
: > "$results"
for ((i = 0; i < runs; i++)); do
  taskset -c "$core" "$chromium" --headless --no-sandbox --disable-gpu --dump-dom "file://$probe" 2>/dev/null |
    sed -n '/<textarea id="bench">/,/<\/textarea>/p' | sed -e 's/.*<textarea id="bench">//' -e 's/<\/textarea>.*//' >> "$results"
done
rm -f "$probe"

median() { sort -g | awk '{a[NR] = $1} END {print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2}'; }
echo "Chromium pinned to core $core, $runs runs; medians in ms"
echo "scripts loaded after: $(awk '$1 == "loaded" {print $2}' "$results" | median)"
echo "index read in:        $(awk '$1 == "read" {print $2}' "$results" | median) ($(awk '$1 == "read" {print $3, $4, $5, $6; exit}' "$results"))"
printf '%-18s %8s %10s %10s %12s\n' query matches match max match+list
for q in s create sort tsl TStringList getmem xyzzy classesh objpas/sysutils tsl.sort; do
  printf '%-18s %8s %10s %10s %12s\n' "$q" \
    "$(awk -v q="$q" '$1 == "query" && $2 == q {print $3; exit}' "$results")" \
    "$(awk -v q="$q" '$1 == "query" && $2 == q {print $4}' "$results" | median)" \
    "$(awk -v q="$q" '$1 == "query" && $2 == q {print $5}' "$results" | sort -g | tail -1)" \
    "$(awk -v q="$q" '$1 == "query" && $2 == q {print $6}' "$results" | median)"
done
