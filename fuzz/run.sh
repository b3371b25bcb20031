#!/usr/bin/env bash
# Runs every fuzz target (or the ones named) for SECONDS each on a copy of its committed corpus
# (and the inputs of past findings, fuzz/regressions/TARGET) with the shared dictionary, JOBS at
# a time, and prints per target the executions, executions per second, coverage, corpus size
# and findings. Findings (crash-, leak-, timeout-, oom-
# inputs) are kept in FINDINGS. Exits 1 when any target found something or left files behind.
#   fuzz/run.sh SECONDS [TARGET...]
#   BUILD=build/fuzz JOBS=4 FINDINGS=DIR FUZZ_FLAGS="..." fuzz/run.sh 600
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
seconds="${1:?usage: fuzz/run.sh SECONDS [TARGET...]}"
shift
build="${BUILD:-$here/../build/fuzz}"
jobs="${JOBS:-4}"
flags="${FUZZ_FLAGS:--rss_limit_mb=512 -malloc_limit_mb=256 -timeout=10}"
work="$(mktemp -d /dev/shm/rayfold-fuzz-run-XXXXXX 2>/dev/null || mktemp -d)"
findings="${FINDINGS:-$work/findings}"
trap 'rm -rf "$work"' EXIT
mkdir -p "$findings"
# The targets' scratch folders, apart from any other run's, so that what is left is this run's.
export RAYFOLD_FUZZ_SCRATCH="$work/scratch"
mkdir -p "$RAYFOLD_FUZZ_SCRATCH"

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    for fuzzer in "$build"/fuzz/*_fuzz; do
        targets+=("$(basename "$fuzzer" _fuzz)")
    done
fi

run_one() {
    local target="$1"
    cp -r "$here/corpus/$target" "$work/corpus-$target" 2>/dev/null || mkdir -p "$work/corpus-$target"
    # Inputs of past findings run first with the corpus, so that a fault that comes back is found.
    cp "$here/regressions/$target"/* "$work/corpus-$target"/ 2>/dev/null || true
    # shellcheck disable=SC2086
    "$build/fuzz/${target}_fuzz" "$work/corpus-$target" -dict="$here/rayfold.dict" \
        -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$findings/$target-" \
        $flags >"$work/$target.log" 2>&1 || true
}

running=0
for target in "${targets[@]}"; do
    run_one "$target" &
    running=$((running + 1))
    if [ "$running" -ge "$jobs" ]; then
        wait -n
        running=$((running - 1))
    fi
done
wait

status=0
printf '%-18s %12s %8s %7s %8s %7s %s\n' target executions exec/s cov features corpus findings
for target in "${targets[@]}"; do
    log="$work/$target.log"
    stat() { sed -n "s/^stat::$1: *//p" "$log" | tail -n 1; }
    last="$(grep -E '^#[0-9]+' "$log" | tail -n 1 || true)"
    cov="$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$last")"
    features="$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$last")"
    corpus="$(sed -n 's/.* corp: \([0-9]*\).*/\1/p' <<<"$last")"
    found="$(find "$findings" -maxdepth 1 -name "$target-*" | wc -l)"
    left="$(find "$RAYFOLD_FUZZ_SCRATCH" -maxdepth 1 -name "rayfold-fuzz-${target//_/-}-*" 2>/dev/null | wc -l)"
    printf '%-18s %12s %8s %7s %8s %7s %s\n' "$target" "$(stat number_of_executed_units)" \
        "$(stat average_exec_per_sec)" "${cov:-?}" "${features:-?}" "${corpus:-?}" \
        "$found$([ "$left" -eq 0 ] || echo " (left $left scratch directories)")"
    if [ "$found" -ne 0 ] || [ "$left" -ne 0 ] || ! grep -q '^stat::number_of_executed_units' "$log"; then
        status=1
        grep -E 'ERROR|SUMMARY|==[0-9]+==' "$log" | head -n 5 | sed 's/^/    /'
    fi
done
[ -z "${FINDINGS:-}" ] && [ "$status" -ne 0 ] && cp -r "$findings" "$here/../build/fuzz-findings" 2>/dev/null &&
    echo "findings copied to build/fuzz-findings"
exit "$status"
