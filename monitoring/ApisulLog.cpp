#include "monitoring/ApisulLog.h"

#include "soap/Registry.h"

using namespace Qt::StringLiterals;

namespace ApisulLog {

namespace {

void registration()
{
    using namespace soap;
    const QString servico = serviceNamespace();
    registerInterface<ISMP>(servico, u"utf-8"_s, servico + u"ISMP/%operationName%"_s, ioDocument);
    // The classes with their element classes and item names first, the arrays last.
    std::vector<TypeRegistration> arrays;
    for (const TypeRegistration &row : ApisulLogProd::registrations()) {
        if (row.cls)
            registerTypes({ row });
        else
            arrays.push_back(row);
    }
    for (const TypeRegistration &row : arrays)
        registerTypes({ row });
}

} // namespace

SOAP_BINDING_UNIT(registration)

} // namespace ApisulLog
