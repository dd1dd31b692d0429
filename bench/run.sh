#!/usr/bin/env bash
# Builds fbpage in Release, writes the benchmark's file base (about 355 MiB)
# and times fbpage over it against the bulk floor and today's I/O floor.
#   bash bench/run.sh [RUNS]        RUNS timed runs of each, default 7, at least 5
# BUILD_DIR (default build-bench) and WORK_DIR (default BUILD_DIR/bench-data)
# may be set in the environment. Exits with 1 when a target is missed.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build-bench}
work=${WORK_DIR:-$build/bench-data}

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DFBPAGE_WERROR=ON -DBUILD_TESTING=OFF > /dev/null
cmake --build "$build" -j4 --target fbpage make_filebase fbpage_bench io_floor bulk_floor > /dev/null
mkdir -p "$build/bench/bin"
for program in "$build/src/fbpage" "$build/bench/io_floor" "$build/bench/bulk_floor"; do
  cp "$program" "$build/bench/bin/"
done
echo "writing the file base to $work/filebase"
"$build/bench/make_filebase" "$work/filebase"
"$build/bench/fbpage_bench" "$build/bench/bin" "$work/filebase" "$work" "${1:-7}"
