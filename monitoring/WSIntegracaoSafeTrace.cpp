#include "WSIntegracaoSafeTrace.h"

#include <Registry.h>

namespace WSIntegracaoSafeTrace {

// The SafeTrace service host followed by "/", as its WSDL names its namespace.
const QString kNamespace = QStringLiteral("http://www.safetrace.com.br/");

namespace {
soap::UnitCounter gUnit;
} // namespace

void initialization()
{
    if (!gUnit.initialize())
        return;
    soap::registerInterface<LeitorCarnesWS>(kNamespace, QStringLiteral("UTF-8"), {},
                                            soap::ioDocument);
}

void finalization()
{
    gUnit.finalize();
}

} // namespace WSIntegracaoSafeTrace
