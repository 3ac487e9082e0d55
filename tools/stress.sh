#!/usr/bin/env bash
# Runs test executables many copies at once, as a busy CI machine would:
# each copy starts its own private Xvfb.  Builds them in a Release build
# (build-rel/ unless -b names another), where a use of freed memory shows
# up more often than under the sanitizers.  Prints the failing runs' output
# and the load the machine was under, and exits non-zero when any copy
# failed (a copy in which a test skipped, status 77, has not failed).
#
#   tools/stress.sh [-n COPIES] [-b BUILD_DIR] TEST... [-- GTEST_ARGS...]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
copies=24
dir=$top/build-rel
while getopts n:b: opt; do
  case $opt in
    n) copies=$OPTARG ;;
    b) dir=$OPTARG ;;
    *) echo "usage: $0 [-n COPIES] [-b BUILD_DIR] TEST... [-- GTEST_ARGS...]" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
tests=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do tests+=("$1"); shift; done
[ $# -gt 0 ] && shift
[ ${#tests[@]} -gt 0 ] || { echo "$0: no test named" >&2; exit 2; }
export LC_ALL=C LANG=C

[ -f "$dir/CMakeCache.txt" ] || cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$dir" -j "$(nproc)" --target "${tests[@]}" >/dev/null

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
pids=()
for t in "${tests[@]}"; do
  for i in $(seq "$copies"); do
    (cd "$dir/tests" && "./$t" "$@" >"$out/$t.$i" 2>&1) &
    pids+=("$!:$t.$i")
  done
done
echo "load at the start: $(cut -d' ' -f1-3 /proc/loadavg)"
failed=0
skipped=0
for p in "${pids[@]}"; do
  status=0
  wait "${p%%:*}" || status=$?
  if [ "$status" -eq 77 ]; then
    skipped=$((skipped + 1))
  elif [ "$status" -ne 0 ]; then
    failed=$((failed + 1))
    echo "== ${p#*:} failed (status $status):"
    tail -n 40 "$out/${p#*:}"
  fi
done
echo "load at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
[ "$skipped" -eq 0 ] || { echo "$skipped runs skipped a test:"; cat "$out"/* | sed -n 's/^zv-skipped: /  /p' | sort | uniq -c; }
echo "$((${#pids[@]} - failed)) of ${#pids[@]} runs passed"
[ "$failed" -eq 0 ]
