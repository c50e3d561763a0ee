#include "services/cargo/WSCargas.h"

#include "services/cargo/ICargas.h"
#include "services/cargo/WSCargas_p.h"

#include "soap/Registry.h"

using namespace Qt::StringLiterals;

namespace WSCargas {

namespace {

// The interface with its operation rows' records (per operation its method record, its
// parameter records, its result record), then the types.
void registration()
{
    const QString service = serviceNamespace();
    soap::registerInterface<ICargas>(
        service, u"utf-8"_s, service + u"ICargas/%operationName%"_s, soap::ioDocument);
    for (const soap::TypeRegistration &row : detail::typeRegistrations())
        soap::registerTypes({ row });
}

} // namespace

SOAP_BINDING_UNIT(registration)

} // namespace WSCargas
