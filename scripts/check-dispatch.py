#!/usr/bin/env python3
"""Refuses a kind's code tested outside its table: planner layouts, provider letters, trip states,
bank codes in the billing tests.

Each kind the library knows several of is a row in one table (docs/architecture.md, "Adding a
kind of thing"): the code elsewhere reads the row and never tests the kind's code, so adding one
is its row and its own files. A rule below names the kind, where its table is (the files that
may name the codes), the folders it covers and the patterns of a test of a code. Comments are
not read.

To cover another kind, or another way of writing a test, add a Rule to RULES (and a case to
SELF_TEST for each pattern: one that must be found and one that must not).

    check-dispatch.py [--self-test] [PATH...]      (default: each rule's folders)

Prints "file:line: kind: text" for each finding and exits 1 when there is one.
"""
import os
import re
import sys
from dataclasses import dataclass, field

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
LIBRARY = ["platform", "framework", "routing", "monitoring", "billing", "services", "library",
           "host"]


@dataclass
class Rule:
    kind: str
    table: list          # files (from the checkout's root) that may test the codes
    roots: list          # folders whose sources are read
    patterns: list = field(default_factory=list)  # (regex, what it finds)
    advice: str = ""
    sql: bool = True     # whether the SQL texts (raw string literals) are read too


PLANNER_VALUES = r"(?:Generic|Visilog|PathFind|Ravex|Roadnet)"
LETTER = r'(?:QStringLiteral\s*\(\s*)?u?"[A-Z]"(?:_s)?'
CODE = r'(?:QStringLiteral\s*\(\s*)?u?"\d{3}"(?:_s)?'
RAW = re.compile(r'R"([^(\s]*)\((.*?)\)\1"', re.S)

RULES = [
    Rule(
        kind="planner layout",
        table=["routing/plannerfiles/PlannerFormats.cpp", "routing/plannerfiles/PlannerFormats.h"],
        roots=LIBRARY,
        patterns=[
            (re.compile(r"\bPlannerLayout::" + PLANNER_VALUES + r"\b"), "a layout named"),
            (re.compile(r"\blayout\w*\s*(?:\(\s*\))?\s*(?:==|!=|<=|>=|<|>)\s*\d"),
             "a layout compared with a number"),
            (re.compile(r"LAYOUT_EXPORTACAO_DADOS[^;{}]*?(?:==|!=)\s*\d"),
             "the parameter compared with a number"),
            (re.compile(r"(?i)layout_exportacao_dados\s*(?:=|<>|!=|\bin\b)\s*\(?\s*'?\d"),
             "the parameter compared in SQL"),
        ],
        advice="read the format's row (routing::findPlannerFormat) and give it the field",
    ),
    Rule(
        kind="provider letter",
        table=["monitoring/Provedores.cpp", "monitoring/Provedores.h"],
        roots=["routing", "library", "host", "monitoring", "tests/monitoring"],
        patterns=[
            (re.compile(r"LAYOUT_INTEGRACAO[^;{}]*?(?:==|!=)\s*(?:u|QStringLiteral\s*\(\s*)?u?\""),
             "the parameter compared with a letter"),
            (re.compile(r"(?i)layout_integracao\s*(?:=|<>|!=|\bin\b)\s*\(?\s*'"),
             "the parameter compared in SQL"),
            (re.compile(r"\b(?:letra|layout\w*)\b(?:\s*\(\s*\))?[^;\n]*(?:==|!=)\s*" + LETTER),
             "a provider's letter compared"),
            (re.compile(LETTER + r"\s*(?:==|!=)[^;\n]*(?:layout|LAYOUT_INTEGRACAO|letra)"),
             "a provider's letter compared"),
        ],
        advice="read the provider's row (monitoring::provedor) and give it the field",
    ),
    Rule(
        kind="trip state",
        table=["monitoring/Provedores.cpp"],
        roots=["monitoring"],
        patterns=[
            (re.compile(r"\bestado\w*(?:\(\))?\s*(?:==|!=|<=|>=)\s*\d"), "a state compared with a number"),
            (re.compile(r"\b\d+\s*(?:==|!=)\s*\w*estado"), "a state compared with a number"),
            (re.compile(r"atualizarStatusRomaneio\(\s*\d"), "a state written as a number"),
            (re.compile(r"\bestado\(\s*\d+\s*\)"), "a state written as a number"),
        ],
        advice="name it by its provider's enum, beside its client (EstadoPathFind in"
               " monitoring/PathFind.h)",
        sql=False,
    ),
    Rule(
        kind="bank code",
        table=["billing/banks/Bancos.cpp"],
        roots=["tests/billing"],
        patterns=[
            (re.compile(r"(?:==|!=)\s*" + CODE), "a bank's code compared"),
            (re.compile(CODE + r"\s*\)?\s*(?:==|!=)"), "a bank's code compared"),
            (re.compile(r"\{\s*" + CODE + r"\s*,[^{}]*\}\s*\)?\s*\.\s*contains\s*\("),
             "a list of banks' codes searched"),
            (re.compile(r"#\s*(?:el)?if\b[^\n]*(?:==|!=)"), "a bank chosen by the preprocessor"),
        ],
        advice="ask the bank's row (billing::bancoDoCodigo) or the test's table of layouts",
        sql=False,
    ),
]

SOURCE = re.compile(r"\.(?:cpp|h)$")


def without_comments(text):
    """The text with its comments blanked (line numbers kept); strings are left alone."""
    out, i, n = [], 0, len(text)
    while i < n:
        c = text[i]
        if c == '"' or c == "'":
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            out.append(text[i:j + 1])
            i = j + 1
        elif text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append("\n" * text.count("\n", i, j))
            i = j
        else:
            out.append(c)
            i += 1
    return "".join(out)


def without_raw_strings(text):
    """The text with its raw string literals (the SQL texts) blanked, line numbers kept."""
    return RAW.sub(lambda m: '""' + "\n" * m.group(0).count("\n"), text)


def findings(rule, text):
    """(line, what, excerpt) for each test of a code in the text."""
    if not rule.sql:
        text = without_raw_strings(text)
    text = without_comments(text)
    found = []
    for pattern, what in rule.patterns:
        for m in pattern.finditer(text):
            line = text.count("\n", 0, m.start()) + 1
            found.append((line, what, m.group(0).strip()))
    return sorted(set(found))


def files_of(paths):
    for path in paths:
        if os.path.isfile(path):
            yield path
            continue
        for folder, _, names in os.walk(path):
            for name in sorted(names):
                if SOURCE.search(name):
                    yield os.path.join(folder, name)


def check(paths=None):
    bad = 0
    for rule in RULES:
        table = {os.path.normpath(os.path.join(ROOT, t)) for t in rule.table}
        roots = paths or [os.path.join(ROOT, r) for r in rule.roots]
        for path in files_of(roots):
            if os.path.normpath(os.path.abspath(path)) in table:
                continue
            with open(path, encoding="utf-8", errors="replace") as f:
                text = f.read()
            for line, what, excerpt in findings(rule, text):
                print(f"{os.path.relpath(path, ROOT)}:{line}: {rule.kind}: {what}: {excerpt} "
                      f"({rule.advice})")
                bad += 1
    return bad


# (kind, text, how many findings)
SELF_TEST = [
    ("planner layout", "if (f->layout == PlannerLayout::Ravex) return;", 1),
    ("planner layout", "case PlannerLayout::PathFind:", 1),
    ("planner layout", "const bool r = layout() == 4;", 1),
    ("planner layout", "if (l != 5) x();", 0),  # a bare letter is no layout
    ("planner layout", "if ((layout ? layout() : 0) != int(PlannerLayout::Ravex))", 1),
    ("planner layout", 'q.fieldByName(u"LAYOUT_EXPORTACAO_DADOS"_s).asInteger() == 3', 1),
    ("planner layout", "WHERE p.layout_exportacao_dados = 5", 1),
    ("planner layout", "enum class PlannerLayout { Generic = 1 };", 0),
    ("planner layout", "// only PlannerLayout::Ravex sends", 0),
    ("planner layout", "const PlannerLayout l = kGerarWithoutFiles;", 0),
    ("planner layout", "layout->addWidget(grid);", 0),
    ("provider letter",
     'Q->fieldByName(u"LAYOUT_INTEGRACAO"_s).asString() == u"P";', 1),
    ("provider letter", 'fieldByName(QStringLiteral("LAYOUT_INTEGRACAO")).asString() != QStringLiteral("T")', 1),
    ("provider letter", "WHERE layout_integracao = 'X'", 1),
    ("provider letter", 'if (p.letra == u"A") return;', 1),
    ("provider letter", 'monitoring::provedor(q.fieldByName(u"LAYOUT_INTEGRACAO"_s).asString())', 0),
    ("provider letter", 'if (situacao != u"P") return;', 0),
    ("provider letter", 'if (layout == u"P"_s) x();', 1),
    ("provider letter", 'auto c = layoutIntegracao == u"T"_s ? a : b;', 1),
    ("provider letter", 'if (u"X" == contexto.layoutIntegracao) y();', 1),
    ("trip state", "if (op.estado != 1) return;", 1),
    ("trip state", "atualizarStatusRomaneio(2);", 1),
    ("trip state", "if (2 == estadoViagem) x();", 1),
    ("trip state", 'auto s = uR"(UPDATE t SET status_monitoramento = 1 WHERE estado = 2)";', 0),
    ("trip state", "if (op.em(EstadoTrafegus::Agendada)) x();", 0),
    ("bank code", 'if (b.code == u"104"_s || b.code == u"341"_s) continue;', 2),
    ("bank code", 't.Carteira = banco == u"104"_s ? u"9"_s : u"109"_s;', 1),
    ("bank code", 'if (u"021"_s != c.banco) x();', 1),
    ("bank code", 'if (QStringList { u"104"_s, u"341"_s }.contains(code)) x();', 1),
    ("bank code", "#if FUZZ_LAYOUT == 3", 1),
    ("bank code", 'TbsTitulo t = makeSlip(u"104"_s, {});', 0),
    ("bank code", 'EXPECT_EQ(cb.Codigo.left(3), c.banco);', 0),
    ("bank code", 'if (row && row->chaveAsbace) x();', 0),
    ("bank code", 'EXPECT_EQ(t.NossoNumero, u"1400000001"_s);', 0),
]


def self_test():
    by_kind = {r.kind: r for r in RULES}
    failed = 0
    for kind, text, expected in SELF_TEST:
        got = len(findings(by_kind[kind], text))
        if got != expected:
            print(f"self-test: {kind}: {text!r}: {got} findings, expected {expected}")
            failed += 1
    return failed


def main(argv):
    if argv and argv[0] == "--self-test":
        return 1 if self_test() else 0
    return 1 if check(argv or None) else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
