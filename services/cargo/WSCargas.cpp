#include "services/cargo/WSCargas.h"

#include "services/cargo/ICargas.h"

#include "services/cargo/WSCargasOperacoes_p.h"
#include "services/cargo/WSCargas_p.h"
#include "services/cargo/WSTransporteNamespaces.h"

#include "soap/Registry.h"

using namespace Qt::StringLiterals;

namespace WSCargas {

namespace detail {

std::vector<soap::TypeRegistration> typeRegistrations()
{
    std::vector<soap::TypeRegistration> all = sharedTypeRegistrations();
    for (soap::TypeRegistration &row : ownTypeRegistrations())
        all.push_back(std::move(row));
    return all;
}

} // namespace detail

namespace {

// The interface, then per operation its method record, its parameter records and its result
// record, then the types.
void registration()
{
    using namespace soap;
    const QString service = serviceNamespace();
    const InterfaceMeta &meta = ICargas::soapInterface();
    registerInterface<ICargas>(
        service, u"utf-8"_s, service + u"ICargas/%operationName%"_s, ioDocument);

    auto &inv = InvRegistry();
    const QString result = namespaceOption(ns().ZUD_WebService);
    for (const detail::OperationRecords &op : detail::operationRecords()) {
        inv.RegisterMethodInfo(
            meta, op.name, {}, returnNameOption(op.name + u"Result"_s), Optional | Nillable);
        for (const detail::ParamRecord &p : op.params)
            inv.RegisterParamInfo(meta, op.name, p.name, {}, p.options, p.flags);
        inv.RegisterParamInfo(meta, op.name, op.name + u"Result"_s, {}, result, Nillable);
    }

    for (const TypeRegistration &row : detail::typeRegistrations())
        registerTypes({ row });
}

} // namespace

SOAP_BINDING_UNIT(registration)

} // namespace WSCargas
