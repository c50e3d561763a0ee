// Reading a CNAB 240 and a CNAB 400 return of 100,000 entries, each beside reading the same
// file's bytes and finding its line breaks with memchr; and the memory a 200 MB return of each
// takes to read, beside the file's size.
#include "billing/banks/BankRegistry.h"
#include "billing/banks/bsCobranca.h"

#include "bench/support/ChildMemory.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include <array>
#include <cstdio>
#include <cstring>
#include <string>

using namespace Qt::StringLiterals;

namespace {

constexpr int kEntries = 100'000;

QString pad(const QString &s, int width)
{
    return s.leftJustified(width, u' ', true);
}

QTemporaryDir &folder()
{
    static QTemporaryDir dir;
    return dir;
}

// A return with one T and one U segment per entry, written as it is built.
QString writeReturn(const QString &name, int entries)
{
    const QString file = folder().filePath(name);
    QFile f(file);
    f.open(QIODevice::WriteOnly);
    QString header = QString(240, u' ');
    header.replace(0, 8, u"10400000"_s).replace(17, 1, u"2"_s).replace(142, 1, u"2"_s);
    header.replace(72, 25, u"FRIGORIFICO SAO JOAO LTDA"_s);
    QString lote = QString(240, u' ');
    lote.replace(0, 11, u"10400011T01"_s).replace(183, 16, u"0000004215032025"_s);
    f.write(billing::encodeLines({ header, lote }));
    for (int i = 0; i < entries; ++i) {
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
        f.write(billing::encodeLines({ t, u }));
    }
    f.write(billing::encodeLines({ pad(u"10400015"_s, 240), pad(u"10499999"_s, 240) }));
    return file;
}

const QString &returnFile()
{
    static const QString file = writeReturn(u"retorno.ret"_s, kEntries);
    return file;
}

// A CNAB 400 return of bank 104, one detail line per entry.
QString writeReturn400(const QString &name, int entries)
{
    const QString file = folder().filePath(name);
    QFile f(file);
    f.open(QIODevice::WriteOnly);
    QString header = QString(400, u' ');
    header.replace(0, 19, u"02RETORNO01COBRANCA"_s).replace(46, 25, u"FRIGORIFICO SAO JOAO LTDA"_s);
    header.replace(76, 3, u"104"_s).replace(94, 6, u"150325"_s).replace(389, 5, u"00042"_s);
    f.write(billing::encodeLines({ header }));
    for (int i = 0; i < entries; ++i) {
        QString d = QString(400, u' ');
        d.replace(0, 33, u"102123456780001951234000123456789"_s);
        d.replace(37, 10, QString::number(i).rightJustified(10, u'0'));
        d.replace(62, 10, QString::number(1400000000 + i));
        d.replace(79, 3, u"021"_s).replace(106, 2, u"09"_s);
        d.replace(152, 13, QString::number(100000 + i).rightJustified(13, u'0'));
        d.replace(175, 13, QString(13, u'0'));
        for (int p : { 214, 227, 240, 266, 279 })
            d.replace(p, 13, QString(13, u'0'));
        d.replace(293, 6, u"110425"_s).replace(324, 13, u"JOSE DA SILVA"_s);
        d.replace(394, 6, QString::number(i + 2).rightJustified(6, u'0'));
        f.write(billing::encodeLines({ d }));
    }
    QString trailer = QString(400, u' ');
    trailer.replace(0, 1, u"9"_s)
        .replace(394, 6, QString::number(entries + 2).rightJustified(6, u'0'));
    f.write(billing::encodeLines({ trailer }));
    return file;
}

const QString &returnFile400()
{
    static const QString file = writeReturn400(u"retorno400.ret"_s, kEntries);
    return file;
}

// The least any reader does: the file's bytes read (a megabyte at a time) and its line breaks
// found.
qsizetype readLinesOnly(const QString &file)
{
    QFile f(file);
    f.open(QIODevice::ReadOnly);
    static QByteArray buffer(1 << 20, Qt::Uninitialized);
    qsizetype lines = 0;
    for (;;) {
        const qint64 n = f.read(buffer.data(), buffer.size());
        if (n <= 0) break;
        const char *at = buffer.constData();
        const char *const end = at + n;
        while (const void *nl = std::memchr(at, '\n', static_cast<size_t>(end - at))) {
            ++lines;
            at = static_cast<const char *>(nl) + 1;
        }
    }
    return lines;
}

// Each iteration also reads the file's lines alone, so the ratio comes from the same run; each
// repetition is one run (reading_ms beside limit_ms).
void lerRetorno100k(benchmark::State &state, const QString &file)
{
    RegisterBancos();
    // One read first, untimed: the first read of a process faults in the memory the later
    // ones reuse.
    static QSet<QString> warm;
    if (!warm.contains(file)) {
        TbsCobranca c;
        c.NomeArquivo = file;
        c.LerRetorno();
        warm.insert(file);
    }
    double reading = 0, limit = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        {
            TbsCobranca c; // freeing the slips counts, as freeing the lines counts below
            c.NomeArquivo = file;
            c.LerRetorno();
            if (c.Titulos.Count() != kEntries) state.SkipWithError("wrong entry count");
        }
        reading += clock.nsecsElapsed();
        state.PauseTiming();
        clock.restart();
        benchmark::DoNotOptimize(readLinesOnly(file));
        limit += clock.nsecsElapsed();
        state.ResumeTiming();
    }
    state.counters["per_entry"] = benchmark::Counter(
        kEntries, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["x_lines_only"] = reading / limit;
    state.counters["reading_ms"] = reading / 1e6 / static_cast<double>(state.iterations());
    state.counters["limit_ms"] = limit / 1e6 / static_cast<double>(state.iterations());
}

void BM_LerRetorno100k(benchmark::State &state)
{
    lerRetorno100k(state, returnFile());
}

void BM_LerRetornoCNAB400_100k(benchmark::State &state)
{
    lerRetorno100k(state, returnFile400());
}

void readLinesOnly100k(benchmark::State &state, const QString &file)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(readLinesOnly(file));
    state.counters["per_entry"] = benchmark::Counter(
        kEntries, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_ReadLinesOnly100k(benchmark::State &state)
{
    readLinesOnly100k(state, returnFile());
}

void BM_ReadLinesOnlyCNAB400_100k(benchmark::State &state)
{
    readLinesOnly100k(state, returnFile400());
}

// The least the object model asks of a CNAB 240 read: the same 100,000 slips, with the texts
// each entry carries (number, own number, CPF, payer's name) made from views of a line, put in
// a batch and freed, with no file, line or field read. What the reader spends beyond the lines
// alone is mostly this.
void BM_SlipsOnly100k(benchmark::State &state)
{
    const QString linha = pad(u"1040001300001T 06 0000000001 00000000010 JOSE DA SILVA"_s, 240);
    const QStringView v(linha);
    for (auto _ : state) {
        TbsCobranca c;
        TbsTitulo modelo;
        modelo.Cedente().Nome = u"FRIGORIFICO SAO JOAO LTDA"_s;
        for (int i = 0; i < kEntries; ++i) {
            auto t = std::make_unique<TbsTitulo>();
            t->NossoNumero = v.mid(18, 10).toString();
            t->SeuNumero = v.mid(29, 11).toString();
            t->Sacado.NumeroCPFCGC = v.mid(18, 15).toString();
            t->Sacado.Nome = v.mid(41, 13).toString();
            t->PartilharCedente(modelo);
            c.Titulos.Insert(c.Titulos.Count(), std::move(t));
        }
        benchmark::DoNotOptimize(c.Titulos.Count());
    }
    state.counters["per_entry"] = benchmark::Counter(
        kEntries, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// A 200 MB return read in a child process: its peak resident memory above what it held before,
// beside the file's size; "batch" is what the slips read still hold at the end.
void returnPeakMemory(benchmark::State &state, const QString &file, int entries)
{
    RegisterBancos();
    const double fileMb = static_cast<double>(QFile(file).size()) / (1 << 20);
    std::array<long, 3> result { 0, 0, 0 };
    for (auto _ : state) {
        const bool ok = bench::inChild(
            [&](long before) {
                TbsCobranca c;
                c.NomeArquivo = file;
                c.LerRetorno();
                return std::array<long, 3> { bench::statusKb("VmHWM") - before,
                    bench::statusKb("VmRSS") - before, c.Titulos.Count() };
            },
            result);
        if (!ok) state.SkipWithError("the child did not report");
    }
    if (result[2] != entries) state.SkipWithError("wrong entry count");
    const double peakMb = result[0] / 1024.0;
    const double batchMb = result[1] / 1024.0;
    state.counters["file_MB"] = fileMb;
    state.counters["peak_MB"] = peakMb;
    state.counters["peak_x_file"] = peakMb / fileMb;
    state.counters["batch_MB"] = batchMb;
    state.counters["reading_x_file"] = (peakMb - batchMb) / fileMb;
}

void BM_ReturnPeakMemory200MB(benchmark::State &state)
{
    constexpr int kBigEntries = 200 * 1000 * 1000 / 484; // two 242-byte lines per entry
    static const QString file = writeReturn(u"grande.ret"_s, kBigEntries);
    returnPeakMemory(state, file, kBigEntries);
}

void BM_ReturnPeakMemoryCNAB400_200MB(benchmark::State &state)
{
    constexpr int kBigEntries = 200 * 1000 * 1000 / 402; // one 402-byte line per entry
    static const QString file = writeReturn400(u"grande400.ret"_s, kBigEntries);
    returnPeakMemory(state, file, kBigEntries);
}

// The timed ones run once per repetition (five runs unless --benchmark_repetitions says); the
// memory is measured once.
BENCHMARK(BM_LerRetorno100k)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ReadLinesOnly100k)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ReturnPeakMemory200MB)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(1);
BENCHMARK(BM_LerRetornoCNAB400_100k)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ReadLinesOnlyCNAB400_100k)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ReturnPeakMemoryCNAB400_200MB)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(1);
// Last: the memory it frees would change what the reads after it find.
BENCHMARK(BM_SlipsOnly100k)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
