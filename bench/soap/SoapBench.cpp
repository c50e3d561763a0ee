// Writes and reads back requests of N array items of a type with twenty members (sizes from
// --sizes=, 1000 and 10000 by default), and parses the same bytes with `xmllint --stream`; prints
// each time beside that limit (both in CPU seconds), their ratio and the growth from the
// smallest size to the largest. Exits with 1 when the limit did not finish.

#include "soap/Envelope_p.h"
#include "soap/HTTPRIO.h"
#include "soap/Registry.h"
#include "soap/Remotable.h"
#include "soap/Xml_p.h"

#include <QXmlStreamReader>

#include "bench/support/SoapRoundTrip.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace Bench {

// Serves as the interface's namespace and as the stem of the action pattern in registerBinding, so
// changing it alters both.
const QString kService = QStringLiteral("http://tempuri.org/");
// Shared by the type registrations and the lote parameter of Enviar, which keeps the two in step.
const QString kTypes = QStringLiteral("http://schemas.datacontract.org/2004/07/Bench.Carga");

// clang-format off
SOAP_ENUM(Situacao, Aberta, Fechada, Cancelada);

// Text members are nillable, while numbers, dates, the flag and the enum are only optional. A
// member added here also needs a value in makeLote, and the count of 20 printed by main has to
// follow.
SOAP_CLASS(Linha2, soap::TRemotable,
    (bool,              Ativo,       soap::Optional),
    (QString,           Bairro,      soap::Optional | soap::Nillable),
    (QString,           CEP,         soap::Optional | soap::Nillable),
    (QString,           CNPJ,        soap::Optional | soap::Nillable),
    (QString,           Cidade,      soap::Optional | soap::Nillable),
    (int,               Codigo,      soap::Optional),
    (soap::TXSDateTime, Data,        soap::Optional),
    (QString,           Descricao,   soap::Optional | soap::Nillable),
    (double,            Distancia,   soap::Optional),
    (QString,           Endereco,    soap::Optional | soap::Nillable),
    (qint64,            Id,          soap::Optional),
    (QString,           Nome,        soap::Optional | soap::Nillable),
    (QString,           Observacao,  soap::Optional | soap::Nillable),
    (soap::TXSDecimal,  Peso,        soap::Optional),
    (QString,           Placa,       soap::Optional | soap::Nillable),
    (int,               Quantidade,  soap::Optional),
    (Situacao,          Situacao,    soap::Optional),
    (QString,           UF,          soap::Optional | soap::Nillable),
    (soap::TXSDecimal,  Valor,       soap::Optional),
    (QString,           Volume,      soap::Optional | soap::Nillable));
SOAP_ARRAY(ArrayOfLinha, Linha2);
SOAP_CLASS(Lote2, soap::TRemotable,
    (QString,      Identificador, soap::Optional | soap::Nillable),
    (ArrayOfLinha, Linhas,        soap::Optional | soap::Nillable));

// Describes one operation and has no implementation here: Enviar returns nothing and takes the
// whole batch as its single parameter, so the size of a request follows the number of rows.
class ILote : public soap::IInvokable {
    SOAP_INTERFACE(ILote, "{3C2F6A55-0D8E-4E47-9B0A-7A1E2B3C4D5E}",
        (void, Enviar, {}, (Lote2, lote, soap::param(kTypes, soap::Nillable))));
};
// clang-format on

void registerBinding()
{
    using namespace soap;
    registerInterface<ILote>(kService, QStringLiteral("utf-8"),
        kService + QStringLiteral("ILote/%operationName%"), ioDocument);
    // Linha2 and Lote2 are C++ names only; the second argument of xsClass gives their XML names.
    // itemName likewise names the elements inside Linhas.
    registerTypes({
        xsInfo<Situacao>(kTypes),
        xsInfo<ArrayOfLinha>(kTypes),
        xsClass<Linha2>(kTypes, QStringLiteral("Linha")),
        xsClass<Lote2>(kTypes, QStringLiteral("Lote")),
        itemName<Lote2>("Linhas", QStringLiteral("Linha")),
    });
}

// Every value is a constant or derives from the row index, so equal counts build equal batches and
// repeated runs work on the same data. The count must not be negative, since the cast for reserve
// would turn it into a huge size.
std::unique_ptr<Lote2> makeLote(int items)
{
    auto lote = std::make_unique<Lote2>();
    lote->Identificador = QStringLiteral("LOTE-2024-0001");
    ArrayOfLinha linhas;
    linhas.reserve(static_cast<std::size_t>(items));
    for (int i = 0; i < items; ++i) {
        auto l = std::make_unique<Linha2>();
        l->Ativo = i % 2 == 0;
        l->Bairro = QStringLiteral("Centro Histórico");
        l->CEP = QStringLiteral("90010-150");
        // Two digits padded with zero: row 7 ends in 07, and so does row 107.
        l->CNPJ = QStringLiteral("12.345.678/0001-%1").arg(i % 100, 2, 10, QLatin1Char('0'));
        l->Cidade = QStringLiteral("Porto Alegre");
        l->Codigo = i;
        // The day stays within 1 to 28, valid in any month: row 27 gives the 28th and row 28 the
        // 1st again.
        l->Data = std::make_unique<soap::TXSDateTime>(
            QDate(2024, 3, 1 + i % 28), QTime(8, 15, 30), soap::TXSDateTime::Zone::Offset, -180);
        // The ampersand and angle brackets must be escaped in XML, and the ç takes two bytes in
        // UTF-8, so each row puts both through the writer and the readers.
        l->Descricao = QStringLiteral("Carcaça bovina resfriada & embalada <lote %1>").arg(i);
        l->Distancia = 12.5 + i;
        l->Endereco = QStringLiteral("Av. Borges de Medeiros, %1").arg(i);
        // The LL suffix makes the sum 64-bit; with a large index it would not fit in an int.
        l->Id = 1000000000LL + i;
        l->Nome = QStringLiteral("Frigorífico São João Ltda");
        l->Observacao = QString();
        // The whole part wraps at 1000, so row 1042 gives 42.250, whereas Valor below grows with
        // the index.
        l->Peso = std::make_unique<soap::TXSDecimal>(QStringLiteral("%1.250").arg(i % 1000));
        l->Placa = QStringLiteral("ABC1D23");
        l->Quantidade = i % 50;
        // The remainder picks 0, 1 or 2 for the three declared states; a fourth would stay unused
        // until the divisor changes.
        l->Situacao = static_cast<Situacao>(i % 3);
        l->UF = QStringLiteral("RS");
        l->Valor = std::make_unique<soap::TXSDecimal>(QStringLiteral("%1.99").arg(i));
        l->Volume = QStringLiteral("1/1");
        linhas.push_back(std::move(l));
    }
    lote->Linhas = std::move(linhas);
    return lote;
}

struct Fixture : bench::SoapRoundTrip<ILote, Lote2> {
    explicit Fixture(int items)
        : SoapRoundTrip(makeLote(items), QStringLiteral("request.xml"))
        , items(items)
    {
    }
    int items;
    // Dereferences Linhas, which makeLote assigns even for zero items.
    static std::size_t records(const Lote2 &lote) { return lote.Linhas->size(); }

    // As an rpc answer is read: the tree first (for href/id), then the objects from it.
    static std::unique_ptr<Lote2> readTree(const QByteArray &bytes)
    {
        const auto doc = soap::xml::Document::parse(bytes, {});
        const int body = doc.child(doc.root(), soap::xml::kEnvelopeNs, QStringLiteral("Body"));
        // Two steps down: from Body to the operation's element, then to its first child, the lote
        // parameter.
        const int param = doc.firstElement(doc.firstElement(body));
        std::unique_ptr<Lote2> out;
        // The result starts empty and is filled through its address.
        soap::envelope::readValue(soap::typeOf<Lote2>(), &out, doc, param);
        return out;
    }
};

void BM_ReadTree(benchmark::State &state, Fixture &f)
{
    for (auto _ : state) {
        // The batch is destroyed at the end of each pass, so freeing its rows is part of the
        // measured time.
        auto lote = Fixture::readTree(f.bytes);
        if (lote->Linhas->size() != static_cast<std::size_t>(f.items))
            state.SkipWithError("read back a different number of items");
    }
    state.SetBytesProcessed(state.iterations() * f.bytes.size());
}

// The parser the reader stands on, alone: decoding and every token, no object made.
void BM_StreamReaderAlone(benchmark::State &state, Fixture &f)
{
    for (auto _ : state) {
        // A reader cannot be rewound, so each pass builds a new one, with the UTF-8 conversion
        // inside the timed loop.
        QXmlStreamReader r(QString::fromUtf8(f.bytes));
        r.setNamespaceProcessing(true);
        qsizetype elements = 0;
        // atEnd() also turns true after a parse error, so malformed input ends the loop.
        while (!r.atEnd())
            if (r.readNext() == QXmlStreamReader::StartElement) ++elements;
        // Keeps the count in use, so the optimizer cannot discard it.
        benchmark::DoNotOptimize(elements);
    }
    state.SetBytesProcessed(state.iterations() * f.bytes.size());
}

} // namespace Bench

int main(int argc, char **argv)
{
    using F = Bench::Fixture;
    return bench::runRoundTrips<F>(
        argc, argv, &Bench::registerBinding,
        { { "write", &bench::bmWrite<F> }, { "read", &bench::bmRead<F> },
            { "read_tree", &Bench::BM_ReadTree },
            { "stream_reader_alone", &Bench::BM_StreamReaderAlone },
            { "write_and_read", &bench::bmWriteAndRead<F> } },
        [](const bench::RepetitionsReporter &reporter, const std::vector<int> &sizes) {
            std::vector<double> cpu;
            // The key joins the name from the table above and the last size, as in
            // read_tree/10000. Renaming the entry there without changing it here would find no
            // repetitions and leave the list empty.
            for (const auto &r : reporter.repetitions("read_tree/" + std::to_string(sizes.back())))
                cpu.push_back(r.cpuMs);
            std::printf("\nrequests of N items of 20 members; read through the tree (rpc answers) "
                        "%.1f ms at %d items (median)\n",
                bench::median(cpu), sizes.back());
        },
        "items");
}
