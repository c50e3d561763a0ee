#!/usr/bin/env bash
# Runs the libFuzzer targets of the services' answers (scripts/fuzz-lib.sh): the SOAP answer
# reader (document and rpc/encoded), the JSON answers of the monitoring providers and Visilog,
# the Pix client's JSON answers and the state registry's answer (retConsCad).
#   scripts/fuzz-answers.sh [seconds per target, default 60] [soap_document soap_rpc json_rest
#   json_visilog pix_answers nfe_retconscad]
# Add an input worth keeping to the target's corpus folder by hand.
set -euo pipefail
source "$(dirname "$0")/fuzz-lib.sh"
seconds=${1:-60}
shift || true
names=("$@")
[ ${#names[@]} -eq 0 ] && names=(soap_document soap_rpc json_rest json_visilog pix_answers nfe_retconscad)
entries=()
for n in "${names[@]}"; do
    case "$n" in
        soap_*) entries+=("fuzz_$n:tests/platform/soap/fuzz/fuzz_$n:tests/platform/soap/fuzz/corpus/${n#soap_}") ;;
        json_*) entries+=("fuzz_$n:tests/monitoring/fuzz/fuzz_$n:tests/monitoring/fuzz/corpus/${n#json_}") ;;
        pix_answers) entries+=("fuzz_$n:tests/billing/pix/fuzz/fuzz_$n:tests/billing/pix/fuzz/corpus/pix") ;;
        nfe_retconscad) entries+=("fuzz_$n:tests/platform/nfe/fuzz/fuzz_$n:tests/platform/nfe/fuzz/corpus/retconscad") ;;
        *) echo "unknown target $n" >&2; exit 2 ;;
    esac
done
fuzz_run "$seconds" "${entries[@]}"
