#!/usr/bin/env python3
"""Runs every benchmark a number of times and prints the rows of the table in docs/performance.md.

    bench-table.py [--runs N] [--build DIR] [--only NAME[,NAME...]]

Each benchmark is run N times (3 by default) from the build folder's bench/ (built beforehand,
as `./dev bench-table` does). Every run prints each case's time beside its limit, both measured
by the benchmark in that run on the same clock; this script takes them from the output and
prints, per case, the median time and limit of the runs, the median ratio and the spread of the
ratio (least to greatest). The machine's load (`uptime`) is printed before and after. A
benchmark that fails or whose output holds no figures is an error (exit status 1).
"""
import argparse
import json
import os
import re
import statistics
import subprocess
import sys
import time


def cases_import(out):
    pat = re.compile(r"^\s*(\d+) orders \(\s*(\d+) load lists\): import\s+([\d.]+) ms, "
                     r"psql set-based\s+([\d.]+) ms", re.M)
    return [(f"{int(m[0]):,} orders ({int(m[1]):,} load lists)", float(m[2]), float(m[3]))
            for m in pat.findall(out)]


def cases_gerar(out):
    pat = re.compile(r"^\s*(\d+) orders: Gerar\s+([\d.]+) ms, limit\s+([\d.]+) ms", re.M)
    return [(f"{int(m[0]):,} orders", float(m[1]), float(m[2])) for m in pat.findall(out)]


def cases_listing(out):
    pat = re.compile(r"^\s*(\d+)\s+([\d.]+)\s+([\d.]+)\s+[\d.]+\s*$", re.M)
    return [(f"{int(m[0]):,} orders", float(m[1]), float(m[2])) for m in pat.findall(out)]


def cases_planner(out):
    sizes = re.findall(r"^PathFind order file: (\d+) orders", out, re.M)
    writer = re.findall(r"^writer \(statements, records, file\):\s+([\d.]+) ms", out, re.M)
    limit = re.findall(r"^limit \(psql on the same statements \+ the bytes\):\s+([\d.]+) ms",
                       out, re.M)
    return [(f"{int(n):,} orders", float(w), float(l)) for n, w, l in zip(sizes, writer, limit)]


def cases_xml(out):
    pat = re.compile(r"^(\d+) (\w+), \d+ bytes: limit ([\d.]+) ms; read ([\d.]+) ms, ratio [\d.]+; "
                     r"write and read back ([\d.]+) ms", re.M)
    rows = []
    for n, unit, limit, read, both in pat.findall(out):
        rows.append((f"read {int(n):,} {unit}", float(read), float(limit)))
        rows.append((f"write and read {int(n):,} {unit}", float(both), float(limit)))
    return rows


def cases_query(out):
    q = re.search(r"^query object .*:\s+([\d.]+) ms", out, re.M)
    p = re.search(r"^psql .*:\s+([\d.]+) ms", out, re.M)
    return [("100,000 rows", float(q[1]), float(p[1]))] if q and p else []


BILLING_JSON = "/tmp/bench-table-billing.json"


def cases_billing(out):
    # Each benchmark times its path and its limit in the same runs: the medians of its counters.
    labels = {"BM_LerRetornoCNAB240": "CNAB 240 return, {n:,} entries",
              "BM_LerRetornoCNAB400": "CNAB 400 return, {n:,} entries",
              "BM_BarcodeAndTypeableLine": "barcodes and lines, {n:,} slips"}
    with open(BILLING_JSON) as f:
        benchmarks = json.load(f)["benchmarks"]
    cases = []
    for b in benchmarks:
        name, n = b["name"].split("/")[:2]
        if name not in labels:
            continue
        if "ms_median" in b:
            t, limit = b["ms_median"], b["limit_ms_median"]
        else:  # per slip, in ns: the run's ms
            t, limit = (b[k] * int(n) / 1e6 for k in ("ns_per_slip_median",
                                                      "limit_ns_per_slip_median"))
        cases.append((labels[name].format(n=int(n)), t, limit))
    return cases


# (benchmark, what it runs, arguments, parser)
BENCHMARKS = [
    ("bench_returns_import", "PathFind return import", ["--runs", "1", "--roadnet-mb", "0",
                                                        "1000", "10000", "50000"], cases_import),
    ("bench_routing_form", "Gerar (generic files)", ["1000", "10000"], cases_gerar),
    ("bench_routing_listing", "pending list (Localizar)", ["1000", "10000"], cases_listing),
    ("bench_planner_files", "PathFind order file", ["1000", "10000"], cases_planner),
    ("bench_db_query", "query object", [], cases_query),
    ("bench_soap", "SOAP request", ["--sizes=1000,10000"], cases_xml),
    ("bench_cargo", "cargo answer", ["--sizes=1000,10000"], cases_xml),
    ("bench_billing", "CNAB / barcodes",
     ["--sizes=1000000", "--benchmark_filter=-PeakMemory", f"--benchmark_out={BILLING_JSON}",
      "--benchmark_out_format=json"], cases_billing),
]


def load():
    return subprocess.run(["uptime"], capture_output=True, text=True).stdout.strip()


def seconds(ms):
    return f"{ms / 1000:.2f} s" if ms >= 1000 else f"{ms:.1f} ms"


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--runs", type=int, default=3)
    ap.add_argument("--build", default=os.environ.get("BUILD_DIR", "build"))
    ap.add_argument("--only", default="")
    args = ap.parse_args()
    only = set(filter(None, args.only.split(",")))
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    status = 0
    print(f"load before: {load()}")
    print()
    print("| benchmark | case | time | limit | ratio | spread of the ratio |")
    print("|---|---|---|---|---|---|")
    for name, what, argv, parse in BENCHMARKS:
        if only and name not in only:
            continue
        exe = os.path.join(args.build, "bench", name)
        figures = {}
        order = []
        for run in range(args.runs):
            started = time.monotonic()
            try:
                p = subprocess.run([exe] + argv, capture_output=True, text=True, env=env)
            except OSError as e:
                print(f"{name} does not run: {e}", file=sys.stderr)
                status = 1
                break
            try:
                cases = parse(p.stdout) if p.returncode == 0 else []
            except (ValueError, KeyError, IndexError) as e:
                cases = []
                print(f"{name}: output not understood: {e}", file=sys.stderr)
            if not cases:
                print(f"{name} (run {run + 1}) failed (status {p.returncode}):\n"
                      f"{p.stdout[-2000:]}{p.stderr[-2000:]}", file=sys.stderr)
                status = 1
                break
            print(f"{name}: run {run + 1} in {time.monotonic() - started:.0f} s",
                  file=sys.stderr)
            for case, t, limit in cases:
                if limit <= 0:
                    print(f"{name}: {case}: the limit did not finish", file=sys.stderr)
                    status = 1
                    continue
                if case not in figures:
                    order.append(case)
                figures.setdefault(case, []).append((t, limit))
        for case in order:
            runs = figures[case]
            ratios = [t / l for t, l in runs]
            print(f"| {name} ({what}) | {case} | {seconds(statistics.median(t for t, _ in runs))} "
                  f"| {seconds(statistics.median(l for _, l in runs))} "
                  f"| {statistics.median(ratios):.2f} "
                  f"| {min(ratios):.2f}-{max(ratios):.2f} ({len(runs)} runs) |", flush=True)
    print()
    print(f"load after: {load()}")
    return status


if __name__ == "__main__":
    sys.exit(main())
