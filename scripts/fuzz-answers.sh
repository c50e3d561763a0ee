#!/usr/bin/env bash
# Runs the libFuzzer targets of the services' answers (scripts/fuzz-lib.sh): the SOAP answer
# reader (document and rpc/encoded) and the JSON answers of the monitoring providers and Visilog.
#   scripts/fuzz-answers.sh [seconds per target, default 60] [soap_document soap_rpc json_rest
#   json_visilog]
# Add an input worth keeping to the target's corpus folder by hand.
set -euo pipefail
source "$(dirname "$0")/fuzz-lib.sh"
seconds=${1:-60}
shift || true
names=("$@")
[ ${#names[@]} -eq 0 ] && names=(soap_document soap_rpc json_rest json_visilog)
entries=()
for n in "${names[@]}"; do
    case "$n" in
        soap_*) entries+=("fuzz_$n:tests/platform/soap/fuzz/fuzz_$n:tests/platform/soap/fuzz/corpus/${n#soap_}") ;;
        json_*) entries+=("fuzz_$n:tests/monitoring/fuzz/fuzz_$n:tests/monitoring/fuzz/corpus/${n#json_}") ;;
        *) echo "unknown target $n" >&2; exit 2 ;;
    esac
done
fuzz_run "$seconds" "${entries[@]}"
