#!/usr/bin/env bash
# Runs every fuzz target of a build for a while, each from a fresh copy of its
# seeds (libFuzzer adds what it finds to its corpus folder, so tests/data stays
# as it is). An input that breaks an invariant or trips a sanitizer is kept in
# BUILD_DIR/fuzz-findings/ and fails the run.
# Usage: fuzz/run.sh BUILD_DIR [SECONDS_PER_TARGET]
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(cd "${1:?usage: fuzz/run.sh BUILD_DIR [SECONDS]}" && pwd)
seconds=${2:-30}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

run() {
  local target=$1; shift
  mkdir -p "$work/$target"
  cp "$@" "$work/$target/"
  echo "fuzz: $target for ${seconds}s" >&2
  if ! (cd "$work" && "$build/fuzz/$target" -max_total_time="$seconds" -max_len=65536 \
          -artifact_prefix="$work/$target-" "$work/$target") >"$work/$target.log" 2>&1; then
    cat "$work/$target.log" >&2
    mkdir -p "$build/fuzz-findings"
    cp "$work/$target"-* "$build/fuzz-findings/" 2>/dev/null || true
    echo "fuzz: $target failed; its input is in $build/fuzz-findings/" >&2
    exit 1
  fi
  grep -E '^Done ' "$work/$target.log" >&2 || true
}

sources=(tests/data/*.pas tests/data/hidden/*.source examples/*.pas)
run fuzz_lines "${sources[@]}"
run fuzz_tokenizer "${sources[@]}"
run fuzz_forms tests/data/forms/*.dfm tests/data/forms/*.lfm tests/data/forms/*.fmx
run fuzz_decode tests/data/encodings/*.pas tests/data/Bytes.pas
run fuzz_writers "${sources[@]}"
run fuzz_structure "${sources[@]}" tests/data/site/*/*.pas tests/data/site/*/*.inc
run fuzz_settings tests/data/settings/*.ini
# The first line is the file's name, the rest its source.
run fuzz_site_search "${sources[@]}" tests/data/search/*.inc tests/data/search/rank/*.pas
# Each seed: flags, a query, a NUL, then a source.
mkdir -p "$work/search-seeds"
for source in tests/data/*.pas tests/data/folder/*/*.pas; do
  name=$(basename "$source")
  { printf '\000begin\000'; cat "$source"; } >"$work/search-seeds/case-$name"
  { printf '\003TWidget\000'; cat "$source"; } >"$work/search-seeds/words-$name"
done
run fuzz_search "$work"/search-seeds/*
