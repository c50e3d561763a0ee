#include "services/cargo/WcfNamespaces.h"

#include "framework/LibrarySettings.h"

using namespace Qt::StringLiterals;

namespace WSTransporte {

namespace {

QString setting(const QString &key, const QString &fallback)
{
    const QString v = LibrarySettings::value(u"transportService/"_s + key).trimmed();
    return v.isEmpty() ? fallback : v;
}

} // namespace

QString serviceNamespace()
{
    static const QString v = setting(u"serviceNamespace"_s, u"http://tempuri.org/"_s);
    return v;
}

QString dataContractRoot()
{
    static const QString v
        = setting(u"dataContractRoot"_s, u"http://schemas.datacontract.org/2004/07/"_s);
    return v;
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
