#!/usr/bin/env bash
# Builds the benchmark inputs from Debian's fpc-source 3.2.2 and checks each
# against its SHA-256, so that a figure quoted with an input's name is of
# the same bytes wherever it was measured:
#
#   pas20.pas    the .pp, .pas and .inc files in sorted order, cut at 20,000,000 bytes
#                (core_bench, exporter_side_by_side.py: the figure of the commits)
#   pas200.pas   the same cut at 200,000,000 bytes (exporter_side_by_side.py --split)
#   open40.pas   the .pp and .pas files in sorted order, repeated, cut at 40,000,000 bytes
#                (open_bench, open_side_by_side.py)
#   open200.pas  the same cut at 200,000,000 bytes (open_bench)
#
# Usage: bash bench/make_corpus.sh [DIR]   (default /work/corpus; FPCSRC for another tree)
# An input already in DIR with the right checksum is kept. Exits 1 when an
# input comes out with another checksum (another fpc-source version):
# figures of it are not comparable with the recorded ones.
set -euo pipefail
dir=${1:-/work/corpus}
src=${FPCSRC:-/usr/share/fpcsrc/3.2.2}
[ -d "$src" ] || { echo "make_corpus: no fpc-source at $src (apt-get install fpc-source)" >&2; exit 1; }
mkdir -p "$dir"

# The files of the given extensions under $src, NUL-separated, in byte order.
sources() {
  local args=() ext
  for ext in "$@"; do args+=(-o -name "*.$ext"); done
  find "$src" -type f \( "${args[@]:1}" \) -print0 | LC_ALL=C sort -z
}

# The concatenation of the files, repeated as often as it takes.
repeated() {
  local list
  list=$(mktemp)
  sources "$@" >"$list"
  # The list is read before the first cat starts; head's end of the pipe
  # ends the loop.
  (while :; do xargs -0 cat <"$list" || break; done)
  rm -f "$list"
}

failed=0
make_input() { # NAME BYTES SHA256 REPEAT EXTENSIONS...
  local name=$1 bytes=$2 sum=$3 repeat=$4
  shift 4
  local out=$dir/$name
  if [ -f "$out" ] && [ "$(sha256sum <"$out" | cut -d' ' -f1)" = "$sum" ]; then
    echo "$out: present, checksum matches"
    return
  fi
  if [ "$repeat" = yes ]; then
    repeated "$@" 2>/dev/null | head -c "$bytes" >"$out.new" || true
  else
    sources "$@" | xargs -0 cat 2>/dev/null | head -c "$bytes" >"$out.new" || true
  fi
  mv "$out.new" "$out"
  local got
  got=$(sha256sum <"$out" | cut -d' ' -f1)
  if [ "$got" = "$sum" ]; then
    echo "$out: made, checksum matches"
  else
    echo "$out: made, but its checksum is $got, not $sum" >&2
    failed=1
  fi
}

make_input pas20.pas 20000000 83becfbec8a57acb6c7d74f8e68562955c57c34fa2611067da5f73b86881f709 no pp pas inc
make_input pas200.pas 200000000 8a4bb5bc597f0f112638906ba49f392efeacc2a31af83fa7d9fd5923d7de8db9 no pp pas inc
make_input open40.pas 40000000 20519f1e7320ae5fd7737206e478a72f72fbf5771bac1d291b0157b01b0dc7b6 yes pp pas
make_input open200.pas 200000000 e6ecd91a68d4c6f2ff2d3f4cde04f396c4fd59a467d87cd53fa667e50b4018d0 yes pp pas
exit $failed
