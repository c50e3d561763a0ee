#pragma once
// SafeTrace's meat-reader service: one operation that receives an XML document with the
// caller's company code and password. Registered at load; nothing in the library calls it.

#include "soap/HTTPRIO.h"
#include "soap/Invokable.h"

namespace WSIntegracaoSafeTrace {

extern const QString kNamespace;

class LeitorCarnesWS : public soap::IInvokable {
    // clang-format off
    SOAP_INTERFACE(LeitorCarnesWS, "{A48CE8A4-A109-2C0F-7C19-6F8A7CD753CD}",
        (QString, xml, {}, (QString, xml), (QString, codigoEmpresa), (QString, senha)));
    // clang-format on
};

void initialization();
void finalization();

} // namespace WSIntegracaoSafeTrace
