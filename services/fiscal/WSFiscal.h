#pragma once
// What the NF-e, CT-e and MDF-e bindings (WSNFe, WSCTe, WSMDFe) share beyond the cargo
// catalogue's types: the message namespace of StreamBody and the registration rows.
//
// The three endpoints belong to the transport-management service of services/cargo: the same
// service namespace and data-contract root (settings with WCF's defaults, WSTransporte.h), the
// same rules for data types. Their types are declared once (WSTransporteTipos.h for those the
// cargo endpoint declares too, WSFiscalTipos.h for the rest); each binding registers exactly the
// types its own operations reach.

#include "services/cargo/WcfNamespaces.h"
#include "services/fiscal/WSFiscalNamespaces.h"

#include "soap/Registry.h"

#include <QString>

#include <span>
#include <vector>

namespace WSFiscal {

// WCF's namespace of the stream-body type StreamBody.
using WSTransporte::messageNamespace;

// A registration row as constant data: a type or element class (cls), an array, enumeration or
// named simple type (info), or the item name of a list member (cls, member, and the item's name
// in ext). ext is otherwise the XML name where it differs from the declared name, else null.
struct Row {
    const soap::ClassMeta &(*cls)();
    const soap::TypeInfo &(*info)();
    QString FiscalNamespaces::*ns;
    const char *ext;
    const char *member;
};

// The rows as the registry takes them, namespaces made from the settings.
std::vector<soap::TypeRegistration> typeRegistrations(std::span<const Row> rows);

// Every operation's result: the element Op + "Result" of the service namespace, nillable, its
// content in ZUD.WebService.
inline soap::MethodInfo fiscalResult()
{
    return soap::method(
        soap::Optional | soap::Nillable, soap::param(fiscalNs().ZUD_WebService, soap::Nillable));
}

} // namespace WSFiscal
