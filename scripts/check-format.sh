#!/usr/bin/env bash
# Fails when a tracked C++ file differs from .clang-format's style (fix: clang-format -i FILE).
# Tables that read better aligned by hand sit between "// clang-format off" and "on".
# The files go to clang-format in batches, one batch a processor: a process a file took minutes
# on a small, busy machine.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${JOBS:-$(nproc)}
list() {
    git ls-files -z '*.cpp' '*.h' 2>/dev/null || find . -path ./build -prune -o \( -name '*.cpp' -o -name '*.h' \) -print0
}
# clang-format names each file that differs in its warnings ("FILE:LINE:COL: error: code should be
# clang-formatted"); a file it cannot read at all is named by its own message.
report=$(list | xargs -0 -r -n 40 -P "$jobs" clang-format --dry-run -Werror 2>&1 >/dev/null || true)
mapfile -t bad < <(printf '%s\n' "$report" | sed -n 's/^\(.*\):[0-9]*:[0-9]*: error: .*/\1/p' | sort -u)
if [ ${#bad[@]} -eq 0 ] && [ -n "$report" ]; then
    printf '%s\n' "$report" >&2
    echo "format: clang-format failed" >&2
    exit 1
fi
if [ ${#bad[@]} -gt 0 ]; then
    echo "format: these files differ from .clang-format (clang-format -i them):" >&2
    printf '  %s\n' "${bad[@]}" >&2
    exit 1
fi
echo "format: ok"
