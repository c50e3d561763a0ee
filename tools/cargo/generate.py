#!/usr/bin/env python3
"""Writes the cargo service's C++ catalogue from catalogue.json.

Run by hand after a change of catalogue.json or of the SOAP runtime's table syntax:
    python3 tools/cargo/generate.py && clang-format -i services/cargo/*.h services/cargo/*.cpp
The build never runs it; its output is committed and reviewed like any other source.

catalogue.json holds, in wire order, every complex type of the cargo service (type class, XML
name, CLR namespace, element class, members with their flags), every enumeration with its
values, every array type and the operations of ICargas with their parameter records. "shared"
marks the types that the fiscal-document services declare with the same namespace and name:
they go to WSTransporte, which both catalogues include.
"""
import os
import sys

sys.dont_write_bytecode = True  # the checkout stays as it was after a check
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import wcfgen  # noqa: E402  (tools/wcfgen.py, shared with tools/fiscal)

CAT = wcfgen.Catalogue('cargo')
HEADER_NOTE = CAT.note

# Units over which the classes' compiled parts are spread (see type_units): a choice of build
# parallelism, not a count of the catalogue.
SHARED_UNITS = 1
OWN_UNITS = 2


def type_units(stem, header, namespace, cs, es, ars, parts, includes):
    """The compiled descriptions, destructors and virtual tables of the classes cs with their
    registration rows, spread over parts units that compile in parallel: stem.cpp, stem2.cpp...
    Each unit defines detail::rowsN(), N from 1; the first also holds the enumerations' and
    arrays' rows."""
    for i, g in enumerate(wcfgen.split(cs, parts), 1):
        rows = CAT.registration_rows(g, es if i == 1 else [], ars if i == 1 else [], 'Namespaces')
        cpp = [HEADER_NOTE,
               '// The compiled part of %d classes of %s and their registration rows (%d of %d).\n'
               % (2 * len(g), header, i, parts),
               '#include "services/cargo/%s"\n\n' % header]
        cpp += includes
        cpp.append('namespace %s {\n\n// clang-format off\n' % namespace)
        cpp += wcfgen.class_defines(g)
        cpp.append('\nnamespace detail {\n\nnamespace {\nconst TypeRow kRows[] = {\n')
        cpp += ['    %s\n' % r for r in rows]
        cpp.append('};\n} // namespace\n\nstd::span<const TypeRow> rows%d()\n{\n    return kRows;\n}\n\n'
                   '} // namespace detail\n// clang-format on\n\n} // namespace %s\n' % (i, namespace))
        CAT.write('%s%s.cpp' % (stem, '' if i == 1 else str(i)), ''.join(cpp))


def main():
    shared_c, shared_e, shared_a = (CAT.shared(g) for g in ('classes', 'enums', 'arrays'))
    own_c, own_e, own_a = (CAT.own(g) for g in ('classes', 'enums', 'arrays'))

    # ---------------------------------------------------------------- WSTransporteTipos.h
    h = [HEADER_NOTE,
         '#pragma once\n',
         '// The data types that the transport-management service\'s cargo and fiscal-document\n'
         '// endpoints have in common: one C++ type per namespace and XML name, declared once and\n'
         '// used by both catalogues. The rules are WSTransporte.h\'s.\n\n',
         '#include "services/cargo/WSTransporte.h"\n\n#include "soap/Registry.h"\n\n#include <vector>\n\n',
         'namespace WSTransporte {\n\n// clang-format off\n']
    h += CAT.declarations(shared_c, shared_e, shared_a)
    h.append('// clang-format on\n\n')
    h.append('// Registers every type above with the remotable-type registry, in an order that keeps\n'
             '// arrays and enumerations before the classes that use them and each type class before its\n'
             '// item names and element class. A second call registers nothing new.\n'
             'void registerSharedTypes();\n\n')
    h.append('// The rows that registerSharedTypes() runs, in their order.\n'
             'std::vector<soap::TypeRegistration> sharedTypeRegistrations();\n\n')
    h.append('} // namespace WSTransporte\n')
    CAT.write('WSTransporteTipos.h', ''.join(h))

    # ---------------------------------------------------------------- WSTransporteTipos*.cpp
    type_units('WSTransporteTipos', 'WSTransporteTipos.h', 'WSTransporte', shared_c, shared_e, shared_a,
               SHARED_UNITS, ['#include "services/cargo/WSTransporteTipos_p.h"\n\n'])
    ph = [HEADER_NOTE, '#pragma once\n', '// The registration rows of the shared types, one function per unit.\n\n',
          '#include "services/cargo/WSTransporte.h"\n\n#include "soap/Registry.h"\n\n#include <span>\n#include <vector>\n\n',
          'namespace WSTransporte::detail {\n\n']
    ph += ['std::span<const TypeRow> rows%d();\n' % i for i in range(1, SHARED_UNITS + 1)]
    ph.append('\n} // namespace WSTransporte::detail\n\nnamespace WSTransporte {\n\n'
              '// As in WSTransporteTipos.h, for units that need only the rows.\n'
              'std::vector<soap::TypeRegistration> sharedTypeRegistrations();\n\n'
              '} // namespace WSTransporte\n')
    CAT.write('WSTransporteTipos_p.h', ''.join(ph))
    cpp = [HEADER_NOTE, '#include "services/cargo/WSTransporteTipos_p.h"\n\n',
           '#include "soap/Registry.h"\n\n',
           'namespace WSTransporte {\n\n',
           'std::vector<soap::TypeRegistration> sharedTypeRegistrations()\n{\n'
           '    std::vector<soap::TypeRegistration> all;\n']
    for i in range(1, SHARED_UNITS + 1):
        cpp.append('    for (soap::TypeRegistration &r : typeRegistrations(detail::rows%d()))\n'
                   '        all.push_back(std::move(r));\n' % i)
    cpp.append('    return all;\n}\n\n')
    cpp.append('void registerSharedTypes()\n{\n    for (const soap::TypeRegistration &row : sharedTypeRegistrations())\n        soap::registerTypes({ row });\n}\n\n')
    cpp.append('} // namespace WSTransporte\n')
    CAT.write('WSTransporteRegistro.cpp', ''.join(cpp))

    # ---------------------------------------------------------------- namespaces
    CAT.namespace_files('WSTransporteNamespaces', 'WSTransporte', 'Namespaces', 'ns', [wcfgen.SA],
                        '// The namespaces of the catalogues: the data-contract namespace of each CLR namespace that\n'
                        '// they use, made from the data-contract root of the settings once, on first use.\n\n')

    # ---------------------------------------------------------------- WSCargasTipos.h
    h = [HEADER_NOTE, '#pragma once\n',
         '// The data types of the cargo endpoint that no other endpoint declares; the shared ones are\n'
         '// WSTransporte\'s and are visible here under their own names.\n\n',
         '#include "services/cargo/WSTransporteTipos.h"\n\n#include "soap/ReadOrder.h"\n\n',
         'namespace WSCargas {\n\nusing namespace WSTransporte;\n\n// clang-format off\n']
    h += CAT.declarations(own_c, own_e, own_a)
    h.append('// clang-format on\n\n} // namespace WSCargas\n')
    CAT.write('WSCargasTipos.h', ''.join(h))

    # the cargo-only types' compiled part and rows, over several units
    type_units('WSCargasTipos', 'WSCargasTipos.h', 'WSCargas', own_c, own_e, own_a, OWN_UNITS,
               ['#include "services/cargo/WSCargasTipos_p.h"\n\n'])
    ph = [HEADER_NOTE, '#pragma once\n', '// The registration rows of the cargo endpoint\'s own types, one function per unit.\n\n',
          '#include "services/cargo/WSTransporte.h"\n\n#include <span>\n\n',
          'namespace WSCargas::detail {\n\nusing WSTransporte::TypeRow;\n\n']
    ph += ['std::span<const TypeRow> rows%d();\n' % i for i in range(1, OWN_UNITS + 1)]
    ph.append('\n} // namespace WSCargas::detail\n')
    CAT.write('WSCargasTipos_p.h', ''.join(ph))
    ph = [HEADER_NOTE, '#pragma once\n',
          '// The registration rows of the cargo binding, in the order the initialization runs them: the\n'
          '// types shared with the fiscal documents, then the cargo endpoint\'s own.\n\n',
          '#include "soap/Registry.h"\n\n#include <vector>\n\n',
          'namespace WSCargas::detail {\n\n']
    ph.append('// The shared rows, then rows1(), rows2()... of WSCargasTipos_p.h.\nstd::vector<soap::TypeRegistration> typeRegistrations();\n\n'
              '} // namespace WSCargas::detail\n')
    CAT.write('WSCargas_p.h', ''.join(ph))
    cpp = [HEADER_NOTE, '#include "services/cargo/WSCargas_p.h"\n\n',
           '#include "services/cargo/WSCargasTipos_p.h"\n#include "services/cargo/WSTransporteTipos_p.h"\n\n',
           'namespace WSCargas::detail {\n\n',
           'std::vector<soap::TypeRegistration> typeRegistrations()\n{\n'
           '    std::vector<soap::TypeRegistration> all = WSTransporte::sharedTypeRegistrations();\n']
    for i in range(1, OWN_UNITS + 1):
        cpp.append('    for (soap::TypeRegistration &r : WSTransporte::typeRegistrations(rows%d()))\n'
                   '        all.push_back(std::move(r));\n' % i)
    cpp.append('    return all;\n}\n\n} // namespace WSCargas::detail\n')
    CAT.write('WSCargasRegistro.cpp', ''.join(cpp))

    # ---------------------------------------------------------------- ICargas
    # The catalogue gives each parameter's C++ type as the contract names it.
    def ptype(p):
        c = p['cpp']
        return {'Integer': 'int', 'Boolean': 'bool', 'string': 'QString',
                'TXSDecimal': 'TXSDecimal'}.get(c, c)

    rows = wcfgen.interface_rows(CAT.data['ops'], 'cargoResult', ptype, 'ns')
    h = [HEADER_NOTE, '#pragma once\n',
         '// ICargas, the cargo endpoint\'s port: %d operations in slot order, each returning its result\n'
         % len(CAT.data['ops']) +
         '// wrapper, owned by the caller:\n'
         '//     soap::Result<RetornoOfboolean2> FecharCarga(int protocoloIntegracaoCarga) const;\n'
         '// Parameters of a namespace carry their content\'s namespace; texts are nillable (a null\n'
         '// QString travels as nil), numbers and the single enumeration are not.\n\n',
         '#include "services/cargo/WSCargasTipos.h"\n#include "services/cargo/WSTransporteNamespaces.h"\n\n'
         '#include "soap/Invokable.h"\n\n',
         'namespace WSCargas {\n\n',
         '// Every result: the element Op + "Result" of the service namespace, its content in\n'
         '// ZUD.WebService.\n'
         'inline soap::MethodInfo cargoResult()\n{\n'
         '    return soap::method(Optional | Nillable, soap::param(ns().ZUD_WebService, Nillable));\n}\n\n',
         'class ICargas : public soap::IInvokable {\n    // clang-format off\n',
         '    SOAP_INTERFACE(ICargas, "{84AE44A1-D31A-3469-0250-07F89224BC94}",\n',
         rows, ');\n    // clang-format on\n};\n\n} // namespace WSCargas\n']
    CAT.write('ICargas.h', ''.join(h))


if __name__ == '__main__':
    sys.exit(main())
