#!/usr/bin/env bash
# Builds the editor (Release) and starts it on the user's display, on an
# optional file.  Installs what is missing first: the Debian packages, the
# generated Arabic font on the X server's font path, and the help file
# where the editor looks for it.  The editor starts in the directory the
# script was started from, so that relative names on its command line
# (the file, a toolkit option's file) are the user's own.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)

if [ -z "${DISPLAY:-}" ]; then
  echo "run.sh: DISPLAY is not set: the editor needs an X display." >&2
  exit 1
fi

# For the tests: ZV_RUN_BUILD_DIR names a build tree that is already built
# (nothing is installed or built then), ZV_RUN_PROGRAM a program run in the
# editor's place.
build="${ZV_RUN_BUILD_DIR:-$top/build-release}"
if [ -z "${ZV_RUN_BUILD_DIR:-}" ]; then
  bash "$top/tools/install-deps.sh"
  cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release -DZV_TESTS=OFF >/dev/null
  cmake --build "$build" -j "$(nproc)"
fi

# A server whose last client leaves resets and forgets the font path just
# added; a quiet client holds it until the editor has ended.  Spying on a
# property no one sets, it prints one line as soon as it is connected.
exec 3< <(exec xprop -root -spy ZARVEX_RUN_HOLDER 2>/dev/null)
holder=$!
read -r -t 10 -u 3 _ || true
trap 'kill "$holder" 2>/dev/null || true' EXIT

# The editor draws Arabic in the generated fonts: put them on the user's
# X server font path (unscaled: no blurred scaled copies in the font lists).
fontdir="$build/fonts:unscaled"
if ! xset q 2>/dev/null | grep -qF "$fontdir"; then
  xset +fp "$fontdir" || echo "run.sh: could not add $fontdir to the X font path." >&2
fi
xset fp rehash || true
if ! xlsfonts -fn ara0915f8X 2>/dev/null | grep -q .; then
  echo "run.sh: the X server does not find the Arabic font ara0915f8X; Arabic will show in a Latin font." >&2
  echo "run.sh: add it with: xset +fp '$fontdir' && xset fp rehash" >&2
fi

# The default help file "./help/ZARvexHelpFile" is looked for below the
# Arabic layer's root directory: $AR_ROOT, else ~/.xtalvek-ara.
root="${AR_ROOT:-$HOME/.xtalvek-ara}"
install -D -m 644 "$top/help/ZARvexHelpFile" "$root/help/ZARvexHelpFile"

# The window's size, fonts and dialog labels come from the application
# defaults file in the tree.
XAPPLRESDIR="$top/app-defaults" "${ZV_RUN_PROGRAM:-$build/editor/zarvex}" "$@"
