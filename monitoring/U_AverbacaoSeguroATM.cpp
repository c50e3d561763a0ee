#include "U_AverbacaoSeguroATM.h"

#include <Registry.h>

namespace U_AverbacaoSeguroATM {

namespace {

void registration()
{
    // No invoke option: rpc/encoded, the runtime's default.
    soap::registerInterface<ATMWebSvrPortType>(kNamespace, QStringLiteral("ISO-8859-1"),
                                               kNamespace + QStringLiteral("#%operationName%"), 0);
}

soap::UnitCounter gUnit(&registration);

} // namespace

void initialization()
{
    gUnit.initialization();
}

void finalization()
{
    gUnit.finalization();
}

} // namespace U_AverbacaoSeguroATM
