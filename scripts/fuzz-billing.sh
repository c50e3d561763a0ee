#!/usr/bin/env bash
# Runs the return readers' libFuzzer targets with AddressSanitizer, built by Debian's clang in a
# build folder of their own (build-fuzz/).
#   scripts/fuzz-billing.sh [seconds per target, default 60] [targets...]
# New inputs go to build-fuzz/corpus/<layout>; crashes are written to build-fuzz/ and make the
# script fail. Add an input worth keeping to tests/billing/fuzz/corpus/<layout>/ by hand.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${FUZZ_BUILD_DIR:-$root/build-fuzz}
seconds=${1:-60}
shift || true
layouts=("$@")
[ ${#layouts[@]} -eq 0 ] && layouts=(cnab240_104 cnab400_104 cnab400_341)

if [ ! -f "$build/build.ninja" ]; then
    CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DVK_FUZZ=ON -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address -fno-omit-frame-pointer"
fi
targets=()
for l in "${layouts[@]}"; do targets+=("fuzz_retorno_$l"); done
cmake --build "$build" -j "${JOBS:-4}" --target "${targets[@]}"

status=0
for l in "${layouts[@]}"; do
    work="$build/corpus/$l"
    mkdir -p "$work"
    echo "== fuzz_retorno_$l for ${seconds}s"
    (cd "$build" && ASAN_OPTIONS=detect_leaks=1 \
        "$build/tests/billing/fuzz/fuzz_retorno_$l" -max_total_time="$seconds" -max_len=20000 \
        -print_final_stats=1 "$work" "$root/tests/billing/fuzz/corpus/$l") || status=1
done
exit $status
