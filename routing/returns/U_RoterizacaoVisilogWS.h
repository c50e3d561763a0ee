#pragma once
// The Visilog route service (document/literal): the active routes of a period as JSON text.
// Registered at load; the route-planning form calls getRotasPer.

#include "soap/HTTPRIO.h"
#include "soap/Invokable.h"
#include "soap/Remotable.h"

namespace U_RoterizacaoVisilogWS {

// clang-format off
class VisiLog_Rotas_PRO_WSSoap : public soap::IInvokable {
    SOAP_INTERFACE(VisiLog_Rotas_PRO_WSSoap, "{9077118E-58D1-808B-0617-66BCB229FBDB}",
        (QString, getRotas, {},
            (soap::Secret<QString>, SeacAut), (QString, Lote), (QString, status), (QString, codRota),
            (QString, date)),
        (QString, deletePedidosLote, {},
            (soap::Secret<QString>, SeacAut), (QString, Lote), (QString, Justificativa)),
        (QString, getRotasPer, {},
            (soap::Secret<QString>, SeacAut), (QString, Lote), (QString, status), (QString, codRota),
            (QString, dateI), (QString, dateF)));
};
// clang-format on

// The service's host ("https://host:port"), a setting of the installation kept in the
// database; the route-planning form sets it before each request.
void setServiceHost(const QString &host);
QString serviceHost();
// The service's target namespace, which names the operations' elements and actions. It is
// registered at load, before any database is at hand, so it is read from the library's settings
// file (R40718_KP63925.ini, [visilog] namespace=...); "http://tempuri.org/" when not set.
QString serviceNamespace();

std::shared_ptr<VisiLog_Rotas_PRO_WSSoap> GetVisiLog_Rotas_PRO_WSSoap(
    bool UseWSDL = false, const QString &Addr = {}, soap::THTTPRIO *HTTPRIO = nullptr);

void initialization();
void finalization();

} // namespace U_RoterizacaoVisilogWS
