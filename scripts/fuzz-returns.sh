#!/usr/bin/env bash
# Runs the route-return file readers' libFuzzer targets with AddressSanitizer, built by Debian's
# clang in a build folder of their own (build-fuzz/).
#   scripts/fuzz-returns.sh [seconds per target, default 60] [readers...]   (pathfind, roadnet)
# New inputs go to build-fuzz/corpus/return_<reader>; crashes are written to build-fuzz/ and make
# the script fail. Add an input worth keeping to tests/routing/returns/fuzz/corpus/<reader>/.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${FUZZ_BUILD_DIR:-$root/build-fuzz}
seconds=${1:-60}
shift || true
readers=("$@")
[ ${#readers[@]} -eq 0 ] && readers=(pathfind roadnet)

if [ ! -f "$build/build.ninja" ]; then
    CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DVK_FUZZ=ON -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address -fno-omit-frame-pointer"
fi
targets=()
for r in "${readers[@]}"; do targets+=("fuzz_return_$r"); done
cmake --build "$build" -j "${JOBS:-4}" --target "${targets[@]}"

status=0
for r in "${readers[@]}"; do
    work="$build/corpus/return_$r"
    mkdir -p "$work"
    echo "== fuzz_return_$r for ${seconds}s"
    (cd "$build" && ASAN_OPTIONS=detect_leaks=1 QT_QPA_PLATFORM=offscreen \
        "$build/tests/routing/returns/fuzz/fuzz_return_$r" -max_total_time="$seconds" -max_len=20000 \
        -print_final_stats=1 "$work" "$root/tests/routing/returns/fuzz/corpus/$r") || status=1
done
exit $status
