#!/usr/bin/env bash
# Builds the Debian package of both programs into build/:
# build/tintwell_VERSION_ARCH.deb, installable with
#   sudo apt-get install ./build/tintwell_*.deb
set -euo pipefail
cd "$(dirname "$0")"
bash ./build.sh
(cd build && cpack -G DEB)
ls build/tintwell_*.deb
