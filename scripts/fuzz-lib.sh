# Sourced by the scripts/fuzz-*.sh scripts: builds libFuzzer targets with AddressSanitizer, by
# Debian's clang, in a build folder of their own (build-fuzz/), and runs each one.
#   fuzz_run SECONDS TARGET:BINARY:CORPUS...   (BINARY under the build folder, CORPUS under the
#                                              source tree)
# New inputs go to build-fuzz/corpus/<target>; a crash is written to build-fuzz/ and makes the
# run fail. Inputs may grow to FUZZ_MAX_LEN bytes (default 1 MB: the readers' depth limits are
# reached only by inputs far longer than the corpus).
fuzz_run() {
    local root build seconds entry name binary corpus status=0
    root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
    build=${FUZZ_BUILD_DIR:-$root/build-fuzz}
    seconds=$1
    shift
    local launcher=()
    command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
    if [ ! -f "$build/build.ninja" ]; then
        CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVK_WERROR=ON "${launcher[@]}" \
            -DVK_FUZZ=ON -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address -fno-omit-frame-pointer"
    fi
    local targets=()
    for entry in "$@"; do targets+=("${entry%%:*}"); done
    cmake --build "$build" -j "${JOBS:-4}" --target "${targets[@]}"
    for entry in "$@"; do
        IFS=: read -r name binary corpus <<<"$entry"
        mkdir -p "$build/corpus/$name"
        echo "== $name for ${seconds}s"
        (cd "$build" && ASAN_OPTIONS=detect_leaks=1 QT_QPA_PLATFORM=offscreen \
            "$build/$binary" -max_total_time="$seconds" -max_len="${FUZZ_MAX_LEN:-1048576}" \
            -print_final_stats=1 "$build/corpus/$name" "$root/$corpus") || status=1
    done
    return $status
}
