#!/usr/bin/env python3
"""Writes the fiscal-document services' C++ catalogue from catalogue.json.

Run by hand after a change of catalogue.json or of the SOAP runtime's table syntax:
    python3 tools/fiscal/generate.py && clang-format -i services/fiscal/WSFiscal*.h \
        services/fiscal/WSFiscal*.cpp services/fiscal/I*.h services/fiscal/WS{NFe,CTe,MDFe}.cpp
The build never runs it; its output is committed and reviewed like any other source.

catalogue.json holds every complex type of the NF-e, CT-e and MDF-e endpoints (type class, XML
name, CLR namespace, element class, members in wire order with their flags, the services that
declare it), the enumerations with their values, the array types and the three interfaces with
their operations and parameter records. "shared" marks what the cargo catalogue already declares
with the same namespace, name and shape (services/cargo/WSTransporteTipos.h): those are used
from there, under the cargo catalogue's class names. Each binding registers the reachability
closure of its own operations.
"""
import os
import sys

sys.dont_write_bytecode = True  # the checkout stays as it was after a check
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import wcfgen  # noqa: E402  (tools/wcfgen.py, shared with tools/cargo)

CAT = wcfgen.Catalogue('fiscal')
HEADER_NOTE = CAT.note
classes, enums, arrays = CAT.classes, CAT.enums, CAT.arrays
# The units over which the classes' compiled parts are spread: a choice of build parallelism,
# not a count of the catalogue.
DEF_UNITS = 2
TABLE = 'FiscalNamespaces'


def closure(iface):
    """What the interface's operations reach through parameters, results, members and list items:
    enumerations, arrays and classes, each in the order first reached."""
    es, ars, cs = [], [], []

    def visit(t):
        k = t['kind']
        if k == 'simple':
            return
        if k == 'stream':
            if 'StreamBody' not in ars:
                ars.append('StreamBody')
            return
        if k == 'array':
            a = arrays[t['array']]
            if a['name'] not in ars:
                ars.append(a['name'])
            if a['of'] in classes:
                visit({'kind': 'ref', 'ref': a['of'], 'enum': False})
            return
        if t['enum']:
            if t['ref'] not in es:
                es.append(t['ref'])
            return
        if t['ref'] in cs:
            return
        cs.append(t['ref'])
        for m in classes[t['ref']]['members']:
            visit(m['type'])

    for op in iface['ops']:
        visit({'kind': 'ref', 'ref': op['resultClass'], 'enum': False})
        for p in op['params']:
            visit(p['type'])
    return es, ars, cs


def registration_rows(es, ars, cs):
    """The closure's rows (names of enumerations, arrays and classes) in the shared order."""
    return CAT.registration_rows([classes[n] for n in cs], [enums[n] for n in es],
                                 [arrays[n] for n in ars], TABLE)


def ordered_rows(order):
    """The rows in an order the catalogue gives record by record: "array", "enum", "type" (the
    type class), "items" (the item names of its list members) and "elem" (its element class)."""
    rows = []
    for o in order:
        if 'enum' in o:
            rows.append(wcfgen.enum_row(enums[o['enum']], TABLE))
        elif 'array' in o:
            rows.append(wcfgen.array_row(arrays[o['array']], TABLE))
        elif 'type' in o:
            rows.append(wcfgen.type_row(classes[o['type']], TABLE))
        elif 'items' in o:
            rows += CAT.item_rows(classes[o['items']])
        else:
            rows.append(wcfgen.elem_row(classes[o['elem']], TABLE))
    return rows


def check_batches(name, order, batches):
    """The order as the batches of its registration: each holds its stated number of arrays,
    enumerations, type classes, element classes and item names and starts and ends with its
    stated records; an array or enumeration precedes the first type class with a member of it, a
    type class its element class."""
    records = []  # (kind, name), an item name per list member
    for o in order:
        if 'items' in o:
            records += [('items', o['items'])] * sum(
                1 for m in classes[o['items']]['members'] if m['type']['kind'] == 'array')
        else:
            records += [next(iter(o.items()))]
    at = 0
    for n, b in enumerate(batches, 1):
        # A batch holds its stated arrays, enumerations and classes, each type class followed
        # by its item names.
        size = b['arrays'] + b['enums'] + b['types'] + b['elems']
        batch, main = [], 0
        while at < len(records) and (main < size or records[at][0] == 'items'):
            if records[at][0] != 'items':
                main += 1
            batch.append(records[at])
            at += 1
        counts = {k: sum(1 for r in batch if r[0] == k)
                  for k in ('array', 'enum', 'type', 'elem', 'items')}
        stated = {'array': b['arrays'], 'enum': b['enums'], 'type': b['types'],
                  'elem': b['elems'], 'items': b['items']}
        if counts != stated:
            sys.exit('%s: batch %d holds %s, not %s' % (name, n, counts, stated))
        for end, record in (('first', batch[0]), ('last', batch[-1])):
            if record != next(iter(b[end].items())):
                sys.exit('%s: batch %d %s record is %s, not %s' % (name, n, end, record, b[end]))
    if at != len(records):
        sys.exit('%s: records after the last batch' % name)
    seen = set()
    for kind, n in records:
        if kind in ('array', 'enum'):
            seen.add(n)
        elif kind == 'type':
            for m in classes[n]['members']:
                t = m['type']
                used = t['array'] if t['kind'] == 'array' else (
                    t['ref'] if t['kind'] == 'ref' and t['enum'] else None)
                if used and used not in seen:
                    sys.exit('%s: %s registered after its first user %s' % (name, used, n))
            seen.add(('type', n))
        elif kind == 'elem' and ('type', n) not in seen:
            sys.exit('%s: element class of %s before its type class' % (name, n))


def param_type(p):
    t = p['type']
    if t['kind'] == 'simple':
        return wcfgen.SIMPLE[t['simple']]
    return CAT.cpp_type(t)


def interface_header(iface):
    name, unit = iface['name'], iface['unit']
    rows = wcfgen.interface_rows(iface['ops'], 'fiscalResult', param_type, 'fiscalNs')
    h = [HEADER_NOTE, '#pragma once\n',
         '// %s, the %s endpoint\'s port: %d operations in slot order, each returning its result\n'
         '// wrapper, owned by the caller. Texts are nillable (a null QString travels as nil); numbers\n'
         '// have no record; complex and list parameters carry their content\'s namespace.\n\n'
         % (name, {'nfe': 'NF-e', 'cte': 'CT-e', 'mdfe': 'MDF-e'}[iface['service']], len(iface['ops'])),
         '#include "services/fiscal/WSFiscalTipos.h"\n\n#include "soap/Invokable.h"\n\n',
         'namespace %s {\n\nusing namespace WSFiscal;\n\n' % unit,
         'class %s : public soap::IInvokable {\n    // clang-format off\n' % name,
         '    SOAP_INTERFACE(%s, "%s",\n' % (name, iface['guid']),
         rows, ');\n    // clang-format on\n};\n\n} // namespace %s\n' % unit]
    CAT.write('%s.h' % name, ''.join(h))


def binding_unit(iface):
    name, unit = iface['name'], iface['unit']
    es, ars, cs = closure(iface)
    rows = registration_rows(es, ars, cs)
    if 'order' in iface:
        # The binding's own record sequence; it must hold exactly the closure's records.
        given = ordered_rows(iface['order'])
        if sorted(given) != sorted(rows):
            sys.exit('%s: the given order is not the closure of its operations' % name)
        if 'batches' in iface:
            check_batches(name, iface['order'], iface['batches'])
        rows = given
    cpp = [HEADER_NOTE,
           '#include "services/fiscal/%s.h"\n\n' % unit,
           '#include "services/fiscal/%s.h"\n#include "services/fiscal/WSFiscal_p.h"\n\n' % name,
           '#include "soap/Registry.h"\n\nusing namespace Qt::StringLiterals;\n\n',
           'namespace %s {\n\n' % unit,
           '// The types that the %d operations reach: %d enumerations, %d arrays, %d complex types\n'
           '// (a type class and an element class each) and %d item names, in registration order.\n'
           % (len(iface['ops']), len(es), len(ars), len(cs),
              sum(1 for c in cs for m in classes[c]['members'] if m['type']['kind'] == 'array')),
           '// clang-format off\nnamespace {\nconst WSFiscal::Row kRows[] = {\n']
    cpp += ['    %s\n' % r for r in rows]
    cpp.append('};\n} // namespace\n// clang-format on\n\n')
    cpp.append('namespace detail {\n\nstd::vector<soap::TypeRegistration> typeRegistrations()\n{\n'
               '    return WSFiscal::typeRegistrations(kRows);\n}\n\n} // namespace detail\n\n')
    cpp.append('namespace {\n\n// The interface with its operation rows\' records, then the types.\nvoid registration()\n{\n'
               '    const QString service = WSTransporte::serviceNamespace();\n'
               '    soap::registerInterface<%s>(\n'
               '        service, u"utf-8"_s, service + u"%s/%%operationName%%"_s, soap::ioDocument);\n'
               '    for (const soap::TypeRegistration &row : detail::typeRegistrations())\n'
               '        soap::registerTypes({ row });\n}\n\n} // namespace\n\n' % (name, name))
    cpp.append('SOAP_BINDING_UNIT(registration)\n\n} // namespace %s\n' % unit)
    CAT.write('%s.cpp' % unit, ''.join(cpp))


def main():
    own_c, own_e, own_a = (CAT.own(g) for g in ('classes', 'enums', 'arrays'))

    # ------------------------------------------------------------ WSFiscalTipos.h
    h = [HEADER_NOTE, '#pragma once\n',
         '// The data types of the NF-e, CT-e and MDF-e endpoints that the cargo catalogue does not\n'
         '// declare; the shared ones are WSTransporte\'s and are visible here under their own names.\n'
         '// The rules are services/cargo/WSTransporte.h\'s: every member is Optional, written once\n'
         '// assigned.\n\n',
         '#include "services/cargo/WSTransporteTipos.h"\n#include "services/fiscal/WSFiscal.h"\n\n',
         '#include <QByteArray>\n\n',
         'namespace WSFiscal {\n\nusing namespace WSTransporte;\n\n// clang-format off\n']
    h += CAT.declarations(own_c, own_e, own_a)
    h.append('// clang-format on\n\n} // namespace WSFiscal\n')
    CAT.write('WSFiscalTipos.h', ''.join(h))

    for i, g in enumerate(wcfgen.split(own_c, DEF_UNITS), 1):
        cpp = [HEADER_NOTE,
               '// The compiled part of %d classes of WSFiscalTipos.h (%d of %d).\n' % (2 * len(g), i, DEF_UNITS),
               '#include "services/fiscal/WSFiscalTipos.h"\n\nnamespace WSFiscal {\n\n// clang-format off\n']
        cpp += wcfgen.class_defines(g)
        cpp.append('// clang-format on\n\n} // namespace WSFiscal\n')
        CAT.write('WSFiscalTipos%s.cpp' % ('' if i == 1 else str(i)), ''.join(cpp))

    # ------------------------------------------------------------ namespaces
    CAT.namespace_files('WSFiscalNamespaces', 'WSFiscal', TABLE, 'fiscalNs', [wcfgen.SA, wcfgen.MSG],
                        '// The namespaces of the fiscal catalogue: the data-contract namespace of each CLR namespace\n'
                        '// that it uses, made from the data-contract root of the settings once, on first use.\n\n',
                        qualify='WSTransporte::')

    ph = [HEADER_NOTE, '#pragma once\n',
          '// The type registrations of the three bindings, in the order their initializations run them.\n\n',
          '#include "soap/Registry.h"\n\n#include <vector>\n\n']
    for iface in CAT.data['interfaces']:
        ph.append('namespace %s::detail {\nstd::vector<soap::TypeRegistration> typeRegistrations();\n}\n\n' % iface['unit'])
    CAT.write('WSFiscal_p.h', ''.join(ph).rstrip('\n') + '\n')

    for iface in CAT.data['interfaces']:
        interface_header(iface)
        binding_unit(iface)


if __name__ == '__main__':
    sys.exit(main())
