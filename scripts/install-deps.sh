#!/usr/bin/env bash
# Installs what building, running and testing Tarvel needs on Debian (as root), then the npm packages.
# LibreOffice Writer, Calc and Impress (without their windows) are the black-box oracle the file tests compare with.
# clang and its runtime build the fuzz targets (libFuzzer).
# Liberation's faces stand in, at the same measures, for Times New Roman, Arial and Courier New in documents.
# The desktop tools draw the icons and check the installed desktop entry, metainfo and file type.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  build-essential cmake pkg-config git
  libbrotli-dev libgtk-4-dev libwebkitgtk-6.0-dev libx11-dev
  googletest libgtest-dev
  clang libclang-rt-dev
  fonts-crosextra-carlito fonts-crosextra-caladea fonts-liberation2 woff-tools
  xvfb xauth xdotool imagemagick dbus dbus-bin
  chromium
  libreoffice-writer-nogui libreoffice-calc-nogui libreoffice-impress-nogui
  poppler-utils poppler-data qpdf
  nodejs npm
  librsvg2-bin desktop-file-utils appstream shared-mime-info xdg-utils libglib2.0-bin
)

missing=()
for pkg in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
done
# A machine may carry its own Node.js outside Debian's packages; use it when it is there.
if command -v node >/dev/null && command -v npm >/dev/null; then
  missing=("${missing[@]/nodejs}")
  missing=("${missing[@]/npm}")
fi
read -r -a missing <<<"${missing[*]}"
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# pdf.js lists a native canvas module as optional, for drawing in Node.js; the pages draw with the web view's
# canvas and nothing here draws PDFs in Node.js, so it is skipped rather than compiled.
if [ ! -d node_modules ] || [ package-lock.json -nt node_modules/.package-lock.json ]; then
  npm ci --omit=optional --no-audit --no-fund --loglevel=error
fi
