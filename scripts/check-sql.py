#!/usr/bin/env python3
"""Refuses SQL that Oracle would reject (or read differently) in the library's statement texts.

Every statement the library sends must run on Oracle and on PostgreSQL. Where the two must
differ, the PostgreSQL text lives in platform/db/Dialect.cpp's PostgreSqlDialect class, or in a
constant whose name ends in PostgreSQL (kAjustaPostgreSQL) chosen through Dialect::choose; texts
there are not checked. Texts of the OracleDialect class and of constants named ...Oracle may use
what only PostgreSQL lacks (SYSDATE, NVL, ROWNUM, (+)). Elsewhere a string literal (ordinary, raw, QStringLiteral, u"..."_s, and
adjacent literals joined) that looks like SQL is checked against the rules below.

    check-sql.py [--self-test] [PATH...]      (default: the library's source folders)

Prints "file:line: rule: text" for each finding and exits 1 when there is one.
"""
import os
import re
import sys

ROOTS = ["platform", "framework", "routing", "monitoring", "billing", "services", "library"]

# The class whose texts are the PostgreSQL side of a dialect choice.
POSTGRES_CLASS = re.compile(r"\bclass\s+PostgreSqlDialect\b")
# Its Oracle counterpart may use what only PostgreSQL lacks.
ORACLE_CLASS = re.compile(r"\bclass\s+OracleDialect\b")
ORACLE_ONLY = {"SYSDATE", "NVL/DECODE", "ROWNUM", "(+) join"}

# A literal is SQL when it holds one of these words (any case) as a word.
SQL_WORDS = re.compile(
    r"\b(select|insert\s+into|update\s+[\w.]+\s+set|delete\s+from|merge\s+into|"
    r"from|where|join|values|order\s+by|group\s+by|coalesce|nextval|begin|call|case\s+when|like|and|"
    r"set\s+role|cast\s*\(|trunc\s*\()",
    re.IGNORECASE,
)


def rules():
    """(name, pattern, advice); patterns run on the text with its SQL strings blanked."""
    i = re.IGNORECASE
    return [
        ("POSITION", re.compile(r"\bposition\s*\([^()]*\bin\b", i),
         "Oracle has no POSITION(... IN ...): compare with LIKE or SUBSTR"),
        ("cast ::", re.compile(r"(?<!:)::(?=\s*[A-Za-z])"), "write CAST(x AS type)"),
        ("LIMIT", re.compile(r"\blimit\s+(\d|:|\?)", i),
         "Oracle has no LIMIT: a condition on the rows, or a Dialect point"),
        ("OFFSET", re.compile(r"\boffset\s+(\d|:|\?)", i), "Oracle has no OFFSET before 12c"),
        ("ILIKE", re.compile(r"\bilike\b", i), "compare UPPER(x) LIKE UPPER(y)"),
        ("AS table alias", re.compile(r"\b(from|join)\s+[\w.$#]+\s+as\s+\w+", i),
         "Oracle refuses AS before a table alias"),
        ("TRUE/FALSE", re.compile(r"(?<![\w.'])(true|false)(?![\w'(])", i),
         "Oracle SQL has no boolean literals: compare with 1/0 or 'S'/'N'"),
        ("string_agg", re.compile(r"\bstring_agg\s*\(", i), "Oracle has LISTAGG: a Dialect point"),
        ("NOW()", re.compile(r"\bnow\s*\(\s*\)", i), "use Dialect::now()"),
        ("SYSDATE", re.compile(r"\bsysdate\b", i), "use Dialect::now()"),
        ("CURRENT_DATE", re.compile(r"\bcurrent_(date|timestamp|time)\b|\blocaltimestamp\b", i),
         "Oracle's CURRENT_DATE carries the time and the session's zone: Dialect::now()/truncDate()"),
        ("EXTRACT(EPOCH", re.compile(r"\bextract\s*\(\s*epoch\b", i), "Oracle has no EPOCH"),
        ("interval", re.compile(r"\binterval\s*'", i),
         "the two interval literals differ: Dialect::addDays()"),
        ("date_trunc", re.compile(r"\bdate_trunc\s*\(", i), "use Dialect::truncDate()"),
        ("generate_series", re.compile(r"\bgenerate_series\s*\(", i), "Oracle has none"),
        ("SUBSTRING", re.compile(r"\bsubstring\s*\(", i), "write SUBSTR(x, start, length)"),
        ("STRPOS/INSTR", re.compile(r"\b(strpos|instr)\s*\(", i),
         "each exists in one database only: LIKE, or a Dialect point"),
        ("LEFT/RIGHT()", re.compile(r"(?<!\bjoin\s)(?<!\bouter\s)\b(left|right)\s*\(", i),
         "Oracle has no LEFT()/RIGHT(): SUBSTR"),
        ("CHAR_LENGTH", re.compile(r"\b(char_length|character_length|octet_length)\s*\(", i),
         "write LENGTH"),
        ("NVL/DECODE", re.compile(r"\b(nvl|nvl2|decode)\s*\(", i),
         "PostgreSQL lacks them: COALESCE / CASE"),
        ("ROWNUM", re.compile(r"\brownum\b", i), "PostgreSQL has no ROWNUM"),
        ("(+) join", re.compile(r"\(\s*\+\s*\)"), "write an ANSI outer join"),
        ("MINUS/EXCEPT", re.compile(r"\b(minus|except)\b", i), "each exists in one database only"),
        ("WITH RECURSIVE", re.compile(r"\bwith\s+recursive\b", i), "Oracle refuses RECURSIVE"),
        ("DISTINCT ON", re.compile(r"\bdistinct\s+on\s*\(", i), "Oracle has no DISTINCT ON"),
        ("IS DISTINCT FROM", re.compile(r"\bis\s+(not\s+)?distinct\s+from\b", i),
         "Oracle has no IS DISTINCT FROM"),
        ("FILTER (WHERE", re.compile(r"\bfilter\s*\(\s*where\b", i), "write CASE inside the aggregate"),
        ("RETURNING", re.compile(r"\breturning\b", i), "Oracle's RETURNING needs INTO and PL/SQL"),
        ("ON CONFLICT", re.compile(r"\bon\s+conflict\b", i), "Oracle has MERGE: a Dialect point"),
        ("array", re.compile(r"\bany\s*\(\s*(:|\?|array)|\barray\s*\[", i),
         "Oracle has no arrays in SQL: the IN-clause table"),
        ("regex operator", re.compile(r"[^\s!<>=]\s*!?~\*?\s*'|\bsimilar\s+to\b", i),
         "Oracle has REGEXP_LIKE: a Dialect point"),

        ("DELETE ... USING", re.compile(r"\bdelete\s+from\s+[\w.]+(\s+\w+)?\s+using\b", i),
         "Oracle has no DELETE ... USING"),
        ("type", re.compile(r"\bas\s+(text|bigint|boolean|bool|bytea|int[248]?|float[48]|"
                            r"timestamptz|serial|bigserial|double(?!\s+precision))\s*\)", i),
         "a type Oracle lacks"),
        ("varchar without length", re.compile(r"\bas\s+varchar2?\s*\)", i),
         "Oracle's CAST to VARCHAR needs a length"),
        ("VALUES (...), (...)", re.compile(r"\bvalues\s*\((?:[^()]|\([^()]*\))*\)\s*,\s*\(", i),
         "Oracle takes one row per VALUES: INSERT ... SELECT ... FROM DUAL UNION ALL ..."),
        ("$n / $$", re.compile(r"\$\d|\$\$"), "bind :names"),
        ("E'' string", re.compile(r"(?<![\w'])E'", 0), "PostgreSQL escape strings"),
        ("compared with ''", re.compile(r"(=|<>|!=|\bin\s*\()\s*''|''\s*(=|<>|!=)", i),
         "'' is NULL in Oracle: compare with IS NULL, or NULLIF(x, '')"),
        ("CAST of a bind to a text", re.compile(r"\bcast\s*\(\s*:\w+\s+as\s+n?(var)?char2?\s*\(", i),
         "PostgreSQL cuts a longer value, Oracle refuses it (ORA-25137): cut it in C++ "
         "(text::cutToColumn)"),
        ("trailing ;", re.compile(r"\A(?!\s*(begin|declare)\b).*;\s*\Z", i | re.S),
         "Oracle refuses a ';' after a plain statement"),
    ]


# Oracle's reserved words: none may name a column or an alias unquoted.
ORACLE_RESERVED = (
    "access|add|all|alter|and|any|as|asc|audit|between|by|char|check|cluster|column|comment|"
    "compress|connect|create|current|date|decimal|default|delete|desc|distinct|drop|else|"
    "exclusive|exists|file|float|for|from|grant|group|having|identified|immediate|in|increment|"
    "index|initial|insert|integer|intersect|into|is|level|like|lock|long|maxextents|minus|"
    "mlslabel|mode|modify|noaudit|nocompress|not|nowait|null|number|of|offline|on|online|option|"
    "or|order|pctfree|prior|public|raw|rename|resource|revoke|row|rowid|rownum|rows|select|"
    "session|set|share|size|smallint|start|successful|synonym|sysdate|table|then|to|trigger|uid|"
    "union|unique|update|user|validate|values|varchar|varchar2|view|whenever|where|with")


def reserved_rules():
    i = re.IGNORECASE
    return [
        ("reserved word", re.compile(r"\bas\s+(" + ORACLE_RESERVED + r")\s*(,|\bfrom\b|\Z)", i),
         "an Oracle reserved word as an alias: choose another name or quote it"),
        ("reserved word", re.compile(r"(?<=[a-z0-9_]\.)(" + ORACLE_RESERVED + r")\b(?!\s*\()", i),
         "an Oracle reserved word as a column: Oracle needs it quoted"),
    ]


RULES = rules() + reserved_rules()


# --- C++ literals -----------------------------------------------------------------------------

MACRO = re.compile(r"[A-Z][A-Z0-9_]+\b")
LIT_START = re.compile(r'(?:u8|u|U|L)?R"([^()\\\s]{0,16})\(|(?:u8|u|U|L)?"')


def literals(src):
    """Yields (start offset, text, chunks) for each group of adjacent string literals, where
    chunks are (offset in text, offset in src) pairs for mapping back to lines."""
    i, n = 0, len(src)
    group, chunks, gstart = None, [], None
    last_end = None

    def flush():
        nonlocal group, chunks, gstart
        if group is not None:
            out.append((gstart, "".join(group), chunks))
        group, chunks, gstart = None, [], None

    out = []
    while i < n:
        c = src[i]
        if src.startswith("//", i):
            j = src.find("\n", i)
            i = n if j < 0 else j
            continue
        if src.startswith("/*", i):
            j = src.find("*/", i + 2)
            i = n if j < 0 else j + 2
            continue
        if c == "'" and not (i > 0 and src[i - 1].isdigit() and src[i + 1:i + 2].isalnum()):
            # a character literal (a digit separator like 1'000 is not one)
            j = i + 1
            while j < n and src[j] != "'":
                j += 2 if src[j] == "\\" else 1
            i = j + 1
            continue
        m = LIT_START.match(src, i) if (c in 'uULR"') else None
        if m and (i == 0 or not (src[i - 1].isalnum() or src[i - 1] == "_")):
            if last_end is None or src[last_end:m.start()].strip() != "":
                flush()
            if m.group(0).endswith("("):
                delim = ")" + m.group(1) + '"'
                body_start = m.end()
                j = src.find(delim, body_start)
                if j < 0:
                    break
                text, end = src[body_start:j], j + len(delim)
            else:
                body_start = m.end()
                j, buf = body_start, []
                while j < n and src[j] != '"':
                    if src[j] == "\\" and j + 1 < n:
                        esc = src[j + 1]
                        buf.append({"n": "\n", "t": "\t", '"': '"', "\\": "\\", "'": "'"}.get(esc, esc))
                        j += 2
                    else:
                        buf.append(src[j])
                        j += 1
                text, end = "".join(buf), j + 1
            if group is None:
                group, gstart = [], m.start()
            chunks.append((sum(len(g) for g in group), body_start))
            group.append(text)
            i = end
            last_end = end
            # user-defined literal suffix (_s, _L1)
            s = re.match(r"_\w+", src[i:])
            if s:
                i += s.end()
                last_end = i
            continue
        if not c.isspace():
            macro = MACRO.match(src, i)
            if macro and group is not None and last_end is not None \
                    and src[last_end:i].strip() == "":
                # a text macro between two literals ("..." VK_VALOR "..."): the text goes on,
                # with a mark where the macro's part stands
                j = macro.end()
                k = j
                while k < n and src[k] in " \t":
                    k += 1
                if k < n and src[k] == "(":
                    depth = 0
                    while k < n:
                        if src[k] == '"':
                            k = src.find('"', k + 1)
                        elif src[k] == "(":
                            depth += 1
                        elif src[k] == ")":
                            depth -= 1
                            if depth == 0:
                                break
                        k += 1
                    j = k + 1
                chunks.append((sum(len(g) for g in group), i))
                group.append("%MACRO%")
                i = last_end = j
                continue
            if last_end is not None and i >= last_end:
                flush()
                last_end = None
        i += 1
    flush()
    return out


def class_ranges(src, pattern):
    """Offsets covered by the bodies of the classes the pattern names."""
    ranges = []
    for m in pattern.finditer(src):
        open_brace = src.find("{", m.end())
        depth, j = 0, open_brace
        while j < len(src):
            if src[j] == "{":
                depth += 1
            elif src[j] == "}":
                depth -= 1
                if depth == 0:
                    break
            j += 1
        ranges.append((m.start(), j))
    return ranges


# --- SQL --------------------------------------------------------------------------------------

def blank_strings(sql):
    """SQL with the contents of '...' strings and "..." identifiers replaced by spaces, so that
    words inside them are not taken for SQL; the quotes stay."""
    out, i = [], 0
    while i < len(sql):
        q = sql[i]
        if q in "'\"":
            j = i + 1
            while j < len(sql):
                if sql[j] == q:
                    if j + 1 < len(sql) and sql[j + 1] == q:
                        j += 2
                        continue
                    break
                j += 1
            out.append(q + re.sub(r"[^\n]", " ", sql[i + 1:j]) + (q if j < len(sql) else ""))
            i = j + 1
        elif sql.startswith("--", i):
            j = sql.find("\n", i)
            j = len(sql) if j < 0 else j
            out.append(" " * (j - i))
            i = j
        elif sql.startswith("/*", i):
            j = sql.find("*/", i + 2)
            j = len(sql) if j < 0 else j + 2
            out.append(re.sub(r"[^\n]", " ", sql[i:j]))
            i = j
        else:
            out.append(q)
            i += 1
    return "".join(out)


def select_without_from(sql):
    """Offsets of SELECTs that have no FROM at their own depth (Oracle needs FROM DUAL)."""
    found = []
    tokens = re.finditer(r"\(|\)|\bselect\b|\bfrom\b", sql, re.IGNORECASE)
    stack = [[]]  # per depth: open SELECTs
    for t in tokens:
        w = t.group(0).lower()
        if w == "(":
            stack.append([])
        elif w == ")":
            found.extend(stack.pop())
            if not stack:
                stack = [[]]
        elif w == "select":
            stack[-1].append(t.start())
        elif w == "from" and stack[-1]:
            stack[-1].pop()
    for s in stack:
        found.extend(s)
    return found


def subquery_as_alias(sql):
    """Offsets of ") AS name" closing a subquery that stands after FROM or JOIN."""
    found, opens = [], []
    for i, ch in enumerate(sql):
        if ch == "(":
            opens.append(i)
        elif ch == ")" and opens:
            o = opens.pop()
            before = sql[:o].rstrip()
            if re.search(r"\b(from|join)$", before, re.IGNORECASE) or (
                    re.search(r",$", before) and re.search(r"\bfrom\b", before, re.IGNORECASE)
                    and not re.search(r"\bwhere\b", before[before.lower().rfind("from"):], re.I)
                    and re.match(r"\s*\(?\s*select\b", sql[o + 1:], re.IGNORECASE)):
                m = re.match(r"\s+as\s+\w", sql[i + 1:], re.IGNORECASE)
                if m:
                    found.append(i)
    return found


# Functions whose value is NULL when a column they are given is: as a part of ||, as bad as the
# column itself.
NULL_KEEPING = re.compile(r"(cast|nullif|substr|replace|trim|ltrim|rtrim|upper|lower|lpad|rpad)$",
                          re.IGNORECASE)
COLUMN = re.compile(r"[A-Za-z_][\w$#]*(\.[A-Za-z_][\w$#]*)?")


def concat_operands(sql, at):
    """The text of the operands left and right of the || at `at`."""
    i = at - 1
    while i >= 0 and sql[i].isspace():
        i -= 1
    if i >= 0 and sql[i] == ")":
        depth, j = 0, i
        while j >= 0:
            depth += sql[j] == ")"
            depth -= sql[j] == "("
            if depth == 0:
                break
            j -= 1
        k = j
        while k > 0 and (sql[k - 1].isalnum() or sql[k - 1] in "_$#"):
            k -= 1
        left = sql[k:i + 1]
    else:
        k = i
        while k >= 0 and (sql[k].isalnum() or sql[k] in "_$#.:%'"):
            k -= 1
        left = sql[k + 1:i + 1]
    m = re.match(r"\s*([A-Za-z_][\w$#.]*\s*\(|[\w$#.:%']+)", sql[at + 2:])
    right = m.group(1) if m else ""
    if right.endswith("("):
        right = right[:-1].strip() + "("
    return left, right


def null_concatenation(sql):
    """Offsets of || with a part that may be NULL: a column, or a function that keeps a
    column's NULL, unless the text tests that column with IS NOT NULL."""
    found = []
    for m in re.finditer(r"\|\|", sql):
        for operand in concat_operands(sql, m.start()):
            name = operand.split("(")[0].strip()
            if not name or name.startswith(("'", ":", "%")) or name[0].isdigit():
                continue
            if operand.endswith(")") or operand.endswith("("):
                if NULL_KEEPING.match(name.lower()):
                    found.append(m.start())
                continue
            if re.fullmatch(COLUMN, name) and name.lower() not in ("case", "end", "null"):
                guard = re.compile(r"\b" + re.escape(name) + r"(\s*,\s*'')?\)?\s+is\s+not\s+null\b", re.I)
                if not guard.search(sql):
                    found.append(m.start())
    return sorted(set(found))


def looks_like_sql(text):
    if not SQL_WORDS.search(text):
        return False
    # Prose and messages: SQL texts hold no sentence ending in '.' followed by a capital.
    return not re.match(r"^\s*[A-ZÀ-Ú][a-zà-ú]+( [a-zà-ú]+)+[.:]?\s*$", text)


def flatten(sql):
    """The text with what stands inside parentheses blanked (same length)."""
    out, depth = [], 0
    for ch in sql:
        if ch == "(":
            depth += 1
            out.append(ch)
        elif ch == ")":
            depth = max(0, depth - 1)
            out.append(ch)
        else:
            out.append(" " if depth and ch != "\n" else ch)
    return "".join(out)


def check_text(sql):
    """[(offset, rule, advice)] for one statement text."""
    blanked = blank_strings(sql)
    out = []
    for name, pattern, advice in RULES:
        target = sql if name in ("interval", "E'' string") else blanked
        for m in pattern.finditer(target):
            out.append((m.start(), name, advice))
    # Fragments (placeholders to fill, a text cut by a macro or ending in SELECT) are joined
    # elsewhere; only whole texts are looked at for their FROM.
    whole = (blanked.count("(") == blanked.count(")") and not re.search(r"%\w", blanked)
             and not re.search(r"\bselect\s*$", blanked, re.IGNORECASE))
    # UPDATE ... SET ... FROM at the statement's own depth (a subquery's FROM is fine).
    flat = flatten(blanked)
    for m in re.finditer(r"\bupdate\s+[\w.]+(\s+\w+)?\s+set\b(?:(?!\bwhere\b).)*?\bfrom\b",
                         flat, re.IGNORECASE | re.S):
        out.append((m.start(), "UPDATE ... FROM", "Oracle has no UPDATE ... FROM: a subquery"))
    # MERGE's ON condition at the statement's own depth: Oracle takes it only in parentheses.
    for m in re.finditer(r"\bmerge\s+into\s+[\w.%]+(\s+\w+)?\s+using\s+(\([^()]*\)|[\w.%]+)"
                         r"(\s+\w+)?\s+on\s+(?!\()", flat, re.IGNORECASE):
        out.append((m.start(), "MERGE ON", "Oracle needs MERGE's ON condition in parentheses"))
    for off in null_concatenation(blanked):
        out.append((off, "|| with NULL", "Oracle's || skips a NULL, PostgreSQL's gives NULL: "
                    "COALESCE(x, '') around a part that may be NULL"))
    for off in select_without_from(blanked) if whole else []:
        out.append((off, "SELECT without FROM", "Oracle needs FROM DUAL"))
    for off in subquery_as_alias(blanked):
        out.append((off, "AS subquery alias", "Oracle refuses AS before a subquery's alias"))
    # Lower-case quoted names after a dot or FROM/JOIN name objects Oracle keeps in upper case.
    for m in re.finditer(r'(\.|\bfrom\s+|\bjoin\s+)"[^"]*[a-z][^"]*"', sql, re.IGNORECASE):
        out.append((m.start(), "quoted name", "Oracle keeps names in upper case"))
    return sorted(out)


def check_file(path, text=None):
    if text is None:
        with open(path, encoding="utf-8", errors="replace") as f:
            text = f.read()
    skip = class_ranges(text, POSTGRES_CLASS)
    oracle = class_ranges(text, ORACLE_CLASS)
    findings = []
    for start, lit, chunks in literals(text):
        # A constant named ...PostgreSQL (or ...Oracle) is one side of a choice made through
        # Dialect::choose.
        named = re.search(r"(\w+)\s*=\s*$", text[max(0, start - 120):start])
        side = named.group(1).lower() if named else ""
        if any(a <= start <= b for a, b in skip) or side.endswith(("postgresql", "postgres")):
            continue
        if not looks_like_sql(lit):
            continue
        in_oracle = any(a <= start <= b for a, b in oracle) or side.endswith("oracle")
        for off, name, advice in check_text(lit):
            if in_oracle and name in ORACLE_ONLY:
                continue
            src_off = start
            for t_off, s_off in chunks:
                if t_off <= off:
                    src_off = s_off + (off - t_off)
            line = text.count("\n", 0, src_off) + 1
            snippet = lit[off:off + 50].split("\n")[0].strip()
            findings.append((path, line, name, advice, snippet))
    return findings


def sources(paths):
    for p in paths:
        if os.path.isfile(p):
            yield p
            continue
        for dirpath, _, files in os.walk(p):
            for f in sorted(files):
                if f.endswith((".cpp", ".h")):
                    yield os.path.join(dirpath, f)


# --- self-test --------------------------------------------------------------------------------

FIXTURE = r'''
constexpr auto a = uR"(SELECT 1 FROM t WHERE POSITION('/' IN x) > 0)";          // POSITION
constexpr auto b = u"SELECT CAST(x AS integer), y::text FROM t"_s;               // cast ::
constexpr auto c = "SELECT a FROM t ORDER BY a LIMIT 10";                       // LIMIT
const auto d = QStringLiteral("SELECT a FROM t WHERE b ILIKE :p");              // ILIKE
const char *e = "SELECT t.a FROM velka.t AS t";                                 // AS table alias
const char *f = "SELECT a FROM t WHERE flag = TRUE";                            // TRUE/FALSE
const char *g = R"sql(SELECT string_agg(a, ',') FROM t)sql";                    // string_agg
const char *h = "UPDATE t SET d = NOW() WHERE k = :k";                          // NOW()
const char *i = "SELECT :x AS v";                                               // SELECT without FROM
const char *j = "SELECT a FROM (SELECT a FROM t) AS s";                         // AS subquery alias
const char *k = "SELECT a FROM t WHERE d >= CURRENT_DATE";                      // CURRENT_DATE
const char *l = "SELECT SUBSTRING(a FROM 1 FOR 2) FROM t";                      // SUBSTRING
const char *m = "SELECT NVL(a, 0) FROM t";                                      // NVL/DECODE
const char *n = "INSERT INTO t (a) VALUES (1) RETURNING a";                     // RETURNING
const char *o = "SELECT a FROM t WHERE d > :d - interval '1 day'";              // interval
const char *p = "DELETE FROM t WHERE a = :a;";                                  // trailing ;
const char *q = "SELECT a "
                "FROM t WHERE b = ANY(:list)";                                  // array
const char *r = "SELECT a FROM \"lower\".t";                                    // quoted name
const char *s = "SELECT t.size, t.a AS level FROM t";                          // reserved word
const char *u = "INSERT INTO t (a, b) VALUES (1, f(2)), (3, 4)";                // VALUES (...), (...)
const char *v = "UPDATE t SET a = b.a FROM u b WHERE b.k = t.k";               // UPDATE ... FROM
const char *w = "MERGE INTO t USING u x ON t.k = x.k WHEN MATCHED THEN UPDATE SET a = 1"; // MERGE ON
const char *x1 = "SELECT a.cidade || '/' || a.uf FROM t a";                       // || with NULL
const char *x2 = "SELECT a FROM t WHERE placa = '' OR b <> ''";                 // compared with ''
const char *x3 = "SELECT CAST(:nome AS VARCHAR(20)) AS n FROM DUAL";            // CAST of a bind to a text
const char *x4 = "SELECT 'n' || SUBSTR(a.nome, 1, 3) FROM t a";                 // || with NULL
class OracleDialect final : public Dialect {
    QString now() const override { return QStringLiteral("SELECT SYSDATE FROM DUAL"); }
};
class PostgreSqlDialect final : public Dialect {
    QString now() const override { return QStringLiteral("SELECT now()::timestamp LIMIT 1"); }
};
// Sound texts that must pass:
const char *ok1 = "SELECT SUBSTR(a, 1, 2) \"Data\" FROM DUAL WHERE a LIKE '%/%' AND b = 'true'";
const char *ok2 = "SELECT t.a FROM velka.t t LEFT JOIN velka.u u ON u.k = t.k WHERE t.k = :k";
const char *ok3 = "BEGIN velka.p(:a); END;";
const char *ok4 = "Não foi possível gravar o arquivo.";
const char *ok5 = "SELECT COALESCE(MAX(a), 0) AS m FROM (SELECT a FROM t) s";
const char *ok7 = "UPDATE t SET a = (SELECT u.a FROM u WHERE u.k = t.k) WHERE t.k IN (1)";
const char *ok8 = "MERGE INTO t USING (SELECT k FROM u JOIN v ON v.k = u.k) x ON (t.k = x.k) "
                  "WHEN MATCHED THEN UPDATE SET a = x.k";
constexpr auto kAjustaPostgreSQL = "DO $$ BEGIN PERFORM 1; END $$";
constexpr auto kAjustaOracle = "BEGIN FOR r IN (SELECT NVL(a, 0) n FROM t) LOOP NULL; END LOOP; END;";
const char *ok9 = "SELECT COALESCE(a.cidade, '') || '/' || COALESCE(a.uf, '') FROM t a";
const char *ok10 = "SELECT CASE WHEN a.n IS NOT NULL THEN ', ' || a.n END, NULLIF(a.p, '') FROM t a";
const char *ok11 = "SELECT TO_CHAR(a.k, '09') || ' - ' || COALESCE(a.nome, '') FROM t a";
const char *ok6 = R"(SELECT SUM()" VK_VALOR("I.A") R"() V,
                  P.A FROM T P)";
'''


def self_test():
    expected = {
        2: "POSITION", 3: "cast ::", 4: "LIMIT", 5: "ILIKE", 6: "AS table alias", 7: "TRUE/FALSE",
        8: "string_agg", 9: "NOW()", 10: "SELECT without FROM", 11: "AS subquery alias",
        12: "CURRENT_DATE", 13: "SUBSTRING", 14: "NVL/DECODE", 15: "RETURNING", 16: "interval",
        17: "trailing ;", 19: "array", 20: "quoted name", 21: "reserved word",
        22: "VALUES (...), (...)", 23: "UPDATE ... FROM", 24: "MERGE ON",
        25: "|| with NULL", 26: "compared with ''", 27: "CAST of a bind to a text",
        28: "|| with NULL",
    }
    got = {}
    for _, line, name, _, _ in check_file("fixture.cpp", FIXTURE):
        got.setdefault(line, set()).add(name)
    bad = []
    for line, name in expected.items():
        if name not in got.get(line, set()):
            bad.append(f"line {line}: expected {name}, got {sorted(got.get(line, []))}")
    for line in got:
        if line not in expected:
            bad.append(f"line {line}: unexpected {sorted(got[line])}")
    for b in bad:
        print("self-test:", b)
    return not bad


def main(argv):
    if "--self-test" in argv:
        ok = self_test()
        print("self-test", "passed" if ok else "FAILED")
        return 0 if ok else 1
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    paths = [a for a in argv if not a.startswith("--")] or [os.path.join(root, r) for r in ROOTS]
    findings = []
    for path in sources(paths):
        findings.extend(check_file(path))
    for path, line, name, advice, snippet in findings:
        print(f"{os.path.relpath(path, root)}:{line}: {name}: {snippet!s}  ({advice})")
    if findings:
        print(f"check-sql: {len(findings)} form(s) that Oracle rejects", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
