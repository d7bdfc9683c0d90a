#!/usr/bin/env bash
# Whether two builds of tintwell-export list the same tokens for every source
# of a tree: each lists the tree with -f tokens into a folder of its own (on
# the disk, not in memory: fpc-source's listings are over a gigabyte), the
# listings are compared file by file, and the count compared and every file
# that differs are printed. Exit status 1 when any differs or one build
# fails. A change meant to keep the output (a speed-up of the scan, say) is
# checked with the build before it and the build after it.
#
#   bash bench/same_tokens.sh BEFORE AFTER [OPTION...]
#
# BEFORE, AFTER: paths of tintwell-export; OPTIONs go to both (default:
# --syntax modern). ROOT: the tree (default Debian's fpc-source); JOBS: -j
# for each build (default 4).
set -euo pipefail
if [ $# -lt 2 ]; then
  echo "usage: bash bench/same_tokens.sh BEFORE AFTER [OPTION...]" >&2
  exit 2
fi
before=$1 after=$2
shift 2
[ $# -gt 0 ] || set -- --syntax modern
root=${ROOT:-/usr/share/fpcsrc/3.2.2}
jobs=${JOBS:-4}
work=$(mktemp -d "${TMPDIR:-/tmp}/same_tokens.XXXXXX")
trap 'rm -rf "$work"' EXIT

"$before" -f tokens "$@" --keep-extension -q -j "$jobs" -d "$work/before" "$root"
"$after" -f tokens "$@" --keep-extension -q -j "$jobs" -d "$work/after" "$root"

(cd "$work/before" && find . -type f | sort) >"$work/before.list"
(cd "$work/after" && find . -type f | sort) >"$work/after.list"
status=0
if ! cmp -s "$work/before.list" "$work/after.list"; then
  echo "the builds wrote different files:" >&2
  diff "$work/before.list" "$work/after.list" | head -20 >&2
  status=1
fi
compared=0 differ=0
while IFS= read -r file; do
  [ -f "$work/after/$file" ] || continue
  compared=$((compared + 1))
  if ! cmp -s "$work/before/$file" "$work/after/$file"; then
    differ=$((differ + 1))
    echo "differs: ${file#./}" >&2
  fi
done <"$work/before.list"
echo "$compared listings compared ($*), $differ differ"
[ "$differ" -eq 0 ] || status=1
exit "$status"
