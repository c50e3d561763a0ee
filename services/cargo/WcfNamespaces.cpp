/*
 * Supplies the namespaces of the transport-management bindings: two come from the library's
 * settings, the other two are fixed by WCF.
 */
#include "services/cargo/WcfNamespaces.h"

#include "framework/LibrarySettings.h"

using namespace Qt::StringLiterals;

namespace WSTransporte {

namespace {

// Read once, at the first registration.
const LibrarySettings::WcfNamespaces &namespaces()
{
    // A function-local static is initialised once even when threads race here, so a changed
    // setting takes effect only at the next start.
    static const LibrarySettings::WcfNamespaces v
        = LibrarySettings::wcfNamespaces(u"transportService"_s);
    return v;
}

} // namespace

QString serviceNamespace()
{
    return namespaces().service;
}

QString dataContractRoot()
{
    return namespaces().dataContractRoot;
}

QString dataContractNamespace(const QString &clrNamespace)
{
    return dataContractRoot() + clrNamespace;
}

QString serializationArraysNamespace()
{
    return u"http://schemas.microsoft.com/2003/10/Serialization/Arrays"_s;
}

QString messageNamespace()
{
    return u"http://schemas.microsoft.com/Message"_s;
}

} // namespace WSTransporte
