#!/usr/bin/env bash
# Builds Tintwell and shows the bundled sample in the viewer.
set -euo pipefail
cd "$(dirname "$0")"
bash ./build.sh
sample=examples/Sample.pas
if [ -x build/app/tintwell ] && { [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; }; then
  exec build/app/tintwell "$sample"
fi
out=build/Sample.html
build/cli/tintwell-export -o "$out" "$sample"
echo "No display to show the viewer on (DISPLAY and WAYLAND_DISPLAY are unset); converted $sample with build/cli/tintwell-export instead: $out"
