#include "services/fiscal/WS_MDE.h"

#include "soap/Registry.h"

using namespace Qt::StringLiterals;

namespace WS_MDE {

namespace {

const QString kInterface = u"urn:U_KXR-IKXR"_s;
const QString kTypes = u"urn:U_KXR"_s;

// No invocation option (rpc/encoded) and no operation or parameter records.
void registration()
{
    soap::registerInterface<IKXR>(kInterface, u"utf-8"_s, kInterface + u"#%operationName%"_s, 0);
    soap::registerTypes({
        soap::xsClass<NFeStruct>(kTypes),
        soap::xsInfo<NFeStructArray>(kTypes),
    });
}

} // namespace

SOAP_BINDING_UNIT(registration)

} // namespace WS_MDE
