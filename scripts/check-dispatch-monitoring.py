#!/usr/bin/env python3
"""Refuses a monitoring provider letter or a trip state tested outside its table.

A provider is one row of `provedores()` (monitoring/Provedores.cpp) and the trip states are the
enums of monitoring/OperacoesProvedor.h. Anywhere else in monitoring/ (and, for the letters, in
tests/monitoring/) a finding is
- a provider letter compared or chosen by hand: a single capital letter in quotes beside a
  layout, `letra` or LAYOUT_INTEGRACAO (`layout == u"P"`, `layout == "X" ? ... : ...`);
- a trip state as a bare number: `estado == 1`, `atualizarStatusRomaneio(2)`, `estado(3)`.
SQL texts (raw string literals) are left out.

    check-dispatch-monitoring.py [--self-test] [ROOT]      (default: this checkout)

Prints "file:line: finding" for each and exits 1 when there is one.
"""
import pathlib
import re
import sys
import tempfile

TABLES = {"monitoring/Provedores.cpp", "monitoring/OperacoesProvedor.h"}
RAW = re.compile(r'R"([^(\s]*)\((.*?)\)\1"', re.S)
LETTER = r'u?"[A-Z]"(?:_s)?'
KEY = r'(?:layout\w*|LAYOUT_INTEGRACAO|letra)\b[^;\n]*'
LETTERS = [
    re.compile(KEY + r'(?:==|!=)\s*' + LETTER),
    re.compile(LETTER + r'\s*(?:==|!=)\s*[^;\n]*' + r'(?:layout|LAYOUT_INTEGRACAO|letra)'),
]
STATES = [
    re.compile(r'\bestado\w*(?:\(\))?\s*(?:==|!=|<=|>=)\s*\d'),
    re.compile(r'\b\d+\s*(?:==|!=)\s*\w*estado'),
    re.compile(r'atualizarStatusRomaneio\(\s*\d'),
    re.compile(r'\bestado\(\s*\d+\s*\)'),
]


def without_raw_strings(text):
    # Keeps the line count: a raw string becomes as many blank lines as it spans.
    return RAW.sub(lambda m: '""' + "\n" * m.group(0).count("\n"), text)


def findings(root):
    root = pathlib.Path(root)
    out = []
    for folder, checks in (("monitoring", LETTERS + STATES), ("tests/monitoring", LETTERS)):
        for path in sorted((root / folder).rglob("*")):
            if path.suffix not in (".cpp", ".h"):
                continue
            rel = path.relative_to(root).as_posix()
            if rel in TABLES:
                continue
            text = without_raw_strings(path.read_text(encoding="utf-8"))
            for n, line in enumerate(text.split("\n"), 1):
                code = line.split("//", 1)[0]
                for check in checks:
                    if check.search(code):
                        out.append(f"{rel}:{n}: {line.strip()}")
                        break
    return out


def self_test():
    bad = {
        "monitoring/A.cpp": 'if (layout == u"P"_s) x();\n',
        "monitoring/B.cpp": 'if (op.estado != 1) return;\n',
        "monitoring/C.cpp": 'atualizarStatusRomaneio(2);\n',
        "tests/monitoring/D.h": 'auto c = layout == u"T"_s ? a : b;\n',
        "monitoring/E.cpp": 'if (LAYOUT_INTEGRACAO == u"X") y();\n',
    }
    good = {
        "monitoring/F.cpp": 'auto s = uR"(UPDATE t SET status_monitoramento = 1 WHERE estado = 2)";\n'
        'if (op.em(EstadoTrafegus::Agendada)) x();\nif (situacao != u"E"_s) y();\n',
        "monitoring/Provedores.cpp": 'if (p.letra == u"P") x();\n',
    }
    with tempfile.TemporaryDirectory() as tmp:
        for name, text in {**bad, **good}.items():
            p = pathlib.Path(tmp) / name
            p.parent.mkdir(parents=True, exist_ok=True)
            p.write_text(text, encoding="utf-8")
        found = {f.split(":")[0] for f in findings(tmp)}
    if found != set(bad):
        print(f"self-test: found {sorted(found)}, expected {sorted(bad)}")
        return 1
    print("self-test: passed")
    return 0


def main(argv):
    if argv[:1] == ["--self-test"]:
        return self_test()
    root = argv[0] if argv else pathlib.Path(__file__).resolve().parent.parent
    out = findings(root)
    for f in out:
        print(f)
    return 1 if out else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
