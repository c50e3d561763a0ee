#!/usr/bin/env bash
# The library exports exactly its three functions: the defined dynamic symbols another object can
# bind to (global or weak). A local one in the table (the sanitizer build's linker leaves some)
# is no export.
set -euo pipefail
exports=$(readelf --dyn-syms -W "$1" \
    | awk '$7 != "UND" && ($5 == "GLOBAL" || $5 == "WEAK" || $5 == "UNIQUE") {print $8}' \
    | sed 's/@.*//' | sort -u | tr '\n' ' ')
expected="DBSync Ex_F_IntegracaoPedidosRoteirizacao LibExit "
if [ "$exports" != "$expected" ]; then
    echo "exports: $exports"
    echo "expected: $expected"
    exit 1
fi
echo "exports: $exports"
