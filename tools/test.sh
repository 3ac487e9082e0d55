#!/usr/bin/env bash
# Builds and runs every test: once in a normal build and once with
# AddressSanitizer and UndefinedBehaviorSanitizer; builds the benchmarks
# and runs each of the README's benchmark commands on its smallest case;
# then runs every fuzz target for a few seconds (tools/fuzz.sh), so that
# they keep building and running.  Installs what is missing.  Ends with
# the list of tests that skipped, each with its reason: ctest shows a test
# program in which a test skipped (and none failed) as skipped, not passed.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
bash tools/install-deps.sh

jobs=$(nproc)
export LC_ALL=C LANG=C

skips=$(mktemp)
trap 'rm -f "$skips"' EXIT

# Each test's time limit is its TIMEOUT property (tests/CMakeLists.txt).
# A new build directory is made for Ninja (tools/cmake-generator.sh).
run_suite() {
  local dir=$1; shift
  cmake -S . -B "$dir" $(bash tools/cmake-generator.sh "$dir") "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  (cd "$dir" && ctest --output-on-failure -j "$jobs")
  # The tests' main names each skip on a line of its own (tests/test_main.cpp).
  sed -n "s|^zv-skipped: |$dir: |p" "$dir/Testing/Temporary/LastTest.log" | sort >>"$skips"
}

echo "== tests =="
# Warnings are errors here (ZV_WERROR): the build stays without any.  Debug
# information is line tables (ZV_LINE_TABLES): the same code, built on less.
run_suite build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZV_WERROR=ON -DZV_LINE_TABLES=ON
echo "== tools/stress.sh on two small tests =="
# As the README tells it: copies at once, tests picked by expression.
bash tools/stress.sh -b build 3 '^test_textcodec$' '^test_shape$'
echo "== benchmarks build =="
# Run by hand (README), built here so that they keep building.
cmake --build build -j "$jobs" --target bench_convert bench_text bench_list bench_editor
echo "== benchmarks: each README command on its smallest case =="
bash tools/bench-smoke.sh build
echo "== tests under AddressSanitizer and UndefinedBehaviorSanitizer =="
run_suite build-asan -DCMAKE_BUILD_TYPE=Debug -DZV_SANITIZE=ON -DZV_WERROR=ON
echo "== fuzz targets, a few seconds each =="
bash tools/fuzz.sh 5
echo "== skipped tests =="
if [ -s "$skips" ]; then cat "$skips"; else echo "none"; fi
