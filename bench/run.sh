#!/usr/bin/env bash
# Builds fbpage in Release, writes the benchmark's file bases (about 1.3 GiB:
# the main base, the one shaped like a real BBS and the million-file area)
# and times fbpage over them against the bulk floor, on one processor.
#   bash bench/run.sh [RUNS]        RUNS timed runs of each, default 7, at least 5
# BUILD_DIR (default build-bench) and WORK_DIR (default BUILD_DIR/bench-data)
# may be set in the environment; NO_MILLION=1 leaves out the million-file
# area (580 MiB). Exits with 1 when a target is missed.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build-bench}
work=$(realpath -m "${WORK_DIR:-$build/bench-data}")

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DFBPAGE_WERROR=ON -DBUILD_TESTING=OFF > /dev/null
cmake --build "$build" -j4 --target fbpage make_filebase fbpage_bench bulk_floor > /dev/null
mkdir -p "$build/bench/bin"
for program in "$build/src/fbpage" "$build/bench/bulk_floor"; do
  cp "$program" "$build/bench/bin/"
done
echo "writing the file bases to $work"
"$build/bench/make_filebase" "$work/filebase"
"$build/bench/make_filebase" --real "$work/real"
million=()
if [ "${NO_MILLION:-0}" != 1 ]; then
  "$build/bench/make_filebase" --million "$work/million"
  million=("$work/million")
fi
"$build/bench/fbpage_bench" "$build/bench/bin" "$work" "${1:-7}" "$work/filebase" "$work/real" "${million[@]}"
