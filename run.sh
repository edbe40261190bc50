#!/usr/bin/env bash
# Installs what is missing, builds Kelvora and starts it.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/packages.sh
scripts/install-packages.sh "${BUILD_PACKAGES[@]}"
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DKELVORA_TESTS=OFF >/dev/null
cmake --build build/release --target kelvora
exec build/release/shell/kelvora "$@"
