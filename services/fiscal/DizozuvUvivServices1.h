#pragma once
// DizozuvUvivServices1: the client binding of the NF-e listing service, a .NET service in the
// transport-management service's namespace (document/literal). Each call carries the caller's
// user name and password for that service; the binding keeps neither, and no endpoint address
// is built in:
//
//     soap::THTTPRIO rio;
//     rio.URL = address;
//     const QString dados = rio.as<DizozuvUvivServices1::DizozuvUvivServicesSoap>()
//                               ->ObterDadosNFe(usuario, senha, chave);
//
// The password never appears in an error: where a fault or an HTTP error of the service echoes
// it, the redaction's mask "******" stands in its place. Nothing here logs a request.

#include "soap/Invokable.h"
#include "soap/Remotable.h"

#include <QString>

namespace DizozuvUvivServices1 {

// The results: text whose structure is the service's own.
SOAP_SIMPLE_TYPE(ObterDadosNFeResult, QString);
SOAP_SIMPLE_TYPE(ObterListagemNFeResult, QString);

// clang-format off
class DizozuvUvivServicesSoap : public soap::IInvokable {
    SOAP_INTERFACE(DizozuvUvivServicesSoap, "{FD8528D2-28B5-6B58-DB7B-2B480F856475}",
        (ObterDadosNFeResult, ObterDadosNFe, {},
            (QString,               userName),
            (soap::Secret<QString>, Password),
            (QString,               chaveNFe)),
        (ObterListagemNFeResult, ObterListagemNFe, {},
            (QString,               userName),
            (soap::Secret<QString>, Password),
            (int,                   tipoNfe),
            (QString,               PeriodoMesAno)));
};
// clang-format on

// Registers the interface (document style, the action the service namespace followed by the
// operation's name) and the two result types once per load; finalization only moves the
// run-once counter back.
void initialization();
void finalization();

} // namespace DizozuvUvivServices1
