#!/usr/bin/env bash
# Builds the editor (Release) and starts it on the user's display, on an
# optional file.  Installs what is missing.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
bash tools/install-deps.sh

cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DZV_TESTS=OFF >/dev/null
cmake --build build-release -j "$(nproc)"

echo "The editor is not built yet: this build holds the Arabic layer only." >&2
exit 1
