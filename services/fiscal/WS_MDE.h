#pragma once
// WS_MDE: the client binding of the application server's module IKXR, rpc style with SOAP
// encoding (no invocation option): unqualified parameters with xsi:type, the list of invoices as
// a SOAP-encoded array, answers that may use href/id multi-references. The SOAP action is
// "urn:U_KXR-IKXR#" followed by the operation's name. No server address is built in:
//
//     soap::THTTPRIO rio;
//     rio.URL = address;
//     const auto notas = rio.as<WS_MDE::IKXR>()->ConsultaNotasDestinadas(
//         grupo, cnpj, u"2024-01-01"_s, u"2024-01-31"_s, 100, QString());
//
// The seven AS_ operations are the application server's data-provider calls; their in-out
// parameters are references whose values the answer replaces, the out parameters (ErrorCount,
// RecsOut) only receive. A Variant is sent with the xsi:type of the value it holds (a list as a
// SOAP-encoded array of anyType); an answer's nil leaves it without a value.
//
// ConsultaNotasDestinadas' `customwhere` (and the AS_ calls' `CommandText`) are query text that
// the server runs as it is: only program text may reach them, never text a user typed or a file
// brought. Nothing in the library passes either; a caller that needs a value in the condition
// uses the operation's own parameters for it.

#include "soap/AppServer.h"
#include "soap/Invokable.h"
#include "soap/Remotable.h"

#include <QString>

namespace WS_MDE {

// clang-format off
// A destination invoice. Plain members, all always written (empty strings and zeros included),
// in this order, which is the wire order.
SOAP_CLASS(NFeStruct, soap::TRemotable,
    (QString, chave,            soap::Required),
    (QString, situacao,         soap::Required),
    (QString, serie,            soap::Required),
    (QString, dtautorizacao,    soap::Required),
    (QString, dtemissao,        soap::Required),
    (QString, dtcancelamento,   soap::Required),
    (QString, docdestinatario,  soap::Required),
    (QString, nomedestinatario, soap::Required),
    (QString, cnpj,             soap::Required),
    (int,     nnf,              soap::Required),
    (int,     codnf,            soap::Required),
    (QString, xmldestinatario,  soap::Required),
    (int,     eventos,          soap::Required),
    (QString, email,            soap::Required));
SOAP_ARRAY(NFeStructArray, NFeStruct);

class IKXR : public soap::IInvokable {
    SOAP_INTERFACE(IKXR, "{6607CE3B-B9F4-6F4A-23F9-A2B5F01AC181}",
        SOAP_APPSERVER_OPERATIONS,
        (quint8, XmlArmazenado, {},
            (QString,                    grupo),
            (QString,                    chave)),
        (NFeStructArray, ConsultaNotasDestinadas, {},
            (QString,                    grupo),
            (QString,                    cnpj),
            (QString,                    datainicial),
            (QString,                    datafinal),
            (int,                        limit),
            (QString,                    customwhere)));
};
// clang-format on

// Registers the interface, NFeStruct and NFeStructArray once per load; finalization only moves
// the run-once counter back.
void initialization();
void finalization();

} // namespace WS_MDE
