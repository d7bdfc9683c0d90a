#!/usr/bin/env bash
# Builds Tintwell and shows the bundled sample.
set -euo pipefail
cd "$(dirname "$0")"
bash ./build.sh
sample=examples/Sample.pas
if [ -x build/app/tintwell ] && { [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; }; then
  exec build/app/tintwell "$sample"
fi
out=build/Sample.html
build/cli/tintwell-export -o "$out" "$sample"
echo "No display to show the viewer on; exported $sample with tintwell-export to $out"
