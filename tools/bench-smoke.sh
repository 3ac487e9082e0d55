#!/usr/bin/env bash
# Runs each benchmark command bench/README.md gives on its smallest case,
# from the build directory given (default build/): that they still run,
# not what they measure.  The instruction counts run under callgrind; the text
# widget's need a server with the generated fonts, started here.
#
#   tools/bench-smoke.sh [BUILD_DIR]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
dir=$(cd "${1:-$top/build}" && pwd)
b=$dir/bench
cd "$top"

step() { echo "-- $*"; "$@" >/dev/null; }

step "$b/bench_convert" /usr/share/hunspell/ar.dic 1
step valgrind -q --tool=callgrind --callgrind-out-file=/dev/null --toggle-collect='*LayerRound*' \
  "$b/bench_convert" /usr/share/hunspell/ar.dic 1
step env ZV_BENCH_TEXT_LINE=1 ZV_BENCH_TEXT_MB=1 "$b/bench_text"
step env ZV_BENCH_LIST_ITEMS=10000 "$b/bench_list"
step "$b/bench_editor" replace 1/549
step "$b/bench_editor" lines 1
step "$b/bench_editor" memory 1
step env LD_PRELOAD="$dir/editor/libzvdmalloc.so" "$b/bench_editor" memory 1
step "$b/bench_editor" process 10
step "$b/bench_editor" keys 1
step "$b/bench_editor" paste 4
step env LD_PRELOAD="$dir/editor/libzvdmalloc.so" "$b/bench_editor" paste 4

# The text widget's instruction counts, ours and the toolkit's, on a server
# of their own.
exec 3< <(Xvfb -displayfd 1 -screen 0 1280x1024x24 -nolisten tcp \
  -fp "$dir/fonts:unscaled,/usr/share/fonts/X11/misc,built-ins" 2>/dev/null)
server=$!
trap 'kill "$server" 2>/dev/null || true' EXIT
read -r -t 30 number <&3
export DISPLAY=:$number
for program in bench_text bench_text_motif; do
  step env ZV_BENCH_TEXT_LINE=1 ZV_BENCH_TEXT_MB=1 valgrind -q --tool=callgrind \
    --callgrind-out-file=/dev/null --collect-atstart=no --toggle-collect='*LineHome*' \
    "$b/$program" --measure
done
echo "benchmarks: every command ran"
