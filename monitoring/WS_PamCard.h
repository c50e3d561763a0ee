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

class WSTransacional : public soap::IInvokable {
    SOAP_INTERFACE(WSTransacional, "{A6A849BF-5D18-B19D-674A-39B261FB9539}", (execute, "arg0"));
    // clang-format on

public:
    responseTO execute(const requestTO *arg0) const { return call<&WSTransacional::execute>(arg0); }
};

void initialization();
void finalization();

} // namespace WS_PamCard
