// Reading a CNAB 240 return of 100,000 entries, beside reading the same file's lines into memory.
#include "billing/banks/BankRegistry.h"
#include "billing/banks/bsCobranca.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace {

constexpr int kEntries = 100'000;

QString pad(const QString &s, int width)
{
    return s.leftJustified(width, u' ', true);
}

// A return with one T and one U segment per entry.
const QString &returnFile()
{
    static QTemporaryDir dir;
    static const QString file = [] {
        const QString name = dir.filePath(u"retorno.ret"_s);
        QStringList lines;
        QString header = QString(240, u' ');
        header.replace(0, 8, u"10400000"_s).replace(17, 1, u"2"_s).replace(142, 1, u"2"_s);
        header.replace(72, 25, u"FRIGORIFICO SAO JOAO LTDA"_s);
        QString lote = QString(240, u' ');
        lote.replace(0, 11, u"10400011T01"_s).replace(183, 16, u"0000004215032025"_s);
        lines << header << lote;
        for (int i = 0; i < kEntries; ++i) {
            const QString n = QString::number(i).rightJustified(10, u'0');
            QString t = pad(u"1040001300001T 06"_s, 240);
            t.replace(46, 10, n).replace(58, 11, n + u'0').replace(73, 8, u"10042025"_s);
            t.replace(81, 15, QString::number(100000 + i).rightJustified(15, u'0'));
            t.replace(132, 16, u"1000012345678901"_s).replace(148, 13, u"JOSE DA SILVA"_s);
            t.replace(198, 15, QString(15, u'0'));
            QString u = pad(u"1040001300002U 06"_s, 240);
            for (int p : { 17, 32, 47, 62, 107, 122 })
                u.replace(p, 15, QString(15, u'0'));
            u.replace(145, 8, u"11042025"_s);
            lines << t << u;
        }
        lines << pad(u"10400015"_s, 240) << pad(u"10499999"_s, 240);
        QFile f(name);
        f.open(QIODevice::WriteOnly);
        f.write(billing::encodeLines(lines));
        return name;
    }();
    return file;
}

void BM_LerRetorno100k(benchmark::State &state)
{
    RegisterBancos();
    for (auto _ : state) {
        TbsCobranca c;
        c.NomeArquivo = returnFile();
        c.LerRetorno();
        if (c.Titulos.Count() != kEntries) state.SkipWithError("wrong entry count");
    }
    state.counters["per_entry"] = benchmark::Counter(
        kEntries, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_ReadLinesOnly100k(benchmark::State &state)
{
    for (auto _ : state) {
        QFile f(returnFile());
        f.open(QIODevice::ReadOnly);
        QStringList lines;
        while (!f.atEnd())
            lines << QString::fromLatin1(f.readLine()).chopped(2);
        benchmark::DoNotOptimize(lines);
    }
    state.counters["per_entry"] = benchmark::Counter(
        kEntries, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_LerRetorno100k)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ReadLinesOnly100k)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
