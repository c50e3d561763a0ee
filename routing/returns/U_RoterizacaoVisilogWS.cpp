/*
 * Binds the Visilog route service to the SOAP runtime and hands out its client. At load,
 * registration stores the namespace setting in ns and registers the interface under it. Later,
 * GetVisiLog_Rotas_PRO_WSSoap builds the service addresses from the host kept by setServiceHost,
 * so that host must be set first unless the caller passes an address.
 */
#include "routing/returns/U_RoterizacaoVisilogWS.h"

#include "framework/LibrarySettings.h"
#include "soap/Registry.h"

#include <QMutex>

namespace U_RoterizacaoVisilogWS {
namespace {

soap::ServiceHost host;
QMutex nsMutex;
QString ns;

void registration()
{
    using namespace soap;
    const QString configured
        = LibrarySettings::value(QStringLiteral("visilog/namespace")).trimmed();
    {
        // The lock ends with this block because serviceNamespace below takes the same
        // non-recursive mutex and would otherwise wait forever.
        QMutexLocker lock(&nsMutex);
        ns = configured.isEmpty() ? QStringLiteral("http://tempuri.org/") : configured;
    }
    const QString target = serviceNamespace();
    // The operation name is appended straight to target, so any separator has to come from the
    // namespace itself.
    registerInterface<VisiLog_Rotas_PRO_WSSoap>(
        target, QStringLiteral("utf-8"), target + QStringLiteral("%operationName%"), ioDocument);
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

QString serviceNamespace()
{
    QMutexLocker lock(&nsMutex);
    return ns;
}

std::shared_ptr<VisiLog_Rotas_PRO_WSSoap> GetVisiLog_Rotas_PRO_WSSoap(
    bool UseWSDL, const QString &Addr, soap::THTTPRIO *HTTPRIO)
{
    const QString base = serviceHost();
    if (Addr.isEmpty() && base.isEmpty())
        throw soap::Error(
            QStringLiteral("O endereço do serviço de rotas Visilog não está configurado."));
    const soap::FactoryDefaults defaults {
        base + QStringLiteral("/Visilog_Rotas_PR_G/Service/VisiLog_Rotas_PRO_WS.asmx?wsdl"),
        base + QStringLiteral("/Visilog_Rotas_PR_G/Service/VisiLog_Rotas_PRO_WS.asmx"),
        QStringLiteral("VisiLog_Rotas_PRO_WS"),
        QStringLiteral("VisiLog_Rotas_PRO_WSSoap"),
    };
    return soap::getInterface<VisiLog_Rotas_PRO_WSSoap>(UseWSDL, Addr, HTTPRIO, defaults);
}

SOAP_BINDING_UNIT(registration)

} // namespace U_RoterizacaoVisilogWS
