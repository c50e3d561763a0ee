// Barcodes and typeable lines of N slips across the banks, beside the least that gives the same
// two strings from the ready parts (bank, due-date factor, value in cents, the bank's free field):
// the faster, run by run, of the library's own in-place writer with the free field handed in
// (billing::codigoBarras, then the typeable line as the library writes it), and plain code that
// writes the 44 digits with their general check digit (modulo 11) and the typeable line with its
// three modulo-10 digits, each in place into one buffer and made a string once. What the path
// does beyond them is finding the bank's rule, making its free field and the due-date factor.
// Before any figure both limits' strings are checked equal to the library's. Library and limits
// alternate run by run (five runs), on the wall and the CPU clock; after Google Benchmark's table
// every case is reported as every benchmark reports it (bench/support/Runs.h: median and worst
// run of each side, the ratio and its spread; a run over five times its median fails the case),
// with each limit's median beside it. Then, apart from the cases, how long the banks' free fields
// alone take of the library's path at the most slips. The CNAB return benchmarks are in
// ReturnBench.cpp.
//   bench_billing [--sizes=100000,1000000] [--entries=100000,max] [Google Benchmark flags]
#include "bench/billing/PathAndLimit.h"

#include "billing/banks/BankRegistry.h"
#include "billing/banks/bsCobranca.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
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

// What the limits start from: bank, due-date factor, value and the bank's free field, as digits
// and (factor and value) as numbers.
struct Parts {
    std::array<char16_t, 3> bank;
    std::array<char16_t, 4> factor;
    std::array<char16_t, 10> value;
    std::array<char16_t, 25> freeField;
    std::uint32_t factorNumber;
    std::uint64_t cents;
};

std::vector<Parts> &parts()
{
    static std::vector<Parts> all = [] {
        std::vector<Parts> v;
        for (TbsTitulo &t : slips()) {
            const QString c = t.CodigoBarra().Codigo;
            // Copied whole first: the slices below then read a buffer the compiler knows is 44
            // long, not a string it may take for the shared empty one.
            std::array<char16_t, 44> code {};
            for (qsizetype i = 0; i < std::min<qsizetype>(c.size(), 44); ++i)
                code[size_t(i)] = c[i].unicode();
            const char16_t *d = code.data();
            Parts p {};
            std::copy_n(d, 3, p.bank.begin());
            std::copy_n(d + 5, 4, p.factor.begin());
            std::copy_n(d + 9, 10, p.value.begin());
            std::copy_n(d + 19, 25, p.freeField.begin());
            p.factorNumber = std::uint32_t(QStringView(d + 5, 4).toUInt());
            p.cents = QStringView(d + 9, 10).toULongLong();
            v.push_back(p);
        }
        return v;
    }();
    return all;
}

// Modulo 10 of n digits with weights 2, 1, ... from the right.
char16_t modulo10(const char16_t *d, int n)
{
    int sum = 0, weight = 2;
    for (int i = n - 1; i >= 0; --i) {
        const int p = (d[i] - u'0') * weight;
        sum += p > 9 ? p - 9 : p;
        weight = 3 - weight;
    }
    return char16_t(u'0' + (10 - sum % 10) % 10);
}

struct Strings {
    QString code, line;
};

Strings limitStrings(const Parts &p)
{
    char16_t c[44];
    std::copy(p.bank.begin(), p.bank.end(), c);
    c[3] = u'9';
    std::copy(p.factor.begin(), p.factor.end(), c + 5);
    std::copy(p.value.begin(), p.value.end(), c + 9);
    std::copy(p.freeField.begin(), p.freeField.end(), c + 19);
    // Modulo 11 of the 43 other digits, weights 2 to 9 from the right.
    int sum = 0, weight = 2;
    for (int i = 43; i >= 0; --i) {
        if (i == 4) continue;
        sum += (c[i] - u'0') * weight;
        weight = weight == 9 ? 2 : weight + 1;
    }
    const int dv = 11 - sum % 11;
    c[4] = dv == 0 || dv == 10 || dv == 11 ? u'1' : char16_t(u'0' + dv);

    // Three fields with their digits, the general digit, factor and value.
    char16_t l[54];
    char16_t *o = l;
    const auto field = [&o](const char16_t *a, int na, const char16_t *b, int nb) {
        char16_t d[11];
        std::copy_n(a, na, d);
        std::copy_n(b, nb, d + na);
        const int n = na + nb;
        d[n] = modulo10(d, n);
        o = std::copy_n(d, 5, o);
        *o++ = u'.';
        o = std::copy_n(d + 5, n + 1 - 5, o);
        *o++ = u' ';
    };
    field(c, 4, c + 19, 5);
    field(c + 24, 10, c, 0);
    field(c + 34, 10, c, 0);
    *o++ = c[4];
    *o++ = u' ';
    std::copy_n(c + 5, 14, o);
    return { QString(reinterpret_cast<const QChar *>(c), 44),
        QString(reinterpret_cast<const QChar *>(l), 54) };
}

// The library's writer with the free field handed in.
Strings writerStrings(const Parts &p)
{
    TbsCobCodBar cb;
    cb.Codigo = billing::codigoBarras(QStringView(p.bank.data(), 3), p.factorNumber, p.cents,
        QStringView(p.freeField.data(), 25));
    QString line = cb.LinhaDigitavel();
    return { std::move(cb.Codigo), std::move(line) };
}

// Both limits give the library's strings for every slip, or they measure nothing.
bool limitMatches()
{
    auto &v = slips();
    for (std::size_t i = 0; i < v.size(); ++i) {
        const TbsCobCodBar cb = v[i].CodigoBarra();
        const Strings s = limitStrings(parts()[i]), w = writerStrings(parts()[i]);
        if (s.code != cb.Codigo || s.line != cb.LinhaDigitavel() || w.code != cb.Codigo
            || w.line != s.line) {
            std::fprintf(stderr, "limit differs for slip %zu: %s / %s\n", i,
                qPrintable(s.code + u' ' + s.line),
                qPrintable(cb.Codigo + u' ' + cb.LinhaDigitavel()));
            return false;
        }
    }
    return true;
}

// The library's path: each slip's barcode and its typeable line.
void library(int64_t n)
{
    auto &v = slips();
    for (int64_t i = 0; i < n; ++i) {
        TbsTitulo &t = v[static_cast<size_t>(i) % v.size()];
        const TbsCobCodBar cb = t.CodigoBarra();
        benchmark::DoNotOptimize(cb.LinhaDigitavel());
    }
}

// The banks' free fields alone, each rule found as CodigoBarra finds it.
void freeFields(int64_t n)
{
    auto &v = slips();
    for (int64_t i = 0; i < n; ++i) {
        const TbsTitulo &t = v[static_cast<size_t>(i) % v.size()];
        // Three digits in these slips, read in place as CodigoBarra reads them.
        const QString &codigo = t.Cedente().ContaBancaria().Banco.Codigo();
        const auto op = billing::bankOperation<billing::GetCampoLivreCodigoBarraOp>(
            codigo, billing::BankOp::GetCampoLivreCodigoBarra, u"", u"");
        benchmark::DoNotOptimize(op(t));
    }
}

// The numbers of slips the barcode cases ran with.
std::vector<int64_t> &barcodeSizesRun()
{
    static std::vector<int64_t> sizes;
    return sizes;
}

// Each case's two limits, printed after the cases.
std::vector<std::string> &limitMedians()
{
    static std::vector<std::string> lines;
    return lines;
}

void barcodeAndTypeableLine(benchmark::State &state)
{
    const auto &p = parts();
    const auto n = state.range(0);
    barcodeSizesRun().push_back(n);
    const auto path = [n] { library(n); };
    const auto writer = [&] {
        for (int64_t i = 0; i < n; ++i) {
            Strings s = writerStrings(p[static_cast<size_t>(i) % p.size()]);
            benchmark::DoNotOptimize(s);
        }
    };
    const auto plain = [&] {
        for (int64_t i = 0; i < n; ++i) {
            Strings s = limitStrings(p[static_cast<size_t>(i) % p.size()]);
            benchmark::DoNotOptimize(s);
        }
    };
    const std::string label = "barcodes and typeable lines, " + bench::grouped(n) + " slips";
    std::vector<double> limits[2];
    for (auto _ : state)
        state.SetIterationTime(billingbench::run(label, path, writer, plain, limits).wallMs / 1e3);
    char line[200];
    std::snprintf(line, sizeof line,
        "%s [wall]: limits: the library's writer %.1f ms median, plain code %.1f ms median",
        label.c_str(), bench::median(limits[0]), bench::median(limits[1]));
    limitMedians().push_back(line);
}

// How much of the library's path is the banks' free fields, which the limit is handed ready:
// five runs of the path and of the free fields alone, one after the other, in CPU time, after
// the cases (these runs are not theirs).
void printFreeFieldShare(int64_t n)
{
    std::vector<double> whole, free;
    for (int run = 0; run < 5; ++run) {
        whole.push_back(billingbench::timed([n] { library(n); }).cpuMs);
        free.push_back(billingbench::timed([n] { freeFields(n); }).cpuMs);
    }
    const double w = bench::median(whole), f = bench::median(free);
    std::printf("free fields alone, %s slips [cpu]: %.1f ms median, %.1f ms worst, of the path's "
                "%.1f ms median (%.0f%%); the path less them %.1f ms\n",
        bench::grouped(n).c_str(), f, bench::worst(free), w, w > 0 ? 100 * f / w : 0, w - f);
}

// Notes a benchmark that did not finish, so that the program exits with 1.
class FailureReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &r : runs)
            if (r.error_occurred) failed = true;
        ConsoleReporter::ReportRuns(runs);
    }
    bool failed = false;
};

} // namespace

int main(int argc, char **argv)
{
    std::vector<int64_t> sizes { 100'000, 1'000'000 };
    std::vector<int64_t> entries { 100'000, -1 }; // -1: each layout's largest valid file
    std::vector<char *> args;
    const auto numbers = [](const char *list, std::vector<int64_t> &out) {
        out.clear();
        for (const QString &s : QString::fromLocal8Bit(list).split(u','))
            if (const int64_t n = s.toLongLong(); n > 0) out.push_back(n);
        return !out.empty();
    };
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--sizes=", 8) == 0) {
            if (!numbers(argv[i] + 8, sizes)) {
                std::fprintf(stderr, "--sizes needs positive numbers\n");
                return 2;
            }
        } else if (std::strncmp(argv[i], "--entries=", 10) == 0) {
            entries.clear();
            for (const QString &s : QString::fromLocal8Bit(argv[i] + 10).split(u',')) {
                const int64_t n = s == u"max" ? -1 : s.toLongLong();
                if (n == 0 || n < -1) {
                    std::fprintf(stderr, "--entries needs positive numbers or max\n");
                    return 2;
                }
                entries.push_back(n);
            }
        } else {
            args.push_back(argv[i]);
        }
    }
    if (!limitMatches()) return 1;
    for (const int64_t n : sizes)
        benchmark::RegisterBenchmark("BM_BarcodeAndTypeableLine", barcodeAndTypeableLine)
            ->Arg(n)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(5);
    registerReturnBenchmarks(entries);
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 2;
    FailureReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::printf("\n");
    const int status = billingbench::report().print();
    for (const std::string &line : limitMedians())
        std::printf("%s\n", line.c_str());
    if (const auto &run = barcodeSizesRun(); !run.empty())
        printFreeFieldShare(*std::max_element(run.begin(), run.end()));
    printReturnGrowth(entries);
    return reporter.failed || status != 0 ? 1 : 0;
}
