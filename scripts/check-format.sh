#!/usr/bin/env bash
# Fails when a tracked C++ file differs from .clang-format's style (fix: clang-format -i FILE).
# Tables that read better aligned by hand sit between "// clang-format off" and "on".
set -euo pipefail
cd "$(dirname "$0")/.."
bad=()
while IFS= read -r -d '' f; do
    clang-format --dry-run -Werror "$f" >/dev/null 2>&1 || bad+=("$f")
done < <(git ls-files -z '*.cpp' '*.h' 2>/dev/null || find . -path ./build -prune -o \( -name '*.cpp' -o -name '*.h' \) -print0)
if [ ${#bad[@]} -gt 0 ]; then
    echo "format: these files differ from .clang-format (clang-format -i them):" >&2
    printf '  %s\n' "${bad[@]}" >&2
    exit 1
fi
echo "format: ok"
