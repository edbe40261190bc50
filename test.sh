#!/usr/bin/env bash
# Installs what is missing, builds Kelvora with its tests and runs them all:
# unit and window tests on Qt's offscreen platform, the start-up smoke test
# under Xvfb, the browser test in headless Chromium, and each decoder's fuzz
# target over its seed corpus.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/packages.sh
scripts/install-packages.sh "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
# Node.js may come with its own npm; Debian's is installed only when there is none.
command -v npm >/dev/null || scripts/install-packages.sh npm
npm ci --no-audit --no-fund --loglevel=error

jobs=$(nproc)
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/test -j "$jobs"
QT_QPA_PLATFORM=offscreen ctest --test-dir build/test --output-on-failure -j "$jobs"

if [ -d fuzz ]; then
  cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELVORA_TESTS=OFF -DKELVORA_FUZZ=ON \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
  cmake --build build/fuzz -j "$jobs" --target fuzzers
  ctest --test-dir build/fuzz --output-on-failure -j "$jobs"
fi
