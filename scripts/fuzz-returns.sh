#!/usr/bin/env bash
# Runs the route-return file readers' libFuzzer targets (scripts/fuzz-lib.sh).
#   scripts/fuzz-returns.sh [seconds per target, default 60] [readers...]   (pathfind, roadnet)
# Add an input worth keeping to tests/routing/returns/fuzz/corpus/<reader>/.
set -euo pipefail
source "$(dirname "$0")/fuzz-lib.sh"
seconds=${1:-60}
shift || true
readers=("$@")
[ ${#readers[@]} -eq 0 ] && readers=(pathfind roadnet)
entries=()
for r in "${readers[@]}"; do
    entries+=("fuzz_return_$r:tests/routing/returns/fuzz/fuzz_return_$r:tests/routing/returns/fuzz/corpus/$r")
done
fuzz_run "$seconds" "${entries[@]}"
