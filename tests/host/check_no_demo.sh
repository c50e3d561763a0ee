#!/usr/bin/env bash
# The library that installations load holds no demo code: neither the demo's driver (its symbols,
# its switches, its output), nor its pictures of the forms, nor anything that reads the demo's
# environment. The stand-in host, which does hold them, is the control that the patterns still
# find them.
#   check_no_demo.sh LIBRARY HOST
set -euo pipefail
library=$1
host=$2
patterns='R40718_KP63925_DEMO_|_SCREENSHOTS|DemoRun|ScreenshotTaker|hostdemo|demo: '
found() { { strings -a "$1"; nm -C "$1" 2>/dev/null; } | grep -E "$patterns" | sort -u; }
if ! found "$host" >/dev/null; then
    echo "the demo's driver is not in $host: the check would prove nothing"
    exit 1
fi
hits=$(found "$library" || true)
if [ -n "$hits" ]; then
    echo "demo code in $library:"
    echo "$hits"
    exit 1
fi
echo "no demo code in $(basename "$library")"
