#!/usr/bin/env bash
# Builds the fuzz targets (tests/fuzz/, libFuzzer with AddressSanitizer and
# UndefinedBehaviorSanitizer, clang) in build-fuzz/ and runs each of them
# for SECONDS, all at once.  The targets first run every input of their
# seed corpus (tests/fuzz/corpus/<target>/); what they find on the way is
# kept in build-fuzz/corpus/<target>/ for the next run.  A failing input is
# written to build-fuzz/artifacts/ and the script exits with status 1.
#
#   tools/fuzz.sh SECONDS [target...]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

if [ $# -lt 1 ] || ! [[ $1 =~ ^[0-9]+$ ]]; then
  echo "usage: tools/fuzz.sh SECONDS [target...]" >&2
  exit 2
fi
seconds=$1
shift
bash tools/install-deps.sh

dir=build-fuzz
cmake -S . -B "$dir" $(bash tools/cmake-generator.sh "$dir") -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DZV_FUZZ=ON -DZV_WERROR=ON \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$dir" -j "$(nproc)" >/dev/null

if [ $# -gt 0 ]; then
  targets=("$@")
else
  targets=()
  for d in tests/fuzz/corpus/*/; do targets+=("$(basename "$d")"); done
fi

mkdir -p "$dir/artifacts" "$dir/logs"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
pids=()
for t in "${targets[@]}"; do
  mkdir -p "$dir/corpus/$t"
  "$dir/tests/fuzz/$t" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=4096 \
    -artifact_prefix="$dir/artifacts/$t-" "$dir/corpus/$t" "tests/fuzz/corpus/$t" \
    >"$dir/logs/$t.log" 2>&1 &
  pids+=($!)
done

failed=0
for i in "${!targets[@]}"; do
  t=${targets[$i]}
  if wait "${pids[$i]}"; then
    echo "$t: $(grep -Eo 'Done [0-9]+ runs' "$dir/logs/$t.log" | tail -1 || true), no failure"
  else
    failed=1
    echo "$t: FAILED (log: $dir/logs/$t.log)"
    grep -E 'invariant failed|ERROR|SUMMARY|Test unit written' "$dir/logs/$t.log" | head -20 || true
  fi
done
exit "$failed"
