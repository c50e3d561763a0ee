#!/usr/bin/env python3
"""Compares two folders of test records (FAKE_PEER_RECORD, FakePeer.h): the same requests,
progress lines, log rows and messages in the same order, test by test.

    compare-records.py BEFORE AFTER

Ports of the fake peers and temporary folders differ from run to run and are left out; a line
that differs only in a date and time (the servers' clocks) is counted apart. Exit status 1 on any other
difference."""
import difflib
import pathlib
import re
import sys

PORT = re.compile(rb"127\.0\.0\.1:\d+")
TEMPORARY = re.compile(rb"/tmp/[^/\s]+")
CLOCK = re.compile(
    rb"\d{4}-\d\d-\d\d[T ]\d\d(?::|%3A)\d\d(?::|%3A)\d\d(?:\.\d+)?"
    rb"|\d\d/\d\d/\d{4} \d\d:\d\d:\d\d")


def lines(path):
    return [TEMPORARY.sub(b"/tmp/TMP", PORT.sub(b"127.0.0.1:PORT", line))
            for line in path.read_bytes().split(b"\n")]


def main(before, after):
    requests = clock = other = 0
    for old in sorted(pathlib.Path(before).glob("*.txt")):
        new = pathlib.Path(after) / old.name
        a = lines(old)
        b = lines(new) if new.exists() else []
        requests += sum(1 for line in a if line.startswith(b">>> "))
        for tag, i1, i2, j1, j2 in difflib.SequenceMatcher(None, a, b, autojunk=False).get_opcodes():
            if tag == "equal":
                continue
            pairs = list(zip(a[i1:i2], b[j1:j2]))
            if tag == "replace" and i2 - i1 == j2 - j1 and all(
                    CLOCK.sub(b"CLOCK", x) == CLOCK.sub(b"CLOCK", y) for x, y in pairs):
                clock += len(pairs)
                continue
            other += 1
            print(f"--- {old.name}: lines {i1 + 1}-{i2} against {j1 + 1}-{j2}")
            for line in a[i1:i2]:
                print("-", line.decode(errors="replace")[:300])
            for line in b[j1:j2]:
                print("+", line.decode(errors="replace")[:300])
    print(f"{requests} requests compared; {clock} lines differ by the clock only; "
          f"{other} other differences")
    return 1 if other else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:3]))
