#!/usr/bin/env bash
# Builds fbpage from scratch with warnings as errors and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

cmake -S . -B build/check -DCMAKE_BUILD_TYPE=Release -DFBPAGE_WERROR=ON
cmake --build build/check -j"$jobs"
ctest --test-dir build/check --output-on-failure -j"$jobs"
