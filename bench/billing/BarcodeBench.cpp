// Barcodes and typeable lines of 1,000,000 slips across the banks, beside the time of building
// the same 44-digit strings alone from their ready parts.
#include "billing/banks/BankRegistry.h"
#include "billing/banks/bsCobranca.h"

#include <benchmark/benchmark.h>

#include <vector>

using namespace Qt::StringLiterals;

namespace {

constexpr int kSlips = 1'000'000;

std::vector<TbsTitulo> &slips()
{
    static std::vector<TbsTitulo> all = [] {
        RegisterBancos();
        std::vector<TbsTitulo> v;
        const QStringList banks = billing::registeredBankClasses();
        for (int n = 0; n < 32; ++n)
            for (const QString &cls : banks) {
                TbsTitulo t;
                TbsContaBancaria &a = t.Cedente().ContaBancaria();
                a.Banco.setCodigo(cls.mid(8));
                a.CodigoAgencia = u"1234"_s;
                a.DigitoAgencia = u"5"_s;
                a.NumeroConta = QString::number(67890 + n);
                a.DigitoConta = u"1"_s;
                a.PostoAgencia = u"02"_s;
                t.Cedente().CodigoCedente = u"7654321"_s;
                t.Cedente().DigitoCodigoCedente = u"3"_s;
                t.Cedente().CodigoConvenio = u"1234567"_s;
                t.Cedente().CodigoEmpresaBanco = u"87654321"_s;
                t.Carteira = u"09"_s;
                t.NossoNumero = QString::number(12345678 + n * 7919);
                t.DataJuliana = u"3255"_s;
                t.Parcela = u"1"_s;
                t.DataVencimento = text::encodeDate(2025, 3, 10) + n;
                t.ValorDocumento = Currency::fromCents(123456 + n);
                v.push_back(t);
            }
        return v;
    }();
    return all;
}

void perSlip(benchmark::State &state)
{
    state.counters["per_slip"] = benchmark::Counter(
        kSlips, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_BarcodeAndTypeableLine(benchmark::State &state)
{
    auto &v = slips();
    for (auto _ : state) {
        for (int i = 0; i < kSlips; ++i) {
            TbsTitulo &t = v[static_cast<size_t>(i) % v.size()];
            const TbsCobCodBar cb = t.CodigoBarra();
            benchmark::DoNotOptimize(cb.LinhaDigitavel());
        }
    }
    perSlip(state);
}

// The same 44 digits built from their parts (bank, currency, digit, factor, value, free field)
// already computed: what string building alone costs.
void BM_Format44DigitsAlone(benchmark::State &state)
{
    struct Parts {
        QString bank, digit, factor, value, freeField;
    };
    std::vector<Parts> parts;
    for (TbsTitulo &t : slips()) {
        const QString c = t.CodigoBarra().Codigo;
        parts.push_back({ c.left(3), c.mid(4, 1), c.mid(5, 4), c.mid(9, 10), c.mid(19) });
    }
    for (auto _ : state) {
        for (int i = 0; i < kSlips; ++i) {
            const Parts &p = parts[static_cast<size_t>(i) % parts.size()];
            QString code = p.bank + u'9' + p.digit + p.factor + p.value + p.freeField;
            benchmark::DoNotOptimize(code);
        }
    }
    perSlip(state);
}

BENCHMARK(BM_BarcodeAndTypeableLine)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Format44DigitsAlone)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
