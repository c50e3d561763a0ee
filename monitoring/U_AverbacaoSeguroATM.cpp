#include "monitoring/U_AverbacaoSeguroATM.h"

#include "soap/Registry.h"

namespace U_AverbacaoSeguroATM {

namespace {

void registration()
{
    // No invoke option: rpc/encoded, the runtime's default.
    soap::registerInterface<ATMWebSvrPortType>(kNamespace, QStringLiteral("ISO-8859-1"),
        kNamespace + QStringLiteral("#%operationName%"), 0);
}

} // namespace

SOAP_BINDING_UNIT(registration)

} // namespace U_AverbacaoSeguroATM
