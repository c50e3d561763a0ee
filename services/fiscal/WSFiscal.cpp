#include "services/fiscal/WSFiscal.h"

using namespace Qt::StringLiterals;

namespace WSFiscal {

QString messageNamespace()
{
    return u"http://schemas.microsoft.com/Message"_s;
}

std::vector<soap::TypeRegistration> typeRegistrations(std::span<const Row> rows)
{
    std::vector<soap::TypeRegistration> out;
    out.reserve(rows.size());
    for (const Row &r : rows) {
        soap::TypeRegistration t;
        t.cls = r.cls ? &r.cls() : nullptr;
        t.info = r.info ? &r.info() : nullptr;
        if (r.ns) t.ns = fiscalNs().*r.ns;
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

} // namespace WSFiscal
