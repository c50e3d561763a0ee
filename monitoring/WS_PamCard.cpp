#include "monitoring/WS_PamCard.h"

#include "soap/Registry.h"

namespace WS_PamCard {

// The PamCard web-service host alone, as its WSDL names its namespace.
const QString kNamespace = QStringLiteral("http://webservice.pamcard.com.br");

namespace {

void registration()
{
    using namespace soap;
    const InterfaceMeta &intf = WSTransacional::soapInterface();
    auto &inv = InvRegistry();
    inv.RegisterInterface(intf, kNamespace, {}, {}, {});
    inv.RegisterDefaultSOAPAction(intf, {});
    inv.RegisterInvokeOptions(intf, ioDocument);
    const QString execute = QStringLiteral("execute");
    const QString result = QStringLiteral("return");
    inv.RegisterMethodInfo(intf, execute, {}, returnNameOption(result), Optional | Unqualified);
    inv.RegisterParamInfo(intf, execute, QStringLiteral("arg0"), {}, {}, Unqualified);
    inv.RegisterParamInfo(
        intf, execute, result, {}, itemNameOption(QStringLiteral("fields")), Unqualified);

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
