#!/usr/bin/env bash
# The library exports exactly its three functions.
set -euo pipefail
exports=$(nm -D --defined-only "$1" | awk '{print $3}' | sort | tr '\n' ' ')
expected="DBSync Ex_F_IntegracaoPedidosRoteirizacao LibExit "
if [ "$exports" != "$expected" ]; then
    echo "exports: $exports"
    echo "expected: $expected"
    exit 1
fi
echo "exports: $exports"
