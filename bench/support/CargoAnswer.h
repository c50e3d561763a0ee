#pragma once
// A cargo answer page of N loads (the result of BuscarCarregamentosPendentesIntegracao), each with
// a driver, a vehicle, order keys and texts, and the interface whose request writes it as the
// service's answer (Envelope/Body/...Response/...Result): what bench_cargo writes and reads back
// and what bench_net_answers serves.

#include "services/cargo/ICargas.h"
#include "services/cargo/WSCargas.h"

#include "soap/Envelope_p.h"
#include "soap/Registry.h"

#include <memory>

namespace bench::cargo {

using namespace WSCargas;
using Pagina = RetornoOfPaginacaoOfCarregamentoYCIsJlsP51p1vPsU2;

// The answer's Result element written by the runtime's own writer: an operation whose single
// parameter has the result's type and record.
class IResposta : public soap::IInvokable {
    // clang-format off
    SOAP_INTERFACE(IResposta, "{6F1D2C3B-4A59-4E68-8C7B-9DAE0F112233}",
        (void, BuscarCarregamentosPendentesIntegracaoResponse, {},
            (Pagina, BuscarCarregamentosPendentesIntegracaoResult,
                soap::param(ns().ZUD_WebService, soap::Nillable))));
    // clang-format on
};

inline void registerBinding()
{
    WSCargas::initialization();
    const QString service = serviceNamespace();
    soap::registerInterface<IResposta>(service, QStringLiteral("utf-8"), {}, soap::ioDocument);
}

// Every member of the object written: a WCF service writes each member of a data contract, those
// it has no value for as nil or their type's default; the runtime's writer writes only those
// assigned.
inline void everyMember(soap::TRemotable &object)
{
    for (const soap::MemberSpec *m : object.soapClass().members())
        m->field(&object).setSpecified();
}

// `wcf`: with every member, as the service sends it; else with the members set here alone.
inline std::unique_ptr<Pagina> makeAnswer(int items, bool wcf = false)
{
    auto answer = std::make_unique<Pagina>();
    answer->CodigoMensagem = 200;
    answer->DataRetorno = QStringLiteral("15/12/2026 10:00:00");
    answer->Mensagem = QString();
    answer->Status = true;
    auto page = std::make_unique<PaginacaoOfCarregamentoYCIsJlsP2>();
    ArrayOfCarregamento loads;
    loads.reserve(static_cast<std::size_t>(items));
    for (int i = 0; i < items; ++i) {
        auto c = std::make_unique<Carregamento3>();
        c->CodigoIntegracaoFilial = QStringLiteral("F-%1").arg(i % 40, 3, 10, QLatin1Char('0'));
        c->CodigoIntegracaoTipoCarga = QStringLiteral("RESFRIADO");
        c->CodigoIntegracaoTipoOperacao = QStringLiteral("VENDA");
        c->CodigoModeloVeicular = QStringLiteral("TRUCK-REF");
        auto m = std::make_unique<Motorista6>();
        m->Ativo = true;
        m->CPF = QStringLiteral("123.456.789-%1").arg(i % 100, 2, 10, QLatin1Char('0'));
        m->Codigo = 5000 + i;
        m->Email = QString();
        m->Nome = QStringLiteral("José da Silva Gonçalves");
        if (wcf) everyMember(*m);
        c->Motorista = std::move(m);
        c->NumeroCarregamento = QStringLiteral("CARR-%1").arg(i);
        c->Observacao = QStringLiteral("Carga de cortes bovinos & suínos <câmara %1>").arg(i % 9);
        c->ProtocoloCarregamento = 900000 + i;
        c->ProtocoloIntegracaoCarga = 100000 + i;
        c->ProtocolosPedidos = ArrayOfint { 3 * i, 3 * i + 1, 3 * i + 2 };
        auto v = std::make_unique<Veiculo4>();
        v->Ativo = true;
        v->CapacidadeKG = 14000;
        v->Placa = QStringLiteral("ABC1D%1").arg(i % 100, 2, 10, QLatin1Char('0'));
        v->Renavam = QStringLiteral("00912345678");
        if (wcf) {
            everyMember(*c);
            everyMember(*v);
        }
        c->Veiculo = std::move(v);
        loads.push_back(std::move(c));
    }
    page->Itens = std::move(loads);
    page->NumeroTotalDeRegistro = items;
    if (wcf) {
        everyMember(*page);
        everyMember(*answer);
    }
    answer->Objeto = std::move(page);
    return answer;
}

// The answer's bytes as the service sends them.
inline QByteArray answerBytes(const Pagina &answer)
{
    const soap::InterfaceRecord &record
        = *soap::InvRegistry().find(IResposta::soapInterface().guid);
    const soap::OperationSpec &op = IResposta::soapInterface().operations[0];
    const soap::envelope::Call call { record, record.method(op.name), op, 0, {} };
    const void *args[] = { static_cast<const soap::TRemotable *>(&answer) };
    return soap::envelope::writeRequest(call, args);
}

} // namespace bench::cargo
