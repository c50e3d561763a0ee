// Reading the CNAB returns of every file layout of the bank table (bank 104's CNAB 240 and CNAB
// 400, Itaú's CNAB 400 of banks 341 and 653) into slips, at two sizes, each beside its limit: the
// file's bytes read a megabyte at a time with its line breaks found by memchr, plus the same
// slips built from fields already split (no line decoded, no field parsed), their texts kept in
// blocks as the readers keep them, the texts that repeat held once - the least any reader that
// gives the batch its slips does. Before any figure the limit's slips are checked against the
// reader's. Reader and limit alternate run by run (five runs), on the wall and the CPU clock,
// and are reported as every benchmark reports them (PathAndLimit.h), with how each grew from the
// fewer entries to the more. "max" is the layout's largest file whose numbers fit their fields;
// a size past it is refused by the writer, and a reader's error fails its case alone. Then the
// memory a 200 MB return of each takes to read, beside the file's size.
//   bench_billing [--entries=100000,max] [Google Benchmark flags]
#include "bench/billing/PathAndLimit.h"

#include "billing/banks/Bancos.h"
#include "billing/banks/BankRegistry.h"
#include "billing/banks/TextosEmBlocos.h"
#include "billing/banks/bsCobRegras_p.h"
#include "billing/banks/bsCobranca.h"

#include "bench/support/ChildMemory.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

QTemporaryDir &folder()
{
    static QTemporaryDir dir;
    return dir;
}

QString pad(const QString &s, int width)
{
    return s.leftJustified(width, u' ', true);
}

QString zeros(qint64 v, int width)
{
    return QString::number(v).rightJustified(width, u'0');
}

// What a reader of these files puts in the slips, as the limit is handed it: the texts as views
// of one string, the numbers and dates as values.
struct Campos {
    QString textos; // every entry's texts, one after another
    struct Texto {
        qsizetype de, tamanho;
    };
    struct Entrada {
        Texto nossoNumero, seuNumero, cpf, nome, motivo, carteira;
        TTipoOcorrencia ocorrencia;
        DayCount vencimento, credito;
        Currency valor;
    };
    std::vector<Entrada> entradas;

    Texto guardar(const QString &s)
    {
        const Texto t { textos.size(), s.size() };
        textos += s;
        return t;
    }
    QStringView vista(Texto t) const { return QStringView(textos).sliced(t.de, t.tamanho); }
};

DayCount vencimento()
{
    return text::encodeDate(2025, 4, 10);
}
DayCount credito()
{
    return text::encodeDate(2025, 4, 11);
}

struct Formato;

// A CNAB 240 return of bank 104, a T and a U segment per entry, written as it is built.
QString escrever240(const Formato &, const QString &nome, int entradas, Campos *campos)
{
    const QString file = folder().filePath(nome);
    QFile f(file);
    f.open(QIODevice::WriteOnly);
    QString header = QString(240, u' ');
    header.replace(0, 8, u"10400000"_s).replace(17, 1, u"2"_s).replace(142, 1, u"2"_s);
    header.replace(72, 25, u"FRIGORIFICO SAO JOAO LTDA"_s);
    QString lote = QString(240, u' ');
    lote.replace(0, 11, u"10400011T01"_s).replace(183, 16, u"0000004215032025"_s);
    f.write(billing::encodeLines({ header }));
    // A lot holds at most 99,999 details (its numbers' five digits): a file of more entries has
    // more lots, each numbered and counted as the bank writes them.
    constexpr int kPorLote = 49'999;
    QStringList bloco;
    int lotes = 0;
    for (int i = 0; i < entradas; ++i) {
        if (i % kPorLote == 0) {
            ++lotes;
            bloco << QString(lote).replace(3, 4, zeros(lotes, 4));
        }
        const int noLote = i % kPorLote;
        const QString n = zeros(i, 10);
        const QString nome = u"JOSE DA SILVA "_s + QString::number(i % 97);
        QString t = pad(u"1040001300001T 06"_s, 240);
        t.replace(3, 4, zeros(lotes, 4)).replace(8, 5, zeros(2 * noLote + 1, 5));
        t.replace(46, 10, n).replace(58, 11, n + u'0').replace(73, 8, u"10042025"_s);
        t.replace(81, 15, zeros(100000 + i, 15));
        t.replace(132, 16, u"1000012345678901"_s).replace(148, nome.size(), nome);
        t.replace(198, 15, QString(15, u'0'));
        QString u = pad(u"1040001300002U 06"_s, 240);
        u.replace(3, 4, zeros(lotes, 4)).replace(8, 5, zeros(2 * noLote + 2, 5));
        for (int p : { 17, 32, 47, 62, 107, 122 })
            u.replace(p, 15, QString(15, u'0'));
        u.replace(145, 8, u"11042025"_s);
        bloco << t << u;
        if (noLote == kPorLote - 1 || i == entradas - 1)
            bloco << pad(u"104"_s + zeros(lotes, 4) + u"5"_s + QString(9, u' ')
                    + zeros(2 * (noLote + 1) + 2, 6),
                240);
        if (bloco.size() >= 2000) {
            f.write(billing::encodeLines(bloco));
            bloco.clear();
        }
        if (campos) {
            Campos::Entrada e {};
            e.nossoNumero = campos->guardar(n);
            e.seuNumero = campos->guardar(n + u'0');
            e.cpf = campos->guardar(u"000012345678901"_s);
            e.nome = campos->guardar(nome);
            e.motivo = campos->guardar(QString(10, u' '));
            e.ocorrencia = TTipoOcorrencia::toRetornoLiquidado;
            e.vencimento = vencimento();
            e.credito = credito();
            e.valor = Currency::fromCents(100000 + i);
            campos->entradas.push_back(e);
        }
    }
    // The file's records: its header and trailer, each lot's header and trailer, the details.
    const qint64 registros = 2 + 2 * qint64(lotes) + 2 * qint64(entradas);
    bloco << pad(u"10499999         "_s + zeros(lotes, 6) + zeros(registros, 6), 240);
    f.write(billing::encodeLines(bloco));
    return file;
}

// A CNAB 400 return of bank 104, one detail line per entry.
QString escrever400Caixa(const Formato &, const QString &nome, int entradas, Campos *campos)
{
    const QString file = folder().filePath(nome);
    QFile f(file);
    f.open(QIODevice::WriteOnly);
    QString header = QString(400, u' ');
    header.replace(0, 19, u"02RETORNO01COBRANCA"_s).replace(46, 25, u"FRIGORIFICO SAO JOAO LTDA"_s);
    header.replace(76, 3, u"104"_s).replace(94, 6, u"150325"_s).replace(389, 11, u"00042000001"_s);
    QStringList bloco { header };
    for (int i = 0; i < entradas; ++i) {
        const QString seu = zeros(i, 10);
        const QString nosso = QString::number(1400000000 + i);
        const QString nome = pad(u"JOSE DA SILVA "_s + QString::number(i % 97), 30);
        QString d = QString(400, u' ');
        d.replace(0, 33, u"102123456780001951234000123456789"_s);
        d.replace(37, 10, seu).replace(62, 10, nosso);
        d.replace(79, 3, u"021"_s).replace(106, 2, u"09"_s);
        d.replace(152, 13, zeros(100000 + i, 13));
        d.replace(175, 13, QString(13, u'0'));
        for (int p : { 214, 227, 240, 266, 279 })
            d.replace(p, 13, QString(13, u'0'));
        d.replace(293, 6, u"110425"_s).replace(324, 30, nome);
        d.replace(394, 6, zeros(i + 2, 6));
        bloco << d;
        if (bloco.size() >= 2000) {
            f.write(billing::encodeLines(bloco));
            bloco.clear();
        }
        if (campos) {
            Campos::Entrada e {};
            e.seuNumero = campos->guardar(pad(seu, 25));
            e.nossoNumero = campos->guardar(nosso);
            e.motivo = campos->guardar(u"021"_s);
            e.carteira = campos->guardar(u"09"_s);
            e.nome = campos->guardar(nome);
            e.ocorrencia = TTipoOcorrencia::toRetornoLiquidado;
            e.credito = credito();
            e.valor = Currency::fromCents(100000 + i);
            campos->entradas.push_back(e);
        }
    }
    QString trailer = QString(400, u' ');
    trailer.replace(0, 1, u"9"_s).replace(394, 6, zeros(entradas + 2, 6));
    bloco << trailer;
    f.write(billing::encodeLines(bloco));
    return file;
}

// The same slips as the CNAB 240 reader's, from the split fields: the header's assignor held
// once, the reasons held once while they repeat, the entries' texts in blocks.
void titulos240(const Formato &, const Campos &c, TbsCobranca &cobranca)
{
    TbsTitulo modelo;
    TbsCedente &ced = modelo.Cedente();
    ced.TipoInscricao = TTipoInscricao::tiPessoaJuridica;
    ced.NumeroCPFCGC = QString(14, u' ');
    ced.CodigoCedente = QString(16, u' ');
    ced.Nome = u"FRIGORIFICO SAO JOAO LTDA"_s;
    TbsContaBancaria &a = ced.ContaBancaria();
    a.Banco.setCodigo(u"104"_s);
    a.CodigoAgencia = QString(5, u' ');
    a.DigitoAgencia = a.DigitoConta = u" "_s;
    a.NumeroConta = QString(12, u' ');
    cobranca.LayoutArquivo = TLayoutArquivo::laCNAB240;
    cobranca.TipoMovimento = TTipoMovimento::tmRetorno;
    cobranca.DataArquivo = text::encodeDate(2025, 3, 15);
    cobranca.NumeroArquivo = 42;
    billing::TextoRepetido motivo; // held once while it repeats, as the reader holds it
    billing::TextosEmBlocos textos;
    for (const Campos::Entrada &e : c.entradas) {
        auto t = std::make_unique<TbsTitulo>();
        t->TipoOcorrencia = e.ocorrencia;
        t->NossoNumero = textos(c.vista(e.nossoNumero));
        t->SeuNumero = textos(c.vista(e.seuNumero));
        t->DataVencimento = e.vencimento;
        t->ValorDocumento = e.valor;
        t->PartilharCedente(modelo);
        t->Sacado.TipoInscricao = TTipoInscricao::tiPessoaFisica;
        t->Sacado.NumeroCPFCGC = textos(c.vista(e.cpf));
        t->Sacado.Nome = textos(c.vista(e.nome));
        t->MotivoRejeicaoComando = motivo(c.vista(e.motivo));
        t->DataCredito = e.credito;
        cobranca.Titulos.Insert(cobranca.Titulos.Count(), std::move(t));
    }
}

// The same slips as the CNAB 400 reader's: the entries' assignor (alike in every entry) held
// once, the occurrence and the carteira held once while they repeat, the entries' texts in
// blocks.
void titulos400Caixa(const Formato &, const Campos &c, TbsCobranca &cobranca)
{
    cobranca.LayoutArquivo = TLayoutArquivo::laCNAB400;
    cobranca.TipoMovimento = TTipoMovimento::tmRetorno;
    cobranca.DataArquivo = text::encodeDate(2025, 3, 15);
    cobranca.NumeroArquivo = 42;
    TbsTitulo modelo;
    TbsCedente &ced = modelo.Cedente();
    ced.TipoInscricao = TTipoInscricao::tiPessoaJuridica;
    ced.NumeroCPFCGC = u"12345678000195"_s;
    ced.Nome = u"FRIGORIFICO SAO JOAO LTDA"_s;
    TbsContaBancaria &a = ced.ContaBancaria();
    a.Banco.setCodigo(u"104"_s);
    a.CodigoAgencia = u"1234"_s;
    a.NumeroConta = u"00012345678"_s;
    a.DigitoConta = u"9"_s;
    billing::TextoRepetido ocorrencia, carteira;
    billing::TextosEmBlocos textos;
    for (const Campos::Entrada &e : c.entradas) {
        auto t = std::make_unique<TbsTitulo>();
        t->PartilharCedente(modelo);
        t->SeuNumero = textos(c.vista(e.seuNumero));
        t->ValorDocumento = e.valor;
        t->NossoNumero = textos(c.vista(e.nossoNumero));
        t->TipoOcorrencia = e.ocorrencia;
        t->MotivoRejeicaoComando = ocorrencia(c.vista(e.motivo));
        t->Carteira = carteira(c.vista(e.carteira));
        t->DataCredito = e.credito;
        t->Sacado.Nome = textos(c.vista(e.nome));
        cobranca.Titulos.Insert(cobranca.Titulos.Count(), std::move(t));
    }
}

// A CNAB 400 return of Itaú's layout (banks 341 and 653), one detail line per entry, its trailer
// counting the details at 213-220 as the bank fills it.
QString escrever400Itau(const Formato &f, const QString &nome, int entradas, Campos *campos);
void titulos400Itau(const Formato &f, const Campos &c, TbsCobranca &cobranca);

// The file's bytes read a megabyte at a time into one buffer, and its line breaks found.
qsizetype lerSoLinhas(const QString &file)
{
    QFile f(file);
    f.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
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

// A file layout of the bank table, as one bank writes its returns.
struct Formato {
    const char *nome;
    const char *rotulo; // of its cases
    const char16_t *banco;
    QString (*escrever)(const Formato &, const QString &, int, Campos *);
    void (*titulos)(const Formato &, const Campos &, TbsCobranca &);
    // The most entries whose numbers fit their fields: the largest valid file.
    int maxEntradas;
    int bytesPorEntrada; // of the 200 MB file
};

// A lot holds at most 49,999 entries (its details' numbers have five digits, two a entry); the
// file trailer counts at most 999,999 records: its header and trailer, each lot's two, and two a
// entry - 499,988 entries in 10 lots. A CNAB 400 file numbers its records to 999,999: its header,
// its trailer and 999,997 details (Itaú's count of details at 213-220 holds eight digits).
constexpr int kPorLote240 = 49'999;
constexpr int kMax240 = 499'988;
constexpr int kMax400 = 999'997;
static_assert(2 + 2 * ((kMax240 + kPorLote240 - 1) / kPorLote240) + 2 * kMax240 <= 999'999);
static_assert(
    2 + 2 * ((kMax240 + 1 + kPorLote240 - 1) / kPorLote240) + 2 * (kMax240 + 1) > 999'999);

const Formato kFormatos[] = {
    { "CNAB240", "CNAB 240 return of bank 104, ", u"104", escrever240, titulos240, kMax240,
        484 }, // two 242-byte lines
    { "CNAB400_104", "CNAB 400 return of bank 104, ", u"104", escrever400Caixa, titulos400Caixa,
        kMax400, 402 },
    { "CNAB400_341", "CNAB 400 return of bank 341, ", u"341", escrever400Itau, titulos400Itau,
        kMax400, 402 },
    { "CNAB400_653", "CNAB 400 return of bank 653, ", u"653", escrever400Itau, titulos400Itau,
        kMax400, 402 },
};

QString escrever400Itau(const Formato &f, const QString &nome, int entradas, Campos *campos)
{
    const QString file = folder().filePath(nome);
    QFile out(file);
    out.open(QIODevice::WriteOnly);
    const QString banco = QString::fromUtf16(f.banco);
    QString header = QString(400, u' ');
    header.replace(0, 19, u"02RETORNO01COBRANCA"_s).replace(46, 25, u"FRIGORIFICO SAO JOAO LTDA"_s);
    header.replace(76, 3, banco).replace(94, 6, u"150325"_s).replace(108, 5, u"00042"_s);
    header.replace(394, 6, u"000001"_s);
    QStringList bloco { header };
    for (int i = 0; i < entradas; ++i) {
        const QString seu = pad(u"NF-"_s + QString::number(i), 25);
        const QString nosso = zeros(10'000'000 + i % 90'000'000, 8);
        const QString nome = pad(u"JOSE DA SILVA "_s + QString::number(i % 97), 30);
        QString d = QString(400, u' ');
        d.replace(0, 29, u"10212345678000195123400456789"_s);
        d.replace(37, 25, seu).replace(62, 8, nosso);
        d.replace(82, 3, u"109"_s).replace(108, 2, u"06"_s);
        d.replace(152, 13, zeros(100000 + i, 13)).replace(173, 2, u"01"_s);
        d.replace(175, 13, QString(13, u'0'));
        for (int p : { 214, 227, 240, 266, 279 })
            d.replace(p, 13, QString(13, u'0'));
        d.replace(295, 6, u"110425"_s).replace(324, 30, nome);
        d.replace(394, 6, zeros(i + 2, 6));
        bloco << d;
        if (bloco.size() >= 2000) {
            out.write(billing::encodeLines(bloco));
            bloco.clear();
        }
        if (campos) {
            Campos::Entrada e {};
            e.seuNumero = campos->guardar(seu);
            e.nossoNumero = campos->guardar(nosso);
            e.carteira = campos->guardar(u"109"_s);
            e.nome = campos->guardar(nome);
            e.ocorrencia = TTipoOcorrencia::toRetornoLiquidado;
            e.credito = credito();
            e.valor = Currency::fromCents(100000 + i);
            campos->entradas.push_back(e);
        }
    }
    QString trailer = QString(400, u' ');
    trailer.replace(0, 7, u"9201"_s + banco).replace(212, 8, zeros(entradas, 8));
    trailer.replace(394, 6, zeros(entradas + 2, 6));
    bloco << trailer;
    out.write(billing::encodeLines(bloco));
    return file;
}

// The same slips as Itaú's reader: the entries' assignor (its code read from the account) held
// once, the carteira held once while it repeats, the entries' texts in blocks.
void titulos400Itau(const Formato &f, const Campos &c, TbsCobranca &cobranca)
{
    cobranca.LayoutArquivo = TLayoutArquivo::laCNAB400;
    cobranca.TipoMovimento = TTipoMovimento::tmRetorno;
    cobranca.DataArquivo = text::encodeDate(2025, 3, 15);
    cobranca.NumeroArquivo = 42;
    TbsTitulo modelo;
    TbsCedente &ced = modelo.Cedente();
    ced.TipoInscricao = TTipoInscricao::tiPessoaJuridica;
    ced.NumeroCPFCGC = u"12345678000195"_s;
    ced.Nome = u"FRIGORIFICO SAO JOAO LTDA"_s;
    ced.CodigoCedente = u"45678"_s;
    ced.DigitoCodigoCedente = u"9"_s;
    TbsContaBancaria &a = ced.ContaBancaria();
    a.Banco.setCodigo(QString::fromUtf16(f.banco));
    a.CodigoAgencia = u"1234"_s;
    a.NumeroConta = u"45678"_s;
    a.DigitoConta = u"9"_s;
    billing::TextoRepetido carteira;
    billing::TextosEmBlocos textos;
    for (const Campos::Entrada &e : c.entradas) {
        auto t = std::make_unique<TbsTitulo>();
        t->PartilharCedente(modelo);
        t->SeuNumero = textos(c.vista(e.seuNumero));
        t->NossoNumero = textos(c.vista(e.nossoNumero));
        t->Carteira = carteira(c.vista(e.carteira));
        t->TipoOcorrencia = e.ocorrencia;
        t->ValorDocumento = e.valor;
        t->EspecieDocumento = TEspecieDocumento::edDuplicataMercantil;
        t->DataCredito = e.credito;
        t->Sacado.Nome = textos(c.vista(e.nome));
        t->Sacado.TipoInscricao = TTipoInscricao::tiOutro;
        cobranca.Titulos.Insert(cobranca.Titulos.Count(), std::move(t));
    }
}

// Why a file of `entradas` cannot be written in the layout, empty when it can.
std::string naoCabe(const Formato &f, int64_t entradas)
{
    if (entradas <= f.maxEntradas) return {};
    return std::string(f.rotulo) + bench::grouped(entradas)
        + " entries: the file's record numbers and counts do not fit their fields (at most "
        + bench::grouped(f.maxEntradas) + " entries)";
}

// The number of entries of a size: "max" (-1) is the layout's largest valid file.
int64_t entradasDe(const Formato &f, int64_t n)
{
    return n < 0 ? f.maxEntradas : n;
}

// The file read as the form reads it; the reader's error, if any, in `erro`.
int lido(const QString &file, std::string &erro)
{
    TbsCobranca c; // freeing the slips counts, on both sides
    c.NomeArquivo = file;
    try {
        c.LerRetorno();
    } catch (const std::exception &e) {
        erro = e.what();
        return -1;
    }
    return c.Titulos.Count();
}

// The limit's slips are the reader's: the same report, taken a few thousand slips at a time (the
// report of a million slips would take gigabytes).
bool mesmosTitulos(const TbsCobranca &lido, const TbsCobranca &limite)
{
    if (lido.Titulos.Count() != limite.Titulos.Count()) return false;
    constexpr int kParte = 5000;
    const auto parte = [](const TbsCobranca &c, int de) {
        auto p = std::make_unique<TbsCobranca>();
        p->NumeroArquivo = c.NumeroArquivo;
        p->DataArquivo = c.DataArquivo;
        p->LayoutArquivo = c.LayoutArquivo;
        p->TipoMovimento = c.TipoMovimento;
        for (int i = de; i < std::min(de + kParte, c.Titulos.Count()); ++i)
            p->Titulos.Add(c.Titulos[i]);
        return p->Relatorio();
    };
    for (int de = 0; de < lido.Titulos.Count() || de == 0; de += kParte) {
        const QStringList a = parte(lido, de), b = parte(limite, de);
        for (qsizetype i = 0; i < std::max(a.size(), b.size()); ++i)
            if (a.value(i) != b.value(i)) {
                std::fprintf(stderr,
                    "report of slips from %d, line %lld: reader \"%s\", limit \"%s\"\n", de,
                    static_cast<long long>(i), qPrintable(a.value(i)), qPrintable(b.value(i)));
                return false;
            }
    }
    return true;
}

void lerRetorno(benchmark::State &state, const Formato &formato, int64_t tamanho)
{
    RegisterBancos();
    const int64_t n = entradasDe(formato, tamanho);
    if (const std::string erro = naoCabe(formato, n); !erro.empty()) {
        state.SkipWithError(erro.c_str());
        return;
    }
    const int entradas = static_cast<int>(n);
    Campos campos;
    const QString file = formato.escrever(formato,
        QString::fromLatin1(formato.nome) + QString::number(entradas) + u".ret"_s, entradas,
        &campos);
    {
        TbsCobranca lido, limite;
        lido.NomeArquivo = file;
        try {
            lido.LerRetorno();
        } catch (const std::exception &e) {
            state.SkipWithError((std::string("the reader refused the file: ") + e.what()).c_str());
            return;
        }
        formato.titulos(formato, campos, limite);
        if (!mesmosTitulos(lido, limite)) {
            state.SkipWithError("the limit's slips are not the reader's");
            return;
        }
    }
    const std::string label = std::string(formato.rotulo) + bench::grouped(entradas) + " entries";
    for (auto _ : state) {
        std::string erro;
        const billingbench::Time t = billingbench::run(
            label, [&] { benchmark::DoNotOptimize(lido(file, erro) == entradas); },
            [&] {
                benchmark::DoNotOptimize(lerSoLinhas(file));
                TbsCobranca c;
                formato.titulos(formato, campos, c);
                benchmark::DoNotOptimize(c.Titulos.Count());
            });
        if (!erro.empty()) {
            state.SkipWithError(erro.c_str());
            break;
        }
        state.SetIterationTime(t.wallMs / 1e3);
    }
}

// A 200 MB return read in a child process: its peak resident memory above what it held before,
// beside the file's size; "batch" is what the slips read still hold at the end.
void picoDeMemoria(benchmark::State &state, const Formato &formato)
{
    RegisterBancos();
    const int entradas = std::min(200 * 1000 * 1000 / formato.bytesPorEntrada, formato.maxEntradas);
    const QString file = formato.escrever(
        formato, QString::fromLatin1(formato.nome) + u"-200MB.ret"_s, entradas, nullptr);
    const double fileMb = static_cast<double>(QFile(file).size()) / (1 << 20);
    std::array<long, 3> result { 0, 0, 0 };
    for (auto _ : state) {
        const bool ok = bench::inChild(
            [&](long before) {
                std::string erro;
                const int n = lido(file, erro);
                return std::array<long, 3> { bench::statusKb("VmHWM") - before,
                    bench::statusKb("VmRSS") - before, n };
            },
            result);
        if (!ok) state.SkipWithError("the child did not report");
    }
    if (result[2] < 0) {
        state.SkipWithError("the reader refused the file");
        return;
    }
    if (result[2] != entradas) state.SkipWithError("wrong entry count");
    const double peakMb = result[0] / 1024.0;
    const double batchMb = result[1] / 1024.0;
    state.counters["file_MB"] = fileMb;
    state.counters["peak_MB"] = peakMb;
    state.counters["peak_x_file"] = peakMb / fileMb;
    state.counters["batch_MB"] = batchMb;
    state.counters["reading_x_file"] = (peakMb - batchMb) / fileMb;
}

} // namespace

void registerReturnBenchmarks(const std::vector<int64_t> &entries)
{
    // Every bank of the table that has files has its layout's row above.
    for (const billing::Banco &b : billing::bancos()) {
        if (&b.arquivos == &billing::kSemArquivos
            || &b.arquivos == &billing::kArquivosIndisponiveis)
            continue;
        const bool tem = std::any_of(std::begin(kFormatos), std::end(kFormatos),
            [&b](const Formato &f) { return b.Codigo() == QStringView(f.banco); });
        if (!tem)
            benchmark::RegisterBenchmark(
                ("BM_LerRetornoSemFormato_" + b.Codigo().toStdString()).c_str(),
                [](benchmark::State &s) {
                    for (auto _ : s)
                        s.SkipWithError("a bank of the table has files and no row here");
                })
                ->Iterations(1);
    }
    for (const Formato &f : kFormatos)
        for (const int64_t n : entries)
            benchmark::RegisterBenchmark((std::string("BM_LerRetorno") + f.nome).c_str(),
                [&f, n](benchmark::State &s) { lerRetorno(s, f, n); })
                ->Arg(entradasDe(f, n))
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond)
                ->Iterations(5);
    for (const Formato &f : kFormatos)
        benchmark::RegisterBenchmark(
            (std::string("BM_ReturnPeakMemory") + f.nome + "_200MB").c_str(),
            [&f](benchmark::State &s) { picoDeMemoria(s, f); })
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
}

void printReturnGrowth(const std::vector<int64_t> &entries)
{
    if (entries.size() < 2) return;
    for (const Formato &f : kFormatos) {
        const int64_t first = entradasDe(f, entries.front()), last = entradasDe(f, entries.back());
        const auto runs = [&f](int64_t n) {
            return billingbench::report()(
                std::string(f.rotulo) + bench::grouped(n) + " entries", bench::Clock::Wall);
        };
        const bench::Runs a = runs(first), b = runs(last);
        if (a.count() == 0 || b.count() == 0 || a.median() <= 0 || a.limitMedian() <= 0) continue;
        std::printf("%s%s to %s entries (x%.2f): time x%.2f, limit x%.2f (medians); worst run "
                    "x%.2f, time per entry x%.2f\n",
            f.rotulo, bench::grouped(first).c_str(), bench::grouped(last).c_str(),
            double(last) / double(first), b.median() / a.median(),
            b.limitMedian() / a.limitMedian(), b.worst() / a.worst(),
            (b.median() / double(last)) / (a.median() / double(first)));
    }
}
