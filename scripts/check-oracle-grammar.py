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

The record of what ran must be whole: each process writes a file of its own, PROGRAM.PID.jsonl,
one line per statement ({"text": ..., "from": source file, "binds": {marker: kind}}), and a line
that is no whole record fails the check, as does a database program (--programs) of which the
record holds nothing. Every statement the library ran is checked; a test's own (its text set in
a file under tests/) is left out. Over the statements that ran it also refuses rows and branches
that Oracle types apart where PostgreSQL takes them (row_type_findings).

    check-oracle-grammar.py --node NODE --ran DIR [--programs TEST,TEST...]
    check-oracle-grammar.py --clear DIR     empties the record for a new run (ctest's fixture)
    check-oracle-grammar.py --self-test [--node NODE]   the record's reader, what it checks, the
                                            clear and the type rules (with NODE, the grammar too)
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
    the PostgreSQL side of a Dialect::kind() choice (its Oracle twin is parsed from the source)
    and the role's."""
    return [t for t in run if not is_tests(t) and not starts_with_head(t["text"], postgresql)
            and not SET_ROLE.match(t["text"])]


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
            if not isinstance(source, str):
                damaged.append(f"{path}:{number}: not a whole record: {raw[:80]!r}")
                continue
            out.append({"origin": f"run by {program}" + (f" from {source}" if source else ""),
                        "text": text, "from": source, "program": program,
                        "binds": {k.lower(): v for k, v in binds.items()}})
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
  | (?P<other>:=|<>|!=|<=|>=|\|\||.)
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
        return ("marker", binds.get(item[0][1][1:].lower()))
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
    bad = record_self_test(node)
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
        failed = bool(damaged) or typed > 0 or bool(missing)
        for p in procs:
            out, _ = p.communicate()
            sys.stdout.write(out)
            failed |= p.returncode != 0
        if damaged or typed:
            print(f"check-oracle-grammar: {len(damaged)} damaged line(s) in the record, "
                  f"{typed} row or branch type finding(s)")
        return 1 if failed else 0
    finally:
        for n in names:
            os.unlink(n)

if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
