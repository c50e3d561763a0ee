#!/usr/bin/env bash
# The bindings' generated files are exactly what their generators write from the catalogues,
# formatted: a hand edit would be lost at the next generation.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
status=0
for service in cargo fiscal; do
    mkdir -p "$out/$service"
    VK_GENERATED_OUT="$out/$service" python3 "$root/tools/$service/generate.py" >/dev/null
    # As the generators' usage says: their output is formatted before it is committed.
    clang-format -i --style="file:$root/.clang-format" "$out/$service"/*
    for f in "$out/$service"/*; do
        name=$(basename "$f")
        if ! diff -u "$root/services/$service/$name" "$f" >"$out/diff"; then
            echo "services/$service/$name differs from tools/$service/generate.py's output:"
            head -40 "$out/diff"
            status=1
        fi
    done
done
exit $status
