#!/usr/bin/env bash
# Installs the Debian packages the build, the editor and the tests need.
# Idempotent: only missing packages are installed. One package per line;
# a new dependency is one new line.
set -euo pipefail

packages=(
  build-essential
  cmake
  ninja-build           # the generator of tools/test.sh's builds
  lld                   # the faster linker the build takes when it is there
  pkg-config
  libgtest-dev          # unit tests
  libmotif-dev          # the toolkit (Xm), pulls in Xt and Xlib headers
  libx11-dev
  libxt-dev
  libxpm-dev
  libxtst-dev           # XTest for synthetic input in X tests
  xvfb                  # private X server for tests
  x11-utils             # xdpyinfo, xlsfonts, xprop
  x11-xserver-utils     # xset: font path of the user's server
  xdotool
  xfonts-base           # "fixed" and the misc fonts
  xfonts-utils          # bdftopcf, mkfontdir
  unifont               # glyph source of the generated Arabic font
  libfribidi-dev        # comparison in the conversion benchmark; judge of the bracket tests
  hunspell-ar           # Arabic word list for the benchmark corpus
  valgrind              # the benchmarks' instruction counts (callgrind)
  locales               # localedef: an ISO 8859-6 locale for font-set tests
  libdmalloc-dev        # the editor's allocator, tuned by DMALLOC_OPTIONS
  xclip                 # selection peers of the text widget tests
  xsel
  groff-base            # formats the manual page in its tests
  libxfixes-dev         # cursor changes: when a driven drag holds the pointer
  clang                 # fuzz targets (tools/fuzz.sh)
  libclang-rt-14-dev    # libFuzzer and the sanitizers' runtimes for clang
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  SUDO=()
else
  SUDO=(sudo)
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${SUDO[@]}" apt-get update -qq
"${SUDO[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
