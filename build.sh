#!/usr/bin/env bash
# Configures and builds into ./build (Release). Used by run.sh and test.sh.
set -euo pipefail
cd "$(dirname "$0")"
bash ./setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j "$(nproc)"
