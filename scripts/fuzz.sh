#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) in build-fuzz (or $QM_FUZZ_BUILD_DIR) and runs
# each for a given time or number of executions.
#
#   scripts/fuzz.sh [-t SECONDS] [-n RUNS] [-j JOBS] [TARGET...]
#
#   -t  time per target (default 600 s); -n  executions per target (default
#   10,000,000, whichever ends first); -j  targets run at once (default: the
#   number of cores). TARGETs default to all.
#
# Each target starts from its seed corpus (the fixture builders' output and
# tests/data/fuzz/<target>) with its dictionary (fuzz/dict/<target>.dict)
# and keeps what it learns in build-fuzz/corpus/<target>. An input that
# crashes, leaks, runs 10 s or allocates above 256 MB lands in
# build-fuzz/findings/<target>/; logs are in build-fuzz/logs/. A finding
# becomes a regression input by copying it to tests/data/fuzz/<target>/.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${QM_FUZZ_BUILD_DIR:-$here/build-fuzz}"
seconds=600 runs=10000000 jobs="$(nproc)"
while getopts "t:n:j:" opt; do
  case "$opt" in
    t) seconds="$OPTARG" ;;
    n) runs="$OPTARG" ;;
    j) jobs="$OPTARG" ;;
    *) sed -n '2,18p' "$0"; exit 2 ;;
  esac
done
shift $((OPTIND - 1))

"$here/scripts/setup.sh" --no-build
if ! command -v clang++ >/dev/null 2>&1; then
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq clang
fi
CC=clang CXX=clang++ cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQM_FUZZ=ON >/dev/null
cmake --build "$build" --parallel "$(nproc)" --target qm_fuzzers

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for f in "$build"/fuzz/*_fuzz; do targets+=("$(basename "${f%_fuzz}")"); done
fi
mkdir -p "$build/corpus" "$build/findings" "$build/logs" "$build/seeds"
"$build/fuzz/make-fuzz-seeds" "$build/seeds" >/dev/null

run_one() {
  local t="$1" corpus="$build/corpus/$1"
  mkdir -p "$corpus" "$build/findings/$t"
  [ -d "$build/seeds/$t" ] && cp -n "$build/seeds/$t"/* "$corpus"/ 2>/dev/null || true
  [ -d "$here/tests/data/fuzz/$t" ] && cp -n "$here/tests/data/fuzz/$t"/* "$corpus"/ 2>/dev/null || true
  local dict=()
  [ -f "$here/fuzz/dict/$t.dict" ] && dict=(-dict="$here/fuzz/dict/$t.dict")
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  QT_QPA_PLATFORM=offscreen "$build/fuzz/${t}_fuzz" "${dict[@]}" \
    -max_total_time="$seconds" -runs="$runs" -timeout=10 -malloc_limit_mb=256 -rss_limit_mb=4096 \
    -print_final_stats=1 -artifact_prefix="$build/findings/$t/" "$corpus" >"$build/logs/$t.log" 2>&1
}
export -f run_one
export build here seconds runs

status=0
printf '%s\n' "${targets[@]}" | xargs -P "$jobs" -I{} bash -c 'run_one {} || echo "{} FAILED"' || status=1
printf '%-22s %12s %8s %8s %s\n' target executions cov ft findings
for t in "${targets[@]}"; do
  log="$build/logs/$t.log"
  execs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo "?")
  last=$(grep -E '^#[0-9]+' "$log" | tail -1 || true)
  cov=$(sed -n 's/.*cov: \([0-9]*\).*/\1/p' <<<"$last"); ft=$(sed -n 's/.*ft: \([0-9]*\).*/\1/p' <<<"$last")
  found=$(find "$build/findings/$t" -type f | wc -l)
  [ "$found" -ne 0 ] && status=1
  printf '%-22s %12s %8s %8s %s\n' "$t" "${execs:-?}" "${cov:-?}" "${ft:-?}" "$found"
done
exit "$status"
