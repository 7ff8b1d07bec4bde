#!/usr/bin/env bash
# Installs what is needed, builds and starts Tarvel; under Xvfb when there is no display.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh

program=(build/tarvel "$@")
# Only one instance runs per session bus; start a session bus when none is there.
if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ]; then program=(dbus-run-session -- "${program[@]}"); fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display: starting Tarvel under Xvfb (xvfb-run)."
  # A virtual display has no GPU: WebKitGTK's DMA-BUF frames are emulated there and the page shows seconds
  # late; its shared-memory frames are the fast path on such a display.
  export WEBKIT_DISABLE_DMABUF_RENDERER=1
  exec xvfb-run -a -s "-screen 0 1600x1000x24" "${program[@]}"
fi
exec "${program[@]}"
