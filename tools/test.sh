#!/usr/bin/env bash
# Builds and runs every test: once in a normal build and once with
# AddressSanitizer and UndefinedBehaviorSanitizer; builds the benchmarks
# and runs each of the README's benchmark commands on its smallest case;
# then runs every fuzz target for a few seconds (tools/fuzz.sh), so that
# they keep building and running.  Installs what is missing.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
bash tools/install-deps.sh

jobs=$(nproc)
export LC_ALL=C LANG=C

run_suite() {
  local dir=$1; shift
  cmake -S . -B "$dir" "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  (cd "$dir" && ctest --output-on-failure -j "$jobs" --timeout 600)
}

echo "== tests =="
run_suite build -DCMAKE_BUILD_TYPE=RelWithDebInfo
echo "== benchmarks build =="
# Run by hand (README), built here so that they keep building.
cmake --build build -j "$jobs" --target bench_convert bench_text bench_list bench_editor
echo "== benchmarks: each README command on its smallest case =="
bash tools/bench-smoke.sh build
echo "== tests under AddressSanitizer and UndefinedBehaviorSanitizer =="
run_suite build-asan -DCMAKE_BUILD_TYPE=Debug -DZV_SANITIZE=ON
echo "== fuzz targets, a few seconds each =="
bash tools/fuzz.sh 5
