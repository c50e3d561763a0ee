#!/usr/bin/env python3
"""Refuses references from the checkout's own files to paths outside the checkout.

The project stands alone: a clone in an empty folder builds, tests and explains itself. No
tracked file (build file, script, test, document) may name
- an absolute path into a developer's machine or a home: /work/..., /home/..., /root/...,
  /Users/...;
- a relative path whose ".." climbs above the checkout. A path counts from the file's folder,
  or from the checkout when it follows a name of the checkout's root (${CMAKE_SOURCE_DIR},
  ${PROJECT_SOURCE_DIR}, $root); documents write their paths from the checkout's root, so in a
  document a path that names nothing from the file's folder must stay inside from the root too;
- a document (NAME.md) that the checkout does not hold, beside the file, at the root or in docs/.
System paths (/etc, /usr, /opt, /tmp) and a user's own files (~/.odbc.ini) are what the library
and its tools read on any machine; they are allowed.

    check-paths.py [--self-test] [ROOT]      (default: this checkout)

Prints "file:line: finding" for each and exits 1 when there is one.
"""
import os
import re
import subprocess
import sys
import tempfile

# This file names the forbidden forms to describe them.
SELF = "scripts/check-paths.py"

ABSOLUTE = re.compile(r"(?<![\w.$~}/-])/(work|home|root|Users)(?=/|\b)")
# Names that stand for the checkout's root, and for the folder of the file that uses them.
ROOT_NAMES = re.compile(r"\$\{(CMAKE_SOURCE_DIR|PROJECT_SOURCE_DIR)\}|\$\{?root\}?\b|\bROOT\b")
HERE_NAMES = re.compile(
    r"\$\{CMAKE_CURRENT_(SOURCE|LIST)_DIR\}|\$\(\s*dirname\s+\"?\$0\"?\s*\)|\$\{?here\}?\b|\bHERE\b")
# A path with at least one slash; <R> and <H> stand for the names above.
PATH = re.compile(r"(<R>|<H>|\$\{?\w+\}?)?([\w.+~-]*(?:/[\w.+~-]*)+)")
DOCUMENT = re.compile(r"(?<![\w./-])((?:[\w.-]+/)*[\w-]+\.md)\b")


def tracked(root):
    try:
        out = subprocess.run(["git", "-C", root, "ls-files", "-z"], check=True,
                             capture_output=True).stdout.decode()
        return sorted(p for p in out.split("\0") if p)
    except (OSError, subprocess.CalledProcessError):
        files = []
        for dirpath, dirs, names in os.walk(root):
            dirs[:] = sorted(d for d in dirs if not d.startswith((".", "build")))
            files += [os.path.relpath(os.path.join(dirpath, n), root) for n in sorted(names)]
        return files


def escapes(root, base, path):
    target = os.path.normpath(os.path.join(base, path))
    return os.path.relpath(target, root).split(os.sep)[0] == ".."


def findings(root, rel, line):
    here = os.path.join(root, os.path.dirname(rel))
    document = rel.endswith(".md")
    for m in ABSOLUTE.finditer(line):
        yield f"the absolute path {line[m.start():].split()[0]!r} is outside the checkout"
    marked = HERE_NAMES.sub("<H>", ROOT_NAMES.sub("<R>", line))
    for m in PATH.finditer(marked):
        start, path = m.group(1), m.group(2)
        if path.startswith("/") and not start or ".." not in path.split("/"):
            continue
        if start == "<R>":
            bases = [root]
        elif start == "<H>":
            bases = [here]
        elif start:
            continue  # another variable: its value is not known here
        elif document and not os.path.exists(os.path.join(here, path)):
            bases = [here, root]
        else:
            bases = [here]
        if any(escapes(root, b, path.lstrip("/") if start else path) for b in bases):
            origin = {"<R>": "the checkout's root", "<H>": "the file's folder"}.get(start)
            shown = f"{path.lstrip('/')!r} from {origin}" if origin else repr(path)
            yield f"the path {shown} climbs out of the checkout"
    for m in DOCUMENT.finditer(line):
        name = m.group(1)
        if ".." in name.split("/"):
            continue  # the path's own finding
        places = [here, root, os.path.join(root, "docs")]
        if not any(os.path.isfile(os.path.join(p, name)) for p in places):
            yield f"the document {name!r} is not in the checkout"


def check(root):
    found = 0
    for rel in tracked(root):
        if rel == SELF:
            continue
        try:
            with open(os.path.join(root, rel), "rb") as f:
                data = f.read()
        except OSError:
            continue
        if b"\0" in data[:8192]:
            continue  # pictures, fixtures in binary form
        for number, line in enumerate(data.decode("utf-8", "replace").splitlines(), 1):
            for finding in findings(root, rel, line):
                print(f"{rel}:{number}: {finding}")
                found += 1
    return 1 if found else 0


def self_test():
    bad = {
        "docs/cargo.md": "Namespaces follow ../shared/WCF-WIRE.md: ...",
        "docs/README.md": "## Departures from DESIGN.md",
        "tests/x/CMakeLists.txt": "set(d ${CMAKE_SOURCE_DIR}/../shared/standards/nfe)",
        "tests/y/CMakeLists.txt": "set(d ${CMAKE_CURRENT_SOURCE_DIR}/../../../shared)",
        "tests/z/Test.cpp": 'const char *dir = "/' + 'work/shared/standards";',
        "scripts/a.sh": 'cd "$(dirname "$0")/../.."',
        "scripts/b.py": "# the schemas are in ROOT/../shared",
        "scripts/c.sh": "cp x /" + "home/dev/y",
    }
    good = {
        "README.md": "The project; docs/README.md indexes the documents.",
        "docs/soap.md": "See docs/cargo.md and settings.md; ~/.odbc.ini, /etc/odbcinst.ini, /opt/x.",
        "docs/settings.md": "README.md at the root; build/.../screenshots; ../README.md",
        "scripts/d.sh": 'cd "$(dirname "$0")/.." && root=$PWD && "$build/../x" && $root/dev',
        "tests/routing/returns/T.cpp": 'u"../../etc/cron.d/rota.csv"_s; "../NF"; "http://h/home/x"',
        "tests/support/database/t.sh": 'root=$(cd "$here/../../.." && pwd)',
        "tests/p/fuzz/CMakeLists.txt": "add(fuzz SOURCES F.cpp ../Loja.cpp ${PROJECT_SOURCE_DIR}/x)",
        "cmake/T.cmake": "$root/scripts and /rootPassword",
    }
    with tempfile.TemporaryDirectory() as root:
        for path, text in {**bad, **good}.items():
            os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
            with open(os.path.join(root, path), "w") as f:
                f.write(text + "\n")
        status = 0
        for path, text in bad.items():
            if not list(findings(root, path, text)):
                print(f"self-test: {path}: {text!r} was let through")
                status = 1
        for path, text in good.items():
            for finding in findings(root, path, text):
                print(f"self-test: {path}: {finding}, but it is inside")
                status = 1
    if status == 0:
        print("self-test: ok")
    return status


def main(argv):
    if argv[1:2] == ["--self-test"]:
        return self_test()
    root = argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    return check(os.path.abspath(root))


if __name__ == "__main__":
    sys.exit(main(sys.argv))
