#!/usr/bin/env python3
"""Checks that the guides for users, IT staff and the host's developers say what the code does.

    check-docs.py index             every docs/*.md is named in docs/README.md
    check-docs.py settings          the installed settings template has exactly the keys that
                                    docs/settings.md lists, and the code reads no other
    check-docs.py host-parameters   every host column the library's SQL reads from a settings
                                    table is in docs/host-parameters.md, and every column that
                                    doc names is one the library reads
    check-docs.py odbc              every ```ini block of docs/ (odbcinst.ini's driver entries,
                                    odbc.ini's data sources), pasted as the raw file has it,
                                    read back through unixODBC's own reader (odbcinst): every
                                    section found, the values as written, no comment inside one
    check-docs.py runtime LIBRARY   docs/install.md's runtime packages hold every library the
                                    built LIBRARY needs, Qt's translations and the fonts the
                                    code asks for (by dpkg, on this machine)
    check-docs.py banks             docs/billing.md's lists of the bank table: the codes in load
                                    order, each file layout with its file and the codes of the
                                    rows naming it, the fuzz target's layouts of its CMake row
    check-docs.py providers         every list of docs/ of the monitoring provider table: its
                                    letters with their names, its letters, its names, its trip
                                    states with their headers, as monitoring/Provedores.cpp and
                                    the states' enums hold them; each column a row names
                                    described in docs/host-parameters.md
    check-docs.py upgrades          docs/host-schema.md's upgrade table against hostdb/upgrade/:
                                    a row per script, each script in both forms, the columns a
                                    row says it adds those its scripts add; every
                                    hostdb/upgrade/NAME the docs and the code name is a script
    check-docs.py planners          every list of docs/ of the planner formats: the layout values
                                    with their names as PlannerFormats.h and kFormats hold them,
                                    and each list of planners by name all of them or the formats
                                    of one kind of kFormats (with files, a return, ...)
    check-docs.py --self-test       the host-parameter, provider, upgrade, planner and ODBC-block
                                    readings on small fixtures

Prints each finding with its file (and line where there is one) and exits 1 when there is one.
"""
import configparser
import functools
import glob
import importlib.util
import os
import re
import subprocess
import sys
import tempfile

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), ".."))
LIBRARY = ["platform", "framework", "routing", "monitoring", "billing", "services", "library"]


def read(rel, root=ROOT):
    with open(os.path.join(root, rel), encoding="utf-8") as f:
        return f.read()


def report(findings):
    for f in findings:
        print(f)
    return 1 if findings else 0


def each_doc(root):
    """(path relative to root, text, where: offset -> "path:line") of each docs/*.md in order."""
    for path in sorted(glob.glob(os.path.join(root, "docs", "*.md"))):
        rel = os.path.relpath(path, root)
        with open(path, encoding="utf-8") as f:
            doc = f.read()
        yield rel, doc, lambda at, rel=rel, doc=doc: f"{rel}:{doc.count(chr(10), 0, at) + 1}"


# --- docs/README.md ----------------------------------------------------------------------------

def check_index():
    index = read("docs/README.md")
    return report([f"docs/README.md: {os.path.basename(p)} is not indexed"
                   for p in sorted(glob.glob(os.path.join(ROOT, "docs", "*.md")))
                   if os.path.basename(p) != "README.md"
                   and f"`{os.path.basename(p)}`" not in index])


# --- the settings file -------------------------------------------------------------------------

def documented_settings():
    """(section, key) of the settings table of docs/settings.md."""
    doc = read("docs/settings.md")
    part = doc[doc.index("## R40718_KP63925.ini"):]
    part = part[:part.index("\n## ", 1)]
    return {(s, k) for s, k in re.findall(r"^\| `\[(\w+)\]` \| `(\w+)` \|", part, re.M)}


def template_settings():
    ini = configparser.ConfigParser(interpolation=None, comment_prefixes=(";",))
    ini.optionxform = str
    ini.read_string(read("library/R40718_KP63925.ini"))
    return {(s, k) for s in ini.sections() for k in ini[s]}


def settings_read_by_code():
    """Keys the code names whole, as "section/key" literals to LibrarySettings::value."""
    keys = set()
    for path in sources(ROOT, LIBRARY):
        for s, k in re.findall(r'LibrarySettings::value\(\s*(?:QStringLiteral\()?u?"(\w+)/(\w+)"',
                               read(path)):
            keys.add((s, k))
    return keys


def check_settings():
    doc, template = documented_settings(), template_settings()
    findings = [f"library/R40718_KP63925.ini: [{s}] {k} is missing (docs/settings.md lists it)"
                for s, k in sorted(doc - template)]
    findings += [f"docs/settings.md: [{s}] {k} of the template is not listed"
                 for s, k in sorted(template - doc)]
    findings += [f"docs/settings.md: [{s}] {k}, which the code reads, is not listed"
                 for s, k in sorted(settings_read_by_code() - doc)]
    return report(findings)


# --- the host's parameters ---------------------------------------------------------------------

# Tables that hold settings only: every column the library reads from them is a parameter the
# doc must describe. The doc's other tables (an order category's flag, an employee's right, the
# session rows, the monitoring registry of docs/monitoring.md) are the host's data, of which the
# doc names the columns that act as settings; for those the check runs the other way only.
SETTINGS_TABLES = {"velka_ven.parametros", "velka_nfe.parametros", "velka_pcp.parametros",
                   "velka.config_velka"}

IDENT = r"[A-Za-z_][\w$#]*"
# A table a statement names (FROM, JOIN, UPDATE, INSERT INTO), and its alias.
TABLE = re.compile(r"\b(?:FROM|JOIN|UPDATE|INTO)\s+(" + IDENT + r"\." + IDENT + r")\b"
                   r"(?:\s+(?!(?:ON|WHERE|JOIN|LEFT|INNER|"
                   r"RIGHT|FULL|SET|GROUP|ORDER|UNION|WITH|AND|OR|USING|VALUES|CROSS)\b)"
                   r"(" + IDENT + r"))?", re.I)


def schema_tables(root):
    """table -> (its columns, its key's columns), from the stand-in schema's CREATE TABLE and
    ALTER TABLE ... ADD COLUMN, and from the PostgreSQL form of the upgrade scripts (a column
    the host lacks comes by one of them; the tests' database and the demo load them after the
    schema)."""
    tables = {}
    for path in sorted(glob.glob(os.path.join(root, "hostdb", "schema", "*.sql"))) + sorted(
            glob.glob(os.path.join(root, "hostdb", "upgrade", "*.postgresql.sql"))):
        sql = re.sub(r"--[^\n]*", "", open(path, encoding="utf-8").read())
        for m in re.finditer(r"CREATE TABLE (?:IF NOT EXISTS )?(" + IDENT + r"\." + IDENT
                             + r")\s*\((.*?)\n\);", sql, re.I | re.S):
            cols, key = tables.setdefault(m.group(1).lower(), (set(), set()))
            for line in m.group(2).split("\n"):
                word = re.match(r"\s*(" + IDENT + r")\s", line + " ")
                if word and word.group(1).upper() not in ("PRIMARY", "UNIQUE", "CONSTRAINT",
                                                          "FOREIGN", "CHECK"):
                    cols.add(word.group(1).lower())
                    if re.search(r"\bPRIMARY KEY\b", line, re.I):
                        key.add(word.group(1).lower())
        for m in re.finditer(r"ALTER TABLE (" + IDENT + r"\." + IDENT + r")(.*?);", sql, re.I | re.S):
            for c in re.findall(r"ADD COLUMN (?:IF NOT EXISTS )?(" + IDENT + ")", m.group(2), re.I):
                tables.setdefault(m.group(1).lower(), (set(), set()))[0].add(c.lower())
    return tables


@functools.cache
def sql_check():
    found = importlib.util.spec_from_file_location("check_sql",
                                                   os.path.join(ROOT, "scripts", "check-sql.py"))
    module = importlib.util.module_from_spec(found)
    found.loader.exec_module(module)
    return module


def sources(root, folders):
    """The C++ files of the folders, relative to root (check-sql.py's walk)."""
    for path in sql_check().sources([os.path.join(root, f) for f in folders]):
        yield os.path.relpath(path, root)


def columns_read(root, tables):
    """table -> {column: "file:line" of a statement that reads it} for the given tables.

    A statement reads a column of a table when it writes alias.column with an alias that the
    file gives the table (statements are often joined from pieces of one file), or the bare
    column where the table is the statement's only one. A statement that takes the whole row
    (SELECT *) or a column its caller names (SELECT %1) also reads each column, the row's key
    aside, whose name the library hands over as a literal of its own (fieldByName("..."), the
    caller's argument)."""
    literals = sql_check().literals
    schema = schema_tables(root)
    files = {}  # file -> [(line, text)]
    for rel in sources(root, LIBRARY):
        src = read(rel, root)
        files[rel] = [(src.count("\n", 0, start) + 1, text) for start, text, _ in literals(src)]
    names = {t.strip().lower() for texts in files.values() for _, t in texts
             if re.fullmatch(IDENT, t.strip())}
    found = {t: {} for t in tables}
    whole = []  # (table, column, where) of whole-row reads, counted after the direct ones
    for rel, texts in files.items():
        aliases = {}  # alias -> table, over the whole file
        for _, text in texts:
            for m in TABLE.finditer(text):
                if m.group(1).lower() in tables and m.group(2):  # a table and its alias
                    aliases.setdefault(m.group(2).lower(), set()).add(m.group(1).lower())
        for line, text in texts:
            where = f"{rel}:{line}"
            for alias, column in re.findall(r"\b(" + IDENT + r")\.(" + IDENT + r")\b", text):
                for table in aliases.get(alias.lower(), ()):
                    if column.lower() in schema[table][0]:
                        found[table].setdefault(column.lower(), where)
            named = {m.group(1).lower() for m in TABLE.finditer(text)}
            if len(named) != 1 or not named <= tables:
                continue
            table = named.pop()
            cols, key = schema[table]
            for c in cols & {w.lower() for w in re.findall(IDENT, text)}:
                found[table].setdefault(c, where)
            if re.search(r"\bSELECT\s+(\*|%1)\s", text, re.I):
                whole += [(table, c, where) for c in (cols - key) & names]
    for table, c, where in whole:
        found[table].setdefault(c, where)
    return found


def documented_columns(doc):
    """table -> columns named in the doc's table, the key columns of its first cell included."""
    out, table = {}, None
    for line in doc.splitlines():
        cells = [c.strip() for c in line.strip().strip("|").split("|")]
        if not line.startswith("|") or len(cells) < 2 or set(cells[0]) <= set("-"):
            continue
        names = re.findall(r"`(" + IDENT + r"\." + IDENT + r")`", cells[0])
        if names:
            table = names[0].lower()
        elif not cells[0].startswith("same"):
            continue
        for cell in cells[:2]:
            for n in re.findall(r"`(" + IDENT + r")`", cell):
                out.setdefault(table, set()).add(n.lower())
            for t in re.findall(r"`(" + IDENT + r"\." + IDENT + r")`", cell)[1:]:
                out.setdefault(t.lower(), set())
    return out


def host_parameter_findings(root, doc_rel):
    doc = documented_columns(read(doc_rel, root))
    tables = set(doc) | SETTINGS_TABLES
    found = columns_read(root, tables)
    findings = []
    for table in sorted(SETTINGS_TABLES):
        for c, where in sorted(found[table].items()):
            if c not in doc.get(table, set()):
                findings.append(f"{doc_rel}: {table}.{c}, read at {where}, is not described")
    for table in sorted(doc):
        for c in sorted(doc[table] - set(found[table])):
            findings.append(f"{doc_rel}: {table}.{c} is described but the library reads no such"
                            " column")
    return findings


def check_host_parameters():
    return report(host_parameter_findings(ROOT, "docs/host-parameters.md"))


def self_test():
    tree = {
        "hostdb/schema/1.sql": "CREATE TABLE IF NOT EXISTS velka_ven.parametros (\n"
                               "    codigo_empresa numeric(6) PRIMARY KEY,\n"
                               "    layout numeric(2),  -- the layout\n    pasta varchar(9)\n);\n"
                               "CREATE TABLE velka.config_velka (\n    id integer PRIMARY KEY\n);\n"
                               "CREATE TABLE velka_rh.funcionario (\n    nome varchar(9),\n"
                               "    libera numeric(1)\n);\n",
        "hostdb/schema/2.sql": "ALTER TABLE velka_ven.parametros\n"
                               "    ADD COLUMN IF NOT EXISTS id_ravex varchar(9),\n"
                               "    ADD COLUMN cnpj_x varchar(9);\n"
                               "ALTER TABLE velka.config_velka ADD COLUMN url_cep varchar(9);\n",
        "hostdb/upgrade/001_x.postgresql.sql": "ALTER TABLE velka_ven.parametros ADD COLUMN IF NOT"
                                               " EXISTS id_novo numeric(9);\n",
        "routing/A.cpp": 'auto a = "SELECT * FROM VELKA_VEN.PARAMETROS WHERE CODIGO_EMPRESA = :C";\n'
                         'auto b = q.fieldByName(u"LAYOUT"_s);\n'
                         'auto c = uR"(SELECT pa.id_ravex, pa.id_novo, r.pasta FROM velka.romaneio r\n'
                         '  JOIN velka_ven.parametros pa ON pa.codigo_empresa = r.codigo_empresa)";\n',
        "monitoring/B.cpp": 'auto d = "SELECT f.nome FROM velka_rh.funcionario f";\n'
                            'auto e = R"(SELECT %1 FROM VELKA.CONFIG_VELKA)";\n'
                            'auto g = ValorConfiguracao(u"URL_CEP"_s);\n'
                            'auto h = json(u"id"_s);\n',
        "docs/host-parameters.md": "| Table | Column |\n|---|---|\n"
                                   "| `VELKA_VEN.PARAMETROS` (`CODIGO_EMPRESA`) | `LAYOUT` |\n"
                                   "| same | `pasta` |\n"
                                   "| `VELKA_RH.FUNCIONARIO` | `libera` |\n",
    }
    want = {
        "docs/host-parameters.md: velka.config_velka.url_cep, read at monitoring/B.cpp:2, is not"
        " described",
        "docs/host-parameters.md: velka_ven.parametros.id_ravex, read at routing/A.cpp:3, is not"
        " described",
        "docs/host-parameters.md: velka_ven.parametros.id_novo, read at routing/A.cpp:3, is not"
        " described",
        "docs/host-parameters.md: velka_ven.parametros.pasta is described but the library reads"
        " no such column",
        "docs/host-parameters.md: velka_rh.funcionario.libera is described but the library reads"
        " no such column",
    }
    failed = fixture_differs(tree, want,
                             lambda root: host_parameter_findings(root, "docs/host-parameters.md"))
    failed |= fixture_differs(PROVIDERS_TREE, PROVIDERS_WANT, provider_findings)
    failed |= fixture_differs(UPGRADES_TREE, UPGRADES_WANT, upgrade_findings)
    failed |= fixture_differs(PLANNERS_TREE, PLANNERS_WANT, planner_findings)
    failed |= odbc_self_test() > 0
    print("self-test: " + ("FAILED" if failed else "ok"))
    return 1 if failed else 0


def fixture_differs(tree, want, findings):
    with tempfile.TemporaryDirectory() as root:
        for path, text in tree.items():
            os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
            with open(os.path.join(root, path), "w", encoding="utf-8") as f:
                f.write(text)
        got = set(findings(root))
    if got != want:
        print("self-test: found\n  " + "\n  ".join(sorted(got)) + "\nexpected\n  "
              + "\n  ".join(sorted(want)))
    return got != want


# A table of three providers, one of them new, and docs that say the table as it was before it.
PROVIDERS_TREE = {
    "monitoring/Provedores.cpp":
        'constexpr ParametroExigido kParametrosP[] = {\n    { u"id_api_p", kSemApiId, kSemApi },\n'
        '    { u"codigo_p", u"x", u"y" },\n};\n'
        'constexpr const char16_t *kColunasV[] = { u"cnpj_v" };\n'
        "std::span<const Provedor> provedores()\n{\n    static const Provedor tabela[] = {\n"
        '        { .layoutIntegracao = u"P",\n            .colunaApi = u"id_api_p",\n'
        '            .nome = u"PathFind",\n            .parametros = kParametrosP },\n'
        '        { .layoutIntegracao = u"T", .colunaApi = u"id_api_t", .nome = u"Trafegus" },\n'
        '        { .layoutIntegracao = u"V", .colunaApi = u"id_api_v", .nome = u"Vigia",\n'
        "            .colunas = kColunasV },\n    };\n    return tabela;\n}\n"
        'const Provedor &provedor(QStringView l)\n{\n    static const Provedor nenhum {'
        ' .recursoLogin = u"Authenticate" };\n}\n',
        "monitoring/PathFind.h": "enum class EstadoPathFind : int { NaoEnviada = 0 };\n",
        "monitoring/Vigia.h": "enum class EstadoVigia : int { NaoEnviada = 0 };\n",
        "docs/host-parameters.md": "| Table | Column |\n|---|---|\n"
                                   "| `VELKA_VEN.PARAMETROS` (`CODIGO_EMPRESA`) | `layout_integracao`"
                                   " ('P', 'T'), `id_api_p`, `id_api_t` |\n"
                                   "| same | `codigo_p`; the period ('F' billing, 'T' delivery) |\n",
        "docs/monitoring.md": "The provider (`LAYOUT_INTEGRACAO`: P PathFind, T Trafegus) and\n"
                              "its clients: PathFind and\n  Trafegus. The states are the enums\n"
                              "`EstadoPathFind` (monitoring/PathFind.h) and `EstadoTrafegus`\n"
                              "(OperacoesProvedor.h). Hostile answers: PathFind (x), `Trafegus`\n"
                              "(y) and `monitoring::Vigia`. Only PathFind has a release; Trafegus"
                              " registers\nits parties. A Cliente T Teste, B Outro.\n",
        "docs/architecture.md": "`monitoring::PathFind`, `Trafegus`; Vigia one per concept, and\n"
                         "P PathFind, T Trafegus, V Vigia, in ('P', 'T', 'V'). `EstadoVigia`\n"
                         "(monitoring/PathFind.h), `EstadoPathFind`.\n",
    }
PROVIDERS_WANT = {
    "docs/monitoring.md:1: the providers read P PathFind, T Trafegus; monitoring/Provedores.cpp"
    " has P PathFind, T Trafegus, V Vigia",
    "docs/monitoring.md:2: the list of providers names PathFind, Trafegus; the code has"
    " PathFind, Trafegus, Vigia (a text about some of them is no list of them)",
    "docs/monitoring.md:4: the list of trip states names EstadoPathFind, EstadoTrafegus; the"
    " code has EstadoPathFind, EstadoVigia (a text about some of them is no list of them)",
    "docs/monitoring.md:4: no provider has the trip states `EstadoTrafegus` (monitoring/*.h has"
    " EstadoPathFind, EstadoVigia)",
    "docs/architecture.md:2: `EstadoVigia` is in monitoring/Vigia.h, not monitoring/PathFind.h",
    "docs/host-parameters.md:3: the provider letters read P, T; monitoring/Provedores.cpp has"
    " P, T, V",
    "docs/host-parameters.md: velka_ven.parametros.id_api_v, which Vigia's row (V) names, is"
    " not described",
    "docs/host-parameters.md: velka_ven.parametros.cnpj_v, which Vigia's row (V) names, is not"
    " described",
}


# --- docs/billing.md's lists of the bank table ----------------------------------------------------

BANK_ROW = re.compile(r'\{\s*u"(\d{3})",\s*u"[^"]*",\s*kRegras\d{3},\s*(k\w+)')
NO_LAYOUT = {"kSemArquivos", "kArquivosIndisponiveis"}


def words(text):
    return " ".join(text.split())


def bank_findings(root):
    """docs/billing.md against billing/banks/Bancos.cpp's rows, the layouts of billing/files/ and
    the fuzz row of tests/billing/fuzz/CMakeLists.txt."""
    doc_rel = "docs/billing.md"
    doc = words(read(doc_rel, root))
    rows = BANK_ROW.findall(read("billing/banks/Bancos.cpp", root))
    findings = []
    m = re.search(r"in the product's load order \(([\d, ]+)\)", doc)
    listed = m.group(1).replace(" ", "").split(",") if m else []
    codes = [code for code, _ in rows]
    if listed != codes:
        findings.append(f"{doc_rel}: the load order lists {', '.join(listed) or 'nothing'}; the"
                        f" table has {', '.join(codes)}")
    for layout in dict.fromkeys(layout for _, layout in rows if layout not in NO_LAYOUT):
        its = ", ".join(code for code, l in rows if l == layout)
        if f"`{layout}` ({its})" not in doc:
            findings.append(f"{doc_rel}: the bank table's layouts do not say `{layout}` ({its})")
    for path in sorted(glob.glob(os.path.join(root, "billing", "files", "*.cpp"))):
        with open(path, encoding="utf-8") as f:
            for layout in re.findall(r"extern const ArquivosBanco (k\w+)", f.read()):
                name = os.path.basename(path)
                if f"`{name}` (`{layout}`" not in doc:
                    findings.append(f"{doc_rel}: the files' list does not say `{name}`"
                                    f" (`{layout}`")
    fuzz = read("tests/billing/fuzz/CMakeLists.txt", root)
    m = re.search(r"^set\(layouts ([^)]*)\)", fuzz, re.M)
    section = doc[doc.find("## Fuzzing"):doc.find("## Golden files")]
    for layout in (m.group(1).split() if m else []):
        if f"`{layout}`" not in section:
            findings.append(f"{doc_rel}: Fuzzing does not name the fuzz row `{layout}`")
    return findings


def check_banks():
    return report(bank_findings(ROOT))


# --- docs/'s lists of the monitoring provider table -----------------------------------------------

def provider_table(root):
    """The rows of provedores() in monitoring/Provedores.cpp, in table order: (letter, name, the
    company-parameter columns the row names), and the trip states' enums of monitoring/*.h:
    {enum: its header}."""
    src = read("monitoring/Provedores.cpp", root)
    body = src[src.index("provedores()"):]
    body = body[body.index("tabela[]"):body.index("return tabela;")]
    arrays = {name: re.findall(r'u"(\w+)"', text) if kind == "char16_t" else
              re.findall(r'\{\s*u"(\w+)"', text)
              for kind, name, text in re.findall(
                  r"constexpr (?:const )?(ParametroExigido|char16_t) \*?(?:const )?(k\w+)\[\]"
                  r"\s*=\s*\{(.*?)\};", src, re.S)}
    rows = []
    for row in re.split(r"\{\s*(?=\.layoutIntegracao\b)", body)[1:]:
        field = lambda f: (re.search(r"\." + f + r'\s*=\s*u"(\w+)"', row) or [None, None])[1]
        columns = [c for c in [field("colunaApi")] if c]
        for f in ("parametros", "colunas"):
            m = re.search(r"\." + f + r"\s*=\s*(k\w+)", row)
            columns += arrays.get(m.group(1), []) if m else []
        rows.append((field("layoutIntegracao"), field("nome"), list(dict.fromkeys(columns))))
    states = {}
    for path in sorted(glob.glob(os.path.join(root, "monitoring", "*.h"))):
        with open(path, encoding="utf-8") as f:
            for enum in re.findall(r"enum class (Estado\w+)\b", f.read()):
                states[enum] = os.path.relpath(path, root)
    return rows, states


def runs(text, item):
    """The lists of `item` in the text: runs of two or more joined by ",", ";", "and", "or", each
    item with a remark in parentheses or not: [(offset, [match of each item])]."""
    sep = r"\s*(?:,\s*and\b|,\s*or\b|,|;|\band\b|\bor\b)\s*"
    one = re.compile(item + r"(?:\s*\(([^()]*)\))?")
    found = []
    for m in re.finditer(item + r"(?:\s*\([^()]*\))?(?:" + sep + item + r"(?:\s*\([^()]*\))?)+",
                         text):
        found.append((m.start(), list(one.finditer(m.group(0)))))
    return found


def provider_findings(root):
    rows, states = provider_table(root)
    letters = [l for l, _, _ in rows]
    names = [n for _, n, _ in rows]
    pairs = [f"{l} {n}" for l, n, _ in rows]
    table = "monitoring/Provedores.cpp"
    findings = []
    name = r"`?(?:monitoring::)?(" + "|".join(map(re.escape, names)) + r")\b`?"
    for rel, doc, where in each_doc(root):
        # "P PathFind, T Trafegus, ...": every row, in table order.
        for m in re.finditer(r"\b[A-Z] [A-Z]\w+(?:,\s*[A-Z] [A-Z]\w+)+", doc):
            got = re.split(r",\s*", m.group(0))
            if got != pairs and set(n.split()[1] for n in got) & set(names):
                findings.append(f"{where(m.start())}: the providers read {', '.join(got)}; {table}"
                                f" has {', '.join(pairs)}")
        # ('P', 'T', ...): the letters, in table order.
        for m in re.finditer(r"\(\s*'[A-Z]'(?:\s*,\s*'[A-Z]')+\s*\)", doc):
            got = re.findall(r"'([A-Z])'", m.group(0))
            if got != letters and set(got) & set(letters):
                findings.append(f"{where(m.start())}: the provider letters read {', '.join(got)};"
                                f" {table} has {', '.join(letters)}")
        # A list of the providers by name, or of their trip states, names every one; each state
        # the docs name is an enum of the code, and the header a remark names is its own.
        state = r"`(Estado(?:" + "|".join(map(re.escape, names)) + r")\w*)`"
        for m in re.finditer(state, doc):
            if m.group(1) not in states:
                findings.append(f"{where(m.start())}: no provider has the trip states"
                                f" `{m.group(1)}` (monitoring/*.h has {', '.join(states)})")
        for what, item, whole in (("providers", name, names), ("trip states", state, states)):
            for at, items in runs(doc, item):
                got = [i.group(1) for i in items]
                if set(got) != set(whole):
                    findings.append(f"{where(at)}: the list of {what} names {', '.join(got)};"
                                    f" the code has {', '.join(whole)} (a text about some of"
                                    " them is no list of them)")
                for i in items:
                    header = re.search(r"[\w/]+\.h\b", i.group(2) or "")
                    if header and i.group(1) in states and \
                            not states[i.group(1)].endswith(header.group(0)):
                        findings.append(f"{where(at)}: `{i.group(1)}` is in"
                                        f" {states[i.group(1)]}, not {header.group(0)}")
    described = documented_columns(read("docs/host-parameters.md", root))
    for letter, n, columns in rows:
        for c in columns:
            if c.lower() not in described.get("velka_ven.parametros", set()):
                findings.append(f"docs/host-parameters.md: velka_ven.parametros.{c}, which {n}'s"
                                f" row ({letter}) names, is not described")
    return findings


def check_providers():
    return report(provider_findings(ROOT))


# --- docs/host-schema.md's upgrade table ---------------------------------------------------------

UPGRADE_FORMS = (".oracle.sql", ".postgresql.sql")


def upgrade_scripts(root):
    """{script name (NNN_name): {its forms: the columns it adds, as schema.table.column}}."""
    scripts = {}
    for path in sorted(glob.glob(os.path.join(root, "hostdb", "upgrade", "*.sql"))):
        base = os.path.basename(path)
        form = next((f for f in UPGRADE_FORMS if base.endswith(f)), None)
        if form is None:
            scripts.setdefault(base, {})[os.path.splitext(base)[1]] = set()
            continue
        with open(path, encoding="utf-8") as f:
            sql = re.sub(r"--[^\n]*", "", f.read())
        added = set()
        # PostgreSQL: ADD COLUMN [IF NOT EXISTS] c; Oracle: ADD (c type, ...) or ADD c type, as
        # a statement or in the text an EXECUTE IMMEDIATE runs.
        for m in re.finditer(r"ALTER TABLE (" + IDENT + r"\." + IDENT + r")\s+ADD\s+(.*?)(?:;|'|$)",
                             sql, re.I | re.S):
            body = re.sub(r"^COLUMN\s+(?:IF NOT EXISTS\s+)?", "", m.group(2).strip(), flags=re.I)
            body = body.strip("()")
            for part in re.split(r",(?![^()]*\))", body):
                word = re.match(r"\s*(" + IDENT + r")", part)
                if word:
                    added.add(f"{m.group(1)}.{word.group(1)}".lower())
        scripts.setdefault(base[:-len(form)], {})[form] = added
    return scripts


def upgrade_findings(root):
    doc_rel = "docs/host-schema.md"
    doc = read(doc_rel, root)
    scripts = upgrade_scripts(root)
    findings = []
    for name, forms in sorted(scripts.items()):
        for form in UPGRADE_FORMS:
            if form not in forms:
                findings.append(f"hostdb/upgrade/{name}: no {form} form (each script comes in"
                                f" {' and '.join(UPGRADE_FORMS)})")
        kinds = {frozenset(c) for f, c in forms.items() if f in UPGRADE_FORMS}
        if len(kinds) > 1:
            findings.append(f"hostdb/upgrade/{name}: its forms add different columns")
    at = doc.find("## Upgrade scripts")
    part = doc[at:doc.find("\n## ", at + 1)] if at >= 0 else ""
    first = doc.count("\n", 0, at) + 1
    rows = {}
    for n, line in enumerate(part.splitlines(), first):
        cells = [c.strip() for c in line.strip().strip("|").split("|")]
        if not line.startswith("|") or len(cells) < 2:
            continue
        named = re.findall(r"`(\d{3}_\w+?)(\.\w+\.sql)?`", cells[0])
        if not named:
            continue
        name = named[0][0]
        listed = {f for _, f in named if f} | set(re.findall(r"`(\.\w+\.sql)`", cells[0]))
        adds = {c.lower() for c in re.findall(r"`(" + IDENT + r"\." + IDENT + r"\." + IDENT + r")`",
                                              cells[1])}
        rows[name] = n
        where = f"{doc_rel}:{n}"
        if name not in scripts:
            findings.append(f"{where}: the upgrade table names {name}, which hostdb/upgrade/ lacks")
            continue
        forms = scripts[name]
        if listed != set(forms):
            findings.append(f"{where}: {name}'s row names the forms {', '.join(sorted(listed))};"
                            f" hostdb/upgrade/ has {', '.join(sorted(forms))}")
        script_adds = set().union(*forms.values())
        if adds != script_adds:
            findings.append(f"{where}: {name}'s row says it adds {', '.join(sorted(adds)) or 'nothing'};"
                            f" its scripts add {', '.join(sorted(script_adds)) or 'nothing'}")
    if at < 0:
        findings.append(f"{doc_rel}: no section \"## Upgrade scripts\"")
    for name in sorted(set(scripts) - set(rows)):
        findings.append(f"{doc_rel}: the upgrade table has no row for hostdb/upgrade/{name}")
    # Every script the docs and the code send a user or a DBA to is there.
    texts = [(os.path.relpath(p, root), None) for p in glob.glob(os.path.join(root, "docs", "*.md"))]
    texts += [(rel, None) for rel in sources(root, LIBRARY)]
    for rel, _ in sorted(texts):
        text = read(rel, root)
        for m in re.finditer(r"hostdb/upgrade/(\d{3}_\w+?)(?:\.\w+\.sql)?\b", text):
            if m.group(1) not in scripts:
                findings.append(f"{rel}:{text.count(chr(10), 0, m.start()) + 1}: names"
                                f" hostdb/upgrade/{m.group(1)}, which is not there")
    return findings


def check_upgrades():
    return report(upgrade_findings(ROOT))


# Two scripts, one with a single form, and a doc whose table lags behind them.
UPGRADES_TREE = {
    "hostdb/upgrade/001_a.oracle.sql": "BEGIN EXECUTE IMMEDIATE 'ALTER TABLE VELKA_RH.F ADD "
                                       "(ID_A VARCHAR2(100))'; END;\n/\n",
    "hostdb/upgrade/001_a.postgresql.sql": "-- adds id_a\nALTER TABLE velka_rh.f ADD COLUMN IF NOT"
                                           " EXISTS id_a varchar(100);\n",
    "hostdb/upgrade/002_b.postgresql.sql": "ALTER TABLE velka_ven.parametros ADD COLUMN id_b"
                                           " numeric(9);\n",
    "monitoring/X.cpp": 'auto a = u"hostdb/upgrade/002_b"; auto b = u"hostdb/upgrade/009_z";\n',
    "docs/host-schema.md": "# x\n\n## Upgrade scripts (hostdb/upgrade/)\n\n| Script | Adds |\n"
                           "|---|---|\n| `001_a.oracle.sql` and `.postgresql.sql` |"
                           " `VELKA_RH.F.ID_A`, `VELKA_RH.F.ID_X` |\n"
                           "| `003_c.oracle.sql` | `VELKA.T.C` |\n\n## Next\n"
                           "Run hostdb/upgrade/001_a.\n",
}
UPGRADES_WANT = {
    "hostdb/upgrade/002_b: no .oracle.sql form (each script comes in .oracle.sql and"
    " .postgresql.sql)",
    "docs/host-schema.md:7: 001_a's row says it adds velka_rh.f.id_a, velka_rh.f.id_x; its"
    " scripts add velka_rh.f.id_a",
    "docs/host-schema.md:8: the upgrade table names 003_c, which hostdb/upgrade/ lacks",
    "docs/host-schema.md: the upgrade table has no row for hostdb/upgrade/002_b",
    "monitoring/X.cpp:1: names hostdb/upgrade/009_z, which is not there",
}


# --- docs/'s lists of the planner formats ---------------------------------------------------------

# What each column of a kFormats row says of a format, as the docs' lists name the formats of
# one kind; a column that is set (not nullptr, not false) puts the format in the kind.
PLANNER_KINDS = {"write": "with files", "importReturn": "with a return",
                 "initialLoads": "with initial loads", "send": "that send",
                 "undoesRoutes": "that undo routes", "addRow": "whose rows Gerar builds"}


def planner_table(root):
    """The layouts of PlannerFormats.h's PlannerLayout ([(value, name)], in value order) and the
    rows of kFormats: {name: {column: its value's text}}."""
    header = read("routing/plannerfiles/PlannerFormats.h", root)
    enum = re.search(r"enum class PlannerLayout\s*\{(.*?)\}", header, re.S).group(1)
    layouts = sorted((int(v), n) for n, v in re.findall(r"(\w+)\s*=\s*(\d+)", enum))
    src = read("routing/plannerfiles/PlannerFormats.cpp", root)
    body = src[src.index("kFormats[] = {"):]
    body = body[:body.index("\n};")]
    rows = {}
    for row in re.split(r"\{\s*(?=\.layout\b)", body)[1:]:
        fields = dict(re.findall(r"\.(\w+)\s*=\s*(.*?)\s*(?:,\s*(?=\.\w+\s*=)|\}\s*,?\s*$)", row,
                                 re.S))
        rows[fields.pop("layout").split("::")[-1]] = fields
    return layouts, rows


def planner_kinds(rows):
    """{kind: the set of its formats}: all of them, each column's, each success text's, and each
    two of those together (the formats with files and a return)."""
    names = set(rows)
    kinds = {"all": frozenset(names)}
    for column, kind in PLANNER_KINDS.items():
        kinds[kind] = frozenset(n for n, r in rows.items()
                                if r.get(column, "nullptr") not in ("nullptr", "false"))
    for n, r in rows.items():
        success = r.get("success", "nullptr")
        if success != "nullptr":
            kinds[f"that say {success}"] = frozenset(m for m, o in rows.items()
                                                     if o.get("success") == success)
    reads_key_1 = frozenset(kinds["with files"] - kinds["whose rows Gerar builds"])
    kinds["whose writer reads IN-clause key 1"] = reads_key_1
    single = list(kinds.items())
    for i, (a, x) in enumerate(single):
        for b, y in single[i + 1:]:
            kinds.setdefault(f"{a} and {b}", x & y)
    return {k: v for k, v in kinds.items() if len(v) >= 2}


def planner_findings(root):
    layouts, rows = planner_table(root)
    findings = []
    table = "routing/plannerfiles/PlannerFormats.cpp"
    names = [n for _, n in layouts]
    for n in names:
        if n not in rows:
            findings.append(f"{table}: kFormats has no row for PlannerLayout::{n}")
    kinds = planner_kinds({n: r for n, r in rows.items() if n in names})
    # The docs write the generic format in lower case; the others by the planner's name.
    spelled = {n: n.lower() if n == "Generic" else n for n in names}
    named = {v: k for k, v in spelled.items()}
    # A monitoring provider's name that is no planner's makes a run a list of providers, not of
    # planners.
    has_providers = os.path.exists(os.path.join(root, "monitoring", "Provedores.cpp"))
    providers = [n for _, n, _ in (provider_table(root)[0] if has_providers else [])
                 if n not in named]
    item = r"`?(" + "|".join(map(re.escape, list(named) + providers)) + r")\b`?"
    values = ", ".join(f"{v} {spelled[n]}" for v, n in layouts)
    for rel, doc, where in each_doc(root):
        # "1 generic, 2 Visilog, ...": every layout with its value, in value order.
        for m in re.finditer(r"\b\d+ [A-Za-z]\w*(?:,\s*\d+ [A-Za-z]\w*)+", doc):
            got = re.sub(r",\s*", ", ", m.group(0))
            if got != values and set(re.findall(r"\d+ (\w+)", got)) & set(named):
                findings.append(f"{where(m.start())}: the layouts read {got}; PlannerFormats.h"
                                f" has {values}")
        # "PathFind, Roadnet and Visilog": all the formats, or those of one kind.
        for at, items in runs(doc.replace("/", ", "), item):
            got = [i.group(1) for i in items]
            if set(got) & set(providers):
                continue
            formats = frozenset(named[g] for g in got)
            if formats not in kinds.values():
                findings.append(f"{where(at)}: the list of planner formats names"
                                f" {', '.join(got)}, which are neither all of them"
                                f" ({', '.join(spelled[n] for n in names)}) nor the formats of"
                                f" one kind of {table} (those {', '.join(sorted(PLANNER_KINDS.values()))}"
                                ", ...)")
    return findings


def check_planners():
    return report(planner_findings(ROOT))


# A table of four formats and docs that say it as it was before its fourth; beside it the provider
# table, whose Trafegus makes a list of providers of the one it stands in.
PLANNERS_TREE = {
    "monitoring/Provedores.cpp": PROVIDERS_TREE["monitoring/Provedores.cpp"],
    "routing/plannerfiles/PlannerFormats.h":
        "enum class PlannerLayout { Generic = 1, PathFind = 3, Ravex = 4, Roadnet = 5 };\n",
    "routing/plannerfiles/PlannerFormats.cpp":
        "const PlannerFormat kFormats[] = {\n"
        '    { .layout = PlannerLayout::Generic,\n        .planner = u"genérico",\n'
        "        .importReturn = nullptr,\n        .send = nullptr,\n        .addRow = addGeneric,\n"
        '        .write = writeGeneric,\n        .success = u"Arquivo gerado!" },\n'
        "    { .layout = PlannerLayout::PathFind, .importReturn = importaPathFind,"
        " .send = nullptr, .addRow = nullptr, .write = writePathFind,"
        ' .success = u"Arquivos gerados!" },\n'
        "    { .layout = PlannerLayout::Ravex, .importReturn = importaRavex, .send = enviar,"
        " .addRow = nullptr, .write = nullptr, .success = nullptr },\n"
        "    { .layout = PlannerLayout::Roadnet, .importReturn = importaRoadnet, .send = nullptr,"
        ' .addRow = nullptr, .write = writeRoadnet, .success = u"Arquivos gerados!" },\n};\n',
    "docs/host-parameters.md": "| `LAYOUT_EXPORTACAO_DADOS` | 1 generic, 3 PathFind, 4 Ravex |\n"
                               "| `X` | 1 um, 2 dois |\n",
    "docs/routing.md": "The files (generic, PathFind and Roadnet) and the imports of PathFind,\n"
                       "Roadnet and Ravex; PathFind/Roadnet read key 1. Hostile answers: PathFind,"
                       " Ravex (x), Trafegus.\nThe PathFind and Ravex formats; generic or Ravex.\n",
}
PLANNERS_WANT = {
    "docs/host-parameters.md:1: the layouts read 1 generic, 3 PathFind, 4 Ravex;"
    " PlannerFormats.h has 1 generic, 3 PathFind, 4 Ravex, 5 Roadnet",
    "docs/routing.md:3: the list of planner formats names PathFind, Ravex, which are neither all"
    " of them (generic, PathFind, Ravex, Roadnet) nor the formats of one kind of"
    " routing/plannerfiles/PlannerFormats.cpp (those that send, that undo routes, whose rows"
    " Gerar builds, with a return, with files, with initial loads, ...)",
    "docs/routing.md:3: the list of planner formats names generic, Ravex, which are neither all"
    " of them (generic, PathFind, Ravex, Roadnet) nor the formats of one kind of"
    " routing/plannerfiles/PlannerFormats.cpp (those that send, that undo routes, whose rows"
    " Gerar builds, with a return, with files, with initial loads, ...)",
}


# --- The docs' ODBC files -------------------------------------------------------------------------

def ini_blocks(doc):
    """The doc's ```ini blocks as the raw file holds them, a block inside a list item with its
    indent: (their text, [(line, section, key, value)] as the lines mean them)."""
    blocks = []
    for m in re.finditer(r"^[ \t]*```ini[ \t]*\n(.*?)^[ \t]*```", doc, re.M | re.S):
        first = doc.count("\n", 0, m.start()) + 2
        entries, section = [], None
        for n, line in enumerate(m.group(1).splitlines(), first):
            s = line.strip()
            if not s or s.startswith((";", "#")):
                continue
            if s.startswith("["):
                section = s.strip("[]")
                entries.append((n, section, None, None))
            else:
                key, _, value = s.partition("=")
                entries.append((n, section, key.strip(), value.strip()))
        blocks.append((m.group(1), entries))
    return blocks


def odbcinst(env, *args):
    out = subprocess.run(["odbcinst", "-q", *args], env=env, capture_output=True, text=True)
    return out.stdout


def read_back(text):
    """odbcinst's "[name]" and "key=value" lines as {name: {key: value}}."""
    out, name = {}, None
    for line in text.splitlines():
        if line.startswith("["):
            name = line.strip()[1:-1]
            out[name] = {}
        elif name and "=" in line:
            key, _, value = line.partition("=")
            out[name][key] = value
    return out


def odbc_findings(docs, machine_drivers=()):
    """Each ```ini block of the docs ({path: text}) pasted alone, as the raw file has it, into the
    file it belongs in (a driver entry, which names the driver's file, into odbcinst.ini; a data
    source into odbc.ini beside the docs' driver entries) and read back through unixODBC's own
    reader: every section found, every value as written and no comment inside one, and every
    driver a data source names declared by a doc or registered on this machine."""
    blocks = [(rel, text, entries) for rel, doc in sorted(docs.items())
              for text, entries in ini_blocks(doc)]
    drivers = [b for b in blocks if any(k == "Driver" and v.startswith("/") for _, _, k, v in b[2])]
    findings = []
    with tempfile.TemporaryDirectory() as folder:
        # unixODBC's system files in the folder, the user's file there too: nothing of the machine.
        env = dict(os.environ, ODBCSYSINI=folder, ODBCINI=os.path.join(folder, "odbc.ini"),
                   HOME=folder)

        def write(name, text):
            with open(os.path.join(folder, name), "w", encoding="utf-8") as f:
                f.write(text)
        for rel, text, entries in blocks:
            driver = (rel, text, entries) in drivers
            write("odbcinst.ini", text if driver else "\n".join(t for _, t, _ in drivers))
            write("odbc.ini", "" if driver else text)
            kind, option = ("driver", "-d") if driver else ("data source", "-s")
            listed = set(read_back(odbcinst(env, option)))
            declared = set(read_back(odbcinst(env, "-d"))) | set(machine_drivers)
            for name in dict.fromkeys(s for _, s, _, _ in entries):
                n = next(n for n, s, _, _ in entries if s == name)
                if name is None:
                    findings.append(f"{rel}:{n}: a line of the block before any [section]")
                    continue
                if name not in listed:
                    findings.append(f"{rel}:{n}: {kind} [{name}]: unixODBC does not find the "
                                    "section in the block as the file has it (a line indented, "
                                    "or no line of its own?)")
                    continue
                got = read_back(odbcinst(env, option, "-n", name)).get(name, {})
                for n, section, key, value in entries:
                    if section != name or key is None:
                        continue
                    read_value = got.get(key)
                    if read_value is None:
                        findings.append(f"{rel}:{n}: {kind} {name}: unixODBC does not read {key}")
                    elif read_value != value or re.search(r"[;#]", read_value):
                        findings.append(f"{rel}:{n}: {kind} {name}: unixODBC reads {key} as "
                                        f"{read_value!r}")
                    elif key == "Driver" and not driver and value not in declared:
                        findings.append(f"{rel}:{n}: data source {section} names the driver "
                                        f"{value!r}, which no driver entry of the docs declares "
                                        "and this machine has not registered")
    return findings


def check_odbc():
    docs = {os.path.relpath(p, ROOT): read(os.path.relpath(p, ROOT))
            for p in glob.glob(os.path.join(ROOT, "docs", "*.md"))}
    if not any(ini_blocks(d) for d in docs.values()):
        return report(["docs/: no ```ini block"])
    # The machine's own driver entries (odbc-postgresql registers "PostgreSQL Unicode").
    return report(odbc_findings(docs, read_back(odbcinst(dict(os.environ), "-d"))))


def odbc_self_test():
    """odbc_findings over a doc of its own (named as one of docs/): the blocks it must read, and
    the ones it must not."""
    entry = "```ini\n[Driver X]\nDriver = /usr/lib/x.so\n```\n"
    cases = [
        ("a driver entry and its data source", entry + "```ini\n[A]\nDriver = Driver X\n```\n",
         []),
        ("a data source in a list item, its lines flush", entry
         + "- A source:\n\n  ```ini\n[A]\nDriver = Driver X\n  ```\n", []),
        ("a data source indented with its list item", entry
         + "- A source:\n\n  ```ini\n  [A]\n  Driver = Driver X\n  ```\n", ["docs/install.md:8"]),
        ("a comment after a value", entry + "```ini\n[A]\nDriver = Driver X ; mine\n```\n",
         ["docs/install.md:7"]),
        ("a driver nobody declares", "```ini\n[A]\nDriver = Driver Y\n```\n", ["docs/install.md:3"]),
        ("a driver this machine has", "```ini\n[A]\nDriver = Driver M\n```\n", []),
    ]
    bad = 0
    for label, doc, wanted in cases:
        got = sorted({f.split(": ")[0] for f in odbc_findings({"docs/install.md": doc}, ["Driver M"])})
        if got != wanted:
            bad += 1
            print(f"self-test: the ODBC blocks, {label}: {got}, not {wanted}")
    return bad


# --- docs/install.md's runtime packages ---------------------------------------------------------

# The C library comes with every Debian system; it is not named.
BASE = {"libc6"}
FAMILY = re.compile(r'(?:QFont(?:\s+\w+)?\s*[({]\s*|setFamilies\(\{[^}]*?|fontFamily\s*=\s*)'
                    r'(?:QStringLiteral\(|u)"([^"]+)"')


def runtime_packages():
    doc = read("docs/install.md")
    part = doc[doc.index("## Runtime packages"):]
    command = re.search(r"apt-get install((?:[^\n]*\\\n)*[^\n]*)", part).group(1)
    return set(command.replace("\\", " ").split())


def owner(path):
    out = subprocess.run(["dpkg", "-S", os.path.realpath(path)], capture_output=True, text=True)
    if out.returncode != 0:  # a merged /usr: dpkg knows the file under /lib
        out = subprocess.run(["dpkg", "-S", re.sub(r"^/usr/lib/", "/lib/", os.path.realpath(path))],
                             capture_output=True, text=True)
    return out.stdout.split(":")[0] if out.returncode == 0 else None


def needed_files(library):
    """The files the dynamic loader maps for the library's own NEEDED entries."""
    dynamic = subprocess.run(["readelf", "-d", library], capture_output=True, text=True).stdout
    needed = set(re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", dynamic))
    ldd = subprocess.run(["ldd", library], capture_output=True, text=True).stdout
    return {name: path for name, path in re.findall(r"^\s*(\S+) => (\S+)", ldd, re.M)
            if name in needed}


def check_runtime(library):
    listed = runtime_packages()
    findings = []
    wants = [(f"the library's {name}", path) for name, path in sorted(needed_files(library).items())]
    translations = subprocess.run(["dpkg", "-S", "*/qtbase_pt_BR.qm"], capture_output=True,
                                  text=True).stdout.split(":")[0]
    if translations:
        wants.append(("Qt's translations (qtbase_pt_BR.qm)", None))
    families = sorted({f for path in sources(ROOT, LIBRARY) for f in FAMILY.findall(read(path))})
    for family in families:
        font = subprocess.run(["fc-match", "-f", "%{file}", family], capture_output=True,
                              text=True).stdout
        wants.append((f"the font family {family} ({os.path.basename(font)})", font))
    for what, path in wants:
        package = owner(path) if path else translations
        if package is None:
            findings.append(f"docs/install.md: no package of this machine holds {what}")
        elif package.split(":")[0] not in listed | BASE:
            findings.append(f"docs/install.md: the runtime packages lack {package.split(':')[0]},"
                            f" which holds {what}")
    return report(findings)


def main(argv):
    checks = {"index": check_index, "settings": check_settings,
              "host-parameters": check_host_parameters, "odbc": check_odbc, "banks": check_banks,
              "providers": check_providers, "upgrades": check_upgrades,
              "planners": check_planners, "--self-test": self_test}
    if len(argv) == 3 and argv[1] == "runtime":
        return check_runtime(argv[2])
    if len(argv) != 2 or argv[1] not in checks:
        print(__doc__, file=sys.stderr)
        return 2
    return checks[argv[1]]()


if __name__ == "__main__":
    sys.exit(main(sys.argv))
