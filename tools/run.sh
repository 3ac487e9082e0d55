#!/usr/bin/env bash
# Builds the editor (Release) and starts it on the user's display, on an
# optional file.  Installs what is missing.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
bash tools/install-deps.sh

cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DZV_TESTS=OFF >/dev/null
cmake --build build-release -j "$(nproc)"

# The editor draws Arabic in the generated fonts: put them on the user's
# X server font path (unscaled: no blurred scaled copies in the font lists).
fontdir="$top/build-release/fonts:unscaled"
if [ -z "${DISPLAY:-}" ]; then
  echo "DISPLAY is not set: $fontdir is not added to the X font path." >&2
else
  if ! xset q 2>/dev/null | grep -qF "$fontdir"; then
    xset +fp "$fontdir" || echo "Could not add $fontdir to the X font path." >&2
  fi
  xset fp rehash || true
fi

echo "The editor is not built yet: this build holds the Arabic layer only." >&2
exit 1
