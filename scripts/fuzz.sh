#!/usr/bin/env bash
# Builds the libFuzzer targets with AddressSanitizer, by Debian's clang, in a build folder of
# their own (build-fuzz/, or FUZZ_BUILD_DIR), and runs each one over its corpus.
#   scripts/fuzz.sh [seconds per target, default 60] [target...]
# The targets are the build's own: every ninja target fuzz_* (each vk_add_fuzz_target); names
# given, shell patterns allowed ('fuzz_retorno_*'), pick some of them. Each runs over its corpus
# folder (the CORPUS of its vk_add_fuzz_target, replayed whole first) and then for the seconds
# given; new inputs go to build-fuzz/corpus/<target>, a crash to build-fuzz/crashes/, and make
# the run fail, with the end of the target's output (the whole in build-fuzz/logs/<target>.log).
# JOBS targets run side by side (default: the machine's processors). Inputs may grow to
# FUZZ_MAX_LEN bytes (default 1 MB: the readers' depth limits are reached only by inputs far
# longer than the corpus). Add an input worth keeping to the target's corpus folder by hand.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${FUZZ_BUILD_DIR:-$root/build-fuzz}
seconds=${1:-60}
shift || true
jobs=${JOBS:-$(nproc)}
# The compiler cache's entries hold paths relative to the checkout, shared by its build folders
# and by other checkouts (as ./dev sets it).
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$root} CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}

# A folder joins the build when it gets a CMakeLists.txt: configure again when one is new.
if [ ! -f "$build/build.ninja" ] || [ -n "$(find "$root" -path "$build" -prune -o -name CMakeLists.txt \
        -newer "$build/build.ninja" -print -quit)" ]; then
    launcher=()
    command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
    CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DVK_WERROR=ON "${launcher[@]}" -DVK_FUZZ=ON
fi

# Each fuzz_* target but for the ones cmake adds beside a target (its moc's).
mapfile -t known < <(ninja -C "$build" -t targets all | sed -n 's/^\(fuzz_[a-z0-9_]*\): phony$/\1/p' \
    | grep -vE '_autogen(_timestamp_deps)?$' | sort -u)
for t in "${known[@]}"; do
    [ -f "$build/fuzz-targets/$t" ] || { echo "fuzz: $t is not made by vk_add_fuzz_target" >&2; exit 2; }
done
if [ ${#known[@]} -eq 0 ]; then
    echo "fuzz: the build in $build has no fuzz target" >&2
    exit 2
fi
targets=()
if [ $# -eq 0 ]; then
    targets=("${known[@]}")
else
    for wanted in "$@"; do
        found=0
        for t in "${known[@]}"; do
            # shellcheck disable=SC2053 # a pattern, on purpose
            [[ $t == $wanted ]] && { targets+=("$t"); found=1; }
        done
        [ $found -eq 1 ] || { echo "fuzz: no target $wanted (the build has ${known[*]})" >&2; exit 2; }
    done
    mapfile -t targets < <(printf '%s\n' "${targets[@]}" | sort -u)
fi
cmake --build "$build" -j "$jobs" --target "${targets[@]}"

mkdir -p "$build/logs" "$build/crashes"
# Runs one target; its output goes to its log.
run() {
    local name=$1 binary corpus
    { read -r binary; read -r corpus; } <"$build/fuzz-targets/$name"
    mkdir -p "$build/corpus/$name"
    cd "$build"
    ASAN_OPTIONS=detect_leaks=1 QT_QPA_PLATFORM=offscreen \
        "$binary" -max_total_time="$seconds" -max_len="${FUZZ_MAX_LEN:-1048576}" \
        -print_final_stats=1 -artifact_prefix="$build/crashes/$name-" \
        "$build/corpus/$name" "$corpus" >"$build/logs/$name.log" 2>&1
}
# What a finished target did, from its log.
report() {
    local name=$1 rc=$2 log=$build/logs/$1.log runs
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    if [ "$rc" -eq 0 ]; then
        echo "fuzz: $name: ${runs:-?} inputs in ${seconds}s, no fault"
    else
        echo "fuzz: $name FAILED (exit $rc); the end of $log:"
        tail -n 40 "$log"
    fi
}

echo "fuzz: ${#targets[@]} targets, ${seconds}s each, $jobs at a time"
declare -A running=()
status=0
finish() {
    local pid rc=0
    wait -n -p pid "${!running[@]}" || rc=$?
    report "${running[$pid]}" "$rc"
    [ "$rc" -eq 0 ] || status=1
    unset "running[$pid]"
}
for t in "${targets[@]}"; do
    while [ ${#running[@]} -ge "$jobs" ]; do finish; done
    run "$t" &
    running[$!]=$t
done
while [ ${#running[@]} -gt 0 ]; do finish; done
exit $status
