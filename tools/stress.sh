#!/usr/bin/env bash
# Runs test executables many copies at once, as a busy CI machine would:
# each copy starts its own private Xvfb.  Builds them in a Release build
# (build-rel/ unless -b names another), where a use of freed memory shows
# up more often than under the sanitizers.  Prints the failing runs' output
# and the load the machine was under, and exits non-zero when any copy
# failed (a copy in which a test skipped, status 77, has not failed).
# COPIES defaults to three times the cores; each REGEX picks the ctest
# programs it matches (all of them when none is given).  With -x, every
# test that starts an X server (ctest label "x"), one test after another,
# each with its COPIES at once.  Run it before a change to code that waits,
# times or draws on time-outs lands.
#
#   tools/stress.sh [-b BUILD_DIR] [COPIES] [REGEX...] [-- GTEST_ARGS...]
#   tools/stress.sh [-n COPIES] [-b BUILD_DIR] REGEX... [-- GTEST_ARGS...]
#   tools/stress.sh [-n COPIES] [-b BUILD_DIR] -x [-- GTEST_ARGS...]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
copies=$((3 * $(nproc)))
dir=$top/build-rel
every_x=0
usage() { sed -n 's/^#   //p' "$0" | sed "s|^tools/stress.sh|usage: $0|" >&2; exit 2; }
while getopts n:b:x opt; do
  case $opt in
    n) copies=$OPTARG ;;
    b) dir=$OPTARG ;;
    x) every_x=1 ;;
    *) usage ;;
  esac
done
shift $((OPTIND - 1))
if [ $# -gt 0 ] && [[ $1 =~ ^[0-9]+$ ]]; then copies=$1; shift; fi
patterns=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do patterns+=("$1"); shift; done
[ $# -gt 0 ] && shift
[ "$copies" -gt 0 ] || usage
export LC_ALL=C LANG=C

# Configured first (a new directory as Release): only a configured build
# knows its tests; the programs are built below.
if [ -f "$dir/CMakeCache.txt" ]; then
  cmake -S . -B "$dir" >/dev/null
else
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
names() { (cd "$dir" && ctest -N "$@" | sed -n 's/^ *Test *#[0-9]*: //p'); }
tests=()
if [ "$every_x" -eq 1 ]; then
  mapfile -t tests < <(names -L '^x$')
elif [ ${#patterns[@]} -eq 0 ]; then
  mapfile -t tests < <(names)
else
  for r in "${patterns[@]}"; do
    mapfile -t found < <(names -R "$r")
    [ ${#found[@]} -gt 0 ] || { echo "no test matches $r" >&2; exit 2; }
    tests+=("${found[@]}")
  done
  mapfile -t tests < <(printf '%s\n' "${tests[@]}" | sort -u)
fi
[ ${#tests[@]} -gt 0 ] || usage
cmake --build "$dir" -j "$(nproc)" --target "${tests[@]}" >/dev/null

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
runs=0
failed=0
skipped=0
# Runs `copies` copies of each test named, all at once, and waits for them.
stress() {
  local pids=() p status
  for t in "$@"; do
    for i in $(seq "$copies"); do
      (sanitizer_env "$t" && cd "$dir/tests" && "./$t" "${gtest_args[@]}" >"$out/$t.$i" 2>&1) &
      pids+=("$!:$t.$i")
    done
  done
  echo "$* x $copies: load at the start $(cut -d' ' -f1-3 /proc/loadavg)"
  for p in "${pids[@]}"; do
    runs=$((runs + 1))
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
  echo "$* x $copies: load at the end $(cut -d' ' -f1-3 /proc/loadavg)"
}
gtest_args=("$@")
# A sanitizer build's copies run with the options ctest gives them: leak
# checks in the tests it labels unit only (the toolkit keeps allocations
# for the life of the process); options the caller set stand.
sanitized=0
grep -q '^ZV_SANITIZE:BOOL=ON$' "$dir/CMakeCache.txt" && sanitized=1
unit_tests=" $(names -L '^unit$' | tr '\n' ' ') "
sanitizer_env() {
  [ "$sanitized" -eq 1 ] || return 0
  local leaks=0
  [[ $unit_tests == *" $1 "* ]] && leaks=1
  export ASAN_OPTIONS=${ASAN_OPTIONS-detect_leaks=$leaks:abort_on_error=1}
  export UBSAN_OPTIONS=${UBSAN_OPTIONS-halt_on_error=1:print_stacktrace=1}
}
if [ "$every_x" -eq 1 ]; then
  for t in "${tests[@]}"; do stress "$t"; done
else
  stress "${tests[@]}"
fi
if [ "$skipped" -gt 0 ]; then
  echo "$skipped runs skipped a test:"
  cat "$out"/* | sed -n 's/^zv-skipped: /  /p' | sort | uniq -c
fi
echo "$((runs - failed)) of $runs runs passed"
[ "$failed" -eq 0 ]
