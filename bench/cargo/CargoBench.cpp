// Writes and reads back cargo answers of N records (sizes from --sizes=, 1000 and 10000 by
// default): the result of BuscarCarregamentosPendentesIntegracao, a RetornoOf page of loads,
// each with a driver, a vehicle, order keys and texts; parses the same bytes with
// `xmllint --stream` and prints each time beside that limit (both in CPU seconds), their ratio
// and the growth from the smallest size to the largest. Exits with 1 when the limit did not
// finish.

#include "services/cargo/ICargas.h"
#include "services/cargo/WSCargas.h"

#include "soap/Envelope_p.h"
#include "soap/Registry.h"

#include "bench/support/SoapRoundTrip.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace Bench {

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

void registerBinding()
{
    WSCargas::initialization();
    const QString service = serviceNamespace();
    soap::registerInterface<IResposta>(service, QStringLiteral("utf-8"), {}, soap::ioDocument);
}

std::unique_ptr<Pagina> makeAnswer(int items)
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
        c->Veiculo = std::move(v);
        loads.push_back(std::move(c));
    }
    page->Itens = std::move(loads);
    page->NumeroTotalDeRegistro = items;
    answer->Objeto = std::move(page);
    return answer;
}

struct Fixture : bench::SoapRoundTrip<IResposta, Pagina> {
    explicit Fixture(int items)
        : SoapRoundTrip(makeAnswer(items), QStringLiteral("answer.xml"))
        , items(items)
    {
    }
    int items;
    static std::size_t records(const Pagina &answer)
    {
        return answer.Objeto.value() ? answer.Objeto->Itens->size() : 0;
    }
};

} // namespace Bench

int main(int argc, char **argv)
{
    using F = Bench::Fixture;
    return bench::runRoundTrips<F>(
        argc, argv, &Bench::registerBinding,
        { { "write", &bench::bmWrite<F> }, { "read", &bench::bmRead<F> },
            { "write_and_read", &bench::bmWriteAndRead<F> } },
        [](const bench::RepetitionsReporter &, const std::vector<int> &) {
            std::printf("\nanswers: a page of N loads\n");
        },
        "loads");
}
