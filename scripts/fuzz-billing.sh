#!/usr/bin/env bash
# Runs the bank return readers' libFuzzer targets (scripts/fuzz-lib.sh).
#   scripts/fuzz-billing.sh [seconds per target, default 60] [layouts...]
#   (cnab240_104 cnab400_104 cnab400_341)
# Add an input worth keeping to tests/billing/fuzz/corpus/<layout>/ by hand.
set -euo pipefail
source "$(dirname "$0")/fuzz-lib.sh"
seconds=${1:-60}
shift || true
layouts=("$@")
[ ${#layouts[@]} -eq 0 ] && layouts=(cnab240_104 cnab400_104 cnab400_341)
entries=()
for l in "${layouts[@]}"; do
    entries+=("fuzz_retorno_$l:tests/billing/fuzz/fuzz_retorno_$l:tests/billing/fuzz/corpus/$l")
done
fuzz_run "$seconds" "${entries[@]}"
