#!/usr/bin/env bash
# Runs the bank return readers' libFuzzer targets (scripts/fuzz-lib.sh).
#   scripts/fuzz-billing.sh [seconds per target, default 60] [layouts...]
#   (by default every layout of the `layouts` row of tests/billing/fuzz/CMakeLists.txt)
# Add an input worth keeping to tests/billing/fuzz/corpus/<layout>/ by hand.
set -euo pipefail
source "$(dirname "$0")/fuzz-lib.sh"
seconds=${1:-60}
shift || true
layouts=("$@")
if [ ${#layouts[@]} -eq 0 ]; then
    read -ra layouts < <(sed -n 's/^set(layouts \(.*\))$/\1/p' \
        "$(dirname "$0")/../tests/billing/fuzz/CMakeLists.txt")
fi
entries=()
for l in "${layouts[@]}"; do
    entries+=("fuzz_retorno_$l:tests/billing/fuzz/fuzz_retorno_$l:tests/billing/fuzz/corpus/$l")
done
fuzz_run "$seconds" "${entries[@]}"
