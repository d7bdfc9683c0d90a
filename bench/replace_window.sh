#!/usr/bin/env bash
# How long a replacing temporary has a name: from the link that names it to
# the end of the rename over the old file, the moment in which a kill -9
# leaves it behind. Replaces one large output RUNS times with each EXPORTER
# (a build before and after, side by side) under strace and prints the
# median of that moment and of the rename alone, in milliseconds.
#
#   bash bench/replace_window.sh [SOURCE] EXPORTER...
#
# SOURCE defaults to /work/corpus/pas20.pas, written as -f tokens (about
# 110 MB); OUT_DIR (default: a folder in /tmp) must be on the file system
# to measure, RUNS defaults to 9.
set -euo pipefail
Source=/work/corpus/pas20.pas
if [[ $# -gt 0 && $1 != */tintwell-export* && -f $1 && $1 == *.pas ]]; then Source=$1; shift; fi
[[ $# -gt 0 ]] || { echo "usage: $0 [SOURCE] EXPORTER..." >&2; exit 2; }
command -v strace >/dev/null || { echo "needs strace" >&2; exit 2; }
Runs=${RUNS:-9}
Out=${OUT_DIR:-$(mktemp -d)}
export TINTWELL_SETTINGS=/nonexistent/none.ini
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
for Exporter in "$@"; do
  "$Exporter" -q -j 1 -f tokens -o "$Out/big.tokens" "$Source"
  Windows=() Renames=()
  for ((Run = 0; Run < Runs; ++Run)); do
    strace -f -ttt -T -e trace=linkat,renameat,renameat2 -o "$Out/trace" \
      "$Exporter" -q -j 1 -f tokens -o "$Out/big.tokens" "$Source"
    read -r Window Rename < <(awk '
      /linkat\(.*\.tw-/ { sub(/^[0-9]+ /, ""); Linked = $1 }
      /rename.*\.tw-/ { sub(/^[0-9]+ /, ""); T = $NF; gsub(/[<>]/, "", T);
                        printf "%.3f %.3f\n", ($1 + T - Linked) * 1000, T * 1000 }' "$Out/trace")
    Windows+=("$Window") Renames+=("$Rename")
  done
  printf '%s: named for %s ms, rename %s ms (medians of %d)\n' "$Exporter" \
    "$(printf '%s\n' "${Windows[@]}" | median)" "$(printf '%s\n' "${Renames[@]}" | median)" "$Runs"
done
[[ -n ${OUT_DIR:-} ]] || rm -rf "$Out"
