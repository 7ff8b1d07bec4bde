#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test: the core (GoogleTest through CTest), page modules
# (node), pages in Chromium (Playwright against tarvel-serve) and the real program under Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh

failed=()
run() {
  local name=$1
  shift
  echo "=== $name"
  if ! "$@"; then failed+=("$name"); fi
}

run core ctest --test-dir build --output-on-failure -j "$(nproc)"
run "page modules" node --test --test-timeout=300000 tests/node/
run pages node --test --test-timeout=300000 tests/pages/
run install node --test --test-timeout=600000 tests/install/
# The program keeps one instance per session bus, so its tests get a bus of their own and run one file
# at a time.
run program dbus-run-session --config-file=tests/e2e/session-bus.conf -- node --test --test-concurrency=1 --test-timeout=300000 tests/e2e/

if ((${#failed[@]})); then
  echo "FAILED: ${failed[*]}"
  exit 1
fi
echo "All test groups passed."
