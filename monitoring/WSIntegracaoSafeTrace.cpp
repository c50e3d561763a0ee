#include "monitoring/WSIntegracaoSafeTrace.h"

#include "soap/Registry.h"

namespace WSIntegracaoSafeTrace {

// The SafeTrace service host followed by "/", as its WSDL names its namespace.
const QString kNamespace = QStringLiteral("http://www.safetrace.com.br/");

namespace {

void registration()
{
    soap::registerInterface<LeitorCarnesWS>(
        kNamespace, QStringLiteral("UTF-8"), {}, soap::ioDocument);
}

} // namespace

SOAP_BINDING_UNIT(registration)

} // namespace WSIntegracaoSafeTrace
