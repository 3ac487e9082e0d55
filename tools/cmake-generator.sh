#!/usr/bin/env bash
# Prints the generator option for configuring the build directory given:
# "-G Ninja" when ninja is installed and the directory has no cache yet,
# else nothing (cmake keeps an existing directory's generator, and refuses
# another).  Ninja builds on less CPU than make, which starts a cmake
# process (about a tenth of a CPU second on a loaded machine) for every
# object and program it reports and every target it scans: some six
# hundred in a build with the tests.
#
#   cmake -S . -B DIR $(bash tools/cmake-generator.sh DIR) ...
set -euo pipefail
if [ ! -f "$1/CMakeCache.txt" ] && command -v ninja >/dev/null; then
  echo "-G Ninja"
fi
