#include "services/cargo/WSTransporte.h"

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

std::vector<soap::TypeRegistration> typeRegistrations(std::span<const TypeRow> rows)
{
    std::vector<soap::TypeRegistration> out;
    out.reserve(rows.size());
    for (const TypeRow &r : rows) {
        soap::TypeRegistration t;
        t.cls = r.cls ? &r.cls() : nullptr;
        t.info = r.info ? &r.info() : nullptr;
        if (r.ns) t.ns = ns().*r.ns;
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
