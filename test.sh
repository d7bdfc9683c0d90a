#!/usr/bin/env bash
# Builds everything and runs every test; GUI tests run headless.
set -euo pipefail
cd "$(dirname "$0")"
bash ./build.sh
bash ./tests/readers.sh
export QT_QPA_PLATFORM=offscreen
ctest --test-dir build --output-on-failure -j "$(nproc)"
