// Barcodes and typeable lines of N slips across the banks, beside the same two strings built by
// plain code from the bank's free field: the 44 digits with their general check digit
// (modulo 11) and the typeable line with its three modulo-10 digits. Both run on the same wall
// clock over the same slips, and the limit's strings are checked equal to the library's before
// any figure is printed: a limit that does not give the same output, or does not finish, is an
// error.
//   bench_billing [--sizes=10000,100000,1000000] [Google Benchmark flags]
// After the table: each case's runs as every benchmark reports them (bench/support/Runs.h; each
// repetition is a run, five unless --benchmark_repetitions says): the barcodes at each size, the
// CNAB returns (ReturnBench.cpp) beside their limit; then each path's time per slip from the
// smallest size to the largest.
#include "billing/banks/BankRegistry.h"
#include "billing/banks/bsCobranca.h"

#include "bench/support/GoogleRuns.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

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

// What the limit starts from: the bank, the due-date factor, the value and the bank's free field.
struct Parts {
    QString bank, factor, value, freeField;
};

std::vector<Parts> &parts()
{
    static std::vector<Parts> all = [] {
        std::vector<Parts> v;
        for (TbsTitulo &t : slips()) {
            const QString c = t.CodigoBarra().Codigo;
            v.push_back({ c.left(3), c.mid(5, 4), c.mid(9, 10), c.mid(19) });
        }
        return v;
    }();
    return all;
}

char modulo11(const QString &digits43)
{
    int sum = 0, weight = 2;
    for (qsizetype i = digits43.size() - 1; i >= 0; --i) {
        sum += (digits43[i].unicode() - u'0') * weight;
        weight = weight == 9 ? 2 : weight + 1;
    }
    const int dv = 11 - sum % 11;
    return dv == 0 || dv == 10 || dv == 11 ? '1' : char('0' + dv);
}

char modulo10(const QString &digits)
{
    int sum = 0, weight = 2;
    for (qsizetype i = digits.size() - 1; i >= 0; --i) {
        int p = (digits[i].unicode() - u'0') * weight;
        sum += p > 9 ? p - 9 : p;
        weight = weight == 2 ? 1 : 2;
    }
    const int dv = 10 - sum % 10;
    return dv == 10 ? '0' : char('0' + dv);
}

struct Strings {
    QString code, line;
};

Strings limitStrings(const Parts &p)
{
    const QString rest = p.bank + u'9' + p.factor + p.value + p.freeField;
    const QChar dv = QChar::fromLatin1(modulo11(rest));
    const QString code = rest.left(4) + dv + rest.mid(4);
    const auto field = [](const QString &f) {
        const QString d = f + QChar::fromLatin1(modulo10(f));
        return d.left(5) + u'.' + d.mid(5);
    };
    const QString line = field(code.left(4) + code.mid(19, 5)) + u' ' + field(code.mid(24, 10))
        + u' ' + field(code.mid(34, 10)) + u' ' + dv + u' ' + code.mid(5, 14);
    return { code, line };
}

// The limit gives the library's strings for every slip, or it measures nothing.
bool limitMatches()
{
    auto &v = slips();
    for (std::size_t i = 0; i < v.size(); ++i) {
        const TbsCobCodBar cb = v[i].CodigoBarra();
        const Strings s = limitStrings(parts()[i]);
        if (s.code != cb.Codigo || s.line != cb.LinhaDigitavel()) {
            std::fprintf(stderr, "limit differs for slip %zu: %s / %s\n", i,
                qPrintable(s.code + u' ' + s.line),
                qPrintable(cb.Codigo + u' ' + cb.LinhaDigitavel()));
            return false;
        }
    }
    return true;
}

void perSlip(benchmark::State &state)
{
    state.counters["per_slip"] = benchmark::Counter(double(state.range(0)),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void barcodeAndTypeableLine(benchmark::State &state)
{
    auto &v = slips();
    const auto n = state.range(0);
    for (auto _ : state) {
        for (int64_t i = 0; i < n; ++i) {
            TbsTitulo &t = v[static_cast<size_t>(i) % v.size()];
            const TbsCobCodBar cb = t.CodigoBarra();
            benchmark::DoNotOptimize(cb.LinhaDigitavel());
        }
    }
    perSlip(state);
}

void sameStringsFromTheFreeField(benchmark::State &state)
{
    const auto &p = parts();
    const auto n = state.range(0);
    for (auto _ : state) {
        for (int64_t i = 0; i < n; ++i) {
            Strings s = limitStrings(p[static_cast<size_t>(i) % p.size()]);
            benchmark::DoNotOptimize(s);
        }
    }
    perSlip(state);
}

// The cases after the table; per slip, how each path grows.
class GrowthReporter : public bench::RepetitionsReporter {
public:
    explicit GrowthReporter(std::vector<int64_t> sizes)
        : m_sizes(std::move(sizes))
    {
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::printf("\n");
        if (!printFailed()) failed = true;
        const auto real = [](const Repetition &r) { return r.realMs; };
        std::map<std::string, std::map<int64_t, double>> perSlipMs;
        for (const int64_t n : m_sizes) {
            const std::string arg = bench::sizeSuffix(n);
            if (repetitions("BM_BarcodeAndTypeableLine" + arg).empty()) continue;
            const bench::Runs runs
                = pair("barcodes and typeable lines, " + bench::grouped(n) + " slips",
                    bench::Clock::Wall, "BM_BarcodeAndTypeableLine" + arg, real,
                    "BM_SameStringsFromTheFreeField" + arg, real);
            if (!runs.print()) failed = true;
            perSlipMs["BM_BarcodeAndTypeableLine"][n] = runs.median() / double(n);
            perSlipMs["BM_SameStringsFromTheFreeField"][n] = runs.limitMedian() / double(n);
        }
        const auto counter = [](const char *name) {
            return [name](const Repetition &r) {
                const auto it = r.counters.find(name);
                return it == r.counters.end() ? 0.0 : it->second;
            };
        };
        for (const auto &[label, name] :
            { std::pair { "CNAB 240 return, 100,000 entries", "BM_LerRetorno100k" },
                { "CNAB 400 return, 100,000 entries", "BM_LerRetornoCNAB400_100k" } }) {
            if (repetitions(name).empty()) continue;
            if (!pair(label, bench::Clock::Wall, name, counter("reading_ms"), name,
                    counter("limit_ms"))
                     .print())
                failed = true;
        }
        for (const auto &[name, bySize] : perSlipMs) {
            if (bySize.size() < 2) continue;
            const auto &first = *bySize.begin();
            const auto &last = *bySize.rbegin();
            std::printf("%s: per slip x%.2f from %ld to %ld slips (medians)\n", name.c_str(),
                last.second / first.second, first.first, last.first);
        }
    }
    bool failed = false;

private:
    std::vector<int64_t> m_sizes;
};

} // namespace

int main(int argc, char **argv)
{
    std::vector<int64_t> sizes { 10'000, 100'000, 1'000'000 };
    std::vector<char *> args;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--sizes=", 8) == 0) {
            sizes.clear();
            for (const QString &s : QString::fromLocal8Bit(argv[i] + 8).split(u','))
                if (const int64_t n = s.toLongLong(); n > 0) sizes.push_back(n);
            continue;
        }
        args.push_back(argv[i]);
    }
    if (sizes.empty()) {
        std::fprintf(stderr, "--sizes needs positive numbers\n");
        return 2;
    }
    if (!limitMatches()) return 1;
    for (const int64_t n : sizes) {
        benchmark::RegisterBenchmark("BM_BarcodeAndTypeableLine", barcodeAndTypeableLine)
            ->Arg(n)
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
        benchmark::RegisterBenchmark("BM_SameStringsFromTheFreeField", sameStringsFromTheFreeField)
            ->Arg(n)
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
    }
    // No warm-up flag: the benchmarks here run a fixed number of iterations, which Google
    // Benchmark would warm up by running once more (a 200 MB read among them); the CNAB reads
    // warm up themselves.
    args = bench::withRepetitions(static_cast<int>(args.size()), args.data(), 5, false);
    int count = static_cast<int>(args.size()) - 1;
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 2;
    GrowthReporter reporter(sizes);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return reporter.failed ? 1 : 0;
}
