#pragma once
// PamCard's transactional freight-payment service: one generic operation that takes a context
// and a list of key/value fields and answers with a list of fields. Registered at load; nothing
// in the library calls it.

#include "soap/HTTPRIO.h"
#include "soap/Invokable.h"
#include "soap/Remotable.h"

namespace WS_PamCard {

extern const QString kNamespace;

// clang-format off
SOAP_CLASS(fieldTO, soap::TRemotable,
    (QString, key,   soap::Optional | soap::Unqualified),
    (QString, value, soap::Optional | soap::Unqualified));

// The answer and the request's fields alike.
SOAP_ARRAY(responseTO, fieldTO);

SOAP_CLASS(requestTO, soap::TRemotable,
    (QString,    context, soap::Optional | soap::Unqualified),
    (responseTO, fields,  soap::Optional | soap::Unbounded | soap::Nillable | soap::Unqualified));

// The answer's fields are repeated unqualified <fields> elements inside <return>.
class WSTransacional : public soap::IInvokable {
    SOAP_INTERFACE(WSTransacional, "{A6A849BF-5D18-B19D-674A-39B261FB9539}",
        (responseTO, execute,
            soap::method(QStringLiteral("return"), soap::Optional | soap::Unqualified,
                soap::list({}, QStringLiteral("fields"), soap::Unqualified)),
            (requestTO, arg0, soap::param(soap::Unqualified))));
};
// clang-format on

void initialization();
void finalization();

} // namespace WS_PamCard
