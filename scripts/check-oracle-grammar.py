#!/usr/bin/env python3
"""Parses the Oracle form of the library's statements with an ANTLR grammar of Oracle's SQL.

Two sources, checked together by tools/oracle-grammar/check.js:
  - what the database tests ran: each wrote the Oracle form of every statement it ran to a file
    of the --ran folder (db::oracletext, VK_ORACLE_SQL_DIR), the PostgreSQL dialect's points
    replaced by their Oracle twins;
  - every whole statement text of the source (the literals scripts/check-sql.py looks at, the
    Oracle side of a dialect choice included, the PostgreSQL side left out), so that a
    statement no test runs is parsed too: each %1 / %NAME% placeholder becomes a name, or a
    one-row query where it stands for a row source.

    check-oracle-grammar.py --node NODE --ran DIR
"""
import glob
import importlib.util
import json
import os
import re
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CHECKER = os.path.join(ROOT, "tools", "oracle-grammar", "check.js")

found = importlib.util.spec_from_file_location("check_sql", os.path.join(ROOT, "scripts", "check-sql.py"))
check_sql = importlib.util.module_from_spec(found)
found.loader.exec_module(check_sql)

STATEMENT = re.compile(r"^\s*(/\*.*?\*/\s*)?(select|insert|update|delete|merge|with|begin|declare)\b",
                       re.IGNORECASE | re.S)
PLACEHOLDER = r"%(?:\d+|[A-Z][A-Z_()]*%|MACRO%)"


def filled(text):
    """The text with its placeholders standing for something Oracle's grammar can parse."""
    # A placeholder that is a whole row source: "FROM (%4) x", "USING (%3) x".
    text = re.sub(r"(\b(?:from|using|join)\s*\(\s*)" + PLACEHOLDER + r"(\s*\))",
                  r"\1SELECT 1 c FROM DUAL\2", text, flags=re.IGNORECASE)
    # One standing for a list or a subquery: "IN (%PEDIDOS%".
    text = re.sub(r"(\bin\s*\(\s*)" + PLACEHOLDER, r"\1SELECT 1 c FROM DUAL WHERE 1 = 1",
                  text, flags=re.IGNORECASE)
    # One before a subquery stands for EXISTS or NOT EXISTS.
    text = re.sub(PLACEHOLDER + r"(?=\s*\(\s*select\b)", "EXISTS", text, flags=re.IGNORECASE)
    # One right after a name or a parenthesis adds an optional clause.
    text = re.sub(r"(?<=[\w)])" + PLACEHOLDER, "", text)
    count = [0]

    def name(_m):
        count[0] += 1
        return f"x_{count[0]}"
    return re.sub(PLACEHOLDER, name, text)


def static_texts():
    out = []
    for path in check_sql.sources([os.path.join(ROOT, r) for r in check_sql.ROOTS]):
        with open(path, encoding="utf-8", errors="replace") as f:
            src = f.read()
        skip = check_sql.class_ranges(src, check_sql.POSTGRES_CLASS)
        for start, lit, _ in check_sql.literals(src):
            named = re.search(r"(\w+)\s*=\s*$", src[max(0, start - 120):start])
            side = named.group(1).lower() if named else ""
            if any(a <= start <= b for a, b in skip) or side.endswith(("postgresql", "postgres")):
                continue
            if not STATEMENT.match(lit) or not check_sql.looks_like_sql(lit):
                continue
            blanked = check_sql.blank_strings(lit)
            # A fragment joined to others elsewhere (an open parenthesis, a text ending in SELECT).
            if blanked.count("(") != blanked.count(")") or re.search(r"\bselect\s*$", blanked, re.I):
                continue
            line = src.count("\n", 0, start) + 1
            out.append({"origin": f"{os.path.relpath(path, ROOT)}:{line}", "text": filled(lit).strip()})
    return out


def normalised(text):
    return " ".join(text.split())


def test_heads():
    """The start of each SQL text the tests themselves write (their fixtures' statements run
    through the same queries), up to its first placeholder: a statement that starts so is the
    test's, not the library's."""
    heads = {}
    for path in check_sql.sources([os.path.join(ROOT, "tests")]):
        with open(path, encoding="utf-8", errors="replace") as f:
            src = f.read()
        for _, lit, _ in check_sql.literals(src):
            if not check_sql.looks_like_sql(lit):
                continue
            # A fixture's script runs one statement at a time.
            for piece in lit.split(";"):
                head = normalised(re.split(r"%\d|%[A-Z_]+%|%MACRO%", piece)[0])
                if len(head) >= 24 or (head and head == normalised(piece)):
                    heads.setdefault(len(head), set()).add(head)
    # The fixtures' scripts, one statement at a time.
    for dirpath, _, files in os.walk(os.path.join(ROOT, "tests")):
        for name in sorted(files):
            if not name.endswith(".sql"):
                continue
            with open(os.path.join(dirpath, name), encoding="utf-8", errors="replace") as f:
                for piece in f.read().split(";"):
                    head = normalised(piece)[:60]
                    if len(head) >= 24:
                        heads.setdefault(len(head), set()).add(head)
    return heads


def test_tables():
    """The tables the tests create for themselves (the host's are always named with their
    schema): a statement on one of them is the test's."""
    names = set()
    for path in check_sql.sources([os.path.join(ROOT, "tests")]):
        with open(path, encoding="utf-8", errors="replace") as f:
            for m in re.finditer(r"CREATE\s+(?:TEMP(?:ORARY)?\s+)?TABLE\s+(?:IF\s+NOT\s+EXISTS\s+)?"
                                 r"(?!IF\b)([A-Za-z_]\w*)\b(?!\.)", f.read(), re.IGNORECASE):
                names.add(m.group(1).lower())
    return re.compile(r"\b(" + "|".join(sorted(names)) + r")\b", re.IGNORECASE) if names else None


def postgresql_heads():
    """The start of each PostgreSQL side of a Dialect::kind() choice (a constant named
    ...PostgreSQL): what runs in its place on Oracle is its ...Oracle twin, parsed from the
    source."""
    heads = {}
    for path in check_sql.sources([os.path.join(ROOT, r) for r in check_sql.ROOTS]):
        with open(path, encoding="utf-8", errors="replace") as f:
            src = f.read()
        for start, lit, _ in check_sql.literals(src):
            named = re.search(r"(\w+)\s*=\s*$", src[max(0, start - 120):start])
            if named and named.group(1).lower().endswith(("postgresql", "postgres")):
                head = normalised(re.split(r"%\d|%[A-Z_]+%", lit)[0])
                heads.setdefault(len(head), set()).add(head)
    return heads


def is_tests(text, heads):
    n = normalised(text)
    return any(n[:length] in group for length, group in heads.items() if length <= len(n))


def ran_texts(folder):
    out = []
    for path in sorted(glob.glob(os.path.join(folder, "*.jsonl"))):
        program = os.path.splitext(os.path.basename(path))[0]
        with open(path, encoding="utf-8") as f:
            for line in f:
                if not line.strip():
                    continue
                try:
                    out.append({"origin": f"run by {program}", "text": json.loads(line)["text"]})
                except ValueError:
                    print(f"check-oracle-grammar: {path}: a line cut short (a test that stopped "
                          "while writing it) left out")
    return out


def main(argv):
    node, ran = "node", None
    args = list(argv)
    while args:
        a = args.pop(0)
        if a == "--node":
            node = args.pop(0)
        elif a == "--ran":
            ran = args.pop(0)
    if not os.path.isdir(os.path.join(ROOT, "tools", "oracle-grammar", "node_modules")):
        print("check-oracle-grammar: tools/oracle-grammar has no node_modules: ./dev build installs them")
        return 1
    texts = static_texts()
    run = ran_texts(ran) if ran else []
    tests, postgresql = test_heads(), postgresql_heads()
    # The library defines no objects: a definition run is the stand-in schema's, loaded by a test.
    ddl = re.compile(r"\s*(create|drop|alter|truncate)\b", re.IGNORECASE)
    # EXPLAIN is a test's look at a plan of the library's statement, not a statement of its own.
    explain = re.compile(r"\s*explain\b", re.IGNORECASE)
    # The grammar knows no SET ROLE ... IDENTIFIED BY; the role's Oracle text holds the password
    # and is checked as text (tests/platform/db/DbTextTest.cpp), so it is not recorded.
    set_role = re.compile(r"\s*set\s+role\b", re.IGNORECASE)
    own_tables = test_tables()
    run = [t for t in run if not is_tests(t["text"], tests) and not is_tests(t["text"], postgresql)
           and not ddl.match(t["text"]) and not explain.match(t["text"]) and not set_role.match(t["text"])
           and not (own_tables and own_tables.search(t["text"]))]
    if ran and not run:
        print(f"check-oracle-grammar: no statement was recorded in {ran}: run the database tests "
              "first (ctest runs them before this test)")
        return 1
    seen, unique = set(), []
    for t in texts + run:
        if t["text"] not in seen:
            seen.add(t["text"])
            unique.append(t)
    print(f"check-oracle-grammar: {len(texts)} statement text(s) of the source, "
          f"{len(run)} statement(s) the tests ran, {len(unique)} distinct")
    # A few parsers side by side: the grammar is large, and one parser takes minutes.
    jobs = max(1, min(4, os.cpu_count() or 1))
    names, procs = [], []
    try:
        for j in range(jobs):
            with tempfile.NamedTemporaryFile("w", suffix=".json", delete=False,
                                             encoding="utf-8") as f:
                json.dump(unique[j::jobs], f)
                names.append(f.name)
            procs.append(subprocess.Popen([node, CHECKER, f.name], stdout=subprocess.PIPE,
                                          text=True))
        failed = 0
        for p in procs:
            out, _ = p.communicate()
            sys.stdout.write(out)
            failed |= p.returncode != 0
        return 1 if failed else 0
    finally:
        for n in names:
            os.unlink(n)

if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
