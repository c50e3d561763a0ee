#include "services/fiscal/DizozuvUvivServices1.h"

#include "services/cargo/WSTransporte.h"

#include "soap/Registry.h"

using namespace Qt::StringLiterals;

namespace DizozuvUvivServices1 {

namespace {

// No operation or parameter records: every name travels as declared, and the result is the
// element named after the operation followed by "Result", which is also its type's name.
void registration()
{
    const QString service = WSTransporte::serviceNamespace();
    soap::registerInterface<DizozuvUvivServicesSoap>(
        service, u"utf-8"_s, service + u"%operationName%"_s, soap::ioDocument);
    soap::registerTypes({
        soap::xsInfo<ObterDadosNFeResult>(service),
        soap::xsInfo<ObterListagemNFeResult>(service),
    });
}

} // namespace

SOAP_BINDING_UNIT(registration)

} // namespace DizozuvUvivServices1
