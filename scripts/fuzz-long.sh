#!/usr/bin/env bash
# Runs the shell core's libFuzzer targets (fuzz/) for a long time: each for SECONDS (600 unless given), two
# at a time at low priority, from its seeds and the corpus the short CTest runs keep in the build tree.
# Prints each target's executions, coverage and faults; the inputs that fail are left beside the corpus.
#   scripts/fuzz-long.sh [SECONDS] [TARGET...]      BUILD_DIR=build (the default) picks the build tree
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-600}
shift || true
build=${BUILD_DIR:-build}
targets=("$@")
if ((${#targets[@]} == 0)); then
  read -r -a targets <<<"$(sed -n 's/^set(TARVEL_FUZZ_TARGETS \(.*\))$/\1/p' fuzz/CMakeLists.txt)"
fi

bin="$build/fuzz-clang"
cmake -S fuzz -B "$bin" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$bin" -j 2 >/dev/null
mkdir -p "$build/fuzz-logs"

run_target() {
  local target=$1 corpus="$build/fuzz-corpus/$1"
  mkdir -p "$corpus"
  nice -n 10 "$bin/${target}_fuzzer" -max_total_time="$seconds" -timeout=60 -rss_limit_mb=1024 -print_final_stats=1 \
    -artifact_prefix="$build/fuzz-corpus/$target-" "$corpus" "fuzz/seeds/$target" >"$build/fuzz-logs/$target.log" 2>&1 || true
}

for target in "${targets[@]}"; do
  while (($(jobs -rp | wc -l) >= 2)); do wait -n; done
  echo "fuzzing $target for $seconds s"
  run_target "$target" &
done
wait

faults=0
printf '%-16s %12s %8s %8s %10s %7s\n' target executions cov features corpus faults
for target in "${targets[@]}"; do
  log="$build/fuzz-logs/$target.log"
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  line=$(grep -E '^#[0-9]+.*cov: ' "$log" | tail -1 || true)
  cov=$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$line")
  ft=$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$line")
  corp=$(sed -n 's/.* corp: \([0-9]*\/[0-9]*[a-zA-Z]*\).*/\1/p' <<<"$line")
  found=$(find "$build/fuzz-corpus" -maxdepth 1 -type f -name "$target-*" ! -name "$target-slow-unit-*" | wc -l)
  faults=$((faults + found))
  printf '%-16s %12s %8s %8s %10s %7s\n' "$target" "${runs:-?}" "${cov:-?}" "${ft:-?}" "${corp:-?}" "$found"
done
((faults == 0)) || { echo "Inputs that failed: $build/fuzz-corpus/<target>-*"; exit 1; }
