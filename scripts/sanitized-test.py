#!/usr/bin/env python3
"""Runs one test of the sanitizer build (VK_SANITIZE) and judges what the sanitizers reported.

Usage: sanitized-test.py TEST-PROGRAM [ARGS...]

The program and every process it starts write their AddressSanitizer, LeakSanitizer and
UndefinedBehaviorSanitizer reports into a private folder. Each report fails the test, with one
exception: a leak whose whole allocation stack lies outside our code and inside fontconfig or
libcrypto (their process-wide caches, which they never free). A leak with a single frame of
ours, in our sources or our binaries, fails like any other report.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

TOLERATED_LEAKS = ("libfontconfig.so", "libcrypto.so")
ROOT = os.path.realpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))

FRAME = re.compile(r"^\s*#\d+ 0x[0-9a-f]+ ")
PATH = re.compile(r"([^\s()]*/[^\s():+]+)")


def frames_of(block):
    return [line for line in block if FRAME.match(line)]


def is_ours(path):
    """A source or binary of the checkout: absolute below it, or relative (as a compiler cache
    writes our sources' names) to a file that exists in it."""
    if os.path.isabs(path):
        return os.path.realpath(path).startswith(ROOT + os.sep)
    tail = re.sub(r"^(\.\./|\./)+", "", path)
    return os.path.isfile(os.path.join(ROOT, tail))


def is_foreign(frame):
    return not any(is_ours(p) for p in PATH.findall(frame.split(" in ", 1)[-1]))


def tolerated(leak):
    frames = frames_of(leak)
    return (bool(frames) and all(is_foreign(f) for f in frames)
            and any(lib in f for f in frames for lib in TOLERATED_LEAKS))


def judge(text):
    """The parts of one report file that fail the test, and the number of leaks tolerated."""
    failing, tolerated_count = [], 0
    lines = text.splitlines()
    if not any("ERROR: LeakSanitizer" in line for line in lines):
        return ([text] if text.strip() else []), 0
    # A leak report: a header, then one block per leak ("Direct leak of ..."), then a summary.
    # Other reports in the same file (an error before the leak check) fail as they are.
    head, leaks, current = [], [], None
    for line in lines:
        if re.match(r"^(Direct|Indirect) leak of ", line):
            current = [line]
            leaks.append(current)
        elif line.startswith("SUMMARY:") or line.startswith("-----"):
            current = None
        elif current is not None:
            current.append(line)
        else:
            head.append(line)
    other = [l for l in head if l.strip() and "LeakSanitizer" not in l and not l.startswith("=")]
    if other:
        failing.append("\n".join(head))
    for leak in leaks:
        if tolerated(leak):
            tolerated_count += 1
        else:
            failing.append("\n".join(leak))
    return failing, tolerated_count


def main():
    if len(sys.argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    reports = tempfile.mkdtemp(prefix="sanitizer-")
    try:
        env = dict(os.environ)
        # An error aborts the process (so its parent and ctest see it fail); a leak leaves the
        # exit status alone and is judged here from its report, for the program and for every
        # process it starts.
        common = f"log_path={reports}/report:log_exe_name=1:exitcode=0:abort_on_error=1"
        env["ASAN_OPTIONS"] = f"{common}:detect_leaks=1"
        env["UBSAN_OPTIONS"] = f"{common}:print_stacktrace=1:halt_on_error=1"
        env["LSAN_OPTIONS"] = common
        rc = subprocess.call(sys.argv[1:], env=env)
        if rc < 0:
            rc = 128 - rc  # killed by a signal (an abort after an error report)

        failing, tolerated_count = [], 0
        for name in sorted(os.listdir(reports)):
            with open(os.path.join(reports, name), errors="replace") as f:
                parts, n = judge(f.read())
            failing += [f"== {name}\n{p}" for p in parts]
            tolerated_count += n
        if tolerated_count:
            print(f"sanitizers: {tolerated_count} leak(s) inside fontconfig or libcrypto "
                  "with no frame of ours, tolerated")
        if failing:
            print("sanitizers: reports that fail the test:", file=sys.stderr)
            for p in failing:
                print(p, file=sys.stderr)
            return rc or 1
        return rc
    finally:
        shutil.rmtree(reports, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
