#!/usr/bin/env python3
"""Parses the Oracle form of the library's statements with an ANTLR grammar of Oracle's SQL, and
holds them to Oracle's own refusals that a grammar does not see.

Two sources, checked together by tools/oracle-grammar/check.js:
  - what the database tests ran: each wrote the Oracle form of every statement it ran to a file
    of the --ran folder (db::oracletext, VK_ORACLE_SQL_DIR), the PostgreSQL dialect's points
    replaced by their Oracle twins, and the Oracle side of every dialect choice it made
    (Dialect::choose), built at the choice's line whichever database ran;
  - every whole statement text of the source (the literals scripts/check-sql.py looks at, the
    Oracle side of a dialect choice included, the PostgreSQL side left out), so that a
    statement no test runs is parsed too: each %1 / %NAME% placeholder becomes a name, or a
    one-row query where it stands for a row source. A statement whose placeholder adds an
    optional clause ("%2)", "NOME_ARQUIVO%REENVIO%") stands for several texts: it is checked in
    its real forms, from the record, which must hold each.

The record of what ran must be whole: each process writes a file of its own, PROGRAM.PID.jsonl,
one line per statement ({"text": ..., "from": source file, "binds": {marker: kind}}, or
{"text", "from", "line", "built": true} for a text built), and a line that is no whole record
fails the check, as does a database program (--programs) of which the record holds nothing.
Every statement the library ran is checked; a test's own (its text set in a file under tests/)
is left out. Over the statements that ran it also refuses rows and branches that Oracle types
apart where PostgreSQL takes them (row_type_findings); over every text, what Oracle's reference
says it refuses though its grammar takes it (semantic_findings: sequence values, a MERGE's ON
and source, conditions and values, GROUP BY, names, hints); and it fails where a dialect choice
of the code has no Oracle text in the record (choice_findings).

    check-oracle-grammar.py --node NODE --ran DIR [--programs TEST,TEST...]
    check-oracle-grammar.py --clear DIR     empties the record for a new run (ctest's fixture)
    check-oracle-grammar.py --self-test [--node NODE]   the record's reader, what it checks, the
                                            clear, the type rules, Oracle's refusals with the
                                            faults planted in the library's own statements, and
                                            the choices' record (with NODE, the grammar too)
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
    count = [0]

    def name(_m):
        count[0] += 1
        return f"x_{count[0]}"
    return re.sub(PLACEHOLDER, name, text)


# A placeholder right after a name or a parenthesis adds an optional clause or column ("%2)",
# "NOME_ARQUIVO%REENVIO%"): no one text stands for what it may hold, so such a statement is not
# parsed from the source; its real forms are, from the record (choice_findings holds the record
# to having them).
OPTIONAL_CLAUSE = re.compile(r"(?<=[\w)])" + PLACEHOLDER)


def library_sources(root):
    """(path relative to root, text) of each source file of the library's folders."""
    for path in check_sql.sources([os.path.join(root, r) for r in check_sql.ROOTS]):
        with open(path, encoding="utf-8", errors="replace") as f:
            yield os.path.relpath(path, root), f.read()


def statement_literals(root=ROOT):
    """The whole statement texts of the source, as (file, line, text): the literals that
    scripts/check-sql.py looks at, but for the PostgreSQL side of a dialect choice and the
    fragments joined to others elsewhere."""
    out = []
    for rel, src in library_sources(root):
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
            out.append((rel, src.count("\n", 0, start) + 1, lit))
    return out


def static_texts(root=ROOT):
    return [{"origin": f"{rel}:{line}", "text": filled(lit).strip()}
            for rel, line, lit in statement_literals(root) if not OPTIONAL_CLAUSE.search(lit)]


def normalised(text):
    return " ".join(text.split())


def postgresql_heads():
    """The start of each PostgreSQL side of a dialect choice (a constant named ...PostgreSQL):
    what runs in its place on Oracle is its ...Oracle twin, recorded (Dialect::choose) and parsed
    from the source."""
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


def starts_with_head(text, heads):
    n = normalised(text)
    return any(n[:length] in group for length, group in heads.items() if length <= len(n))


def is_tests(record):
    """Whether a recorded statement is a test's own: its text was set in a test's source (the
    record says where each text was set, db/OracleText.h), not in the library's. A statement
    that the library runs is the library's whatever a test's literal it resembles."""
    return record.get("from", "").startswith("tests/")


# The grammar knows no SET ROLE ... IDENTIFIED BY; the role's Oracle text holds the password and is
# checked as text (tests/platform/db/DbTextTest.cpp), so its PostgreSQL form is no Oracle text.
SET_ROLE = re.compile(r"\s*set\s+role\b", re.IGNORECASE)


# What the grammar is given in place of a form it does not take, or what it is not given at all;
# each with why.
GRAMMAR_ALLOWANCES = [
    # A packaged function called without arguments, written without parentheses as Oracle allows
    # (U_SEFAZ's company, VELKA.PKG_VELKA.GET_EMPRESA), ends the statement: the grammar takes the
    # three-part name only when something follows it, so it gets the name in parentheses.
    ("a three-part function name ending the statement",
     re.compile(r"(=\s*)([A-Za-z_][\w$#]*\.[A-Za-z_][\w$#]*\.[A-Za-z_][\w$#]*)(\s*)$"), r"\1(\2)\3"),
    # The search's sort by a column whose alias holds "where" splits the statement there as the
    # host did, and the database refuses what it makes (tests/framework/forms/SearchDialogsTest.cpp
    # shows the caller's statement coming back): a statement made to be refused.
    ("a search's sort split inside a column name", re.compile(r"\bas no where\b", re.IGNORECASE),
     None),
]


def allowed(text):
    """The text the grammar is given (None: none, the statement is refused on purpose)."""
    for _, pattern, replacement in GRAMMAR_ALLOWANCES:
        if pattern.search(text):
            if replacement is None:
                return None
            text = pattern.sub(replacement, text)
    return text


def missing_programs(folder, programs):
    """The database programs of which the record holds no statement: each must record."""
    out = []
    for program in programs:
        files = glob.glob(os.path.join(folder, glob.escape(program) + ".*.jsonl"))
        if not any(os.path.getsize(f) > 0 for f in files):
            out.append(program)
    return out


def to_check(run, postgresql):
    """The recorded statements the check parses and types: every one the library ran, but for
    the PostgreSQL side of a dialect choice that ran as it is (its Oracle twin is recorded and
    parsed from the source) and the role's."""
    return [t for t in run if not is_tests(t) and not starts_with_head(t["text"], postgresql)
            and not SET_ROLE.match(t["text"])]


# --- Every dialect choice's Oracle text in the record --------------------------------------------
#
# The library chooses a statement by the database in Dialect::choose (its Oracle side is recorded
# as built at the call's line, whichever database the test runs on). Found by the code: every call
# of choose must have a built record from its lines; every constant named ...Oracle, and every
# statement whose placeholder adds an optional clause (not parsed from the source), must stand in
# a recorded Oracle text; and a test of the dialect's kind outside the database layer is a choice
# made past choose, refused, every one: a choice of how many statements a step runs is a choice
# of statement lists (Dialect::choose of two QStringLists), recorded as the texts' are.
KIND_TEST = re.compile(r"\bKind::(Oracle|PostgreSQL)\b"
                       r"|[!=]=\s*&\s*(?:db::)?Dialect::(?:oracle|postgresql)\(\)"
                       r"|&\s*(?:db::)?Dialect::(?:oracle|postgresql)\(\)\s*[!=]="
                       r"|\bSQL_DBMS_NAME\b|\bforDbmsName\b")
CHOOSE_CALL = re.compile(r"(?:\.|->)choose\s*\(")
ORACLE_SIDE = re.compile(r"\b(k\w*Oracle)\s*=\s*$")
# The layer that holds the dialects: its own choices are of types and fetches, or twinned points.
DIALECT_LAYER = "platform/db/"


def code_only(src):
    """The source with its comments and literals blanked (lines kept), for finding code."""
    out, i, n = list(src), 0, len(src)

    def blank(a, b):
        for k in range(a, min(b, n)):
            if out[k] != "\n":
                out[k] = " "
    while i < n:
        c = src[i]
        if src.startswith("//", i) or src.startswith("/*", i):
            j = src.find("\n" if src[i + 1] == "/" else "*/", i + 2)
            j = n if j < 0 else (j if src[i + 1] == "/" else j + 2)
            blank(i, j)
            i = j
            continue
        raw = re.match(r'(?:u8|u|U|L)?R"([^()\\\s]{0,16})\(', src[i:i + 24]) \
            if c in "uULR" and (i == 0 or not (src[i - 1].isalnum() or src[i - 1] == "_")) else None
        if raw:
            j = src.find(")" + raw.group(1) + '"', i + raw.end())
            j = n if j < 0 else j + len(raw.group(1)) + 2
            blank(i, j)
            i = j
            continue
        if c == '"' or (c == "'" and not (i > 0 and src[i - 1].isdigit()
                                         and src[i + 1:i + 2].isalnum())):
            j = i + 1
            while j < n and src[j] != c:
                j += 2 if src[j] == "\\" else 1
            blank(i, j + 1)
            i = j + 1
            continue
        i += 1
    return "".join(out)


def squeezed(text):
    return re.sub(r"\s+", "", text)


def holds_in_order(text, pieces):
    at = 0
    for piece in pieces:
        at = text.find(piece, at)
        if at < 0:
            return False
        at += len(piece)
    return True


def choice_findings(run, root=ROOT):
    """Where a dialect choice of the library has no Oracle text in the record `run` (every
    library record, built or run)."""
    findings = []
    library = [r for r in run if not is_tests(r)]
    built = {}
    for r in library:
        if r.get("built"):
            built.setdefault(r["from"], set()).add(r["line"])
    recorded = [squeezed(r["text"]) for r in library]
    for rel, src in library_sources(root):
        code = code_only(src)
        if not rel.startswith(DIALECT_LAYER):
            for m in KIND_TEST.finditer(code):
                line = code.count("\n", 0, m.start()) + 1
                text = src.splitlines()[line - 1]
                findings.append(f"{rel}:{line}: a choice by the dialect's kind outside "
                                f"Dialect::choose, whose Oracle text nothing records: "
                                f"{text.strip()}")
        for m in CHOOSE_CALL.finditer(code):
            depth, j = 0, m.end() - 1
            while j < len(code):
                depth += {"(": 1, ")": -1}.get(code[j], 0)
                if depth == 0:
                    break
                j += 1
            first, last = code.count("\n", 0, m.start()) + 1, code.count("\n", 0, j) + 1
            if rel.startswith(DIALECT_LAYER + "Dialect."):
                continue
            if not any(first <= n <= last for n in built.get(rel, ())):
                findings.append(f"{rel}:{first}: a dialect choice (Dialect::choose) whose Oracle "
                                "side no test built: the record holds no text built there")
    for rel, line, lit in [(f, n, t) for f, n, t, _ in oracle_sides(root)] + [
            (f, n, t) for f, n, t in statement_literals(root) if OPTIONAL_CLAUSE.search(t)]:
        pieces = [squeezed(p) for p in re.split(PLACEHOLDER, lit) if squeezed(p)]
        if not any(holds_in_order(text, pieces) for text in recorded):
            findings.append(f"{rel}:{line}: no recorded Oracle text holds this statement in any of "
                            f"its real forms: {' '.join(lit.split())[:100]}")
    return list(dict.fromkeys(findings))


def oracle_sides(root=ROOT):
    """The Oracle sides of the library's choices: the literals of constants named ...Oracle
    outside the Oracle dialect's own class, as (file, line, text, name)."""
    out = []
    for rel, src in library_sources(root):
        dialect = check_sql.class_ranges(src, check_sql.ORACLE_CLASS)
        for start, lit, _ in check_sql.literals(src):
            named = ORACLE_SIDE.search(src[max(0, start - 120):start])
            if named and not any(a <= start <= b for a, b in dialect):
                out.append((rel, src.count("\n", 0, start) + 1, lit, named.group(1)))
    return out


def source_file(path, root=ROOT):
    """A record's "from" relative to the source tree, however the compiler was given the file:
    from the tree ("routing/x.cpp"), from the build folder ("../routing/x.cpp", a compiler cache's
    base folder) or absolute."""
    if os.path.isabs(path):
        inside = os.path.relpath(path, root)
        return path if inside.startswith("..") else inside
    while path.startswith("../"):
        path = path[3:]
    return path


def ran_texts(folder):
    """The statements of every process's file (PROGRAM.PID.jsonl), and the damaged lines: a line
    that is no whole record is a statement lost, and fails the check."""
    out, damaged = [], []
    for path in sorted(glob.glob(os.path.join(folder, "*.jsonl"))):
        program = os.path.basename(path).split(".")[0]
        with open(path, "rb") as f:
            data = f.read()
        lines = data.split(b"\n")
        if lines and lines[-1] == b"":
            lines.pop()
        elif lines:
            damaged.append(f"{path}: its last line has no end (the process stopped while writing it)")
        for number, raw in enumerate(lines, 1):
            try:
                record = json.loads(raw.decode("utf-8"))
                text = record["text"]
                binds = record.get("binds", {})
                if not isinstance(text, str) or not isinstance(binds, dict):
                    raise ValueError
            except (ValueError, KeyError, TypeError, UnicodeDecodeError):
                damaged.append(f"{path}:{number}: not a whole record: {raw[:80]!r}")
                continue
            source = record.get("from", "")
            line, built = record.get("line", 0), record.get("built", False)
            if not isinstance(source, str) or not isinstance(line, int) \
                    or not isinstance(built, bool):
                damaged.append(f"{path}:{number}: not a whole record: {raw[:80]!r}")
                continue
            source = source_file(source)
            where = f" from {source}" if source else ""
            out.append({"origin": (f"built by {program} at {source}:{line}" if built
                                   else f"run by {program}{where}"),
                        "text": text, "from": source, "line": line, "built": built,
                        "program": program, "binds": {k.lower(): v for k, v in binds.items()}})
    return out, damaged


def process_start(pid):
    """When the process started (seconds since the epoch), or None when there is none."""
    try:
        with open(f"/proc/{pid}/stat", encoding="ascii") as f:
            ticks = int(f.read().rsplit(")", 1)[1].split()[19])
        with open("/proc/stat", encoding="ascii") as f:
            boot = next(int(line.split()[1]) for line in f if line.startswith("btime "))
    except (OSError, ValueError, IndexError, StopIteration):
        return None
    return boot + ticks / os.sysconf("SC_CLK_TCK")


def clear(folder):
    """Empties the record for a new run, but for the files of processes still writing them (a
    run of the same build folder at the same time): a file is a live process's when that pid
    runs and started before the file was last written."""
    for path in glob.glob(os.path.join(folder, "*.jsonl")):
        parts = os.path.basename(path).split(".")
        start = process_start(int(parts[-2])) if len(parts) >= 3 and parts[-2].isdigit() else None
        try:
            if start is None or start > os.stat(path).st_mtime + 1:
                os.unlink(path)
        except FileNotFoundError:
            pass
    return 0


# --- The types of a statement's rows and branches ----------------------------------------------
#
# Oracle gives a set operation's column, and a CASE's, DECODE's, COALESCE's or NVL's value, one
# type from all its rows or branches; PostgreSQL takes what it is given. A cast in some rows
# only, or a text marker beside a cast to a character type, is what Oracle refuses when the two
# arrive in different character sets (ORA-12704) or types (ORA-01790).

TOKEN = re.compile(r"""
    (?P<space>\s+)
  | (?P<comment>--[^\n]*|/\*.*?\*/)
  | (?P<string>'(?:[^']|'')*')
  | (?P<quoted>"[^"]*")
  | (?P<marker>:[A-Za-z_]\w*)
  | (?P<word>[A-Za-z_][\w$#]*)
  | (?P<number>\d+(?:\.\d+)?)
  | (?P<other>:=|=>|<>|!=|\^=|<=|>=|\|\||.)
""", re.S | re.X)

SET_OPERATORS = {"UNION", "INTERSECT", "MINUS", "EXCEPT"}
CHARACTER_TYPES = re.compile(r"^(N?CHAR|N?VARCHAR2?|CHARACTER|N?CLOB|LONG)\b")


def tokens(text):
    out = []
    for m in TOKEN.finditer(text):
        kind = m.lastgroup
        if kind in ("space", "comment"):
            continue
        out.append((kind, m.group(), m.group().upper()))
    return out


def partners(toks):
    """For each parenthesis, the index of its partner (unbalanced ones have none)."""
    pair, stack = {}, []
    for i, (_, t, _) in enumerate(toks):
        if t == "(":
            stack.append(i)
        elif t == ")" and stack:
            j = stack.pop()
            pair[i], pair[j] = j, i
    return pair


def split_at(toks, pair, lo, hi, is_separator):
    """The pieces of toks[lo:hi] between the separators that stand outside any parenthesis,
    each as (start, end, the separator before it or None)."""
    pieces, start, before, i = [], lo, None, lo
    while i < hi:
        if toks[i][1] == "(" and i in pair:
            i = pair[i] + 1
            continue
        width = is_separator(toks, i)
        if width:
            pieces.append((start, i, before))
            before = " ".join(t[2] for t in toks[i:i + width])
            start = i + width
            i += width
            continue
        i += 1
    pieces.append((start, hi, before))
    return pieces


def comma(toks, i):
    return 1 if toks[i][1] == "," else 0


def alias_only(rest):
    """Whether what follows a value is nothing or its alias."""
    if not rest:
        return True
    if len(rest) == 2 and rest[0][2] == "AS" and rest[1][0] in ("word", "quoted"):
        return True
    return len(rest) == 1 and rest[0][0] in ("word", "quoted") and rest[0][2] not in ("END",)


def describe(toks, pair, lo, hi, binds):
    """What a value is: ("cast", TYPE), ("marker", KIND or None), or ("other", None)."""
    item = toks[lo:hi]
    if len(item) >= 2 and item[0][2] == "CAST" and item[1][1] == "(" and lo + 1 in pair:
        close = pair[lo + 1]
        if alias_only(toks[close + 1:hi]):
            inner = split_at(toks, pair, lo + 2, close, lambda t, i: 1 if t[i][2] == "AS" else 0)
            if len(inner) >= 2:
                start, end, _ = inner[-1]
                kind = "".join(t[2] for t in toks[start:end])
                kind = re.sub(r"^VARCHAR2\b", "VARCHAR", kind)
                kind = re.sub(r"^(NUMBER|DECIMAL)\b", "NUMERIC", kind)
                return ("cast", kind)
    if item and item[0][0] == "marker" and alias_only(item[1:]):
        kind = binds.get(item[0][1][1:].lower())
        return ("marker", "text" if kind == "empty text" else kind)
    return ("other", None)


def shown(d):
    if d[0] == "cast":
        return f"CAST(... AS {d[1]})"
    if d[0] == "marker":
        return f"a bare marker ({d[1]})" if d[1] else "a bare marker"
    return "an expression without a cast"


def select_list(toks, pair, lo, hi):
    """The select list of one branch of a set operation: (start, end) or None."""
    while lo < hi and toks[lo][1] == "(" and pair.get(lo) == hi - 1:
        lo, hi = lo + 1, hi - 1
    depth_zero = [i for i in range(lo, hi) if toks[i][2] == "SELECT"
                  and not any(a < i < pair[a] for a in range(lo, i) if toks[a][1] == "(" and a in pair)]
    if not depth_zero:
        return None
    start = depth_zero[0] + 1
    while start < hi and toks[start][2] in ("DISTINCT", "UNIQUE", "ALL"):
        start += 1
    ends = split_at(toks, pair, start, hi, lambda t, i: 1 if t[i][2] == "FROM" else 0)
    return start, ends[0][1]


def set_operator(toks, i):
    if toks[i][2] not in SET_OPERATORS:
        return 0
    return 2 if i + 1 < len(toks) and toks[i + 1][2] == "ALL" else 1


def set_findings(toks, pair, lo, hi, binds):
    branches = split_at(toks, pair, lo, hi, set_operator)
    if len(branches) < 2:
        return []
    rows = []
    for start, end, _ in branches:
        found = select_list(toks, pair, start, end)
        if found is None:
            return []
        items = split_at(toks, pair, found[0], found[1], comma)
        rows.append([(a, b) for a, b, _ in items])
    findings = []
    if any(len(r) != len(rows[0]) for r in rows):
        if not any(t[1] == "*" for t in toks[lo:hi]):
            findings.append("a set operation whose rows have "
                            + " and ".join(sorted({str(len(r)) for r in rows})) + " columns")
        return findings
    for column in range(len(rows[0])):
        described = [describe(toks, pair, a, b, binds) for a, b in (r[column] for r in rows)]
        casts = {d[1] for d in described if d[0] == "cast"}
        kinds = {d[1] for d in described if d[0] == "marker" and d[1]}
        odd = None
        if casts and (len(casts) > 1 or any(d[0] != "cast" for d in described)):
            odd = next(i for i, d in enumerate(described) if d != described[0])
        elif not casts and len(kinds) > 1:
            first = next(d for d in described if d[0] == "marker" and d[1])
            odd = next(i for i, d in enumerate(described) if d[0] == "marker" and d[1]
                       and d[1] != first[1])
        if odd is not None:
            findings.append(f"a set operation whose column {column + 1} is {shown(described[0])} "
                            f"in row 1 and {shown(described[odd])} in row {odd + 1}: every row "
                            "must give it one type")
    return findings


def mixes_character_cast(described):
    return (any(d[0] == "cast" and CHARACTER_TYPES.match(d[1]) for d in described)
            and any(d[0] == "marker" and d[1] in (None, "text") for d in described))


def case_end(toks, i):
    """The END of the CASE at i."""
    nesting, depth = 0, 0
    for j in range(i + 1, len(toks)):
        t = toks[j][2]
        if toks[j][1] == "(":
            depth += 1
        elif toks[j][1] == ")":
            depth -= 1
        elif depth == 0 and t == "CASE":
            nesting += 1
        elif depth == 0 and t == "END":
            if nesting == 0:
                return j
            nesting -= 1
    return None


def branch_findings(toks, pair, binds):
    findings = []
    for i, (kind, _, word) in enumerate(toks):
        groups = []
        if word == "CASE":
            end = case_end(toks, i)
            if end is None:
                continue

            def keyword(t, k, _i=i):
                if t[k][2] not in ("WHEN", "THEN", "ELSE"):
                    return 0
                nested = 0
                for x in range(_i + 1, k):
                    if t[x][2] == "CASE":
                        nested += 1
                    elif t[x][2] == "END":
                        nested -= 1
                return 0 if nested else 1
            parts = split_at(toks, pair, i + 1, end, keyword)
            results = [(a, b) for a, b, before in parts if before in ("THEN", "ELSE")]
            compared = [(a, b) for a, b, before in parts if before in (None, "WHEN")]
            simple = parts[0][1] > parts[0][0]
            groups = [("CASE", results)] + ([("CASE", compared)] if simple else [])
        elif kind == "word" and word in ("DECODE", "COALESCE", "NVL") and i + 1 < len(toks) \
                and toks[i + 1][1] == "(" and i + 1 in pair:
            args = [(a, b) for a, b, _ in split_at(toks, pair, i + 2, pair[i + 1], comma)]
            if word == "DECODE" and len(args) >= 3:
                rest = args[1:]
                default = [rest[-1]] if len(rest) % 2 else []
                pairs = rest[:len(rest) - len(default)]
                groups = [(word, pairs[1::2] + default), (word, [args[0]] + pairs[0::2])]
            else:
                groups = [(word, args)]
        for name, values in groups:
            described = [describe(toks, pair, a, b, binds) for a, b in values]
            if mixes_character_cast(described):
                findings.append(f"a {name} whose values mix a CAST to a character type with a "
                                "bare text marker: cast each, or none")
    return findings


def row_type_findings(text, binds):
    """Why Oracle would refuse the statement's rows or branches for their types: [] when it
    would not."""
    toks = tokens(text)
    pair = partners(toks)
    findings = set_findings(toks, pair, 0, len(toks), binds)
    for i in sorted(k for k, v in pair.items() if toks[k][1] == "(" and v > k):
        findings += set_findings(toks, pair, i + 1, pair[i], binds)
    return findings + branch_findings(toks, pair, binds)


# --- Oracle's own refusals --------------------------------------------------------------------
#
# What Oracle's SQL Language Reference refuses although the grammar takes it (and PostgreSQL runs
# it), each rule quoted in docs/oracle.md ("Oracle's own refusals"): the sequence pseudocolumns
# where the reference forbids them (ORA-02287); a MERGE that sets a column of its ON condition
# (ORA-38104) or whose source can repeat a key of it (ORA-30926); a condition where Oracle
# expects a value, a value where it expects a condition (its SQL has no boolean values before
# 23ai); a GROUP BY that Oracle refuses or reads otherwise (a column outside it, ORA-00979; a
# select list's alias, ORA-00904; a scalar subquery; a number); a name past 30 bytes (ORA-00972);
# a hint that names a view the optimizer may merge away.

# Words that start a clause of a query block, at the block's own depth.
BLOCK_CLAUSES = {"FROM", "WHERE", "GROUP", "HAVING", "ORDER", "CONNECT", "START", "FETCH", "OFFSET",
                 "MODEL", "WINDOW", "FOR"}
CLAUSE_NAMES = {"FROM": "FROM", "WHERE": "WHERE", "GROUP": "GROUP BY", "HAVING": "HAVING",
                "ORDER": "ORDER BY", "CONNECT": "CONNECT BY", "START": "START WITH",
                "FETCH": "FETCH", "OFFSET": "OFFSET", "MODEL": "MODEL", "WINDOW": "WINDOW",
                "FOR": "FOR UPDATE"}
# Words that are no column and no function where they stand before "(" or in a value.
SQL_WORDS_NOT_NAMES = {
    "SELECT", "FROM", "WHERE", "AND", "OR", "NOT", "IN", "EXISTS", "IS", "NULL", "LIKE", "BETWEEN",
    "CASE", "WHEN", "THEN", "ELSE", "END", "AS", "ON", "JOIN", "LEFT", "RIGHT", "FULL", "INNER",
    "OUTER", "CROSS", "USING", "GROUP", "BY", "ORDER", "HAVING", "UNION", "ALL", "INTERSECT",
    "MINUS", "EXCEPT", "DISTINCT", "UNIQUE", "VALUES", "INTO", "SET", "UPDATE", "INSERT",
    "DELETE", "MERGE", "MATCHED", "WITH", "OVER", "PARTITION", "ANY", "SOME", "ASC", "DESC",
    "NULLS", "FIRST", "LAST", "BEGIN", "DECLARE", "LOOP", "FOR", "IF", "ELSIF", "WHILE", "RETURN",
    "KEEP", "WITHIN", "PRIOR", "ESCAPE", "CONNECT", "START", "TABLE", "LATERAL", "FETCH",
    "OFFSET", "ROWS", "ROW", "ONLY", "TRUE", "FALSE", "INTERVAL", "DATE", "TIMESTAMP"}
# Pseudocolumns and functions without parentheses: values, no columns.
PSEUDO_VALUES = {"SYSDATE", "SYSTIMESTAMP", "USER", "UID", "ROWNUM", "LEVEL", "ROWID", "NULL",
                 "CURRENT_DATE", "CURRENT_TIMESTAMP", "SESSIONTIMEZONE", "DBTIMEZONE", "NEXTVAL",
                 "CURRVAL"}
# What a placeholder of the source becomes (filled): it stands for something the check cannot see.
FILLED_NAME = re.compile(r"X_\d+$")
AGGREGATES = {"COUNT", "SUM", "MIN", "MAX", "AVG", "LISTAGG", "STDDEV", "VARIANCE", "MEDIAN",
              "STRING_AGG", "ARRAY_AGG", "BOOL_AND", "BOOL_OR", "COLLECT", "XMLAGG",
              "GROUPING", "GROUP_ID"}
# What makes a condition of a value, at the value's own depth.
CONDITION_WORDS = {"AND", "OR", "NOT", "LIKE", "BETWEEN", "IN", "IS", "EXISTS"}
COMPARISONS = {"=", "<>", "!=", "^=", "<", ">", "<=", ">="}
# Functions that are conditions themselves.
CONDITION_FUNCTIONS = {"REGEXP_LIKE", "LNNVL"}
# The most bytes of a name Oracle takes before 12.2 (and from it while COMPATIBLE is lower); the
# host's own names keep to it.
NAME_BYTES = 30


def parents(toks, pair):
    """For each token, the index of the innermost "(" around it (None at the top)."""
    out, stack = [], []
    for i, (_, t, _) in enumerate(toks):
        if t == ")" and stack and pair.get(i) == stack[-1]:
            stack.pop()
        out.append(stack[-1] if stack else None)
        if t == "(" and i in pair:
            stack.append(i)
    return out


def norm(toks, lo, hi):
    return " ".join(t[2] for t in toks[lo:hi])


def skip(toks, pair, i):
    """The index after the token at i, a parenthesised group taken whole."""
    return pair[i] + 1 if toks[i][1] == "(" and i in pair and pair[i] > i else i + 1


def is_subquery(toks, pair, o):
    """Whether the "(" at o opens a query."""
    return o + 1 < len(toks) and toks[o + 1][2] in ("SELECT", "WITH") or (
        o + 1 < len(toks) and toks[o + 1][1] == "(" and (o + 1) in pair
        and is_subquery(toks, pair, o + 1))


class Block:
    """One query block: its SELECT up to the end of its branch of a set operation."""

    def __init__(self, toks, pair, select, end, scope, set_operation):
        self.select, self.end, self.scope = select, end, scope
        self.set_operation = set_operation
        start = select + 1
        self.distinct = start < end and toks[start][2] in ("DISTINCT", "UNIQUE")
        while start < end and toks[start][2] in ("DISTINCT", "UNIQUE", "ALL"):
            start += 1
        marks, i = [], start
        while i < end:
            word = toks[i][2]
            if toks[i][0] == "word" and word in BLOCK_CLAUSES and not (
                    word == "FOR" and not (i + 1 < end and toks[i + 1][2] == "UPDATE")):
                width = 2 if word in ("GROUP", "ORDER", "CONNECT", "START") else 1
                if word == "ORDER" and i + 1 < end and toks[i + 1][2] == "SIBLINGS":
                    width = 3
                marks.append((word, i, i + width))
                i += width
                continue
            i = skip(toks, pair, i)
        self.items = (start, marks[0][1] if marks else end)
        self.clauses = {}
        for n, (word, at, body) in enumerate(marks):
            self.clauses.setdefault(word, (body, marks[n + 1][1] if n + 1 < len(marks) else end))

    def clause_of(self, i):
        for word, (lo, hi) in self.clauses.items():
            if lo <= i < hi:
                return CLAUSE_NAMES[word]
        return None


def blocks_of(toks, pair, parent):
    out = []
    for s, tok in enumerate(toks):
        if tok[2] != "SELECT" or tok[0] != "word":
            continue
        o = parent[s]
        lo, hi = (o + 1, pair[o]) if o is not None else (0, len(toks))
        branches = split_at(toks, pair, lo, hi, set_operator)
        for a, b, _ in branches:
            if a <= s < b:
                out.append(Block(toks, pair, s, b, o, len(branches) > 1))
                break
    return out


def innermost(blocks, i):
    best = None
    for b in blocks:
        if b.select < i < b.end and (best is None or b.select > best.select):
            best = b
    return best


def statements(toks, pair, parent):
    """The SQL statements of a text, as (lo, hi, kind): the text itself, or each statement of a
    PL/SQL block (kind "plsql" for its own code: assignments, calls, loops)."""
    if not toks:
        return []
    kinds = {"SELECT": "select", "WITH": "select", "INSERT": "insert", "UPDATE": "update",
             "DELETE": "delete", "MERGE": "merge"}
    if toks[0][2] not in ("BEGIN", "DECLARE"):
        return [(0, len(toks), kinds.get(toks[0][2], "other"))]
    out, start = [], 0
    for i in range(len(toks) + 1):
        if i < len(toks) and not (toks[i][1] == ";" and parent[i] is None):
            continue
        lo = start
        while lo < i and toks[lo][2] in ("BEGIN", "DECLARE", "LOOP", "THEN", "ELSE", "EXCEPTION"):
            lo += 1
        if lo < i:
            out.append((lo, i, kinds.get(toks[lo][2], "plsql")))
        start = i + 1
    return out


def top_level(parent, lo, i):
    return parent[i] is None or parent[i] < lo


def words_at(toks, pair, lo, hi, *words):
    """Indices of the given words at the depth of lo (outside parentheses)."""
    out, i = [], lo
    while i < hi:
        if toks[i][2] in words and toks[i][0] == "word":
            out.append(i)
        i = skip(toks, pair, i)
    return out


def set_list(toks, pair, lo, hi, kind):
    """The range of an UPDATE's SET list, or of a MERGE's WHEN MATCHED THEN UPDATE SET."""
    sets = words_at(toks, pair, lo, hi, "SET")
    if kind == "merge":
        sets = [s for s in sets if s > lo and toks[s - 1][2] == "UPDATE"]
    if kind not in ("update", "merge") or not sets:
        return None
    start = sets[0] + 1
    ends = [i for i in words_at(toks, pair, start, hi, "WHERE", "DELETE", "WHEN") if i > start]
    return start, ends[0] if ends else hi


def assignments(toks, pair, lo, hi):
    """The SET list's items as (column, value start, value end)."""
    out = []
    for a, b, _ in split_at(toks, pair, lo, hi, comma):
        eq = next((i for i in range(a, b) if toks[i][1] == "="), None)
        if eq is not None and eq > a:
            out.append((ident(toks[eq - 1]) or toks[eq - 1][2], eq + 1, b))
    return out


def values_lists(toks, pair, lo, hi):
    """The ranges inside each VALUES (...) of the statement."""
    return [(i + 2, pair[i + 1]) for i in range(lo, hi - 1)
            if toks[i][2] == "VALUES" and toks[i + 1][1] == "(" and (i + 1) in pair]


def sequence_findings(toks, pair, parent, blocks, lo, hi, kind):
    out = []
    setl = set_list(toks, pair, lo, hi, kind)
    values = values_lists(toks, pair, lo, hi)
    for i in range(lo, hi):
        if toks[i][2] not in ("NEXTVAL", "CURRVAL") or i == 0 or toks[i - 1][1] != ".":
            continue
        name = f"{toks[i - 2][1] if i >= 2 else ''}.{toks[i][1]}"
        block = innermost(blocks, i)
        if block is None:
            if kind == "plsql" or any(a <= i < b for a, b in values) \
                    or (setl and setl[0] <= i < setl[1]):
                continue
            out.append(f"{name} where Oracle takes no sequence value (only a select list, an "
                       "INSERT's VALUES or an UPDATE's SET): ORA-02287")
            continue
        why = []
        if block.distinct:
            why.append("a SELECT with DISTINCT")
        if "GROUP" in block.clauses:
            why.append("a SELECT with GROUP BY")
        if "ORDER" in block.clauses:
            why.append("a SELECT with ORDER BY")
        if block.set_operation:
            why.append("a SELECT combined with another by a set operator")
        if "FETCH" in block.clauses or "OFFSET" in block.clauses:
            why.append("a SELECT with a row limiting clause (FETCH FIRST, OFFSET)")
        if not block.items[0] <= i < block.items[1]:
            why.append(f"the {block.clause_of(i) or 'clause'} of a SELECT")
        cursor = block.scope is not None and block.scope >= 2 and toks[block.scope - 1][2] == "IN" \
            and kind == "plsql"
        if block.scope is not None and not cursor:
            why.append("a subquery")
        if why:
            out.append(f"{name} in {', '.join(why)}: Oracle refuses a sequence value there "
                       "(ORA-02287); an inline view may hold such a query, the sequence then "
                       "standing in the select list around it")
    return out


def merge_parts(toks, pair, parent, lo, hi):
    """A MERGE's target names, its source (range of a query, or None for a table), the source's
    names, the ON condition's range and its SET list: None when the text is not one."""
    into = next((i for i in range(lo, hi) if toks[i][2] == "INTO"), None)
    using = next((i for i in range(lo, hi) if toks[i][2] == "USING" and top_level(parent, lo, i)), None)
    if into is None or using is None or using + 1 >= hi:
        return None
    target = [ident(t) for t in toks[into + 1:using] if t[0] in ("word", "quoted")]
    names = {target[-1], target[-1].split(".")[-1]} if target else set()
    if len(target) >= 2 and toks[using - 1][0] in ("word", "quoted") and toks[using - 2][1] != ".":
        names = {ident(toks[using - 1])}
    if toks[using + 1][1] == "(" and (using + 1) in pair:
        query = (using + 2, pair[using + 1])
        after = pair[using + 1] + 1
        source = {ident(toks[after])} if after < hi and toks[after][0] in ("word", "quoted") \
            and toks[after][2] != "ON" else set()
    else:
        query = None
        after = using + 1
        table = []
        while after < hi and (toks[after][0] == "word" or toks[after][1] == ".") \
                and toks[after][2] != "ON":
            table.append(toks[after][1])
            after += 1
        source = {w.upper() for w in "".join(table).split(".")[-1:]} | (
            {toks[after - 1][2]} if table else set())
    on = next((i for i in range(after, hi) if toks[i][2] == "ON"), None)
    if on is None or on + 1 >= hi or toks[on + 1][1] != "(" or (on + 1) not in pair:
        return None
    return {"target": names, "query": query, "source": source,
            "on": (on + 2, pair[on + 1])}


def column_refs(toks, lo, hi):
    """(qualifier or None, column) of each column named in toks[lo:hi], a quoted name as the
    bare one it names, in any case."""
    out = []
    for i in range(lo, hi):
        kind, _, word = toks[i]
        if kind == "quoted":
            word = ident(toks[i])
        elif kind != "word" or word in SQL_WORDS_NOT_NAMES or word in PSEUDO_VALUES:
            continue
        if i + 1 < hi and toks[i + 1][1] in ("(", "."):
            continue
        if i >= 2 and toks[i - 1][1] == ".":
            if toks[i - 2][0] in ("word", "quoted"):
                out.append((ident(toks[i - 2]), word))
            continue
        if i >= 1 and toks[i - 1][2] == "AS":
            continue
        out.append((None, word))
    return out


def merge_findings(toks, pair, parent, blocks, lo, hi):
    m = merge_parts(toks, pair, parent, lo, hi)
    if m is None:
        return []
    out = []
    on_lo, on_hi = m["on"]
    # Columns of the target that the ON condition names, in its own text (not a subquery's).
    in_query = [b for b in blocks if on_lo <= b.select < on_hi]
    own = [(q, c) for q, c in column_refs(toks, on_lo, on_hi)]
    refs = {(q, c) for q, c in own}
    on_columns = {c for q, c in refs if q in m["target"] or (q is None and c not in m["source"])}
    # A bare name in a subquery of the ON belongs to the subquery's tables.
    for b in in_query:
        for q, c in column_refs(toks, b.select, b.end):
            if q is None:
                on_columns.discard(c)
    setl = set_list(toks, pair, lo, hi, "merge")
    if setl:
        for column, _, _ in assignments(toks, pair, *setl):
            if column in on_columns:
                out.append(f"a MERGE that sets {column}, a column of its ON condition: Oracle "
                           "refuses it (ORA-38104)")
    # The source's columns the ON compares with the target's: unique over some of them, the
    # source matches each target row once (else ORA-30926).
    keys = set()
    for a, b, _ in split_at(toks, pair, on_lo, on_hi, lambda t, i: 1 if t[i][2] == "AND" else 0):
        eq = [i for i in range(a, b) if toks[i][1] == "=" and top_level(parent, on_lo, i)]
        if len(eq) != 1:
            continue
        sides = [column_refs(toks, a, eq[0]), column_refs(toks, eq[0] + 1, b)]
        if any(len(s) != 1 for s in sides):
            continue
        (q1, c1), (q2, c2) = sides[0][0], sides[1][0]
        if q1 in m["target"] and q2 not in m["target"]:
            keys.add(c2)
        elif q2 in m["target"] and q1 not in m["target"]:
            keys.add(c1)
    why = source_repeats(toks, pair, parent, blocks, m["query"], keys)
    if why:
        out.append(f"a MERGE whose source can repeat a key of its ON condition ({why}): Oracle "
                   "refuses a target row matched twice (ORA-30926); the source must be one row, "
                   "DISTINCT over the keys the ON compares or grouped by them")
    return out


def outputs(toks, pair, block):
    """The select list's items as (output name, expression text)."""
    out = []
    for a, b, _ in split_at(toks, pair, block.items[0], block.items[1], comma):
        if b - a >= 2 and toks[b - 1][0] in ("word", "quoted") and toks[b - 2][2] == "AS":
            out.append((toks[b - 1][2].strip('"'), norm(toks, a, b - 2)))
        elif b - a >= 2 and toks[b - 1][0] in ("word", "quoted") and toks[b - 2][1] != "." \
                and toks[b - 1][2] not in SQL_WORDS_NOT_NAMES:
            out.append((toks[b - 1][2].strip('"'), norm(toks, a, b - 1)))
        else:
            out.append((toks[b - 1][2] if b > a else "", norm(toks, a, b)))
    return out


def source_repeats(toks, pair, parent, blocks, query, keys):
    """Why the MERGE's source may give a key twice, or None when it cannot."""
    if query is None:
        return "a table, whose keys the statement does not show"
    lo, hi = query
    top = [b for b in blocks if b.scope == lo - 1]
    if not top:
        return "a source the check cannot read"
    if all(b.set_operation for b in top):
        # A batch of rows (Dialect::rowsQuery) shows no key once: grouped by its key, it does.
        return "a set operation of rows"
    b = top[0]
    if list(b.clauses) == ["FROM"] and norm(toks, *b.clauses["FROM"]) == "DUAL":
        return None
    names = outputs(toks, pair, b)
    if b.distinct and names and all(n in keys for n, _ in names):
        return None
    if "GROUP" in b.clauses:
        grouped = [norm(toks, a, z) for a, z, _ in split_at(toks, pair, *b.clauses["GROUP"], comma)]
        named = {e: n for n, e in names}
        if grouped and all(named.get(g, g.split(" . ")[-1]) in keys for g in grouped):
            return None
    if b.distinct:
        return "DISTINCT over columns the ON does not compare"
    return "a query neither DISTINCT nor grouped by the keys"


def value_findings(toks, pair, lo, hi, what):
    """A condition at the value's own depth in toks[lo:hi], which holds a value."""
    i = lo
    while i < hi:
        kind, t, word = toks[i]
        if t == "(" and i in pair:
            if not is_subquery(toks, pair, i) and not (i > lo and toks[i - 1][0] == "word"
                                                       and toks[i - 1][2] not in SQL_WORDS_NOT_NAMES):
                found = value_findings(toks, pair, i + 1, pair[i], what)
                if found:
                    return found
            i = pair[i] + 1
            continue
        if word == "CASE":
            end = case_end(toks, i)
            if end is None:
                return []
            simple = i + 1 < end and toks[i + 1][2] != "WHEN"
            for a, b, before in split_at(toks, pair, i + 1, end, lambda t, k: 1 if t[k][2] in ("WHEN", "THEN", "ELSE") and not nested_case(toks, i, k) else 0):
                if before in ("THEN", "ELSE") or (simple and before in (None, "WHEN")):
                    found = value_findings(toks, pair, a, b, what)
                    if found:
                        return found
            i = end + 1
            continue
        if (kind == "word" and word in CONDITION_WORDS) or t in COMPARISONS:
            return [f"a condition ({word}) in {what}, where Oracle expects a value: its SQL has "
                    "no boolean values (before 23ai)"]
        i += 1
    return []


def nested_case(toks, start, k):
    depth = 0
    for x in range(start + 1, k):
        if toks[x][2] == "CASE":
            depth += 1
        elif toks[x][2] == "END":
            depth -= 1
    return depth != 0


def condition_findings(toks, pair, lo, hi, what):
    """A value where toks[lo:hi] must be a condition."""
    atoms, start, between, i = [], lo, False, lo
    while i < hi:
        word = toks[i][2]
        if word == "BETWEEN":
            between = True
        elif word in ("AND", "OR") and toks[i][0] == "word":
            if word == "AND" and between:
                between = False
            else:
                atoms.append((start, i))
                start = i + 1
        i = skip(toks, pair, i)
    atoms.append((start, hi))
    for a, b in atoms:
        while a < b and toks[a][2] == "NOT":
            a += 1
        if a >= b:
            continue
        if toks[a][1] == "(" and pair.get(a) == b - 1 and not is_subquery(toks, pair, a):
            found = condition_findings(toks, pair, a + 1, b - 1, what)
            if found:
                return found
            continue
        has = False
        j = a
        while j < b:
            kind, t, word = toks[j]
            if t in COMPARISONS or (kind == "word" and word in ("IS", "LIKE", "IN", "BETWEEN", "EXISTS")) \
                    or (kind == "word" and word in CONDITION_FUNCTIONS) \
                    or (kind == "word" and word.startswith("LIKE")):
                has = True
                break
            if word == "CASE":
                end = case_end(toks, j)
                j = (end if end is not None else b) + 1
                continue
            j = skip(toks, pair, j)
        if not has:
            return [f"a value ({norm(toks, a, min(b, a + 6))}) as {what}, where Oracle expects a "
                    "condition: its SQL has no boolean values (before 23ai)"]
    return []


def function_args(toks, pair, lo, hi):
    """The arguments' ranges of each function called in toks[lo:hi]."""
    out = []
    for i in range(max(lo, 1), hi):
        if toks[i][1] == "(" and i in pair and toks[i - 1][0] == "word" \
                and toks[i - 1][2] not in SQL_WORDS_NOT_NAMES \
                and toks[i - 1][2] not in CONDITION_FUNCTIONS and not is_subquery(toks, pair, i):
            out.extend((a, b) for a, b, _ in split_at(toks, pair, i + 1, pair[i], comma))
    return out


def boolean_findings(toks, pair, parent, blocks, lo, hi, kind):
    values, conditions = [], []
    for b in blocks:
        if not lo <= b.select < hi:
            continue
        for a, z, _ in split_at(toks, pair, *b.items, comma):
            values.append((a, z, "a select list"))
        for clause in ("GROUP", "ORDER"):
            if clause in b.clauses:
                for a, z, _ in split_at(toks, pair, *b.clauses[clause], comma):
                    values.append((a, z, CLAUSE_NAMES[clause]))
        for clause in ("WHERE", "HAVING"):
            if clause in b.clauses:
                conditions.append((*b.clauses[clause], f"a {CLAUSE_NAMES[clause]}"))
        if "FROM" in b.clauses:
            f_lo, f_hi = b.clauses["FROM"]
            ons = words_at(toks, pair, f_lo, f_hi, "ON")
            stops = words_at(toks, pair, f_lo, f_hi, "JOIN", "LEFT", "RIGHT", "FULL", "INNER",
                             "CROSS") + [f_hi]
            for on in ons:
                end = min(s for s in stops if s > on)
                conditions.append((on + 1, end, "a join's ON"))
    setl = set_list(toks, pair, lo, hi, kind)
    if setl:
        for column, a, z in assignments(toks, pair, *setl):
            values.append((a, z, f"the value set to {column}"))
    for a, z in values_lists(toks, pair, lo, hi):
        for x, y, _ in split_at(toks, pair, a, z, comma):
            values.append((x, y, "a VALUES list"))
    for a, z in function_args(toks, pair, lo, hi):
        values.append((a, z, f"an argument of {toks[a - 2][1] if a >= 2 else 'a function'}"))
    if kind in ("update", "delete"):
        wheres = words_at(toks, pair, lo, hi, "WHERE")
        if wheres:
            conditions.append((wheres[0] + 1, hi, "the statement's WHERE"))
    if kind == "merge":
        m = merge_parts(toks, pair, parent, lo, hi)
        if m:
            conditions.append((*m["on"], "the MERGE's ON"))
        for w in words_at(toks, pair, lo, hi, "WHERE"):
            ends = [i for i in words_at(toks, pair, w + 1, hi, "DELETE", "WHEN")]
            conditions.append((w + 1, ends[0] if ends else hi, "the MERGE's WHERE"))
    for i in range(lo, hi):
        if toks[i][2] == "CASE" and i + 1 < hi and toks[i + 1][2] == "WHEN":
            end = case_end(toks, i)
            if end is None:
                continue
            for a, z, before in split_at(toks, pair, i + 1, end, lambda t, k: 1 if t[k][2] in ("WHEN", "THEN", "ELSE") and not nested_case(toks, i, k) else 0):
                if before == "WHEN":
                    conditions.append((a, z, "a CASE's WHEN"))
    out = []
    for a, z, what in values:
        out += value_findings(toks, pair, a, z, what)
    for a, z, what in conditions:
        out += condition_findings(toks, pair, a, z, what)
    return out


def grouping_findings(toks, pair, parent, blocks, lo, hi):
    out = []
    for b in blocks:
        if not lo <= b.select < hi or "GROUP" not in b.clauses:
            continue
        groups = [(a, z) for a, z, _ in split_at(toks, pair, *b.clauses["GROUP"], comma)]
        grouped = {norm(toks, a, z) for a, z in groups}
        names = outputs(toks, pair, b)
        aliases = {n: e for n, e in names}
        for a, z in groups:
            if z - a == 1 and toks[a][0] == "number":
                out.append(f"GROUP BY {toks[a][1]}: Oracle groups by the number itself, "
                           "PostgreSQL by the select list's column of that place")
            elif z - a == 1 and toks[a][0] == "word" and toks[a][2] in aliases \
                    and aliases[toks[a][2]] != toks[a][2] \
                    and not aliases[toks[a][2]].endswith(". " + toks[a][2]):
                out.append(f"GROUP BY {toks[a][1]}, a name of the select list: Oracle refuses "
                           "it (ORA-00904); group by the expression")
            elif toks[a][1] == "(" and is_subquery(toks, pair, a):
                out.append("a scalar subquery in GROUP BY: Oracle takes none there")
        for a, z, _ in split_at(toks, pair, *b.items, comma):
            a_end = z
            if z - a >= 2 and toks[z - 1][0] in ("word", "quoted") and (
                    toks[z - 2][2] == "AS" or (toks[z - 2][1] not in (".",) and toks[z - 1][2]
                                               not in SQL_WORDS_NOT_NAMES)):
                a_end = z - 2 if toks[z - 2][2] == "AS" else z - 1
            loose = ungrouped(toks, pair, a, a_end, grouped)
            if loose:
                out.append(f"{loose} in the select list of a query grouped without it: Oracle "
                           "refuses it (ORA-00979), even where the grouped key decides it")
        if "HAVING" in b.clauses:
            loose = ungrouped(toks, pair, *b.clauses["HAVING"], grouped)
            if loose:
                out.append(f"{loose} in the HAVING of a query grouped without it (ORA-00979)")
    return out


def ungrouped(toks, pair, lo, hi, grouped):
    """A column of toks[lo:hi] outside the groups and outside every aggregate, or None."""
    if lo >= hi or norm(toks, lo, hi) in grouped:
        return None
    i = lo
    while i < hi:
        kind, t, word = toks[i]
        if t == "(" and i in pair:
            if is_subquery(toks, pair, i):
                i = pair[i] + 1
                continue
            found = ungrouped(toks, pair, i + 1, pair[i], grouped)
            if found:
                return found
            i = pair[i] + 1
            continue
        if kind == "word" and i + 1 < hi and toks[i + 1][1] == "(" and (i + 1) in pair:
            close = pair[i + 1]
            over = close + 1 < hi and toks[close + 1][2] == "OVER"
            if word in AGGREGATES or norm(toks, i, close + 1) in grouped:
                i = close + 1
                if over and i + 1 < hi and toks[i + 1][1] == "(" and (i + 1) in pair:
                    i = pair[i + 1] + 1
                continue
            if word == "CAST":
                inner = split_at(toks, pair, i + 2, close, lambda t, k: 1 if t[k][2] == "AS" else 0)
                found = ungrouped(toks, pair, inner[0][0], inner[0][1], grouped)
                if found:
                    return found
                i = close + 1
                continue
            i += 1
            continue
        if kind == "word" and word not in SQL_WORDS_NOT_NAMES and word not in PSEUDO_VALUES \
                and not FILLED_NAME.match(word) and not (i + 1 < hi and toks[i + 1][1] == "."):
            start = i - 2 if i >= lo + 2 and toks[i - 1][1] == "." else i
            name = norm(toks, start, i + 1)
            if name not in grouped and not (start > lo and toks[start - 1][2] == "AS"):
                return name.replace(" . ", ".")
        i += 1
    return None


def name_findings(toks):
    out = []
    for kind, t, _ in toks:
        name = t.strip('"') if kind == "quoted" else t if kind == "word" else None
        if name and len(name.encode("utf-8")) > NAME_BYTES:
            out.append(f"the name {name} has {len(name.encode('utf-8'))} bytes: Oracle before "
                       f"12.2 takes at most {NAME_BYTES} (ORA-00972), as do the host's own names")
    return out


HINT = re.compile(r"/\*\+(.*?)\*/", re.S)


def hint_findings(text, toks, pair):
    """A hint naming an inline view the optimizer may merge into the statement, leaving the
    hint with nothing to name, unless a NO_MERGE keeps it."""
    out = []
    views = set()
    for i, (_, t, _) in enumerate(toks):
        if t == ")" and i in pair and is_subquery(toks, pair, pair[i]) and i + 1 < len(toks) \
                and toks[i + 1][0] == "word" and toks[i + 1][2] not in SQL_WORDS_NOT_NAMES:
            before = toks[pair[i] - 1][2] if pair[i] > 0 else ""
            if before in ("FROM", "JOIN", "USING", ","):
                views.add(toks[i + 1][2])
    for m in HINT.finditer(text):
        hint = m.group(1).upper()
        kept = set(re.findall(r"\bNO_MERGE\s*\(\s*([\w$#]+)", hint))
        for name, args in re.findall(r"\b(LEADING|USE_NL|USE_HASH|ORDERED|INDEX|FULL)\s*\(([^)]*)\)", hint):
            for alias in args.split():
                if alias in views and alias not in kept:
                    out.append(f"the hint {name}({args.strip()}) names the inline view {alias}, "
                               "which the optimizer may merge away (the hint then names nothing): "
                               f"NO_MERGE({alias}) keeps it")
    return out


# --- The host's columns, as the stand-in schema gives them ----------------------------------------
#
# hostdb/schema holds the suite's stand-in of the host's tables (docs/host-schema.md): its text
# and bytea columns are the host's CLOB and BLOB (its "Long texts"), and its NOT NULL columns the
# host's. Read once.
SCHEMA_FOLDERS = ("hostdb/schema", "hostdb/upgrade")
_SCHEMA = {}


def schema(root=ROOT):
    """{"lobs": {COLUMN}, "not_null": {(TABLE, COLUMN)}} of the stand-in schema's tables (TABLE
    without its schema, upper case)."""
    if root in _SCHEMA:
        return _SCHEMA[root]
    lobs, not_null = set(), set()
    for folder in SCHEMA_FOLDERS:
        for path in sorted(glob.glob(os.path.join(root, folder, "*.sql"))):
            if path.endswith(".oracle.sql"):
                continue
            with open(path, encoding="utf-8") as f:
                text = f.read()
            for m in re.finditer(r"\b(?:CREATE\s+TABLE(?:\s+IF\s+NOT\s+EXISTS)?|ALTER\s+TABLE"
                                 r"(?:\s+IF\s+EXISTS)?(?:\s+ONLY)?)\s+([\w.]+)(.*?);", text,
                                 re.IGNORECASE | re.S):
                table = m.group(1).split(".")[-1].upper()
                body = m.group(2)
                for line in re.split(r",\s*\n|\n", body):
                    c = re.match(r"\s*(?:\(\s*)?(?:ADD\s+COLUMN\s+(?:IF\s+NOT\s+EXISTS\s+)?)?"
                                 r"([a-z_][\w$#]*)\s+(text|bytea|[a-z]+(?:\s*\([^)]*\))?)(.*)$",
                                 line.strip(), re.IGNORECASE)
                    if not c or c.group(1).upper() in ("CONSTRAINT", "PRIMARY", "UNIQUE",
                                                         "FOREIGN", "CHECK", "ALTER", "DROP"):
                        continue
                    column, kind, rest = c.group(1).upper(), c.group(2).lower(), c.group(3)
                    if kind in ("text", "bytea") and "id_sessao" not in rest:
                        lobs.add(column)
                    if re.search(r"\bNOT\s+NULL\b|\bPRIMARY\s+KEY\b", rest, re.IGNORECASE):
                        not_null.add((table, column))
                for k in re.finditer(r"ALTER\s+COLUMN\s+([\w$#]+)\s+SET\s+NOT\s+NULL", body,
                                     re.IGNORECASE):
                    not_null.add((table, k.group(1).upper()))
    _SCHEMA[root] = {"lobs": lobs, "not_null": not_null}
    return _SCHEMA[root]


def ident(tok):
    """The name a word or a quoted identifier stands for, upper case (Oracle upper-cases a bare
    name; a quoted one is compared in any case, as the host's names are upper case)."""
    kind, text, upper = tok
    if kind == "quoted":
        return text.strip('"').upper()
    return upper if kind == "word" else None


# --- ORA-01790: one data type group per column of a set operation --------------------------------

CHARACTER_FUNCTIONS = {"TO_CHAR", "UPPER", "LOWER", "SUBSTR", "TRIM", "LTRIM", "RTRIM", "LPAD",
                       "RPAD", "REPLACE", "INITCAP", "CHR", "CONCAT", "TRANSLATE", "REGEXP_REPLACE",
                       "REGEXP_SUBSTR", "LISTAGG", "SYS_CONTEXT"}
NUMERIC_FUNCTIONS = {"TO_NUMBER", "COUNT", "LENGTH", "INSTR", "ROUND", "ABS", "MOD", "SIGN",
                     "FLOOR", "CEIL", "SUM", "AVG", "ROW_NUMBER", "RANK", "DENSE_RANK"}
DATETIME_FUNCTIONS = {"TO_DATE", "TO_TIMESTAMP", "ADD_MONTHS", "LAST_DAY", "NEXT_DAY"}
MARKER_GROUPS = {"text": "character", "empty text": "character", "number": "numeric",
                 "date": "datetime", "bytes": "binary"}


def type_group(toks, pair, lo, hi, binds):
    """The data type group of the value toks[lo:hi] (its alias left out), or None when the check
    cannot tell: "character", "numeric", "datetime" or "binary"."""
    while hi - lo >= 2 and toks[hi - 1][0] in ("word", "quoted") and (
            toks[hi - 2][2] == "AS" or (toks[hi - 2][1] not in (".", "||", "+", "-", "*", "/")
                                        and toks[hi - 1][2] not in SQL_WORDS_NOT_NAMES
                                        and toks[hi - 2][0] != "other")):
        hi -= 2 if toks[hi - 2][2] == "AS" else 1
        break
    item = toks[lo:hi]
    if not item:
        return None
    top = [i for i in range(lo, hi) if not any(a < i < pair[a] for a in range(lo, i)
                                               if toks[a][1] == "(" and a in pair)]
    if any(toks[i][1] == "||" for i in top):
        return "character"
    if len(item) == 1:
        kind, _, word = item[0]
        if kind == "string":
            return "character"
        if kind == "number":
            return "numeric"
        if kind == "marker":
            return MARKER_GROUPS.get(binds.get(item[0][1][1:].lower()))
        if word in ("SYSDATE", "SYSTIMESTAMP", "CURRENT_DATE", "CURRENT_TIMESTAMP"):
            return "datetime"
        if word == "ROWNUM":
            return "numeric"
        return None
    if len(item) == 2 and item[0][1] == "-" and item[1][0] == "number":
        return "numeric"
    if item[-1][2] in ("NEXTVAL", "CURRVAL") and len(item) >= 3 and item[-2][1] == ".":
        return "numeric"
    d = describe(toks, pair, lo, hi, binds)
    if d[0] == "cast":
        if CHARACTER_TYPES.match(d[1]):
            return "character"
        if re.match(r"^(NUMERIC|INTEGER|INT|SMALLINT|FLOAT|REAL|DOUBLE|BINARY_)", d[1]):
            return "numeric"
        if re.match(r"^(DATE|TIMESTAMP)", d[1]):
            return "datetime"
        return None
    if item[0][0] == "word" and len(item) >= 3 and item[1][1] == "(" and (lo + 1) in pair \
            and pair[lo + 1] == hi - 1:
        name = item[0][2]
        if name in CHARACTER_FUNCTIONS:
            return "character"
        if name in NUMERIC_FUNCTIONS:
            return "numeric"
        if name in DATETIME_FUNCTIONS:
            return "datetime"
    return None


def set_group_findings(toks, pair, lo, hi, binds):
    """A column of a set operation whose branches give values of two data type groups."""
    branches = split_at(toks, pair, lo, hi, set_operator)
    if len(branches) < 2:
        return []
    rows = []
    for start, end, _ in branches:
        found = select_list(toks, pair, start, end)
        if found is None:
            return []
        rows.append([(a, b) for a, b, _ in split_at(toks, pair, found[0], found[1], comma)])
    if any(len(r) != len(rows[0]) for r in rows):
        return []
    out = []
    for column in range(len(rows[0])):
        groups = [type_group(toks, pair, a, b, binds) for a, b in (r[column] for r in rows)]
        known = [(n, g) for n, g in enumerate(groups) if g]
        if len({g for _, g in known}) > 1:
            first = known[0]
            other = next((n, g) for n, g in known if g != first[1])
            out.append(f"a set operation whose column {column + 1} is {first[1]} in row "
                       f"{first[0] + 1} and {other[1]} in row {other[0] + 1}: Oracle converts "
                       "across no data type group there (ORA-01790)")
    return out


def set_type_findings(toks, pair, binds):
    out = set_group_findings(toks, pair, 0, len(toks), binds)
    for i in sorted(k for k, v in pair.items() if toks[k][1] == "(" and v > k):
        out += set_group_findings(toks, pair, i + 1, pair[i], binds)
    return out


# --- LOB columns where Oracle takes none (ORA-00932, ORA-00932 / ORA-22848) --------------------

def operand_of_comparison(toks, pair, lo, hi, i, assigned):
    """Whether the column reference ending at i stands beside a comparison (=, <>, <, >, IN,
    BETWEEN, ANY/ALL), not an assignment of a SET list."""
    start = i
    while start >= lo + 2 and toks[start - 1][1] == "." and toks[start - 2][0] in ("word", "quoted"):
        start -= 2
    before = toks[start - 1] if start > lo else None
    after = toks[i + 1] if i + 1 < hi else None
    if before and before[1] in COMPARISONS:
        return True
    if after and after[1] in COMPARISONS and (i + 1) not in assigned:
        return True
    if after and after[2] in ("IN", "BETWEEN"):
        return True
    if after and after[2] == "NOT" and i + 2 < hi and toks[i + 2][2] in ("IN", "BETWEEN"):
        return True
    return False


def lob_findings(toks, pair, parent, blocks, lo, hi, kind):
    lobs = schema()["lobs"]
    if not lobs:
        return []
    setl = set_list(toks, pair, lo, hi, kind)
    assigned = set()
    if setl:
        for a, b, _ in split_at(toks, pair, *setl, comma):
            eq = next((k for k in range(a, b) if toks[k][1] == "="), None)
            if eq is not None:
                assigned.add(eq)
    out = []

    def lob_at(i):
        if ident(toks[i]) not in lobs or toks[i][0] not in ("word", "quoted"):
            return False
        return not (i + 1 < len(toks) and toks[i + 1][1] in ("(", "."))

    for i in range(lo, hi):
        if lob_at(i) and kind != "plsql" and operand_of_comparison(toks, pair, lo, hi, i, assigned):
            out.append(f"{toks[i][1]}, a LOB column, in a comparison: Oracle compares no LOB "
                       "(ORA-00932)")
    for b in blocks:
        if not lo <= b.select < hi:
            continue
        places = []
        if b.distinct:
            places += [("the select list of a SELECT DISTINCT", a, z)
                       for a, z, _ in split_at(toks, pair, *b.items, comma)]
        for clause, what in (("GROUP", "GROUP BY"), ("ORDER", "ORDER BY")):
            if clause in b.clauses:
                places += [(what, a, z) for a, z, _ in split_at(toks, pair, *b.clauses[clause], comma)]
        if b.set_operation and not b.distinct:
            o = b.scope
            s_lo, s_hi = (o + 1, pair[o]) if o is not None else (0, len(toks))
            ops = [norm(toks, k, k + set_operator(toks, k)) for k in range(s_lo, s_hi)
                   if set_operator(toks, k) and top_level(parent, s_lo, k)
                   and (parent[k] == (o if o is not None else None))]
            if any(op != "UNION ALL" for op in ops):
                places += [("a branch of a UNION, INTERSECT or MINUS", a, z)
                           for a, z, _ in split_at(toks, pair, *b.items, comma)]
        for what, a, z in places:
            # The value itself, or the value with its alias.
            core = [k for k in range(a, z) if lob_at(k)]
            if core and (z - a <= 3 or (z - a <= 5 and toks[z - 2][2] == "AS")) \
                    and not any(toks[k][1] == "(" for k in range(a, z)):
                out.append(f"{toks[core[0]][1]}, a LOB column, in {what}: Oracle takes no LOB "
                           "there (ORA-00932)")
    return out


# --- A text Oracle reads as NULL ------------------------------------------------------------------

def empty_text_findings(toks, pair, lo, hi, kind, binds):
    """'' compared (Oracle's '' is NULL: the comparison is never true), and a marker bound to an
    empty text where a comparison, a test of NULL or a NOT NULL column meets it."""
    out = []
    setl = set_list(toks, pair, lo, hi, kind)
    assigned = set()
    if setl:
        for a, b, _ in split_at(toks, pair, *setl, comma):
            eq = next((k for k in range(a, b) if toks[k][1] == "="), None)
            if eq is not None:
                assigned.add(eq)
    empty = {m for m, k in binds.items() if k == "empty text"}
    for i in range(lo, hi):
        t = toks[i]
        is_empty_literal = t[0] == "string" and t[1] == "''"
        is_empty_marker = t[0] == "marker" and t[1][1:].lower() in empty
        if not (is_empty_literal or is_empty_marker):
            continue
        before = toks[i - 1] if i > lo else None
        after = toks[i + 1] if i + 1 < hi else None
        compared = (before and before[1] in COMPARISONS and (i - 1) not in assigned) \
            or (after and after[1] in COMPARISONS) \
            or (before and before[2] in ("LIKE", "BETWEEN")) \
            or (after and after[2] in ("LIKE", "BETWEEN", "IN")) \
            or (parent_in_list(toks, pair, lo, i))
        tested = after and after[2] == "IS"
        what = "''" if is_empty_literal else f"{t[1]}, bound to an empty text,"
        if compared:
            out.append(f"{what} in a comparison: Oracle takes an empty text for NULL, and the "
                       "comparison is never true there (rows PostgreSQL finds are dropped)")
        elif tested and is_empty_marker:
            out.append(f"{what} tested for NULL: Oracle takes an empty text for NULL, "
                       "PostgreSQL does not")
    if empty:
        out += empty_not_null_findings(toks, pair, lo, hi, kind, empty)
    return out


def parent_in_list(toks, pair, lo, i):
    """Whether toks[i] is an item of an IN (...) list."""
    for o, c in pair.items():
        if o < i < c and toks[o][1] == "(" and o >= lo + 1 and toks[o - 1][2] == "IN" \
                and not is_subquery(toks, pair, o):
            inner = [k for k in range(o + 1, c) if not any(a < k < pair[a] for a in range(o + 1, k)
                                                           if toks[a][1] == "(" and a in pair)]
            if i in inner:
                return True
    return False


def empty_not_null_findings(toks, pair, lo, hi, kind, empty):
    """A marker bound to an empty text put in a NOT NULL column (ORA-01400 on Oracle)."""
    not_null = schema()["not_null"]
    out = []
    targets = []
    for i in range(lo, hi - 1):
        if toks[i][2] in ("INTO", "UPDATE") and toks[i + 1][0] in ("word", "quoted"):
            j = i + 1
            while j + 2 < hi and toks[j + 1][1] == ".":
                j += 2
            targets.append((i, ident(toks[j])))
    for at, table in targets:
        kind_here = toks[at][2]
        if kind_here == "INTO" and at + 2 < hi:
            # INSERT INTO t (cols) VALUES (vals): each column with its value.
            o = next((k for k in range(at + 1, min(hi, at + 6)) if toks[k][1] == "("), None)
            if o is None or o not in pair:
                continue
            cols = [ident(toks[a]) for a, b, _ in split_at(toks, pair, o + 1, pair[o], comma)
                    if b - a == 1]
            v = pair[o] + 1
            if v + 1 < hi and toks[v][2] == "VALUES" and toks[v + 1][1] == "(" and (v + 1) in pair:
                vals = split_at(toks, pair, v + 2, pair[v + 1], comma)
                for column, (a, b, _) in zip(cols, vals):
                    if b - a == 1 and toks[a][0] == "marker" and toks[a][1][1:].lower() in empty \
                            and (table, column) in not_null:
                        out.append(f"{toks[a][1]}, bound to an empty text, put in "
                                   f"{table}.{column}, which is NOT NULL: Oracle takes an empty "
                                   "text for NULL and refuses the row (ORA-01400)")
    setl = set_list(toks, pair, lo, hi, kind)
    if setl and targets:
        table = targets[0][1]
        for column, a, b in assignments(toks, pair, *setl):
            if b - a == 1 and toks[a][0] == "marker" and toks[a][1][1:].lower() in empty \
                    and (table, column.strip('"')) in not_null:
                out.append(f"{toks[a][1]}, bound to an empty text, set to {table}.{column}, "
                           "which is NOT NULL: Oracle takes an empty text for NULL and refuses "
                           "it (ORA-01407)")
    return out


# --- The host's transaction is the host's ----------------------------------------------------------

# Statements that end the transaction or that Oracle commits around (the reference's DDL).
DDL_WORDS = {"CREATE", "ALTER", "DROP", "TRUNCATE", "GRANT", "REVOKE", "RENAME", "COMMENT",
             "ANALYZE", "AUDIT", "NOAUDIT", "PURGE", "FLASHBACK", "ASSOCIATE", "DISASSOCIATE"}
# The unit of work's own savepoints (db::UnitOfWork, platform/db/Database.cpp).
OWN_SAVEPOINT = re.compile(r"VK_UNIDADE_\d+$")


def transaction_findings(toks, lo, hi, kind, in_block):
    """A COMMIT, a ROLLBACK but to the library's own savepoint, DDL or TRUNCATE (which Oracle
    commits before and after) in a statement or in a block; and in a block, the same in an
    EXECUTE IMMEDIATE's text."""
    if lo >= hi:
        return []
    word = toks[lo][2]
    out = []

    def judge(words, where):
        if not words:
            return
        first = words[0]
        if first == "COMMIT":
            out.append(f"COMMIT {where}: it commits the host's open transaction, which the "
                       "library must leave as it found it")
        elif first == "ROLLBACK":
            to = [w for w in words[1:4] if w not in ("WORK", "TO", "SAVEPOINT")]
            if not (len(words) >= 2 and "TO" in words[1:3] and to and OWN_SAVEPOINT.match(to[0])):
                out.append(f"ROLLBACK {where}, to no savepoint of the library's own unit of "
                           "work: it undoes the host's open transaction")
        elif first == "SET" and len(words) > 1 and words[1] == "TRANSACTION":
            out.append(f"SET TRANSACTION {where}: the host's transaction is the host's")
        elif first in DDL_WORDS and not (first == "ALTER" and len(words) > 1
                                         and words[1] in ("SESSION", "SYSTEM")):
            out.append(f"{first} {where}: Oracle commits the current transaction before and "
                       "after every DDL statement, the host's open one with it")

    judge([t[2] for t in toks[lo:lo + 4]], "in a library block" if in_block
          else "in a library statement")
    if kind == "plsql":
        for i in range(lo, hi - 1):
            if toks[i][2] == "EXECUTE" and toks[i + 1][2] == "IMMEDIATE":
                arg = toks[i + 2] if i + 2 < hi else None
                if arg and arg[0] == "string":
                    inner = tokens(arg[1][1:-1].replace("''", "'"))
                    judge([t[2] for t in inner[:4]], "in a block's EXECUTE IMMEDIATE")
                else:
                    out.append("an EXECUTE IMMEDIATE of a text the statement does not show: it "
                               "may commit the host's transaction (DDL)")
    return out


# --- ORA-01795: at most 1,000 expressions in a list ------------------------------------------------

LIST_MOST = 1000


def list_findings(toks, pair):
    out = []
    for o, c in pair.items():
        if toks[o][1] != "(" or c < o or o == 0 or toks[o - 1][2] != "IN" or is_subquery(toks, pair, o):
            continue
        items = split_at(toks, pair, o + 1, c, comma)
        if len(items) > LIST_MOST:
            out.append(f"an IN list of {len(items)} values: Oracle takes at most {LIST_MOST} "
                       "(ORA-01795); a list that can grow goes in chunks")
    return out


# --- Boolean literals --------------------------------------------------------------------------------

def boolean_literal_findings(toks):
    return [f"the literal {t[1]}: Oracle's SQL has no boolean values before 23ai, and no library "
            "text holds one (a PL/SQL BOOLEAN cannot meet SQL there either)"
            for t in toks if t[0] == "word" and t[2] in ("TRUE", "FALSE")][:1]


def semantic_findings(text, binds=None):
    """Why Oracle would refuse the statement although its grammar takes it, or would read it
    otherwise than PostgreSQL: [] when it would not. `binds`: the kind of value bound to each
    marker, as the record holds it (an "empty text" among them), where the text ran."""
    binds = binds or {}
    toks = tokens(text)
    pair = partners(toks)
    parent = parents(toks, pair)
    blocks = blocks_of(toks, pair, parent)
    out = name_findings(toks) + hint_findings(text, toks, pair) + boolean_literal_findings(toks)
    out += list_findings(toks, pair) + set_type_findings(toks, pair, binds)
    for lo, hi, kind in statements(toks, pair, parent):
        inside = [b for b in blocks if lo <= b.select < hi]
        out += sequence_findings(toks, pair, parent, inside, lo, hi, kind)
        if kind == "merge":
            out += merge_findings(toks, pair, parent, inside, lo, hi)
        if kind != "plsql":
            out += boolean_findings(toks, pair, parent, inside, lo, hi, kind)
        out += grouping_findings(toks, pair, parent, inside, lo, hi)
        out += lob_findings(toks, pair, parent, inside, lo, hi, kind)
        out += empty_text_findings(toks, pair, lo, hi, kind, binds)
        out += transaction_findings(toks, lo, hi, kind, toks[0][2] in ("BEGIN", "DECLARE"))
    return list(dict.fromkeys(out))


SELF_TEST = [
    ("a row source cast in every row", False,
     "SELECT CAST(:a0 AS VARCHAR(10)) AS a, :k0 AS k FROM DUAL UNION ALL "
     "SELECT CAST(:a1 AS VARCHAR(10)), :k1 FROM DUAL", {"a0": "text", "a1": "text"}),
    ("a row source cast in its first row only", True,
     "INSERT INTO t (a) SELECT x.a FROM (SELECT CAST(:a0 AS VARCHAR(10)) AS a FROM DUAL "
     "UNION ALL SELECT :a1 FROM DUAL) x", {"a0": "text", "a1": "text"}),
    ("rows cast to two types", True,
     "SELECT CAST(:a0 AS NUMERIC(15)) a FROM DUAL UNION ALL SELECT CAST(:a1 AS VARCHAR(10)) "
     "FROM DUAL", {}),
    ("VARCHAR2 and VARCHAR of one length", False,
     "SELECT CAST(:a0 AS VARCHAR2(10)) a FROM DUAL UNION SELECT CAST(:a1 AS VARCHAR(10)) FROM DUAL",
     {}),
    ("bare markers of one kind", False,
     "SELECT :p0 AS placa FROM DUAL UNION ALL SELECT :p1 FROM DUAL", {"p0": "text", "p1": "text"}),
    ("a number bound where the other rows hold text", True,
     "SELECT :p0 AS placa FROM DUAL UNION ALL SELECT :p1 FROM DUAL", {"p0": "text", "p1": "number"}),
    ("rows of two widths", True, "SELECT 1 a, 2 b FROM DUAL UNION SELECT 1 FROM DUAL", {}),
    ("a union inside a MERGE's source", True,
     "MERGE INTO t USING (SELECT CAST(:k0 AS NUMERIC(15)) k FROM DUAL UNION ALL SELECT :k1 "
     "FROM DUAL) x ON (t.k = x.k) WHEN MATCHED THEN UPDATE SET a = 1", {"k0": "number", "k1": "number"}),
    ("subqueries in a row leave the row's own columns alone", False,
     "SELECT (SELECT CAST(:a AS VARCHAR(5)) FROM DUAL) v FROM DUAL UNION ALL "
     "SELECT (SELECT :b FROM DUAL) FROM DUAL", {"a": "text", "b": "text"}),
    ("a CASE with a cast and a bare text marker", True,
     "SELECT CASE WHEN a = 1 THEN CAST(:x AS VARCHAR(10)) ELSE :y END v FROM t",
     {"x": "text", "y": "text"}),
    ("a CASE with a marker in its condition only", False,
     "SELECT CASE WHEN a = :n THEN CAST(b AS VARCHAR(10)) ELSE 'x' END v FROM t", {"n": "number"}),
    ("a simple CASE comparing a cast with a marker", True,
     "SELECT CASE CAST(c AS VARCHAR(3)) WHEN :s THEN 1 ELSE 0 END v FROM t", {"s": "text"}),
    ("a nested CASE is its own", False,
     "SELECT CASE WHEN a = 1 THEN CASE WHEN b = 2 THEN :y ELSE :z END ELSE CAST(c AS VARCHAR(9)) "
     "END v FROM t", {"y": "text", "z": "text"}),
    ("COALESCE of a cast and a text marker", True,
     "SELECT COALESCE(CAST(a AS VARCHAR(20)), :padrao) v FROM t", {"padrao": "text"}),
    ("NVL of a cast to a number and a number", False,
     "SELECT NVL(CAST(a AS NUMERIC(15)), :zero) v FROM t", {"zero": "number"}),
    ("DECODE's results mixing", True,
     "SELECT DECODE(a, 1, CAST(b AS CHAR(1)), :outro) v FROM t", {"outro": "text"}),
    ("DECODE's search values apart from its results", False,
     "SELECT DECODE(a, :um, CAST(b AS CHAR(1)), 'N') v FROM t", {"um": "number"}),
]


# --- The rules' own tables ----------------------------------------------------------------------
#
# (rule, label, refused by Oracle, text): each of Oracle's refusals above, in the forms it refuses
# and in the nearest forms it takes (the library's own among them).
_MERGE = "MERGE INTO t USING (SELECT DISTINCT x.k FROM x) s ON (t.k = s.k) WHEN MATCHED THEN UPDATE SET "
SEMANTIC_CASES = [
    # Sequence values (ORA-02287)
    ("sequence", "in a SELECT with DISTINCT", True, "SELECT DISTINCT s.NEXTVAL FROM t"),
    ("sequence", "in an INSERT's SELECT with DISTINCT", True,
     "INSERT INTO t (a, b) SELECT DISTINCT s.NEXTVAL, x.b FROM x"),
    ("sequence", "in a SELECT with GROUP BY", True, "SELECT s.NEXTVAL, a FROM t GROUP BY a"),
    ("sequence", "in a SELECT with ORDER BY", True, "SELECT s.NEXTVAL, a FROM t ORDER BY a"),
    ("sequence", "in a branch of a UNION ALL", True,
     "SELECT s.NEXTVAL n FROM DUAL UNION ALL SELECT s.NEXTVAL FROM DUAL"),
    ("sequence", "in a branch of a MINUS", True,
     "SELECT a FROM t MINUS SELECT s.CURRVAL FROM DUAL"),
    ("sequence", "in the WHERE of a SELECT", True, "SELECT a FROM t WHERE id = s.CURRVAL"),
    ("sequence", "in a subquery of a SELECT", True, "SELECT a, (SELECT s.NEXTVAL FROM DUAL) n FROM t"),
    ("sequence", "in an inline view's query", True, "SELECT v.n FROM (SELECT s.NEXTVAL n FROM DUAL) v"),
    ("sequence", "in a subquery of an UPDATE", True,
     "UPDATE t SET a = (SELECT s.NEXTVAL FROM DUAL) WHERE id = 1"),
    ("sequence", "in a DELETE", True, "DELETE FROM t WHERE id = s.CURRVAL"),
    ("sequence", "in a CASE's condition of a WHERE", True,
     "SELECT a FROM t WHERE CASE WHEN a = s.CURRVAL THEN 1 ELSE 0 END = 1"),
    ("sequence", "in a SELECT with FETCH FIRST", True, "SELECT s.NEXTVAL FROM t FETCH FIRST 1 ROWS ONLY"),
    ("sequence", "in a SELECT with OFFSET", True, "SELECT s.NEXTVAL, a FROM t OFFSET 1 ROWS"),
    ("sequence", "around an inline view with FETCH FIRST", False,
     "SELECT s.NEXTVAL n FROM (SELECT a FROM t FETCH FIRST 1 ROWS ONLY) x"),
    ("sequence", "in a SELECT's select list", False, "SELECT s.NEXTVAL FROM DUAL"),
    ("sequence", "in an INSERT's VALUES", False, "INSERT INTO t (a, b) VALUES (s.NEXTVAL, :b)"),
    ("sequence", "in an UPDATE's SET", False, "UPDATE t SET a = s.NEXTVAL WHERE id = :id"),
    ("sequence", "in an INSERT's SELECT over an inline view with DISTINCT", False,
     "INSERT INTO t (a, b) SELECT s.NEXTVAL, v.b FROM (SELECT DISTINCT x.b FROM x) v"),
    ("sequence", "over an inline view of a UNION ALL", False,
     "SELECT s.NEXTVAL AS n FROM (SELECT 1 AS n FROM DUAL UNION ALL SELECT 1 FROM DUAL) x"),
    ("sequence", "in an INSERT's SELECT whose WHERE has a subquery", False,
     "INSERT INTO t (a, b) SELECT s.NEXTVAL, p.b FROM p WHERE p.k IN (SELECT c.n FROM c WHERE c.k = 7)"),
    ("sequence", "in a PL/SQL assignment", False, "BEGIN :n := s.NEXTVAL; END;"),
    ("sequence", "in a MERGE's insert", False,
     "MERGE INTO t USING (SELECT :k k FROM DUAL) x ON (t.k = x.k) "
     "WHEN NOT MATCHED THEN INSERT (id, k) VALUES (s.NEXTVAL, x.k)"),
    # A MERGE's SET and its ON (ORA-38104)
    ("merge-on", "setting the ON's column", True, _MERGE + "k = 2"),
    ("merge-on", "setting it qualified", True, _MERGE + "t.k = 2"),
    ("merge-on", "setting a bare name the ON compares", True,
     "MERGE INTO t USING (SELECT :k k2 FROM DUAL) s ON (k = s.k2) WHEN MATCHED THEN UPDATE SET k = 1"),
    ("merge-on", "setting one of two ON columns", True,
     "MERGE INTO t USING (SELECT :k k FROM DUAL) s ON (t.k = s.k AND t.e IN (1, 2)) "
     "WHEN MATCHED THEN UPDATE SET e = 3"),
    ("merge-on", "setting the ON's column quoted", True, _MERGE + '"K" = 2'),
    ("merge-on", "setting it quoted, qualified, in lower case", True, _MERGE + 't."k" = 2'),
    ("merge-on", "setting it where the ON quotes it", True,
     'MERGE INTO t T USING (SELECT DISTINCT x.k FROM x) s ON ("T"."K" = s.k) '
     "WHEN MATCHED THEN UPDATE SET k = 1"),
    ("merge-on", "setting it in upper case where the ON has lower", True,
     "MERGE INTO t USING (SELECT DISTINCT x.k FROM x) s ON (t.k = s.k) "
     "WHEN MATCHED THEN UPDATE SET T.K = 1"),
    ("merge-on", "setting another column", False, _MERGE + "a = 2, b = s.k"),
    ("merge-on", "setting another column quoted", False, _MERGE + '"A" = 2'),
    ("merge-on", "setting a column only a subquery of the ON names", False,
     "MERGE INTO t USING (SELECT :k k FROM DUAL) s ON (t.k = s.k AND EXISTS "
     "(SELECT 1 FROM y WHERE y.a = s.k)) WHEN MATCHED THEN UPDATE SET a = 1"),
    # A MERGE's source repeating a key (ORA-30926)
    ("merge-source", "a query neither DISTINCT nor grouped", True,
     "MERGE INTO t USING (SELECT x.k FROM x) s ON (t.k = s.k) WHEN MATCHED THEN UPDATE SET a = 1"),
    ("merge-source", "a table", True,
     "MERGE INTO t USING x s ON (t.k = s.k) WHEN MATCHED THEN UPDATE SET a = 1"),
    ("merge-source", "DISTINCT over more than the keys", True,
     "MERGE INTO t USING (SELECT DISTINCT x.k, x.v FROM x) s ON (t.k = s.k) "
     "WHEN MATCHED THEN UPDATE SET a = s.v"),
    ("merge-source", "grouped by another column", True,
     "MERGE INTO t USING (SELECT x.v, MAX(x.k) k FROM x GROUP BY x.v) s ON (t.k = s.k) "
     "WHEN MATCHED THEN UPDATE SET a = s.v"),
    ("merge-source", "a UNION ALL of two tables", True,
     "MERGE INTO t USING (SELECT x.k FROM x UNION ALL SELECT y.k FROM y) s ON (t.k = s.k) "
     "WHEN MATCHED THEN UPDATE SET a = 1"),
    ("merge-source", "DISTINCT over the keys", False, _MERGE + "a = 1"),
    ("merge-source", "grouped by the keys", False,
     "MERGE INTO t USING (SELECT x.k, MAX(x.v) v FROM x GROUP BY x.k) s ON (t.k = s.k) "
     "WHEN MATCHED THEN UPDATE SET a = s.v"),
    ("merge-source", "one row", False,
     "MERGE INTO t USING (SELECT :k k, :v v FROM DUAL) s ON (t.k = s.k) "
     "WHEN MATCHED THEN UPDATE SET a = s.v"),
    ("merge-source", "the caller's rows, whatever keys they hold", True,
     "MERGE INTO t USING (SELECT :k0 k FROM DUAL UNION ALL SELECT :k1 FROM DUAL) s "
     "ON (t.k = s.k) WHEN MATCHED THEN UPDATE SET a = 1"),
    ("merge-source", "the caller's rows grouped by the key", False,
     "MERGE INTO t USING (SELECT r.k AS k, MAX(r.v) AS v FROM (SELECT :k0 AS k, :v0 AS v FROM DUAL "
     "UNION ALL SELECT :k1, :v1 FROM DUAL) r GROUP BY r.k) s ON (t.k = s.k AND t.k IN (:k0, :k1)) "
     "WHEN MATCHED THEN UPDATE SET a = s.v"),
    # A condition where Oracle expects a value, and a value where it expects a condition
    ("boolean", "a condition added to a MERGE's SET", True,
     _MERGE + "a = :a, b = :b AND t.s = 'P'"),
    ("boolean", "a condition added to an UPDATE's SET", True,
     "UPDATE t SET a = :x AND s = 'P' WHERE k = 1"),
    ("boolean", "a comparison in a select list", True, "SELECT a = 1 AS f FROM t"),
    ("boolean", "IS NULL in a VALUES list", True, "INSERT INTO t (f) VALUES (:a IS NULL)"),
    ("boolean", "a comparison as a function's argument", True, "SELECT COALESCE(a > 1, b) c FROM t"),
    ("boolean", "a comparison as a CASE's result", True,
     "SELECT CASE WHEN a = 1 THEN b > 2 ELSE NULL END c FROM t"),
    ("boolean", "a column as a WHERE", True, "SELECT a FROM t WHERE ativo"),
    ("boolean", "a column beside a condition", True, "SELECT a FROM t WHERE b = 1 AND ativo"),
    ("boolean", "TRUE as a join's condition", True, "SELECT a FROM t JOIN u ON TRUE"),
    ("boolean", "a column as a CASE's WHEN", True, "SELECT CASE WHEN ativo THEN 1 END c FROM t"),
    ("boolean", "a column as a MERGE's WHERE", True, _MERGE + "a = 1 WHERE t.ativo"),
    ("boolean", "a MERGE's own WHERE", False, _MERGE + "a = :a, b = :b WHERE t.s = 'P'"),
    ("boolean", "a CASE giving values", False, "SELECT CASE WHEN a = 1 THEN 'S' ELSE 'N' END f FROM t"),
    ("boolean", "conditions in a WHERE", False,
     "UPDATE t SET a = :x WHERE b = 'P' AND c IS NULL AND d BETWEEN 1 AND 2 AND NOT (e = 1 OR f LIKE 'x%')"),
    ("boolean", "EXISTS and REGEXP_LIKE", False,
     "SELECT a FROM t WHERE EXISTS (SELECT 1 FROM u WHERE u.a = t.a) AND REGEXP_LIKE(a, '^x')"),
    ("boolean", "a CASE's value compared", False,
     "SELECT a FROM t WHERE CASE WHEN a = 1 THEN 1 ELSE 0 END = 1"),
    # GROUP BY
    ("group", "a column outside the groups", True, "SELECT a, b FROM t GROUP BY a"),
    ("group", "an alias of the select list", True, "SELECT t.a AS x, COUNT(*) n FROM t GROUP BY x"),
    ("group", "a place's number", True, "SELECT a, COUNT(*) n FROM t GROUP BY 1"),
    ("group", "a scalar subquery", True,
     "SELECT COUNT(*) n FROM t GROUP BY (SELECT MAX(u.a) FROM u)"),
    ("group", "a HAVING on a column outside the groups", True,
     "SELECT a FROM t GROUP BY a HAVING MIN(b) = 1 AND c = 2"),
    ("group", "columns grouped", False, "SELECT t.a, COUNT(*) n FROM t GROUP BY t.a"),
    ("group", "a HAVING of aggregates", False,
     "SELECT U.NUMERO FROM u U GROUP BY U.NUMERO HAVING MIN(U.NOVO) = 1"),
    ("group", "a cast of a grouped column", False,
     "SELECT CAST(a AS VARCHAR(5)) v, SUM(b) s FROM t GROUP BY a"),
    ("group", "a grouped expression", False,
     "SELECT COALESCE(a, b) c, COUNT(*) n FROM t GROUP BY COALESCE(a, b)"),
    # One data type group per column of a set operation (ORA-01790)
    ("set-types", "a number and a text literal", True,
     "SELECT 1 AS n FROM DUAL UNION ALL SELECT 'x' FROM DUAL"),
    ("set-types", "a text marker and a number", True,
     "SELECT :a0 AS a FROM DUAL UNION ALL SELECT 2 FROM DUAL", {"a0": "text"}),
    ("set-types", "a date and a number", True, "SELECT SYSDATE d FROM DUAL UNION SELECT 1 FROM DUAL"),
    ("set-types", "a number and TO_CHAR", True,
     "SELECT a FROM (SELECT 1 a FROM DUAL MINUS SELECT TO_CHAR(2) FROM DUAL) x"),
    ("set-types", "numbers", False, "SELECT 1 AS n FROM DUAL UNION ALL SELECT -2 FROM DUAL"),
    ("set-types", "texts", False, "SELECT 'a' AS s FROM DUAL UNION ALL SELECT TO_CHAR(2) FROM DUAL"),
    ("set-types", "a NULL beside a text", False,
     "SELECT NULL AS s FROM DUAL UNION ALL SELECT 'x' FROM DUAL"),
    ("set-types", "an empty text marker beside a text", False,
     "SELECT :a0 AS a FROM DUAL UNION ALL SELECT 'x' FROM DUAL", {"a0": "empty text"}),
    # LOB columns (ORA-00932)
    ("lob", "compared", True,
     "SELECT r.sequencial_romaneio FROM velka_ven.romaneio r WHERE r.polyline_roteirizador = :p"),
    ("lob", "in an IN", True, "SELECT a FROM velka_fin.ocorrencia_cliente WHERE arquivo IN (:a, :b)"),
    ("lob", "in a SELECT DISTINCT", True, "SELECT DISTINCT polyline_roteirizador FROM velka_ven.romaneio"),
    ("lob", "in GROUP BY", True,
     "SELECT json_envio FROM velka_mat.integracao_log GROUP BY json_envio"),
    ("lob", "in ORDER BY", True, "SELECT arquivo FROM velka_fin.ocorrencia_cliente ORDER BY arquivo"),
    ("lob", "in a UNION", True, "SELECT arquivo FROM a UNION SELECT arquivo FROM b"),
    ("lob", "in a UNION ALL", False, "SELECT arquivo FROM a UNION ALL SELECT arquivo FROM b"),
    ("lob", "set", False,
     "UPDATE velka_ven.romaneio SET polyline_roteirizador = :p WHERE sequencial_romaneio = :s"),
    ("lob", "tested for NULL", False,
     "SELECT 1 FROM velka_ven.romaneio WHERE polyline_roteirizador IS NULL"),
    ("lob", "its length compared", False,
     "SELECT a FROM velka_fin.ocorrencia_cliente WHERE DBMS_LOB.GETLENGTH(arquivo) > 0"),
    # A text Oracle reads as NULL
    ("empty", "'' compared", True, "SELECT a FROM t WHERE b = ''"),
    ("empty", "'' compared from the left", True, "SELECT a FROM t WHERE '' <> b"),
    ("empty", "'' in an IN list", True, "SELECT a FROM t WHERE b IN ('', 'x')"),
    ("empty", "an empty text bound and compared", True, "SELECT a FROM t WHERE b = :b",
     {"b": "empty text"}),
    ("empty", "an empty text bound and tested for NULL", True,
     "SELECT a FROM t WHERE (:b IS NULL OR c LIKE :b)", {"b": "empty text"}),
    ("empty", "an empty text put in a NOT NULL column", True,
     "INSERT INTO velka.cache_cadastro (cnpj, uf, xml, data) VALUES (:cnpj, :uf, :xml, SYSDATE)",
     {"cnpj": "empty text"}),
    ("empty", "an empty text set to a NOT NULL column", True,
     "UPDATE velka.cache_cadastro SET uf = :uf WHERE cnpj = :c", {"uf": "empty text", "c": "text"}),
    ("empty", "a search dialog's comparison with nothing typed", True,
     'SELECT * FROM (SELECT codigo, nome FROM sd_cliente) T WHERE "nome" = :VALOR_PESQUISA',
     {"valor_pesquisa": "empty text"}),
    ("empty", "the same with NULL bound", False,
     'SELECT * FROM (SELECT codigo, nome FROM sd_cliente) T WHERE "nome" = :VALOR_PESQUISA',
     {"valor_pesquisa": "text"}),
    ("empty", "a text bound and compared", False, "SELECT a FROM t WHERE b = :b", {"b": "text"}),
    ("empty", "NULLIF and COALESCE with ''", False,
     "SELECT NULLIF(a, '') v, COALESCE(b, '') || c w FROM t"),
    ("empty", "an empty text put in a column that takes NULL", False,
     "INSERT INTO velka.cache_cadastro (cnpj, uf, xml, data) VALUES (:cnpj, :uf, :xml, SYSDATE)",
     {"xml": "empty text"}),
    ("empty", "'' set to a column", False, "UPDATE t SET a = '' WHERE k = 1"),
    # The host's transaction
    ("transaction", "COMMIT in a block", True, "BEGIN DELETE FROM t WHERE k = :k; COMMIT; END;"),
    ("transaction", "ROLLBACK in a block", True, "BEGIN UPDATE t SET a = 1; ROLLBACK; END;"),
    ("transaction", "COMMIT", True, "COMMIT"),
    ("transaction", "ROLLBACK to another savepoint", True, "ROLLBACK TO SAVEPOINT outro"),
    ("transaction", "TRUNCATE", True, "TRUNCATE TABLE velka.clausula_in"),
    ("transaction", "DDL", True, "CREATE TABLE velka.x (a NUMBER)"),
    ("transaction", "TRUNCATE through EXECUTE IMMEDIATE", True,
     "BEGIN EXECUTE IMMEDIATE 'TRUNCATE TABLE velka.clausula_in'; END;"),
    ("transaction", "an EXECUTE IMMEDIATE of a text it does not show", True,
     "BEGIN EXECUTE IMMEDIATE v_sql; END;"),
    ("transaction", "the unit of work's savepoint", False, "SAVEPOINT VK_UNIDADE_1"),
    ("transaction", "a rollback to it", False, "ROLLBACK TO SAVEPOINT VK_UNIDADE_2"),
    ("transaction", "a block of DML", False,
     "BEGIN DELETE FROM t WHERE k = :k; INSERT INTO t (k) VALUES (:k); END;"),
    ("transaction", "ALTER SESSION", False, "ALTER SESSION SET NLS_DATE_FORMAT = 'DD/MM/YYYY'"),
    # At most 1,000 expressions in a list (ORA-01795)
    ("list", "1,001 values", True,
     "SELECT a FROM t WHERE k IN (" + ", ".join(f":k{i}" for i in range(1001)) + ")"),
    ("list", "1,000 values", False,
     "SELECT a FROM t WHERE k IN (" + ", ".join(f":k{i}" for i in range(1000)) + ")"),
    # Boolean literals
    ("literal", "TRUE compared", True, "SELECT a FROM t WHERE (b = 1) = TRUE"),
    ("literal", "FALSE in a block", True, "BEGIN p(FALSE); END;"),
    ("literal", "TRUE as a text", False, "SELECT 'TRUE' v, a \"FALSE\" FROM t"),
    # Names
    ("name", "a name of 31 bytes", True, "SELECT a FROM velka_ven.retorno_roteirizador_inconsiste"),
    ("name", "a name of 30 bytes", False, "SELECT a FROM velka_ven.retorno_roteirizador_inconsist"),
    # Hints
    ("hint", "LEADING naming a view without NO_MERGE", True,
     "MERGE /*+ LEADING(K) USE_NL(T) */ INTO t T USING (SELECT DISTINCT x.k FROM x) K "
     "ON (T.k = K.k) WHEN MATCHED THEN UPDATE SET a = 1"),
    ("hint", "LEADING naming a view kept by NO_MERGE", False,
     "MERGE /*+ NO_MERGE(K) LEADING(K) USE_NL(T) */ INTO t T USING (SELECT DISTINCT x.k FROM x) K "
     "ON (T.k = K.k) WHEN MATCHED THEN UPDATE SET a = 1"),
    ("hint", "LEADING naming a table", False, "SELECT /*+ LEADING(u) */ t.a FROM t JOIN u ON u.k = t.k"),
]


def constant(name, rel, root=ROOT):
    """The text of the library's constant `name` in its file rel."""
    with open(os.path.join(root, rel), encoding="utf-8") as f:
        src = f.read()
    for start, lit, _ in check_sql.literals(src):
        named = re.search(r"\b(\w+)\s*=\s*$", src[max(0, start - 120):start])
        if named and named.group(1) == name:
            return lit
    raise KeyError(f"{rel} has no constant {name}")


def planted_faults(root=ROOT):
    """(label, a statement of the library as Oracle is sent it, the same with a fault that Oracle
    refuses and PostgreSQL runs), each made from the source's own constants as the library fills
    them."""
    book, ret = "routing/plannerfiles/RunBookkeeping.cpp", "routing/returns/RouteImport.cpp"
    pedidos = constant("kPedidosGravados", book, root)
    clientes = constant("kClientesGravados", book, root).replace("%PEDIDOS%", pedidos)
    orders = constant("kInserePedidoIntegracao", book, root).replace(
        "%ID%", "VELKA_VEN.SQ_PEDIDO_INTEGRACAO.NEXTVAL")
    customers = constant("kInsereClienteIntegracao", book, root).replace(
        "%ID%", "VELKA_VEN.SQ_CLIENTE_INTEGRACAO.NEXTVAL")
    numbers = constant("kProximosValores", ret, root).replace("%1", "VELKA_VEN.SQ_ROMANEIO.NEXTVAL")
    branch = numbers.replace("FROM (%2) x", "FROM DUAL")
    links = constant("kVinculaPedidos", ret, root).replace(
        "%4", "SELECT r.pedido AS pedido, MAX(r.romaneio) AS romaneio FROM ("
              "SELECT :pedido0 AS pedido, :romaneio0 AS romaneio FROM DUAL UNION ALL "
              "SELECT :pedido1, :romaneio1 FROM DUAL) r GROUP BY r.pedido") \
        .replace("%5", ":pedido0, :pedido1") \
        .replace("%1", "SYSDATE").replace("%2", "x.romaneio")
    merge = constant("kAtualizaClienteIntegracaoOracle", book, root).replace("%CLIENTES%", clientes)
    pendentes = merge.replace("%REENVIO%", constant("kReenvioOracle", book, root))
    marks = constant("kAtualizaPedidoIntegracaoOracle", book, root).replace("%PEDIDOS%", pedidos)
    return [
        ("the orders' bookkeeping insert, its SELECT made DISTINCT", orders,
         orders.replace("SELECT VELKA_VEN", "SELECT DISTINCT VELKA_VEN")),
        ("the customers' bookkeeping insert, grouped", customers,
         customers + "\n GROUP BY CI.NUMERO"),
        ("an import's numbers, the sequence in each branch of the rows",
         numbers.replace("%2", "SELECT 1 AS n FROM DUAL UNION ALL SELECT 1 FROM DUAL"),
         branch + "\nUNION ALL\n" + branch),
        ("an import's links, setting the order the ON compares", links.replace("%3", ""),
         links.replace("%3", ", sequencial_pedido = x.pedido")),
        ("the customers' MERGE from Pendentes with PostgreSQL's condition in place of its WHERE",
         pendentes, merge.replace("%REENVIO%", constant("kReenvioPostgreSQL", book, root))),
        ("the orders' MERGE, setting the order its ON compares", marks,
         marks + ", SEQUENCIAL_PEDIDO = K.NUMERO"),
    ] + more_planted_faults(root)


def more_planted_faults(root=ROOT):
    """The faults no rule held before: each from the library's own constants, filled as the
    library fills them, with the binds it makes (an empty text where the fault is one)."""
    book, ret = "routing/plannerfiles/RunBookkeeping.cpp", "routing/returns/RouteImport.cpp"
    check = "routing/lookups/U_ConsultaClienteSefazMultiSelecao.cpp"
    sefaz = "routing/lookups/U_SEFAZ.cpp"
    pathfind = "routing/returns/U_ImportacaoPathFindRotas.cpp"
    marks = constant("kAtualizaPedidoIntegracaoOracle", book, root).replace(
        "%PEDIDOS%", constant("kPedidosGravados", book, root))
    ocorrencia = constant("kOcorrencia", check, root).replace(
        "%2", "VELKA_FIN.SQ_OCORRENCIA_CLIENTE.NEXTVAL").replace("%1", "SYSDATE")
    distinct = ocorrencia.replace("VALUES (", "SELECT DISTINCT ")
    distinct = distinct[:distinct.rstrip().rfind(")")] + " FROM DUAL"
    numbers = constant("kProximosValores", ret, root).replace("%1", "VELKA_VEN.SQ_ROMANEIO.NEXTVAL")
    rows = "SELECT 1 AS n FROM DUAL UNION ALL SELECT 1 FROM DUAL"
    polyline = constant("kPolyline", ret, root)
    cidade = constant("kCidade", sefaz, root)
    ajusta = constant("kAjustaOracle", ret, root).replace(
        "%1", "VELKA_VEN.PKG_ROMANEIO.AJUSTA_SEQUENCIA_PEDIDOS")
    cache = constant("kCacheGravaOracle", sefaz, root).replace("%1", "SYSDATE")
    apaga = "DELETE FROM velka.cache_cadastro WHERE cnpj = :cnpj AND uf = :uf;"
    pedidos = constant("kPedidos", ret, root)
    situacao = constant("kSituacaoSintegra", check, root)

    def markers(name, n):
        return ", ".join(f":{name}{i}" for i in range(n))

    def batch(names, n):
        first = ", ".join(f":{c}0 AS {c}" for c in names)
        rest = [", ".join(f":{c}{i}" for c in names) for i in range(1, n)]
        return " UNION ALL ".join([f"SELECT {first} FROM DUAL"]
                                  + [f"SELECT {r} FROM DUAL" for r in rest])

    def grouped(names, key, n):
        items = ", ".join(f"r.{c} AS {c}" if c == key else f"MAX(r.{c}) AS {c}" for c in names)
        return f"SELECT {items} FROM ({batch(names, n)}) r GROUP BY r.{key}"
    links = constant("kVinculaPedidos", ret, root).replace("%5", markers("pedido", 2)) \
        .replace("%1", "SYSDATE").replace("%2", "x.romaneio").replace("%3", "")
    places = constant("kCoordenadas", pathfind, root).replace("%1", "velka_ven.local_entrega") \
        .replace("%2", "sequencial_local_entrega").replace("%4", markers("k", 2))
    return [
        ("the registry check's occurrence, its NEXTVAL beside a DISTINCT", ocorrencia, distinct),
        ("the orders' MERGE, setting its ON's column quoted", marks,
         marks + ', "SEQUENCIAL_PEDIDO" = K.NUMERO'),
        ("the orders' MERGE, setting its ON's column qualified in lower case", marks,
         marks + ", pi.sequencial_pedido = K.NUMERO"),
        ("an import's numbers, a text in one row's column", numbers.replace("%2", rows),
         numbers.replace("%2", "SELECT 1 AS n FROM DUAL UNION ALL SELECT '1' FROM DUAL")),
        ("an import's polyline compared", polyline,
         polyline + " AND polyline_roteirizador = :polyline_roteirizador"),
        ("the city's look-up compared with ''", cidade, cidade.replace(":uf", "''")),
        ("the city's look-up, its state bound to an empty text", cidade, cidade,
         {"uf": "empty text", "cmun": "text"}),
        ("the cache's row with an empty CNPJ", cache, cache, {"cnpj": "empty text"}),
        ("a COMMIT in an import's renumbering", ajusta,
         ajusta.replace("END LOOP;", "END LOOP;\n      COMMIT;")),
        ("a ROLLBACK in the cache's block", cache, cache.replace("END;", "ROLLBACK;\n    END;")),
        ("a TRUNCATE in the cache's block", cache,
         cache.replace(apaga, "EXECUTE IMMEDIATE 'TRUNCATE TABLE velka.cache_cadastro';")),
        ("the IN-clause key's clear made a TRUNCATE", constant("kLimpaClausula", ret, root),
         "TRUNCATE TABLE velka.clausula_in"),
        ("an import's orders read 1,001 at a time",
         pedidos.replace("%1", markers("p", 250)), pedidos.replace("%1", markers("p", 1001))),
        ("an import's numbers drawn with FETCH FIRST", numbers.replace("%2", rows),
         numbers.replace("%2", rows) + "\n FETCH FIRST 2 ROWS ONLY"),
        ("an order's situation with TRUE", situacao,
         situacao.replace("WHERE sequencial_pedido = :pedido",
                          "WHERE (sequencial_pedido = :pedido) = TRUE")),
        ("an import's links from rows not grouped by their order",
         links.replace("%4", grouped(["pedido", "romaneio"], "pedido", 2)),
         links.replace("%4", batch(["pedido", "romaneio"], 2))),
        ("a PathFind import's places from rows not grouped by their key",
         places.replace("%3", grouped(["k", "la", "lo"], "k", 2)),
         places.replace("%3", batch(["k", "la", "lo"], 2))),
    ]


def kind_self_test(root=ROOT):
    """The registry check's file as it is (no test of the dialect's kind), and with the test
    by which it chose its Oracle inserts before: a finding."""
    rel = "routing/lookups/U_ConsultaClienteSefazMultiSelecao.cpp"
    with open(os.path.join(root, rel), encoding="utf-8") as f:
        src = f.read()
    chosen = "if (escrita().gravacao(database.dialect()).size() > 1) {"
    planted = src.replace(chosen, "if (database.dialect().kind() != db::Dialect::Kind::PostgreSQL) {")
    bad = 0
    for label, text, wanted in (("as it is", src, False), ("with a test of the kind", planted, True)):
        with tempfile.TemporaryDirectory() as tree:
            os.makedirs(os.path.join(tree, os.path.dirname(rel)))
            with open(os.path.join(tree, rel), "w", encoding="utf-8") as f:
                f.write(text)
            found = [f for f in choice_findings([], tree) if "kind" in f]
        if bool(found) != wanted or (wanted and chosen not in src):
            bad += 1
            print(f"self-test: the registry check's choice {label}: {found}")
    return bad


def choice_self_test():
    """choice_findings over a tree of its own: each kind of choice with its Oracle text in the
    record, and without."""
    bad = 0
    files = {
        "routing/a.cpp": (
            'QString f(const db::Dialect &d)\n{\n    return d.choose(u"BEGIN p; END;"_s,\n'
            '        u"CALL p()"_s);\n}\n'),
        "routing/b.cpp": ("bool g(const db::Dialect &d) { return d.kind() == "
                          "db::Dialect::Kind::Oracle; }\n"),
        "routing/c.cpp": ('constexpr auto kApagaOracle = "DELETE FROM velka.t WHERE k = :k";\n'
                          'constexpr auto kMarca = "UPDATE velka.t SET a = 1%EXTRA%";\n'),
        "platform/db/d.cpp": "bool h() { return kind() == Kind::Oracle; }\n",
    }
    whole = [
        {"text": "BEGIN p; END;", "from": "routing/a.cpp", "line": 4, "built": True},
        {"text": "DELETE FROM velka.t WHERE k = :k", "from": "routing/c.cpp", "line": 0,
         "built": False},
        {"text": "UPDATE velka.t SET a = 1, b = 2", "from": "routing/c.cpp", "line": 0,
         "built": False},
    ]
    cases = [
        ("every choice with its Oracle text", whole, []),
        ("a choice nobody built", whole[1:], ["routing/a.cpp:3"]),
        ("a choice built at another line", [dict(whole[0], line=9)] + whole[1:],
         ["routing/a.cpp:3"]),
        ("a choice built by a test", [dict(whole[0], **{"from": "tests/a.cpp"})] + whole[1:],
         ["routing/a.cpp:3"]),
        ("an Oracle side nothing recorded", [whole[0], whole[2]], ["routing/c.cpp:1"]),
        ("an optional clause's statement in no recorded form", whole[:2], ["routing/c.cpp:2"]),
    ]
    with tempfile.TemporaryDirectory() as root:
        for rel, text in files.items():
            os.makedirs(os.path.dirname(os.path.join(root, rel)), exist_ok=True)
            with open(os.path.join(root, rel), "w", encoding="utf-8") as f:
                f.write(text)
        for label, run, wanted in cases:
            found = sorted({f.split(": ")[0] for f in choice_findings(run, root)})
            # The kind's test outside the dialect's layer is a finding in every case.
            if found != sorted(wanted + ["routing/b.cpp:1"]):
                bad += 1
                print(f"self-test: the choices, {label}: {found}")
    return bad


def semantic_self_test():
    bad = 0
    for rule, label, refused, text, *binds in SEMANTIC_CASES:
        found = semantic_findings(text, binds[0] if binds else None)
        if bool(found) != refused:
            bad += 1
            print(f"self-test: {rule}, {label}: {'took' if refused else 'refused'}: {text[:200]} "
                  f"{found}")
    for label, sent, planted, *binds in planted_faults():
        # The library's own as it binds it (a text, not empty); the fault with its binds.
        kinds = binds[0] if binds else {}
        plain = {m: ("text" if k == "empty text" else k) for m, k in kinds.items()}
        if semantic_findings(sent, plain):
            bad += 1
            print(f"self-test: {label}: the library's own refused: {semantic_findings(sent, plain)}")
        if not semantic_findings(planted, kinds):
            bad += 1
            print(f"self-test: {label}: the planted fault was taken: {planted}")
    return bad + choice_self_test() + kind_self_test()


# What a record's line is to the check: (label, text, where its text was set, checked, refused
# by the grammar: None where the grammar is not asked). A test's literal that a library's
# statement starts like changes nothing: where the text was set tells them apart.
RECORD_CASES = [
    ("a library's LIMIT, beside a test's literal \"SELECT \"",
     "SELECT id_viagem FROM velka_ven.romaneio WHERE sequencial_romaneio = :s "
     "ORDER BY x DESC LIMIT 1", "monitoring/TrafegusViagem.cpp", True, True),
    ("a library's block, beside a test's literal \"BEGIN\"", "BEGIN pkg.p; END;",
     "routing/form/RoteirizadosPage.cpp", True, False),
    ("a library's delete, beside a fixture's \"DELETE FROM velka_ven.romaneio;\"",
     "DELETE FROM velka_ven.romaneio WHERE sequencial_romaneio = :s",
     "routing/form/U_RoteirizadosDetalhes.cpp", True, False),
    ("a test's own statement", "SELECT CAST(1 = 1 AS boolean)", "tests/platform/db/QueryTest.cpp",
     False, None),
    ("U_SEFAZ's packaged function without parentheses",
     "SELECT e.cgc FROM velka_fis.empresa e WHERE e.codigo_empresa = VELKA.PKG_VELKA.GET_EMPRESA",
     "routing/lookups/U_SEFAZ.cpp", True, False),
]


def record_self_test(node):
    """RECORD_CASES through the record's reader, the choice of what is checked and, with node,
    the grammar."""
    bad = 0
    with tempfile.TemporaryDirectory() as folder:
        with open(os.path.join(folder, "test_x.1.jsonl"), "w", encoding="utf-8") as f:
            for _, text, source, _, _ in RECORD_CASES:
                f.write(json.dumps({"text": text, "from": source}) + "\n")
        run, damaged = ran_texts(folder)
        kept = {t["text"] for t in to_check(run, {})}
        if damaged or missing_programs(folder, ["test_x"]) != [] \
                or missing_programs(folder, ["test_y"]) != ["test_y"]:
            bad += 1
            print(f"self-test: the record read as {damaged}, its programs wrongly")
    asked = []
    for label, text, _, checked, refused in RECORD_CASES:
        if (text in kept) != checked:
            bad += 1
            print(f"self-test: {label}: {'left out' if checked else 'checked'}: {text}")
        if refused is not None:
            asked.append((label, allowed(text), refused))
    if node and os.path.isdir(os.path.join(ROOT, "tools", "oracle-grammar", "node_modules")):
        with tempfile.NamedTemporaryFile("w", suffix=".json", delete=False, encoding="utf-8") as f:
            json.dump([{"origin": label, "text": text} for label, text, _ in asked], f)
        try:
            out = subprocess.run([node, CHECKER, f.name], stdout=subprocess.PIPE, text=True).stdout
        finally:
            os.unlink(f.name)
        for label, text, refused in asked:
            if (f"{label}: " in out) != refused:
                bad += 1
                print(f"self-test: {label}: the grammar {'took' if refused else 'refused'}: {text}")
    return bad


def self_test(node=None):
    bad = record_self_test(node) + semantic_self_test()
    for label, refused, text, binds in SELF_TEST:
        found = row_type_findings(text, binds)
        if bool(found) != refused:
            bad += 1
            print(f"self-test: {label}: {'took' if refused else 'refused'}: {text} {found}")
    with tempfile.TemporaryDirectory() as folder:
        good = json.dumps({"text": "SELECT 1 a FROM DUAL"}) + "\n"
        files = {
            "whole.1.jsonl": (good * 2).encode(),
            "holed.2.jsonl": good.encode() + b"\0" * 40 + good.encode(),
            "cut.3.jsonl": good.encode() + good.encode()[:10],
        }
        for name, data in files.items():
            with open(os.path.join(folder, name), "wb") as f:
                f.write(data)
        texts, damaged = ran_texts(folder)
        wanted = sorted(["cut.3.jsonl", "holed.2.jsonl"])
        if len(texts) != 4 or sorted({os.path.basename(d.split(":")[0]) for d in damaged}) != wanted:
            bad += 1
            print(f"self-test: the damaged lines read as {damaged}, {len(texts)} statements")
    with tempfile.TemporaryDirectory() as folder:
        # A built text's line says where; its "from" however the compiler named the file.
        lines = [{"text": "BEGIN p; END;", "from": "../routing/a.cpp", "line": 3, "built": True},
                 {"text": "SELECT 1 a FROM DUAL", "from": os.path.join(ROOT, "routing", "b.cpp")},
                 {"text": "BEGIN q; END;", "from": "routing/c.cpp", "line": "3", "built": True},
                 {"text": "BEGIN r; END;", "from": "routing/d.cpp", "line": 3, "built": "yes"}]
        with open(os.path.join(folder, "test_x.5.jsonl"), "w", encoding="utf-8") as f:
            f.write("".join(json.dumps(line) + "\n" for line in lines))
        texts, damaged = ran_texts(folder)
        read = [(t["from"], t["line"], t["built"]) for t in texts]
        if read != [("routing/a.cpp", 3, True), ("routing/b.cpp", 0, False)] or len(damaged) != 2:
            bad += 1
            print(f"self-test: the built lines read as {read}, damaged {damaged}")
    with tempfile.TemporaryDirectory() as folder:
        # This process is alive and started before its file; pid 1 started before the file too
        # but its file was written before it started; no process has a pid past pid_max.
        kept = f"test_x.{os.getpid()}.jsonl"
        names = [kept, "test_x.1.jsonl", "test_x.99999999.jsonl", "test_x.jsonl"]
        for name in names:
            with open(os.path.join(folder, name), "w", encoding="utf-8") as f:
                f.write("\n")
        os.utime(os.path.join(folder, "test_x.1.jsonl"), (0, 0))
        clear(folder)
        left = sorted(os.listdir(folder))
        if left != [kept]:
            bad += 1
            print(f"self-test: the clear left {left}, not [{kept}]")
    print(f"self-test {'FAILED' if bad else 'passed'}")
    return 1 if bad else 0


def main(argv):
    node, ran, programs = "node", None, []
    args = list(argv)
    while args:
        a = args.pop(0)
        if a == "--self-test":
            return self_test(args.pop(1) if args[:1] == ["--node"] else None)
        if a == "--clear":
            return clear(args.pop(0))
        if a == "--node":
            node = args.pop(0)
        elif a == "--ran":
            ran = args.pop(0)
        elif a == "--programs":
            programs = [p for p in args.pop(0).split(",") if p]
    if not os.path.isdir(os.path.join(ROOT, "tools", "oracle-grammar", "node_modules")):
        print("check-oracle-grammar: tools/oracle-grammar has no node_modules: ./dev build installs them")
        return 1
    texts = static_texts()
    run, damaged = ran_texts(ran) if ran else ([], [])
    for d in damaged:
        print(f"check-oracle-grammar: {d}")
    missing = missing_programs(ran, programs) if ran else []
    for program in missing:
        print(f"check-oracle-grammar: {program} recorded no statement in {ran} (its record is "
              "missing or empty): a database program that runs the library must record")
    run = to_check(run, postgresql_heads())
    if ran and not run:
        print(f"check-oracle-grammar: no statement was recorded in {ran}: run the database tests "
              "first (ctest runs them before this test)")
        return 1
    typed = 0
    for t in run:
        for finding in row_type_findings(t["text"], t["binds"]):
            typed += 1
            print(f"{t['origin']}: {finding}\n    {' '.join(t['text'].split())[:160]}")
    refused, said = 0, set()
    for t in texts + run:
        for finding in semantic_findings(t["text"], t.get("binds")):
            if (finding, normalised(t["text"])) in said:
                continue
            said.add((finding, normalised(t["text"])))
            refused += 1
            print(f"{t['origin']}: {finding}\n    {' '.join(t['text'].split())[:160]}")
    unrecorded = choice_findings(run) if ran else []
    for finding in unrecorded:
        print(f"check-oracle-grammar: {finding}")
    seen, unique = set(), []
    for t in texts + run:
        text = allowed(t["text"])
        if text is not None and text not in seen:
            seen.add(text)
            unique.append({"origin": t["origin"], "text": text})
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
        failed = bool(damaged) or typed > 0 or bool(missing) or refused > 0 or bool(unrecorded)
        for p in procs:
            out, _ = p.communicate()
            sys.stdout.write(out)
            failed |= p.returncode != 0
        if damaged or typed or refused or unrecorded:
            print(f"check-oracle-grammar: {len(damaged)} damaged line(s) in the record, "
                  f"{typed} row or branch type finding(s), {refused} of Oracle's own refusal(s), "
                  f"{len(unrecorded)} dialect choice(s) without their Oracle text")
        return 1 if failed else 0
    finally:
        for n in names:
            os.unlink(n)

if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
