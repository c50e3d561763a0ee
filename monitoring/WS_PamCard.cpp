#include "monitoring/WS_PamCard.h"

#include "soap/Registry.h"

namespace WS_PamCard {

// The PamCard web-service host alone, as its WSDL names its namespace.
const QString kNamespace = QStringLiteral("http://webservice.pamcard.com.br");

namespace {

void registration()
{
    using namespace soap;
    registerInterface<WSTransacional>(kNamespace, {}, {}, ioDocument);

    registerTypes({
        xsInfo<responseTO>(kNamespace),
        xsClass<requestTO>(kNamespace),
        itemName<requestTO>("fields", QStringLiteral("fields")),
        xsClass<fieldTO>(kNamespace),
    });
}

} // namespace

SOAP_BINDING_UNIT(registration)

} // namespace WS_PamCard
