/*
 * Ties the postal-code service to the SOAP layer: registration declares the interface and its
 * types, and GetIKXRCep builds a client from the defaults made here. Those defaults are paths on
 * the stored host, so setServiceHost has to come before a call that passes no address.
 */
#include "routing/lookups/WS_CEP.h"

#include "soap/Registry.h"

namespace WS_CEP {
namespace {

soap::ServiceHost host;

void registration()
{
    using namespace soap;
    registerInterface<IKXRCep>(
        kNamespace, QStringLiteral("utf-8"), kNamespace + QStringLiteral("#%operationName%"), 0);
    registerTypes({
        xsClass<CepStruct>(kTypes),
        xsInfo<CepStructArray>(kTypes),
    });
}

} // namespace

void setServiceHost(const QString &value)
{
    host.set(value);
}

QString serviceHost()
{
    return host.get();
}

std::shared_ptr<IKXRCep> GetIKXRCep(bool UseWSDL, const QString &Addr, soap::THTTPRIO *HTTPRIO)
{
    const QString base = serviceHost();
    // Either one is enough: with Addr given and no host, the defaults below are bare paths.
    if (Addr.isEmpty() && base.isEmpty())
        throw soap::Error(QStringLiteral("O endereço do serviço de CEP não está configurado."));
    const soap::FactoryDefaults defaults {
        base + QStringLiteral("/WS/ConsultaCepWS.dll/wsdl/IKXRCep"),
        base + QStringLiteral("/WS/ConsultaCepWS.dll/soap/IKXRCep"),
        QStringLiteral("IKXRCepservice"),
        QStringLiteral("IKXRCepPort"),
    };
    return soap::getInterface<IKXRCep>(UseWSDL, Addr, HTTPRIO, defaults);
}

SOAP_BINDING_UNIT(registration)

} // namespace WS_CEP
