#include "U_AverbacaoSeguroATM.h"

#include <Registry.h>

namespace U_AverbacaoSeguroATM {

namespace {
soap::UnitCounter gUnit;
} // namespace

void initialization()
{
    if (!gUnit.initialize())
        return;
    // No invoke option: rpc/encoded, the runtime's default.
    soap::registerInterface<ATMWebSvrPortType>(kNamespace, QStringLiteral("ISO-8859-1"),
                                               kNamespace + QStringLiteral("#%operationName%"), 0);
}

void finalization()
{
    gUnit.finalize();
}

} // namespace U_AverbacaoSeguroATM
