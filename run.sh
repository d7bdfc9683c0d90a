#!/usr/bin/env bash
# Builds Tintwell and shows the bundled sample in the viewer.
set -euo pipefail
cd "$(dirname "$0")"
bash ./build.sh
sample=examples/Sample.pas
if [ -x build/bin/tintwell ] && { [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; }; then
  exec build/bin/tintwell "$sample"
fi
out=build/Sample.html
build/bin/tintwell-export -o "$out" "$sample"
echo "No display to show the viewer on (DISPLAY and WAYLAND_DISPLAY are unset); converted $sample with build/bin/tintwell-export instead: $out"
