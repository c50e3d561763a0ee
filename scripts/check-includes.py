#!/usr/bin/env python3
"""Reports circles of units that include each other in the library's folders.

A unit is a header with its sources (Foo.h, Foo.cpp, and a private Foo_p.h or any private header
that only Foo's sources include). Unit A depends on unit B when a file of A includes a header of
B; a circle is a set of units each of which reaches all the others that way. None may be left
but the ones listed in ALLOWED, whose headers say why.

    check-includes.py [--self-test] [ROOT]      (default: this checkout)

Prints each circle with the includes that close it and exits 1 when there is one.
"""
import os
import re
import sys
import tempfile

FOLDERS = ["platform", "framework", "routing", "monitoring", "billing", "services", "library"]
# Include roots, as the build sets them: platform/ for the platform layers, the checkout for the
# rest; a name is also looked up beside the including file.
INCLUDE_ROOTS = ["platform", "."]

# Circles that may stay, as sets of units (paths without extension). The Pix provider and its
# transport say in billing/pix/PixCDPSP.h why they name each other.
ALLOWED = [
    {"billing/pix/PixCDPSP", "billing/pix/PixCDLoc"},
]


INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def base_unit(path):
    base, _ = os.path.splitext(path)
    return base[:-2] if base.endswith("_p") else base


def sources(root):
    for folder in FOLDERS:
        for dirpath, dirs, files in os.walk(os.path.join(root, folder)):
            dirs.sort()
            for f in sorted(files):
                if f.endswith((".h", ".cpp")):
                    yield os.path.relpath(os.path.join(dirpath, f), root)


def graph(root):
    """unit -> {unit: (file, file it reaches, how)}"""
    files = set(sources(root))
    texts, includes = {}, {}
    for path in sorted(files):
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
            texts[path] = f.read()
        includes[path] = []
        for name in INCLUDE.findall(texts[path]):
            candidates = [os.path.normpath(os.path.join(os.path.dirname(path), name))]
            candidates += [os.path.normpath(os.path.join(r, name)) for r in INCLUDE_ROOTS]
            target = next((c for c in candidates if c in files), None)
            if target:
                includes[path].append(target)
    # A private header that the sources of one unit alone include is a file of that unit.
    unit = {path: base_unit(path) for path in files}
    for header in files:
        if header.endswith("_p.h"):
            users = {unit[p] for p in files if p.endswith(".cpp") and header in includes[p]}
            if len(users) == 1:
                unit[header] = users.pop()
    edges = {u: {} for u in unit.values()}
    for path in sorted(files):
        u = unit[path]
        for target in includes[path]:
            if unit[target] != u:
                edges[u].setdefault(unit[target], (path, target, "includes"))
    return edges


def circles(edges):
    """The strongly connected sets of more than one unit (Tarjan's algorithm)."""
    index, low, stack, on, out = {}, {}, [], set(), []
    counter = [0]

    def visit(v):
        index[v] = low[v] = counter[0]
        counter[0] += 1
        stack.append(v)
        on.add(v)
        for w in edges.get(v, {}):
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            part = set()
            while True:
                w = stack.pop()
                on.discard(w)
                part.add(w)
                if w == v:
                    break
            if len(part) > 1:
                out.append(part)

    sys.setrecursionlimit(10000)
    for v in sorted(edges):
        if v not in index:
            visit(v)
    return out


def allowed(part):
    return part in ALLOWED


def check(root):
    edges = graph(root)
    every = circles(edges)
    for part in ALLOWED:
        if part not in every:
            print("no longer a circle (delete its line here): " + ", ".join(sorted(part)))
    found = [p for p in every if not allowed(p)]
    for part in found:
        print("include circle: " + ", ".join(sorted(part)))
        for u in sorted(part):
            for w, (src, dst, how) in sorted(edges[u].items()):
                if w in part:
                    print(f"    {src} {how} {dst}")
    return 1 if found else 0


def self_test():
    tree = {
        "routing/Form.h": "",
        "routing/Form.cpp": '#include "routing/Form.h"\n#include "routing/Page.h"\n',
        "routing/Page.h": "",
        "routing/Page.cpp": '#include "routing/Page.h"\n#include "routing/Form.h"\n',
        "routing/Lone.cpp": '#include "routing/Form.h"\n#include "db/Query.h"\n',
        "platform/db/Query.h": "",
        "platform/db/Query.cpp": '#include "Query.h"\n#include "db/Model_p.h"\n',
        "platform/db/Model_p.h": '#include "db/Query.h"\n',
        "billing/pix/PixCDPSP.cpp": '#include "billing/pix/PixCDLoc.h"\n',
        "billing/pix/PixCDPSP.h": "",
        "billing/pix/PixCDLoc.cpp": '#include "billing/pix/PixCDPSP.h"\n',
        "billing/pix/PixCDLoc.h": "",
    }
    with tempfile.TemporaryDirectory() as root:
        for path, text in tree.items():
            os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
            with open(os.path.join(root, path), "w") as f:
                f.write(text)
        found = circles(graph(root))
        # Query's private model is a file of Query's: no circle there.
        want = [{"routing/Form", "routing/Page"}, {"billing/pix/PixCDPSP", "billing/pix/PixCDLoc"}]
        if sorted(map(sorted, found)) != sorted(map(sorted, want)):
            print(f"self-test: circles {found}, expected {want}")
            return 1
        if [p for p in found if not allowed(p)] != [want[0]]:
            print("self-test: the allowed circle is not the one let through")
            return 1
    print("self-test: ok")
    return 0


def main(argv):
    if argv[1:2] == ["--self-test"]:
        return self_test()
    root = argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    return check(os.path.abspath(root))


if __name__ == "__main__":
    sys.exit(main(sys.argv))
