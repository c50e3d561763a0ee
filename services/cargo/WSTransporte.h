#pragma once
// What the transport-management service's bindings (cargo, and the fiscal documents of
// services/fiscal: NF-e, CT-e, MDF-e) share: its namespaces and the rules of its data types.
//
// The service is a WCF service: its operations live in the service namespace, its data
// contracts in the data-contract root followed by their CLR namespace, its arrays of simple
// values in WCF's serialization-arrays namespace (WcfNamespaces.h); the namespaces are made when
// the bindings register at load.
//
// The data types follow the runtime's tables (soap/Remotable.h): a type class with the members
// in wire order and an element class that adds nothing; members are Optional (written once
// assigned) except those of the Booking classes, which are always written.

#include "services/cargo/WSTransporteNamespaces.h"
#include "services/cargo/WcfNamespaces.h"

#include "soap/Registry.h"
#include "soap/Remotable.h"

#include <QString>

#include <span>
#include <vector>

namespace WSTransporte {

using soap::Nillable;
using soap::Optional;
using soap::Required;
using soap::TXSDateTime;
using soap::TXSDecimal;
using soap::Variant;

// A registration row of a catalogue as constant data, so that hundreds of rows compile to a
// table: a type or element class (cls), an array or enumeration (info), or the item name of a
// list member (cls, member, and the item's name in ext). ext is otherwise the XML name where it
// differs from the declared name, else null.
struct TypeRow {
    const soap::ClassMeta &(*cls)();
    const soap::TypeInfo &(*info)();
    QString Namespaces::*ns;
    const char *ext;
    const char *member;
};

// The rows as the registry takes them, namespaces made from the settings.
std::vector<soap::TypeRegistration> typeRegistrations(std::span<const TypeRow> rows);

// The conversion behind typeRegistrations, for any catalogue's rows and namespace table (the
// fiscal catalogue's rows point into a table of their own).
template<class Row, class Names>
std::vector<soap::TypeRegistration> rowsToRegistrations(
    std::span<const Row> rows, const Names &names)
{
    std::vector<soap::TypeRegistration> out;
    out.reserve(rows.size());
    for (const Row &r : rows) {
        soap::TypeRegistration t;
        t.cls = r.cls ? &r.cls() : nullptr;
        t.info = r.info ? &r.info() : nullptr;
        if (r.ns) t.ns = names.*r.ns;
        if (r.member) {
            t.member = r.member;
            t.item = QString::fromUtf8(r.ext);
        } else if (r.ext) {
            t.extName = QString::fromUtf8(r.ext);
        }
        out.push_back(std::move(t));
    }
    return out;
}

} // namespace WSTransporte
