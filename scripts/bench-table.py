#!/usr/bin/env python3
"""Runs every benchmark a number of times and prints the rows of the tables in docs/performance.md.

    bench-table.py [--runs N] [--build DIR] [--only NAME[,NAME...]] [--no-memory]

Each benchmark is run N times (3 by default) from the build folder's bench/ (built beforehand,
as `./dev bench-table` does). Every benchmark reports each case the same way (bench/support/
Runs.h): a line per case with every run's time beside its limit's, both measured in that run on
the same clock (wall, or CPU where the benchmark takes it):

    runs | 1,000 orders | wall | 499.60/256.20 510.00/250.10

A line headed "ratio" instead of "runs" times the path against a reference floor that it passes
through (the driver's own part), or a state against the plain state, not against its limit; its
row carries "ratio" in the clock column. This script pools the runs of all N invocations and prints, per case and clock, the median and
the worst time, the median and the worst limit, the median of the runs' ratios and their spread
(least to greatest), and the one-minute load average around its runs. As each benchmark does, it fails a case whose worst run of either side took
more than five times that side's median. Then the memory figures (the route-return imports of
a PathFind return of 200 MB and a Roadnet one of 50 MB, run once; about a quarter of an hour,
left out by --no-memory). The machine's load (`uptime`) is printed before and after. A benchmark
that fails or whose output holds no figures is an error (exit status 1).
"""
import argparse
import os
import re
import statistics
import subprocess
import sys
import time

WORST_OVER_MEDIAN = 5.0

# Figures printed under the desktop's locale may carry a decimal comma (Qt sets the locale's
# numbers for printf); the runs lines print a point whatever the locale, the others are read
# either way.
RUNS = re.compile(r"^(runs|ratio) \| (.+?) \| (wall|cpu) \|((?: [\d.,]+/[\d.,]+)*)\s*$", re.M)
MEMORY = re.compile(r"^(\w+) return of ([\d.,]+) MiB \(([\d,.]+) orders\) imported whole in ([\d.,]+) s: "
                    r"peak ([\d.,]+) MiB, ([\d.,]+) x the file$", re.M)

MEMORY_RUN = "import memory"

# (benchmark, what it runs, arguments, how many times: None for --runs)
BENCHMARKS = [
    ("bench_returns_import", "PathFind return import",
     ["--runs", "1", "--memory-mb", "0", "--roadnet-mb", "0", "1000", "10000", "50000"], None),
    ("bench_routing_form", "Gerar (generic files)", ["1000", "10000"], None),
    ("bench_routing_listing", "pending list (Localizar)", ["1000", "10000"], None),
    ("bench_registry_check", "registry check (floor: requests and one statement an order)", ["2000"], None),
    # Its three rounds are its runs (about 15 minutes at 100,000 orders): run once.
    ("bench_routing_states", "Enviados tab and re-send, each state over plain", ["100000"], 1),
    ("bench_planner_files", "PathFind order file", ["1000", "10000"], None),
    ("bench_db_query", "query object", [], None),
    ("bench_soap", "SOAP request", ["--sizes=1000,10000"], None),
    ("bench_cargo", "cargo answer", ["--sizes=1000,10000"], None),
    ("bench_net_redaction", "masking from the bytes (peerTextFromUtf8, Hyperscan over the same bytes limit)", ["1", "10", "60"], None),
    ("bench_billing", "CNAB returns / barcodes",
     ["--sizes=1000000", "--benchmark_filter=-PeakMemory"], None),
    ("bench_returns_import", MEMORY_RUN, ["--runs", "0"], 1),
]


def load():
    return subprocess.run(["uptime"], capture_output=True, text=True).stdout.strip()


def shown(ms):
    return f"{ms / 1000:.2f} s" if ms >= 1000 else f"{ms:.1f} ms"


def run_once(exe, argv, env):
    """The benchmark's output and exit status; None when it does not start."""
    try:
        p = subprocess.run([exe] + argv, capture_output=True, text=True, env=env)
    except OSError as e:
        print(f"{exe} does not run: {e}", file=sys.stderr)
        return None
    return p


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--runs", type=int, default=3)
    ap.add_argument("--build", default=os.environ.get("BUILD_DIR", "build"))
    ap.add_argument("--only", default="")
    ap.add_argument("--no-memory", action="store_true")
    args = ap.parse_args()
    only = set(filter(None, args.only.split(",")))
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    status = 0
    rows, memory = [], []
    print(f"load before: {load()}", flush=True)
    for name, what, argv, times in BENCHMARKS:
        if (only and name not in only) or (args.no_memory and what == MEMORY_RUN):
            continue
        exe = os.path.join(args.build, "bench", name)
        pooled = {}  # (case, clock): [(time, limit)]
        loads = []  # the one-minute load average before and after each run
        for run in range(times or args.runs):
            started = time.monotonic()
            loads.append(os.getloadavg()[0])
            p = run_once(exe, argv, env)
            loads.append(os.getloadavg()[0])
            if p is None:
                status = 1
                break
            found = RUNS.findall(p.stdout)
            mem = MEMORY.findall(p.stdout)
            for word, case, clock, pairs in found:
                # A "ratio" line weighs the path against a reference floor, not its limit: its
                # row says so in the clock column.
                if word == "ratio":
                    clock = f"{clock}, ratio"
                pooled.setdefault((case, clock), []).extend(
                    tuple(float(x.replace(",", ".")) for x in pair.split("/"))
                    for pair in pairs.split())
            memory.extend((name, m, loads[-2:]) for m in mem)
            took = time.monotonic() - started
            if p.returncode != 0 or not (found or mem):
                print(f"{name} (run {run + 1}) failed (status {p.returncode}) in {took:.0f} s:\n"
                      f"{p.stdout[-3000:]}{p.stderr[-2000:]}", file=sys.stderr, flush=True)
                status = 1
                if not (found or mem):
                    break
            else:
                print(f"{name}: run {run + 1} in {took:.0f} s", file=sys.stderr, flush=True)
        for (case, clock), runs in pooled.items():
            times_ = [t for t, _ in runs]
            limits = [l for _, l in runs]
            ratios = [t / l if l > 0 else float("inf") for t, l in runs]
            note = ""
            for side, v in (("time", times_), ("limit", limits)):
                if max(v) > WORST_OVER_MEDIAN * statistics.median(v):
                    note += f" **a {side} run over {WORST_OVER_MEDIAN:.0f}x its median**"
                    status = 1
            if min(limits) <= 0:
                note += " **a limit did not finish**"
                status = 1
            rows.append(f"| {name} ({what}) | {case} | {clock} "
                        f"| {shown(statistics.median(times_))} | {shown(max(times_))} "
                        f"| {shown(statistics.median(limits))} | {shown(max(limits))} "
                        f"| {statistics.median(ratios):.2f} "
                        f"| {min(ratios):.2f}-{max(ratios):.2f} | {len(runs)}{note} "
                        f"| {min(loads):.0f}-{max(loads):.0f} |")
    print(f"load after: {load()}")
    print()
    print("| benchmark | case | clock | time (median) | worst | limit (median) | worst limit "
          "| ratio | spread of the ratio | runs | load |")
    print("|---|---|---|---|---|---|---|---|---|---|---|")
    for row in rows:
        print(row)
    if memory:
        print()
        print("| benchmark | return imported whole | file | orders | took | peak | peak / file "
              "| load |")
        print("|---|---|---|---|---|---|---|---|")
        for name, (planner, file_mb, orders, seconds, peak, ratio), around in memory:
            print(f"| {name} | {planner} | {file_mb} MiB | {orders} | {seconds} s | {peak} MiB "
                  f"| {ratio} | {min(around):.0f}-{max(around):.0f} |")
    return status


if __name__ == "__main__":
    sys.exit(main())
