#!/usr/bin/env bash
# Runs the libFuzzer targets of the route-planning files read back (scripts/fuzz-lib.sh): the
# route-return file readers and the reader of a Gerar run's list of staged files.
#   scripts/fuzz-returns.sh [seconds per target, default 60] [readers...]
#   (pathfind, roadnet, run_list)
# Add an input worth keeping to tests/routing/returns/fuzz/corpus/<reader>/ (the run lists':
# tests/routing/files/fuzz/corpus/lista/).
set -euo pipefail
source "$(dirname "$0")/fuzz-lib.sh"
seconds=${1:-60}
shift || true
readers=("$@")
[ ${#readers[@]} -eq 0 ] && readers=(pathfind roadnet run_list)
entries=()
for r in "${readers[@]}"; do
    case "$r" in
        run_list) entries+=("fuzz_run_list:tests/routing/files/fuzz/fuzz_run_list:tests/routing/files/fuzz/corpus/lista") ;;
        *) entries+=("fuzz_return_$r:tests/routing/returns/fuzz/fuzz_return_$r:tests/routing/returns/fuzz/corpus/$r") ;;
    esac
done
fuzz_run "$seconds" "${entries[@]}"
