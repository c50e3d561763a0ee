// Remittance and return files: the batch driver, each file layout against its golden files (a
// table over the layouts of the bank table), the report.
#include "tests/billing/SlipCase.h"
#include "tests/support/English.h"
#include "tests/support/FailingPaths.h"

#include "text/CodePage.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <functional>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

namespace {

// A function that returns a value cannot use ASSERT, so a file that does not open is noted as a
// failure and the caller goes on with an empty array.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << qPrintable(path);
    return f.readAll();
}

// GOLDEN_DIR has to be defined as a string literal, since it is joined to the slash and turned
// into UTF-16 when the test is compiled.
QString golden(const char *name)
{
    return QStringLiteral(GOLDEN_DIR "/") + QString::fromLatin1(name);
}

// What a return's entry reads, every member the readers fill.
struct Entrada {
    // The rows of layouts() fill these members by position. Eight amounts of one type stand side
    // by side, so a change of order here would still compile and would compare the wrong values.
    TTipoOcorrencia ocorrencia;
    QString motivo;
    QString nossoNumero, seuNumero, carteira;
    // Day counts, where 0 stands for a date that the record leaves unset.
    DayCount vencimento, credito;
    // Whole cents, as the records carry them: 150075 is 1.500,75.
    std::int64_t valor, tarifa, juros, desconto, abatimento, iof, outrasDespesas, outrosCreditos;
    TEspecieDocumento especie;
    TTipoInscricao inscricaoSacado;
    QString cpfCnpjSacado, nomeSacado;
    // The assignor's account and code (its inscription, number and name are the batch's).
    QString agencia, digitoAgencia, conta, digitoConta, codigoCedente, digitoCodigoCedente;
};

// The file layouts, one row per bank and layout that has files (billing::bancos() is the bank
// table; Files.EveryLayoutHasItsRow holds this table to it): what its batch's slips carry of
// their own, its golden remittance, the return read back and its entries. A new layout joins
// with its row (its golden files from tests/billing/golden/make_golden.py).
struct LayoutCase {
    const char *label;
    QString banco;
    TLayoutArquivo layout;
    // Characters in a record, without the CR LF that follows it.
    int largura;
    QString carteira;
    // One value for each of the two slips of the batch; slipOf() takes them with n - 1.
    QString nossoNumero[2];
    QString seuNumero[2];
    const char *remessa;
    const char *retorno; // nullptr: the layout's return is read in another bank's row
    // One entry for each slip, in the order of the file. Texts are given as the reader leaves
    // them, with the zeros or blanks that fill their fields.
    std::vector<Entrada> entradas;
    QString layoutDe = {}; // that bank, whose return this bank reads with its own code
};

// Day first, as the dates stand in the records and the messages; encodeDate() takes the year
// first.
DayCount dia(int d, int m, int y)
{
    return text::encodeDate(y, m, d);
}

// The expected text of a field whose filling blanks the reader keeps: the comparison is with all
// 25 or 30 characters of the field, not with a trimmed value.
QString cortado(const QString &s, int n)
{
    return FormatarCampo(s, n, true, u' ');
}

// The numbers a return's records carry, written again as a bank writes them after a test took
// lines out or put some in: in CNAB 400 every record's line (395-400); in CNAB 240 each lot's
// number (4-7), its details' places (9-13) and records (its trailer, 18-23), the file's lots and
// records (its trailer, 18-23 and 24-29).
void numerar(QStringList &lines)
{
    // Positions are 1-based and both ends are included, as layouts describe them: put(l, 9, 13, 3)
    // writes 00003 from index 8. rightJustified() does not cut, so a number with more digits than
    // its field would make the line longer.
    const auto put = [](QString &l, int de, int ate, qsizetype v) {
        l.replace(de - 1, ate - de + 1, QString::number(v).rightJustified(ate - de + 1, u'0'));
    };
    // The width of the first line decides the layout, so the list must not be empty and its header
    // must still be whole when this is called.
    if (lines[0].size() == 400) {
        for (qsizetype i = 0; i < lines.size(); ++i)
            put(lines[i], 395, 400, i + 1);
        return;
    }
    // Lots so far, records of the present lot with its header and trailer, and details of the
    // present lot. In the golden return with its eight lines these end as 1, 6 and 4.
    int lote = 0, doLote = 0, noLote = 0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString &l = lines[i];
        // Position 8 tells the kind of a CNAB 240 record. The file's header, kind 0, has no number
        // to rewrite and falls through, as does a kind that the layout does not have.
        switch (l[7].unicode()) {
        case u'1':
            put(l, 4, 7, ++lote);
            // The lot's header counts as its first record, while the places of its details start
            // again at 1 in every lot.
            doLote = 1;
            noLote = 0;
            break;
        case u'3':
            ++doLote;
            put(l, 4, 7, lote);
            put(l, 9, 13, ++noLote);
            break;
        case u'5':
            put(l, 4, 7, lote);
            // The trailer counts itself: a header, four details and the trailer give 000006.
            put(l, 18, 23, ++doLote);
            break;
        case u'9':
            put(l, 18, 23, lote);
            // The file's count takes in its own header and this trailer, so it is the place of the
            // line in the list.
            put(l, 24, 29, i + 1);
            break;
        }
    }
}

// Built at the first call and kept for the whole run, so the pointers that layoutOf() hands out
// stay good. The order of the rows matters: the first row of a bank supplies the values of its
// slips, and the last row those of a bank that has no row.
const std::vector<LayoutCase> &layouts()
{
    using enum TTipoOcorrencia;
    using enum TEspecieDocumento;
    using enum TTipoInscricao;
    // clang-format off
    static const std::vector<LayoutCase> rows = {
        { "104 CNAB 240", u"104"_s, TLayoutArquivo::laCNAB240, 240, u"9"_s,
            { u"1400000001"_s, u"1400000002"_s }, { u"1001"_s, u"1002"_s },
            "remessa_104_cnab240.txt", "retorno_104_cnab240.txt", {
            { toRetornoLiquidado, QString(10, u' '), u"1400000001"_s, u"00000001001"_s, {},
                dia(10, 4, 2025), dia(11, 4, 2025), 150075, 250, 120, 0, 0, 0, 100, 30, edRecibo,
                tiPessoaFisica, u"000012345678901"_s, u"JOSE DA SILVA"_s,
                u"01234"_s, u"5"_s, u"000012345678"_s, u"9"_s, u"0000000000123456"_s, {} },
            { toRetornoRegistroRecusado, u"A1B2C3D4E5"_s, u"1400000002"_s, u"00000001002"_s, {},
                dia(10, 4, 2025), 0, 20000, 0, 0, 1000, 500, 0, 0, 0, edRecibo,
                tiPessoaJuridica, u"098765432000110"_s, u"ACOUGUE BOI GORDO ME"_s,
                u"01234"_s, u"5"_s, u"000012345678"_s, u"9"_s, u"0000000000123456"_s, {} },
        } },
        { "104 CNAB 400", u"104"_s, TLayoutArquivo::laCNAB400, 400, u"9"_s,
            { u"1400000001"_s, u"1400000002"_s }, { u"1001"_s, u"1002"_s },
            "remessa_104_cnab400.txt", "retorno_104_cnab400.txt", {
            { toRetornoLiquidado, u"021"_s, u"1400000001"_s, cortado(u"1001"_s, 25), u"09"_s,
                0, dia(11, 4, 2025), 150075, 250, 120, 0, 0, 0, 0, 30, edRecibo,
                tiPessoaFisica, {}, cortado(u"JOSE DA SILVA"_s, 30),
                u"1234"_s, {}, u"00012345678"_s, u"9"_s, {}, {} },
            { toRetornoOutrasOcorrencias, u"013"_s, u"1400000002"_s, cortado(u"1002"_s, 25), u"09"_s,
                0, 0, 20000, 0, 0, 1000, 500, 0, 0, 0, edRecibo,
                tiPessoaFisica, {}, cortado(u"ACOUGUE BOI GORDO ME"_s, 30),
                u"1234"_s, {}, u"00012345678"_s, u"9"_s, {}, {} },
        } },
        { "341 CNAB 400", u"341"_s, TLayoutArquivo::laCNAB400, 400, u"109"_s,
            { u"12345678"_s, u"12345679"_s }, { u"NF-1001"_s, u"NF-1002"_s },
            "remessa_341_cnab400.txt", "retorno_341_cnab400.txt", {
            { toRetornoLiquidado, {}, u"12345678"_s, cortado(u"NF-1001"_s, 25), u"109"_s,
                0, dia(11, 4, 2025), 150075, 250, 120, 0, 0, 0, 0, 30, edDuplicataMercantil,
                tiOutro, {}, cortado(u"JOSE DA SILVA"_s, 30),
                u"1234"_s, {}, u"45678"_s, u"9"_s, u"45678"_s, u"9"_s },
            { toRetornoOutrasOcorrencias, {}, u"12345679"_s, cortado(u"NF-1002"_s, 25), u"109"_s,
                0, 0, 20000, 0, 0, 1000, 500, 0, 0, 0, edOutros, // a blank kind
                tiOutro, {}, cortado(u"ACOUGUE BOI GORDO ME"_s, 30),
                u"1234"_s, {}, u"45678"_s, u"9"_s, u"45678"_s, u"9"_s },
        } },
        { "653 CNAB 400", u"653"_s, TLayoutArquivo::laCNAB400, 400, u"109"_s,
            { u"12345678"_s, u"12345679"_s }, { u"NF-1001"_s, u"NF-1002"_s },
            "remessa_653_cnab400.txt", nullptr, {}, u"341"_s },
    };
    // clang-format on
    return rows;
}

// The row of a bank's layout; the first of the bank's for the slips of a batch of any layout.
const LayoutCase *layoutOf(const QString &banco, std::optional<TLayoutArquivo> layout = {})
{
    // Without a layout the first row of the bank answers. For 104 that is CNAB 240, whose slip
    // values are the same as in its CNAB 400 row. A bank that is not in the table gives nullptr.
    for (const LayoutCase &c : layouts())
        if (c.banco == banco && (!layout || c.layout == *layout)) return &c;
    return nullptr;
}

// The batch of the golden files (tests/billing/golden/make_golden.py holds the same values):
// a bank without files takes the values of the first layout's slips.
TbsTitulo slipOf(const QString &banco, int n)
{
    // n is 1 or 2. The batch is the same for every layout but for the portfolio and the numbers,
    // which come from the row.
    const LayoutCase *row = layoutOf(banco);
    // A bank without a row gets the values of the last row, today those of 653: portfolio 109 and
    // the numbers 12345678 and 12345679. The failure tests for 999, 001 and 707 build their slips
    // this way.
    const LayoutCase &v = row ? *row : layouts().back();
    TbsTitulo t = makeSlip(banco, {});
    TbsCedente &c = t.Cedente();
    c.TipoInscricao = TTipoInscricao::tiPessoaJuridica;
    c.NumeroCPFCGC = u"12345678000195"_s;
    // Accents on purpose, here and in the payers' names: the golden remittances then also hold the
    // writer to one way of putting such letters in a record. The returns carry this name as
    // FRIGORIFICO SAO JOAO LTDA.
    c.Nome = u"Frigorífico São João Ltda"_s;
    c.CodigoCedente = u"123456"_s;
    c.DigitoCodigoCedente = u"7"_s;
    TbsContaBancaria &a = c.ContaBancaria();
    a.CodigoAgencia = u"1234"_s;
    a.DigitoAgencia = u"5"_s;
    a.NumeroConta = u"12345678"_s;
    a.DigitoConta = u"9"_s;
    t.Carteira = v.carteira;
    t.NossoNumero = v.nossoNumero[n - 1];
    t.SeuNumero = v.seuNumero[n - 1];
    // Gives 1001 and 1002.
    t.NumeroDocumento = u"100%1"_s.arg(n);
    t.DataVencimento = dia(10, 4, 2025);
    t.DataDocumento = dia(10, 3, 2025);
    t.Instrucoes = QStringList { u"Protestar após"_s, u"5 dias"_s };
    TbsPessoa &s = t.Sacado;
    // The first slip is the plain one: it sets no interest, discount, rebate or protest of its
    // own, so its record shows what the writer puts in those fields when makeSlip() alone has
    // filled them.
    if (n == 1) {
        t.ValorDocumento = Currency::fromCents(150075);
        t.EspecieDocumento = TEspecieDocumento::edDuplicataMercantil;
        s.TipoInscricao = TTipoInscricao::tiPessoaFisica;
        s.NumeroCPFCGC = u"12345678901"_s;
        s.Nome = u"José da Silva"_s;
        s.Endereco().Rua = u"Rua das Flores"_s;
        s.Endereco().Numero = u"100"_s;
        s.Endereco().Complemento = u"Ap 1"_s;
        s.Endereco().Bairro = u"Centro"_s;
        s.Endereco().CEP = u"01310100"_s;
        s.Endereco().Cidade = u"São Paulo"_s;
        s.Endereco().Estado = u"SP"_s;
    } else {
        // The second slip sets the optional values that the first leaves alone, each with its own
        // amount or date, so that two fields exchanged in a record show up against the golden
        // file.
        t.TipoOcorrencia = TTipoOcorrencia::toRemessaBaixar;
        t.ValorDocumento = Currency::fromCents(20000);
        t.EspecieDocumento = TEspecieDocumento::edNotaPromissoria;
        t.AceiteDocumento = TAceiteDocumento::adSim;
        t.EmissaoBoleto = TEmissaoBoleto::ebBancoEmite;
        t.ValorMoraJuros = Currency::fromCents(50);
        // Interest starts the day after the due date of 10/04, the discount ends five days before
        // it and the protest follows ten days after it.
        t.DataMoraJuros = dia(11, 4, 2025);
        t.ValorDesconto = Currency::fromCents(1000);
        t.DataDesconto = dia(5, 4, 2025);
        t.ValorAbatimento = Currency::fromCents(500);
        t.DataProtesto = dia(20, 4, 2025);
        s.TipoInscricao = TTipoInscricao::tiPessoaJuridica;
        s.NumeroCPFCGC = u"98765432000110"_s;
        s.Nome = u"Açougue Boi Gordo ME"_s;
        s.Endereco().Rua = u"Av. Brasil"_s;
        s.Endereco().Numero = u"2000"_s;
        s.Endereco().Bairro = u"Jardim"_s;
        s.Endereco().CEP = u"90000000"_s;
        s.Endereco().Cidade = u"Porto Alegre"_s;
        s.Endereco().Estado = u"RS"_s;
    }
    return t;
}

// Every test gets a directory of its own, which is removed with the fixture, so a file left by one
// test cannot be read by another. ensureBancos() runs before each test; the plain TEST near the
// end that reads a return has to call it for itself.
class Files : public ::testing::Test {
protected:
    void SetUp() override
    {
        ensureBancos();
        ASSERT_TRUE(dir.isValid());
    }
    // Gives a name inside the directory and creates nothing.
    QString path(const char *name) const { return dir.filePath(QString::fromLatin1(name)); }
    // The bytes go out as they are, with no change of line ends, and replace a file of the same
    // name. The file is closed on return, so it can be read at once. A failed ASSERT leaves this
    // function but not the test that called it.
    void writeBytes(const QString &file, const QByteArray &bytes) const
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // The number 42 and the date 15/03/2025 are also what the golden returns hold. The time of day
    // is set because a remittance may carry it.
    TbsCobranca batch(const QString &banco, TLayoutArquivo layout) const
    {
        TbsCobranca c;
        c.NomeArquivo = path("remessa.txt");
        c.NumeroArquivo = 42;
        c.DataArquivo = dia(15, 3, 2025) + text::encodeTime(10, 20, 30);
        c.LayoutArquivo = layout;
        c.TipoMovimento = TTipoMovimento::tmRemessa;
        c.Titulos.Add(slipOf(banco, 1));
        c.Titulos.Add(slipOf(banco, 2));
        return c;
    }
    // Reads a return file through the driver.
    TbsCobranca read(const QString &file) const
    {
        // For returns that should be read: an answer of false is noted as a failure and the batch
        // is still handed back. A test that expects an error calls LerRetorno() inside messageOf()
        // instead.
        TbsCobranca c;
        c.NomeArquivo = file;
        EXPECT_TRUE(c.LerRetorno());
        return c;
    }
    QTemporaryDir dir;
};

// ---------------------------------------------------------------------------------------------
// Remittances against the golden files

TEST_F(Files, RemittancesMatchTheGoldenFiles)
{
    for (const LayoutCase &c : layouts()) {
        SCOPED_TRACE(c.label);
        TbsCobranca cob = batch(c.banco, c.layout);
        ASSERT_TRUE(cob.GerarRemessa());
        const QByteArray written = readFile(cob.NomeArquivo);
        // Latin-1 gives one character for each byte, so the widths checked below are widths in
        // bytes, and a byte that differs from the golden file shows as a differing character.
        const QStringList lines = QString::fromLatin1(written).split(u"\r\n"_s);
        ASSERT_EQ(lines.last(), QString()); // every line, the last too, ends with CR LF
        // The last piece is the empty one after the final CR LF and has no record's width.
        for (qsizetype i = 0; i + 1 < lines.size(); ++i)
            EXPECT_EQ(lines[i].size(), c.largura) << "line " << i + 1;
        const QStringList expected
            = QString::fromLatin1(readFile(golden(c.remessa))).split(u"\r\n"_s);
        // Stops here when the counts differ, since the loop below uses one index for both lists.
        ASSERT_EQ(lines.size(), expected.size());
        for (qsizetype i = 0; i < lines.size(); ++i)
            EXPECT_EQ(lines[i], expected[i]) << "line " << i + 1;
    }
}

// Every bank whose row names a file layout has its row above.
TEST_F(Files, EveryLayoutHasItsRow)
{
    // A bank without files points at one of two shared objects, so their addresses tell it apart.
    // The test works both ways: a bank that gains a layout needs a row above, and a row for a bank
    // that has none fails too.
    for (const billing::Banco &b : billing::bancos()) {
        const bool arquivos = &b.arquivos != &billing::kSemArquivos
            && &b.arquivos != &billing::kArquivosIndisponiveis;
        EXPECT_EQ(layoutOf(b.Codigo()) != nullptr, arquivos) << qPrintable(b.Codigo());
    }
}

TEST_F(Files, RemittanceTestMarkAndMovementKinds)
{
    TbsCobranca cob = batch(u"104"_s, TLayoutArquivo::laCNAB240);
    cob.TipoMovimento = TTipoMovimento::tmRemessaTeste;
    ASSERT_TRUE(cob.GerarRemessa());
    // A test remittance keeps its kind, and positions 192 to 211 of the header carry the mark,
    // filled with blanks to 20 characters.
    EXPECT_EQ(cob.TipoMovimento, TTipoMovimento::tmRemessaTeste);
    const QString header = QString::fromLatin1(readFile(cob.NomeArquivo)).left(240);
    EXPECT_EQ(header.mid(191, 20), u"REMESSA-TESTE       "_s);
    for (auto tm :
        { TTipoMovimento::tmRetornoTeste, TTipoMovimento::tmOutro, TTipoMovimento::tmRetorno }) {
        // The same batch is used again for each kind. A kind that is no remittance is turned into
        // tmRemessa by GerarRemessa() itself, and the caller sees that in the batch afterwards.
        cob.TipoMovimento = tm;
        cob.GerarRemessa();
        EXPECT_EQ(cob.TipoMovimento, TTipoMovimento::tmRemessa);
    }
}

TEST_F(Files, Cnab240BatchOfOneSlip)
{
    TbsCobranca cob = batch(u"104"_s, TLayoutArquivo::laCNAB240);
    // With one slip left the counts in the trailers are small enough to work out by hand.
    cob.Titulos.Remove(&cob.Titulos[1]);
    cob.Titulos[0].DataProtesto = 0;
    cob.Titulos[0].ValorMoraJuros = Currency::fromCents(12); // interest without a date
    cob.Titulos[0].DataVencimento = dia(10, 3, 2025);
    // The bank's own operation is called with a list, so the records can be looked at without
    // going through a file.
    QStringList lines;
    const auto op = billing::findBankClass(u"TbsBanco104"_s)
                        ->find<billing::GerarRemessaOp>(u"GerarRemessa"_s);
    ASSERT_TRUE(op(cob, lines));
    // The file's header, the lot's header, two details, the lot's trailer and the file's trailer.
    ASSERT_EQ(lines.size(), 6);
    // The lot counts its header, two details and its own trailer, 4; the file's trailer below
    // counts all 6.
    EXPECT_EQ(lines[4].mid(17, 6), u"000004"_s);
    EXPECT_EQ(lines[5].mid(23, 6), u"000006"_s);
    // Positions 118 to 141: a 1, eight zeros for the date that was not given and 15 digits of
    // cents. Interest without a date is thus written with its amount and is not dropped.
    EXPECT_EQ(lines[2].mid(117, 24), u"1"_s + QString(8, u'0') + u"000000000000012"_s);
    // Positions 221 to 223 hold a code of one digit and two digits of days. No protest date gives
    // 3 and 00; a protest on 15/03 for a slip due on 10/03 gives 1 and 05.
    EXPECT_EQ(lines[2].mid(220, 3), u"300"_s);
    cob.Titulos[0].DataProtesto = dia(15, 3, 2025);
    // The list still holds the six records of the first call. The new value is found at the same
    // index, so the operation has to start the list afresh and not add to it.
    op(cob, lines);
    EXPECT_EQ(lines[2].mid(220, 3), u"105"_s);
}

TEST_F(Files, RemittanceFailuresWriteNoFile)
{
    struct Case {
        const char *label;
        QString banco;
        TLayoutArquivo layout;
        // Left empty where the bank alone is the reason for the failure.
        std::function<void(TbsCobranca &)> change;
        QString message;
    };
    // Where a slip belongs to another bank, it is the second one that is changed while the message
    // names the bank of the first: the whole batch is written for that bank. The protest case sets
    // 120 days, three digits for a field of two.
    const Case cases[] = {
        { "empty batch", u"104"_s, TLayoutArquivo::laCNAB240,
            [](TbsCobranca &c) { c.Titulos.Clear(); },
            u"Não há títulos para gerar arquivo remessa. A coleção de títulos está vazia"_s },
        { "104 CNAB 240: occurrence without a code", u"104"_s, TLayoutArquivo::laCNAB240,
            [](TbsCobranca &c) {
                c.Titulos[1].TipoOcorrencia = TTipoOcorrencia::toRemessaDebitarEmConta;
            },
            u"Ocorrência inválida em remessa - Nosso número: 1400000002 / Seu número: 1002"_s },
        { "104 CNAB 240: slip of another bank", u"104"_s, TLayoutArquivo::laCNAB240,
            [](TbsCobranca &c) {
                c.Titulos[1].Cedente().ContaBancaria().Banco.setCodigo(u"341"_s);
            },
            u"O título (Nosso Número: 1400000002) não pertence ao banco 104 (Caixa Econ. Federal)"_s },
        { "104 CNAB 400: slip of another bank", u"104"_s, TLayoutArquivo::laCNAB400,
            [](TbsCobranca &c) {
                c.Titulos[1].Cedente().ContaBancaria().Banco.setCodigo(u"341"_s);
            },
            u"Titulo não pertence ao banco 104 - Caixa Econ. Federal"_s },
        { "341: slip of another bank", u"341"_s, TLayoutArquivo::laCNAB400,
            [](TbsCobranca &c) {
                c.Titulos[1].Cedente().ContaBancaria().Banco.setCodigo(u"653"_s);
            },
            u"Titulo não pertence ao banco 341 - Banco Itaú S.A."_s },
        { "653: occurrence without a code", u"653"_s, TLayoutArquivo::laCNAB400,
            [](TbsCobranca &c) {
                c.Titulos[0].TipoOcorrencia = TTipoOcorrencia::toRemessaConcederDesconto;
            },
            u"Ocorrência inválida em remessa - Nosso número: 12345678 / Seu número: NF-1001"_s },
        { "341: negative amount", u"341"_s, TLayoutArquivo::laCNAB400,
            [](TbsCobranca &c) { c.Titulos[0].ValorAbatimento = Currency::fromCents(-5); },
            u"O valor -0,05 do título (Nosso número: 12345678) não cabe no arquivo remessa (13 dígitos em centavos)"_s },
        { "104 CNAB 240: protest days too wide for their field", u"104"_s,
            TLayoutArquivo::laCNAB240,
            [](TbsCobranca &c) { c.Titulos[0].DataProtesto = c.Titulos[0].DataVencimento + 120; },
            u"Registro segmento P: o valor \"120\" do campo dias para protesto não cabe em 2 posições"_s },
        { "bank without rules", u"999"_s, TLayoutArquivo::laCNAB400, {},
            u"Processamento de arquivos remessa / retorno para o banco 999 não está disponível"_s },
        { "bank without a layout", u"001"_s, TLayoutArquivo::laCNAB400, {},
            u"Geração de arquivo remessa não está disponível para o banco 001 - Banco do Brasil SA"_s },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        TbsCobranca cob = batch(c.banco, c.layout);
        if (c.change) c.change(cob);
        // The error has to come before the file is created. The cases share one file name, so a
        // file written by one of them would also fail those after it.
        EXPECT_EQ(messageOf([&] { cob.GerarRemessa(); }), c.message);
        EXPECT_FALSE(QFile::exists(cob.NomeArquivo));
    }
    // A bank that has no files answers False: nothing is written either.
    TbsCobranca cob = batch(u"707"_s, TLayoutArquivo::laCNAB400);
    // False without an error is the answer of a bank that has no files at all, unlike 001 above,
    // which raises. An unknown layout for a bank that does have files answers the same way.
    EXPECT_FALSE(cob.GerarRemessa());
    cob = batch(u"104"_s, TLayoutArquivo::laOutro);
    EXPECT_FALSE(cob.GerarRemessa());
    EXPECT_FALSE(QFile::exists(cob.NomeArquivo));
}

TEST_F(Files, UnwritableRemittanceNamesTheFileInPortuguese)
{
    // Each path fails for a reason of its own, and the message must give the path and that reason
    // in Portuguese.
    for (const auto &c : testsupport::failingPaths(dir.path(), u"r.rem"_s)) {
        SCOPED_TRACE(c.label);
        TbsCobranca cob = batch(u"341"_s, TLayoutArquivo::laCNAB400);
        cob.NomeArquivo = c.path;
        const QString message = messageOf([&] { cob.GerarRemessa(); });
        // Both values go into one call of arg(), so a percent sign in the path is not taken for a
        // place to fill.
        EXPECT_EQ(message, u"Não foi possível gravar o arquivo %1: %2."_s.arg(c.path, c.reason));
        // The comparison above takes its reason from the helper; this looks at the finished
        // message for English words, such as those of a system error passed on untranslated.
        EXPECT_FALSE(testsupport::hasEnglish(message)) << message.toStdString();
    }
}

TEST_F(Files, Cnab400Of104AlwaysSendsOccurrence01)
{
    TbsCobranca cob = batch(u"104"_s, TLayoutArquivo::laCNAB400);
    ASSERT_TRUE(cob.GerarRemessa()); // the second slip asks for toRemessaBaixar
    const QStringList lines = billing::decodeLines(readFile(cob.NomeArquivo));
    // The second detail, after the header and the first slip. Positions 109 and 110 hold the
    // occurrence, and 01 stands there although the slip was to be written off.
    EXPECT_EQ(lines[2].mid(108, 2), u"01"_s);
}

// ---------------------------------------------------------------------------------------------
// Returns

void expectAssignor(const TbsTitulo &t, const QString &banco)
{
    // The assignor is the same in every golden return, so the rows carry only its account and
    // code.
    EXPECT_EQ(t.Cedente().TipoInscricao, TTipoInscricao::tiPessoaJuridica);
    EXPECT_EQ(t.Cedente().NumeroCPFCGC, u"12345678000195"_s);
    EXPECT_EQ(t.Cedente().Nome, u"FRIGORIFICO SAO JOAO LTDA"_s);
    EXPECT_EQ(t.Cedente().ContaBancaria().Banco.Codigo(), banco);
}

TEST_F(Files, ReturnsReadTheirEntries)
{
    for (const LayoutCase &c : layouts()) {
        // A row without a return of its own, 653's, is read with the lines of 341 in the tests
        // that use returnLines().
        if (!c.retorno) continue;
        SCOPED_TRACE(c.label);
        const TbsCobranca cob = read(golden(c.retorno));
        EXPECT_EQ(cob.LayoutArquivo, c.layout);
        EXPECT_EQ(cob.TipoMovimento, TTipoMovimento::tmRetorno);
        EXPECT_EQ(cob.NumeroArquivo, 42);
        // A plain date: the time of day given to the remittance is not in what a return sets.
        EXPECT_EQ(cob.DataArquivo, dia(15, 3, 2025));
        // Counted first, because the loop takes the slip and the expected entry with the same
        // index.
        ASSERT_EQ(cob.Titulos.Count(), qsizetype(c.entradas.size()));
        for (int i = 0; i < cob.Titulos.Count(); ++i) {
            SCOPED_TRACE(i);
            const TbsTitulo &t = cob.Titulos[i];
            const Entrada &e = c.entradas[std::size_t(i)];
            // The inscription, name and bank are checked apart from the row: in the file they
            // belong to the header or the lot and must reach every slip.
            expectAssignor(t, c.banco);
            EXPECT_EQ(t.TipoOcorrencia, e.ocorrencia);
            // Compared with its blanks: in CNAB 240 an entry without a reason has ten of them, in
            // 341's layout an empty text.
            EXPECT_EQ(t.MotivoRejeicaoComando, e.motivo);
            EXPECT_EQ(t.NossoNumero, e.nossoNumero);
            EXPECT_EQ(t.SeuNumero, e.seuNumero);
            EXPECT_EQ(t.Carteira, e.carteira);
            EXPECT_EQ(t.DataVencimento, e.vencimento);
            EXPECT_EQ(t.DataCredito, e.credito); // "000000", "00000000": not set
            EXPECT_EQ(t.ValorDocumento, Currency::fromCents(e.valor));
            EXPECT_EQ(t.ValorDespesaCobranca, Currency::fromCents(e.tarifa));
            EXPECT_EQ(t.ValorMoraJuros, Currency::fromCents(e.juros));
            EXPECT_EQ(t.ValorDesconto, Currency::fromCents(e.desconto));
            EXPECT_EQ(t.ValorAbatimento, Currency::fromCents(e.abatimento));
            EXPECT_EQ(t.ValorIOF, Currency::fromCents(e.iof));
            EXPECT_EQ(t.ValorOutrasDespesas, Currency::fromCents(e.outrasDespesas));
            EXPECT_EQ(t.ValorOutrosCreditos, Currency::fromCents(e.outrosCreditos));
            EXPECT_EQ(t.EspecieDocumento, e.especie);
            EXPECT_EQ(t.Sacado.TipoInscricao, e.inscricaoSacado);
            EXPECT_EQ(t.Sacado.NumeroCPFCGC, e.cpfCnpjSacado);
            EXPECT_EQ(t.Sacado.Nome, e.nomeSacado);
            const TbsContaBancaria &a = t.Cedente().ContaBancaria();
            EXPECT_EQ(a.CodigoAgencia, e.agencia);
            EXPECT_EQ(a.DigitoAgencia, e.digitoAgencia);
            EXPECT_EQ(a.NumeroConta, e.conta);
            EXPECT_EQ(a.DigitoConta, e.digitoConta);
            EXPECT_EQ(t.Cedente().CodigoCedente, e.codigoCedente);
            EXPECT_EQ(t.Cedente().DigitoCodigoCedente, e.digitoCodigoCedente);
        }
    }
}

// Each CNAB 400 entry keeps the account it carries, and writing to one slip's assignor changes
// no other slip, whether the entries carry the same account or not.
TEST_F(Files, Cnab400EntriesKeepTheirOwnAssignor)
{
    struct Case {
        const char *label;
        const char *golden;
        int pos;        // 1-based start of the account in a detail line
        QString first;  // the account of the first entry
        QString second; // written over the second entry's account (empty: kept as sent)
    };
    // The account has 11 digits from position 22 in 104's detail and 5 from position 24 in 341's.
    const Case cases[] = {
        { "104, same account", "retorno_104_cnab400.txt", 22, u"00012345678"_s, {} },
        { "104, another account", "retorno_104_cnab400.txt", 22, u"00012345678"_s,
            u"00099999999"_s },
        { "341, same account", "retorno_341_cnab400.txt", 24, u"45678"_s, {} },
        { "341, another account", "retorno_341_cnab400.txt", 24, u"45678"_s, u"11111"_s },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        QStringList lines = billing::decodeLines(readFile(golden(c.golden)));
        // lines[2] is the second detail. The new account is as long as the one it covers; a longer
        // one would run into the next field.
        if (!c.second.isEmpty()) lines[2].replace(c.pos - 1, c.second.size(), c.second);
        writeBytes(path("retorno.txt"), billing::encodeLines(lines));
        TbsCobranca cob = read(path("retorno.txt"));
        ASSERT_EQ(cob.Titulos.Count(), 2);
        const QString second = c.second.isEmpty() ? c.first : c.second;
        EXPECT_EQ(cob.Titulos[0].Cedente().ContaBancaria().NumeroConta, c.first);
        EXPECT_EQ(cob.Titulos[1].Cedente().ContaBancaria().NumeroConta, second);

        // Entries with the same account are the ones that could share an assignor inside. Writing
        // to the first through its own accessor must leave the second as it was read, in its
        // account, its name and its bank.
        cob.Titulos[0].Cedente().ContaBancaria().NumeroConta = u"1"_s;
        cob.Titulos[0].Cedente().Nome = u"OUTRO"_s;
        EXPECT_EQ(cob.Titulos[1].Cedente().ContaBancaria().NumeroConta, second);
        // Eight characters, retorno_, come before the bank's code in the name of a golden file.
        expectAssignor(cob.Titulos[1], QString::fromLatin1(c.golden + 8, 3));
        EXPECT_EQ(cob.Titulos[0].Cedente().ContaBancaria().NumeroConta, u"1"_s);
    }
}

// Line ends and byte-order marks: every form reads the same slips.
TEST_F(Files, LineEndsAndByteOrderMarks)
{
    const QByteArray crlf = readFile(golden("retorno_104_cnab240.txt"));
    const QString text = text::fromWindows1252(crlf);
    // FF FE marks UTF-16 with the low byte first, so each character below is put in as its low
    // byte and then its high byte.
    QByteArray utf16 = "\xFF\xFE";
    // The UTF-16 form has LF breaks, so that it goes through both the decoding and another kind of
    // line end.
    const QString lf = QString(text).replace(u"\r\n"_s, u"\n"_s);
    for (QChar c : lf)
        utf16.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
    struct Case {
        const char *label;
        QByteArray bytes;
    };
    // Every case is made from the bytes of one golden file, so the slips must come out equal to
    // those of the file as it stands.
    const Case cases[] = {
        { "CR only", QByteArray(crlf).replace("\r\n", "\r") },
        { "LF only", QByteArray(crlf).replace("\r\n", "\n") },
        { "no break after the last line", crlf.chopped(2) },
        { "UTF-8 byte-order mark", "\xEF\xBB\xBF" + crlf },
        { "UTF-16 byte-order mark", utf16 },
    };
    const TbsCobranca reference = read(golden("retorno_104_cnab240.txt"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        writeBytes(path("retorno.txt"), c.bytes);
        const TbsCobranca cob = read(path("retorno.txt"));
        ASSERT_EQ(cob.Titulos.Count(), reference.Titulos.Count());
        for (int i = 0; i < cob.Titulos.Count(); ++i) {
            // One member from an entry's T segment and one from its U: a line that went missing or
            // moved would change one of them.
            EXPECT_EQ(cob.Titulos[i].NossoNumero, reference.Titulos[i].NossoNumero);
            EXPECT_EQ(cob.Titulos[i].ValorMoraJuros, reference.Titulos[i].ValorMoraJuros);
        }
    }
}

// A detail that is neither T nor U (a segment Y) is passed over, after an entry's U or between
// its T and its U: the entries read as without it.
TEST_F(Files, OtherSegmentsArePassedOver)
{
    const TbsCobranca reference = read(golden("retorno_104_cnab240.txt"));
    // The list has the file's header, the lot's header, then T, U, T, U. Index 4 is right after
    // the first entry's U, and index 5 lies between the second entry's T and its U.
    for (const int at : { 4, 5 }) {
        SCOPED_TRACE(at);
        QStringList lines = billing::decodeLines(readFile(golden("retorno_104_cnab240.txt")));
        // Position 8 holds 3, a detail, and position 14 the segment's letter, Y. The place 00000
        // is written over by numerar().
        lines.insert(at, u"1040001300000Y 01"_s.leftJustified(240, u' '));
        // Without this the places and counts would no longer fit, and the file would be refused
        // for its numbers before the segment mattered.
        numerar(lines);
        writeBytes(path("retorno.txt"), billing::encodeLines(lines));
        const TbsCobranca cob = read(path("retorno.txt"));
        ASSERT_EQ(cob.Titulos.Count(), 2);
        // The report prints the members of each slip, so equal reports stand for equal slips. The
        // first three lines are left out because they name the file.
        EXPECT_EQ(cob.Relatorio().mid(3), reference.Relatorio().mid(3));
    }
}

// ---------------------------------------------------------------------------------------------
// A return's own structure

// The bytes this process has read from files so far (/proc/self/io).
qint64 bytesRead()
{
    // Linux only. The rchar line counts the bytes handed over by read calls, from the page cache
    // as well as from the disk. -1 means that the count could not be had.
    QFile io(u"/proc/self/io"_s);
    if (!io.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray &line : io.readAll().split('\n'))
        if (line.startsWith("rchar: ")) return line.mid(7).trimmed().toLongLong();
    return -1;
}

// Rows give the first four members and leave the others at their defaults unless the case needs
// them, so a new member belongs at the end.
struct StructureCase {
    const char *label;
    const char *golden;
    std::function<void(QStringList &)> change; // of the golden return's lines
    QString message;                           // %1 the file; empty: read whole
    int slips = 2;                             // read whole
    qsizetype cutBytes = 0;                    // the file's bytes cut off its end after the change
    int hugeLine = 0; // the 1-based line continued with zeros to 1 GB (0: none)
    // The file in UTF-8 or UTF-16 after its byte-order mark; none: Windows-1252.
    std::optional<QStringConverter::Encoding> marked = {};
};

// A return's lines as a file of that encoding holds them: each followed by CR LF, a byte-order
// mark first when `mark` is set.
QByteArray encoded(
    const QStringList &lines, std::optional<QStringConverter::Encoding> marked, bool mark = true)
{
    // encodeLines() writes Windows-1252 and has no mark, so `mark` matters only for the two
    // Unicode forms.
    if (!marked) return billing::encodeLines(lines);
    QStringEncoder encoder(
        *marked, mark ? QStringConverter::Flag::WriteBom : QStringConverter::Flag::Default);
    // The last line gets its break too. An empty list gives no break, only the mark if one is
    // asked for.
    return encoder(lines.join(u"\r\n"_s) + (lines.isEmpty() ? u""_s : u"\r\n"_s));
}

// Every layout's return is held to its own structure - its trailer with its counts, its records
// numbered from 1 without a repeat or a gap, each line as wide as the layout's records - and a
// return that breaks it is refused whole, with its line and what is wrong: none of its slips is
// kept, through the file and through the bank's reader of lines alike. A line of a gigabyte is
// refused as it is read, never read whole.
TEST_F(Files, ReturnsAreHeldToTheirOwnStructure)
{
    // Line numbers are 1-based here and in the helpers below, as in the messages, and count the
    // lines as they were before the change.
    const auto remove = [](int line, int count = 1) {
        return [=](QStringList &l) { l.remove(line - 1, count); };
    };
    // The copy goes in right after the line it repeats. No line is renumbered, so the copy carries
    // the number of the record before it, which is what the check should report.
    const auto repeat
        = [](int line) { return [=](QStringList &l) { l.insert(line, l[line - 1]); }; };
    // One zero more is enough to pass the width; the message then gives the layout's width and not
    // the length found, since a long line is not read to its end.
    const auto widen = [](int line) { return [=](QStringList &l) { l[line - 1] += u'0'; }; };
    // Writes over characters and keeps the width, so that the field alone is at fault.
    const auto put = [](int line, int pos, const char *text) {
        return [=](QStringList &l) {
            const QString t = QString::fromLatin1(text);
            l[line - 1].replace(pos - 1, t.size(), t);
        };
    };
    const auto none = [](QStringList &) {};
    // The CNAB 240 return has eight lines: the file's header, the lot's header, T, U, T, U, the
    // lot's trailer and the file's trailer. The two CNAB 400 returns have four: a header, two
    // details and a trailer. The line numbers of the cases follow from this.
    const char *c240 = "retorno_104_cnab240.txt";
    const char *c400 = "retorno_104_cnab400.txt";
    const char *i400 = "retorno_341_cnab400.txt";
    // In these texts %1 stays open for the file, whose path is known only when a case runs, and
    // the other places are filled by `at`.
    const QString semTrailer = u"Arquivo %1, linha %2: o arquivo termina sem o seu trailer (um "
                               u"registro \"9\"); ele pode ter sido cortado"_s;
    const QString repetido = u"Arquivo %1, linha %2, campo sequência (posições %3): \"%4\" repete "
                             u"o número do registro anterior (este deveria ser %5); o registro "
                             u"pode estar no arquivo duas vezes"_s;
    const QString lacuna = u"Arquivo %1, linha %2, campo sequência (posições %3): \"%4\" não é %5, "
                           u"o número que segue o do registro anterior; falta algum registro "
                           u"antes deste"_s;
    const QString curto = u"Arquivo %1, linha %2: o registro tem %3 caracteres, mas o layout "
                          u"exige %4"_s;
    const QString largo = u"Arquivo %1, linha %2: o registro tem mais caracteres do que os %3 que "
                          u"o layout exige"_s;
    const auto at = [](QString text, std::initializer_list<QString> values) {
        // A call of arg() with two values fills the two lowest places. %1 is given back as %1 and
        // the value goes to the next one: with 3 and 240, the first pass fills %2 and the second
        // %3.
        for (const QString &v : values)
            text = text.arg(u"%1"_s, v); // keeps %1 for the file
        return text;
    };
    // clang-format off
    const StructureCase cases[] = {
        // The seven shapes, each layout.
        { "240: untouched", c240, none, {} },
        { "240: the file trailer missing", c240, remove(8), at(semTrailer, { u"7"_s }) },
        { "240: both trailers missing (cut after the last detail)", c240, remove(7, 2),
            u"Arquivo %1, linha 6: o arquivo termina sem o trailer do lote 0001 (um registro "
            u"\"5\") e sem o do arquivo (um registro \"9\"); ele pode ter sido cortado"_s },
        { "240: a T segment repeated", c240, repeat(3),
            at(repetido, { u"4"_s, u"9 a 13"_s, u"00001"_s, u"00002"_s }) },
        { "240: a gap (a T segment left out)", c240, remove(5),
            at(lacuna, { u"5"_s, u"9 a 13"_s, u"00004"_s, u"00003"_s }) },
        { "240: the last line cut", c240, none, at(curto, { u"8"_s, u"140"_s, u"240"_s }), 2, 102 },
        { "240: a line past the width", c240, widen(3), at(largo, { u"3"_s, u"240"_s }) },
        { "240: a line of a gigabyte", c240, none, at(largo, { u"3"_s, u"240"_s }), 2, 0, 3 },
        { "104 400: untouched", c400, none, {} },
        { "104 400: the trailer missing", c400, remove(4), at(semTrailer, { u"3"_s }) },
        { "104 400: a detail repeated", c400, repeat(2),
            at(repetido, { u"3"_s, u"395 a 400"_s, u"000002"_s, u"000003"_s }) },
        { "104 400: a gap (a detail left out)", c400, remove(2),
            at(lacuna, { u"2"_s, u"395 a 400"_s, u"000003"_s, u"000002"_s }) },
        { "104 400: the last line cut", c400, none, at(curto, { u"4"_s, u"300"_s, u"400"_s }), 2, 102 },
        { "104 400: a line past the width", c400, widen(2), at(largo, { u"2"_s, u"400"_s }) },
        { "104 400: a line of a gigabyte", c400, none, at(largo, { u"2"_s, u"400"_s }), 2, 0, 2 },
        { "341 400: untouched", i400, none, {} },
        { "341 400: the trailer missing", i400, remove(4), at(semTrailer, { u"3"_s }) },
        { "341 400: a detail repeated", i400, repeat(3),
            at(repetido, { u"4"_s, u"395 a 400"_s, u"000003"_s, u"000004"_s }) },
        { "341 400: a gap (a detail left out)", i400, remove(3),
            at(lacuna, { u"3"_s, u"395 a 400"_s, u"000004"_s, u"000003"_s }) },
        { "341 400: the last line cut", i400, none, at(curto, { u"4"_s, u"150"_s, u"400"_s }), 2, 252 },
        { "341 400: a line past the width", i400, widen(3), at(largo, { u"3"_s, u"400"_s }) },
        { "341 400: a line of a gigabyte", i400, none, at(largo, { u"3"_s, u"400"_s }), 2, 0, 3 },
        // What else breaks a structure, or does not.
        { "400: the file cut inside its last detail", c400, remove(4),
            at(curto, { u"3"_s, u"200"_s, u"400"_s }), 2, 202 },
        { "400: another file after the trailer", c400,
            [](QStringList &l) { l += QStringList(l); },
            u"Arquivo %1, linha 5: depois do trailer do arquivo (linha 4) vem o header de outro "
            u"arquivo (um registro \"0\")"_s },
        { "400: an empty line after the trailer", c400, [](QStringList &l) { l << QString(); }, {} },
        { "400: a blank line among the details", c400,
            [](QStringList &l) { l.insert(2, QString()); }, at(curto, { u"3"_s, u"0"_s, u"400"_s }) },
        { "400: a record of another kind among the details, numbered", i400,
            [](QStringList &l) { l.insert(2, u"4"_s.leftJustified(400, u' ')); numerar(l); }, {} },
        { "400: the header numbered 0", c400, put(1, 395, "000000"),
            u"Arquivo %1, linha 1, campo sequência (posições 395 a 400): \"000000\" não é "
            u"000001, o primeiro número"_s },
        { "400: a sequence of letters", i400, put(2, 395, "00000A"),
            u"Arquivo %1, linha 2, campo sequência (posições 395 a 400): \"00000A\" não é um "
            u"número inteiro"_s },
        { "240: the lot trailer's count", c240, put(7, 18, "000005"),
            u"Arquivo %1, linha 7, campo quantidade de registros (posições 18 a 23): \"000005\" "
            u"não é 000006, a quantidade de registros do lote; há registros a mais no arquivo "
            u"(algum pode estar nele duas vezes)"_s },
        { "240: the file trailer's record count", c240, put(8, 24, "000009"),
            u"Arquivo %1, linha 8, campo quantidade de registros (posições 24 a 29): \"000009\" "
            u"não é 000008, a quantidade de registros do arquivo; falta algum registro no "
            u"arquivo"_s },
        { "240: the file trailer's lot count", c240, put(8, 18, "000002"),
            u"Arquivo %1, linha 8, campo quantidade de lotes (posições 18 a 23): \"000002\" não "
            u"é 000001, a quantidade de lotes do arquivo"_s },
        { "240: a detail of another lot", c240, put(4, 4, "0002"),
            u"Arquivo %1, linha 4, campo lote (posições 4 a 7): \"0002\" não é 0001, o número "
            u"deste lote"_s },
        { "240: a record of no kind of the layout", c240, put(4, 8, "X"),
            u"Arquivo %1, linha 4, campo tipo de registro (posição 8): \"X\" não é um tipo de "
            u"registro deste layout (\"0\", \"1\", \"3\", \"5\", \"9\")"_s },
        { "240: a detail after its lot's trailer", c240,
            [](QStringList &l) { l.insert(7, l[5]); },
            u"Arquivo %1, linha 8, campo tipo de registro (posição 8): \"3\" não é o header de um "
            u"lote nem o trailer do arquivo"_s },
        { "240: the file trailer inside the lot", c240, remove(7),
            u"Arquivo %1, linha 7, campo tipo de registro (posição 8): \"9\" não é um detalhe nem "
            u"o trailer do lote 0001"_s },
        { "240: two lots, numbered", c240,
            [](QStringList &l) { l = l.mid(0, 7) + l.mid(1, 6) + l.mid(7); numerar(l); }, {}, 4 },
        { "UTF-16 mark: untouched", c240, none, {}, 2, 0, 0, QStringConverter::Utf16LE },
        { "UTF-16 mark: a gap", c400, remove(2),
            at(lacuna, { u"2"_s, u"395 a 400"_s, u"000003"_s, u"000002"_s }), 2, 0, 0,
            QStringConverter::Utf16LE },
        { "UTF-16 mark: a line of a gigabyte", c240, none, at(largo, { u"3"_s, u"240"_s }), 2, 0,
            3, QStringConverter::Utf16LE },
        { "UTF-8 mark: a line of a gigabyte", c400, none, at(largo, { u"2"_s, u"400"_s }), 2, 0,
            2, QStringConverter::Utf8 },
    };
    // clang-format on
    for (const StructureCase &c : cases) {
        SCOPED_TRACE(c.label);
        QStringList lines = billing::decodeLines(readFile(golden(c.golden)));
        c.change(lines);
        // Made for every case, but written to disk only for those without a huge line.
        QByteArray bytes = encoded(lines, c.marked);
        // Cuts from the end of the file, the last CR LF included: 102 bytes are the break and 100
        // characters, which leaves 140 of a record of 240 or 300 of one of 400.
        bytes.chop(c.cutBytes);
        const QString file = path("retorno.txt");
        if (c.hugeLine) {
            // The line's start, then a hole of zeros to 1 GB (no disk is written), the rest.
            const QByteArray head = encoded(lines.mid(0, c.hugeLine), c.marked);
            // The mark belongs to the start of the file alone, so this second part is encoded
            // without one.
            const QByteArray rest = encoded(QStringList { QString() } + lines.mid(c.hugeLine),
                c.marked, false); // its first line empty: the break that ends the long one
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            // Takes the line end off the long line so that the hole continues it. CR LF is four
            // bytes in UTF-16 and two in the other encodings.
            f.write(head.chopped(c.marked == QStringConverter::Utf16LE ? 4 : 2));
            // Moving past the end and writing there leaves a gap that reads as zero bytes. The
            // long line therefore runs on to the 1 GiB mark, where the rest begins with its break.
            ASSERT_TRUE(f.seek(qint64(1) << 30));
            f.write(rest);
        } else {
            writeBytes(file, bytes);
        }
        const QString expected = c.message.arg(file);
        TbsCobranca cob;
        cob.NomeArquivo = file;
        // Taken right before the reading, so that the golden file read above is not counted.
        const qint64 before = bytesRead();
        const QString got = messageOf([&] { cob.LerRetorno(); });
        if (c.hugeLine) {
            const qint64 read = bytesRead() - before;
            // A count that could not be had would make the difference meaningless.
            ASSERT_GE(before, 0);
            // The limit is 4 MiB for a file of more than 1 GiB. It leaves room for reading in
            // blocks and for the few bytes of the counter itself, but not for reading the line
            // whole.
            EXPECT_LT(read, qint64(4) << 20) << read;
        }
        if (c.message.isEmpty()) {
            EXPECT_EQ(got, u"<no error>"_s);
            // The number of slips differs from two in the case with a second lot, which repeats
            // the first lot's two entries and so gives four.
            EXPECT_EQ(cob.Titulos.Count(), c.slips);
        } else {
            EXPECT_EQ(got, expected);
            // A fault found in the last line must also take back the slips of the lines before it.
            EXPECT_EQ(cob.Titulos.Count(), 0); // nothing of it is kept
        }
        // `bytes` does not have the long line in it, and a list of lines would need the whole
        // gigabyte in memory.
        if (c.hugeLine) continue;
        // The bank's reader of lines reads the same lines alike.
        const QString banco = QString::fromLatin1(c.golden + 8, 3);
        // The operation is looked up by the name of the bank's class, built from the code in the
        // golden file's name.
        const auto ler = billing::findBankClass(u"TbsBanco"_s + banco)
                             ->find<billing::LerRetornoOp>(u"LerRetorno"_s);
        TbsCobranca lista;
        // No file is opened on this path; the name is set because the messages carry it, and they
        // must be the same as through the driver.
        lista.NomeArquivo = file;
        QStringList retorno = billing::decodeLines(bytes); // the mark read as the file's
        EXPECT_EQ(messageOf([&] { ler(lista, retorno); }),
            c.message.isEmpty() ? u"<no error>"_s : expected);
        EXPECT_EQ(lista.Titulos.Count(), c.message.isEmpty() ? c.slips : 0);
    }
}

// A layout's golden return; a bank that shares another's layout, that one's with its own code in
// the header.
QStringList returnLines(const LayoutCase &c)
{
    if (c.retorno) return billing::decodeLines(readFile(golden(c.retorno)));
    // For 653 this is 341's row of the same layout.
    const LayoutCase *de = layoutOf(c.layoutDe, c.layout);
    // ASSERT cannot be used in a function that returns a list, so the failure is noted and an
    // empty list handed back.
    EXPECT_NE(de, nullptr) << c.label;
    if (!de) return {};
    QStringList lines = billing::decodeLines(readFile(golden(de->retorno)));
    const bool cnab400 = c.layout == TLayoutArquivo::laCNAB400;
    // The bank's code is in positions 77 to 79 of a CNAB 400 header and 1 to 3 of a CNAB 240 one.
    // The width stays the same, and only the header is changed.
    lines[0].replace(cnab400 ? 76 : 0, 3, c.banco);
    return lines;
}

// Every member that the readers fill, slip by slip, alike in both batches.
void expectSameSlips(const TbsCobranca &got, const TbsCobranca &want)
{
    // The name of the file and the kind of movement are not compared. A member that a reader
    // starts to fill has to be added here as well as in Entrada.
    EXPECT_EQ(got.LayoutArquivo, want.LayoutArquivo);
    EXPECT_EQ(got.NumeroArquivo, want.NumeroArquivo);
    EXPECT_EQ(got.DataArquivo, want.DataArquivo);
    // Leaves this function when the counts differ, so the loop cannot run past the shorter batch;
    // the calling test goes on.
    ASSERT_EQ(got.Titulos.Count(), want.Titulos.Count());
    for (int i = 0; i < got.Titulos.Count(); ++i) {
        SCOPED_TRACE(i);
        const TbsTitulo &a = got.Titulos[i], &b = want.Titulos[i];
        EXPECT_EQ(a.TipoOcorrencia, b.TipoOcorrencia);
        EXPECT_EQ(a.MotivoRejeicaoComando, b.MotivoRejeicaoComando);
        EXPECT_EQ(a.NossoNumero, b.NossoNumero);
        EXPECT_EQ(a.SeuNumero, b.SeuNumero);
        EXPECT_EQ(a.Carteira, b.Carteira);
        EXPECT_EQ(a.DataVencimento, b.DataVencimento);
        EXPECT_EQ(a.DataCredito, b.DataCredito);
        EXPECT_EQ(a.ValorDocumento, b.ValorDocumento);
        EXPECT_EQ(a.ValorDespesaCobranca, b.ValorDespesaCobranca);
        EXPECT_EQ(a.ValorMoraJuros, b.ValorMoraJuros);
        EXPECT_EQ(a.ValorDesconto, b.ValorDesconto);
        EXPECT_EQ(a.ValorAbatimento, b.ValorAbatimento);
        EXPECT_EQ(a.ValorIOF, b.ValorIOF);
        EXPECT_EQ(a.ValorOutrasDespesas, b.ValorOutrasDespesas);
        EXPECT_EQ(a.ValorOutrosCreditos, b.ValorOutrosCreditos);
        EXPECT_EQ(a.EspecieDocumento, b.EspecieDocumento);
        EXPECT_EQ(a.Sacado.TipoInscricao, b.Sacado.TipoInscricao);
        EXPECT_EQ(a.Sacado.NumeroCPFCGC, b.Sacado.NumeroCPFCGC);
        EXPECT_EQ(a.Sacado.Nome, b.Sacado.Nome);
        const TbsCedente &ca = a.Cedente(), &cb = b.Cedente();
        EXPECT_EQ(ca.TipoInscricao, cb.TipoInscricao);
        EXPECT_EQ(ca.NumeroCPFCGC, cb.NumeroCPFCGC);
        EXPECT_EQ(ca.Nome, cb.Nome);
        EXPECT_EQ(ca.CodigoCedente, cb.CodigoCedente);
        EXPECT_EQ(ca.DigitoCodigoCedente, cb.DigitoCodigoCedente);
        EXPECT_EQ(ca.ContaBancaria().Banco.Codigo(), cb.ContaBancaria().Banco.Codigo());
        EXPECT_EQ(ca.ContaBancaria().CodigoAgencia, cb.ContaBancaria().CodigoAgencia);
        EXPECT_EQ(ca.ContaBancaria().DigitoAgencia, cb.ContaBancaria().DigitoAgencia);
        EXPECT_EQ(ca.ContaBancaria().NumeroConta, cb.ContaBancaria().NumeroConta);
        EXPECT_EQ(ca.ContaBancaria().DigitoConta, cb.ContaBancaria().DigitoConta);
    }
    EXPECT_EQ(got.Relatorio().mid(3), want.Relatorio().mid(3)); // its first lines name the file
}

// After the trailer, what holds no data is passed over as bank systems end their files: empty
// lines, lines of blanks, a Ctrl-Z (0x1A) after the last line end, in place of it or before it.
// Every layout's return reads whole and right, through the file and through the bank's reader of
// lines, the same slips and members as untouched.
TEST_F(Files, WhatHoldsNoDataAfterTheTrailerIsPassedOver)
{
    struct Tail {
        const char *label;
        // The width is needed for the tail that is a whole record of blanks; the other tails do
        // not use it.
        std::function<QByteArray(const QByteArray &, int)> apply; // the file's bytes, its width
    };
    // clang-format off
    const Tail tails[] = {
        { "nothing", [](const QByteArray &b, int) { return b; } },
        { "empty lines", [](const QByteArray &b, int) { return b + "\r\n\r\n"; } },
        { "blank lines, one longer than a record",
            [](const QByteArray &b, int) { return b + "   \r\n" + QByteArray(1000, ' ') + "\r\n"; } },
        { "a whole record of blanks",
            [](const QByteArray &b, int w) { return b + QByteArray(w, ' ') + "\r\n"; } },
        { "0x1A after the line end", [](const QByteArray &b, int) { return b + "\x1A"; } },
        { "0x1A in place of the line end",
            [](const QByteArray &b, int) { return b.chopped(2) + "\x1A"; } },
        { "0x1A then a line end", [](const QByteArray &b, int) { return b + "\x1A\r\n"; } },
        { "0x1A before the last line end",
            [](const QByteArray &b, int) { return b.chopped(2) + "\x1A\r\n"; } },
        { "a lone 0x1A between empty lines",
            [](const QByteArray &b, int) { return b + "\r\n\x1A\r\n\r\n"; } },
        { "LF breaks, 0x1A in place of the last",
            [](const QByteArray &b, int) { return QByteArray(b).replace("\r\n", "\n").chopped(1) + "\x1A"; } },
    };
    // clang-format on
    for (const LayoutCase &c : layouts()) {
        SCOPED_TRACE(c.label);
        // The golden lines written out again, so that the bank that shares a layout has its own
        // code in the bytes too.
        const QByteArray untouched = billing::encodeLines(returnLines(c));
        const QString file = path("retorno.txt");
        writeBytes(file, untouched);
        // The reference is read from the same lines without a tail, by the same bank, and not from
        // the golden table, since 653 has no entries there.
        const TbsCobranca reference = read(file);
        ASSERT_EQ(reference.Titulos.Count(), 2);
        const auto ler = billing::findBankClass(u"TbsBanco"_s + c.banco)
                             ->find<billing::LerRetornoOp>(u"LerRetorno"_s);
        for (const Tail &t : tails) {
            SCOPED_TRACE(t.label);
            // A 0x1A in place of the last line end makes the trailer one character too long, 241
            // or 401. The mark has to be dropped before the width is checked, or the file would be
            // refused.
            const QByteArray bytes = t.apply(untouched, c.largura);
            writeBytes(file, bytes);
            TbsCobranca cob;
            cob.NomeArquivo = file;
            // Two checks in one: the reading must raise nothing, and it must answer true. A file
            // that the driver turned down with false would raise nothing either.
            EXPECT_EQ(messageOf([&] { EXPECT_TRUE(cob.LerRetorno()); }), u"<no error>"_s);
            expectSameSlips(cob, reference);
            TbsCobranca lista;
            lista.NomeArquivo = file;
            // The tail is still in these bytes, so the path through the list of lines has to pass
            // over it too.
            QStringList retorno = billing::decodeLines(bytes);
            EXPECT_EQ(messageOf([&] { ler(lista, retorno); }), u"<no error>"_s);
            expectSameSlips(lista, reference);
        }
    }
}

// A record after the trailer stays refused, named by what it is in the layout.
TEST_F(Files, ARecordAfterTheTrailerIsNamed)
{
    struct Case {
        const char *label;
        const char *golden;
        std::function<void(QStringList &)> change;
        QString message; // %1 the file
    };
    const QString depois = u"Arquivo %1, linha %2: depois do trailer do arquivo (linha %3) vem "_s;
    // clang-format off
    const Case cases[] = {
        { "400: a detail", "retorno_341_cnab400.txt", [](QStringList &l) { l << l[1]; },
            depois.arg(u"%1"_s, u"5"_s, u"4"_s) + u"um detalhe (um registro \"1\")"_s },
        { "400: a record of a bank's own kind", "retorno_104_cnab400.txt",
            [](QStringList &l) { l << u"4"_s.leftJustified(400, u' '); },
            depois.arg(u"%1"_s, u"5"_s, u"4"_s) + u"um detalhe (um registro \"4\")"_s },
        { "400: another trailer after an empty line", "retorno_104_cnab400.txt",
            [](QStringList &l) { l << QString() << l[3]; },
            depois.arg(u"%1"_s, u"6"_s, u"4"_s) + u"outro trailer do arquivo (um registro \"9\")"_s },
        { "400: a short line", "retorno_104_cnab400.txt", [](QStringList &l) { l << u"FIM"_s; },
            depois.arg(u"%1"_s, u"5"_s, u"4"_s)
                + u"um registro de 3 caracteres, que não é deste layout (de 400)"_s },
        { "400: blanks ended by a letter, a detail of its own kind", "retorno_341_cnab400.txt",
            [](QStringList &l) { l << QString(399, u' ') + u'x'; },
            depois.arg(u"%1"_s, u"5"_s, u"4"_s) + u"um detalhe (um registro \" \")"_s },
        { "240: a record of no kind of the layout", "retorno_104_cnab240.txt",
            [](QStringList &l) { l << QString(l[6]).replace(7, 1, u"X"_s); },
            depois.arg(u"%1"_s, u"9"_s, u"8"_s) + u"um registro do tipo \"X\", que não é deste layout"_s },
        { "240: another file's header", "retorno_104_cnab240.txt",
            [](QStringList &l) { l << l[0]; },
            depois.arg(u"%1"_s, u"9"_s, u"8"_s) + u"o header de outro arquivo (um registro \"0\")"_s },
        { "240: a lot's header", "retorno_104_cnab240.txt", [](QStringList &l) { l << l[1]; },
            depois.arg(u"%1"_s, u"9"_s, u"8"_s) + u"o header de um lote (um registro \"1\")"_s },
        { "240: a detail", "retorno_104_cnab240.txt", [](QStringList &l) { l << l[2]; },
            depois.arg(u"%1"_s, u"9"_s, u"8"_s) + u"um detalhe (um registro \"3\")"_s },
        { "240: a lot's trailer after 0x1A", "retorno_104_cnab240.txt",
            [](QStringList &l) { l << u"<SUB>"_s << l[6]; },
            depois.arg(u"%1"_s, u"10"_s, u"8"_s) + u"o trailer de um lote (um registro \"5\")"_s },
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        QStringList lines = billing::decodeLines(readFile(golden(c.golden)));
        // Everything is added after the last line and nothing is renumbered: a record after the
        // trailer must be named as such before its number or width is looked at.
        c.change(lines);
        const QString file = path("retorno.txt");
        // The code page has no 0x1A of its own: the mark is put in the bytes.
        writeBytes(file, billing::encodeLines(lines).replace("<SUB>", "\x1A"));
        TbsCobranca cob;
        cob.NomeArquivo = file;
        EXPECT_EQ(messageOf([&] { cob.LerRetorno(); }), c.message.arg(file));
        // The whole return before the added record is in order, and still none of its slips is
        // kept.
        EXPECT_EQ(cob.Titulos.Count(), 0);
    }
}

// A file's own counts and pairs, with the lines renumbered as a bank numbers them: a CNAB 400
// trailer's count of details where the layout has one (Itaú's, 213-220, as the bank fills it), a
// CNAB 240 entry's T and U segments. What breaks them is refused naming the line, through the
// file and through the bank's reader of lines; a fee entry as the bank writes it (a T with a
// blank nosso número, and its U) is read.
TEST_F(Files, ReturnsAreHeldToTheirCountsAndPairs)
{
    // Renumbers after the change, so the sequence and the lot's counts fit again and what is left
    // to refuse is the count of details or the broken pair. The function is captured by value
    // because the lambda outlives this call.
    const auto renumbered = [](std::function<void(QStringList &)> f) {
        return [f](QStringList &l) {
            f(l);
            numerar(l);
        };
    };
    // The places are 1-based and mean the lines before the change. numerar() needs the first line
    // whole, and no case takes it out.
    const auto remove
        = [&](int line) { return renumbered([=](QStringList &l) { l.removeAt(line - 1); }); };
    const auto repeat = [&](int line) {
        return renumbered([=](QStringList &l) { l.insert(line, l[line - 1]); });
    };
    // Positions 213 to 220 of the trailer, which is the last line also after a detail was taken
    // out or repeated.
    const auto count = [](const char *n) {
        return [=](QStringList &l) { l.last().replace(212, 8, QString::fromLatin1(n)); };
    };
    const auto none = [](QStringList &) {};
    const QString detalhes = u"Arquivo %1, linha %2, campo quantidade de detalhes (posições 213 a "
                             u"220): \"%3\" não é %4, a quantidade de detalhes do arquivo; "_s;
    // Fewer details than the trailer says point to a missing record, more of them to one that is
    // there twice; the two endings keep these apart.
    const QString falta = u"falta algum registro no arquivo"_s;
    const QString mais = u"há registros a mais no arquivo (algum pode estar nele duas vezes)"_s;
    const auto at = [](const QString &text, std::initializer_list<QString> values) {
        QString r = text;
        for (const QString &v : values)
            r = r.arg(u"%1"_s, v); // keeps %1 for the file
        return r;
    };
    struct Case {
        const char *label;
        // 341 and 653 share a layout, so their cases run for both, the second with 341's lines and
        // its own code.
        QStringList bancos; // the layouts where it applies, by their banks
        std::function<void(QStringList &)> change;
        QString message; // %1 the file; empty: read whole
        int slips = 2;
    };
    // The trailer's count is checked for these two. 104's CNAB 400 trailer has none, so a detail
    // that is gone leaves no trace once the lines are renumbered, and one slip is read.
    const QStringList itau { u"341"_s, u"653"_s };
    const QStringList caixa240 { u"104"_s };
    // clang-format off
    const Case cases[] = {
        { "400: the count as the bank fills it", itau, count("00000002"), {} },
        { "400: the count left blank, as other writers of the layout leave it", itau, none, {} },
        { "400: a detail taken out", itau,
            [&](QStringList &l) { count("00000002")(l); remove(2)(l); },
            at(detalhes, { u"3"_s, u"00000002"_s, u"00000001"_s }) + falta },
        { "400: a detail twice", itau,
            [&](QStringList &l) { count("00000002")(l); repeat(2)(l); },
            at(detalhes, { u"5"_s, u"00000002"_s, u"00000003"_s }) + mais },
        { "400: the count of another file", itau, count("00000003"),
            at(detalhes, { u"4"_s, u"00000003"_s, u"00000002"_s }) + falta },
        // Caixa's CNAB 400 trailer counts nothing: the file is read as its sequence has it.
        { "104 400, no count in its trailer: a detail taken out", { u"104"_s }, remove(2), {}, 1 },
        { "240: a U alone, its T taken out", caixa240, remove(5),
            u"Arquivo %1, linha 5: o segmento U não tem o seu segmento T: antes dele vem o "
            u"segmento U de outro título (linha 4)"_s },
        { "240: a U alone at the lot's start", caixa240, remove(3),
            u"Arquivo %1, linha 3: o segmento U não tem o seu segmento T: antes dele vem o "
            u"header do lote 0001 (linha 2)"_s },
        { "240: a U twice", caixa240, repeat(4),
            u"Arquivo %1, linha 5: o segmento U não tem o seu segmento T: antes dele vem o "
            u"segmento U de outro título (linha 4)"_s },
        { "240: a T alone, its U taken out", caixa240, remove(6),
            u"Arquivo %1, linha 5: o segmento T não tem o seu segmento U: depois dele vem o "
            u"trailer do lote 0001 (linha 6)"_s },
        { "240: a T alone before another T", caixa240, remove(4),
            u"Arquivo %1, linha 3: o segmento T não tem o seu segmento U: depois dele vem outro "
            u"segmento T (linha 4)"_s },
        { "240: a T twice", caixa240, repeat(3),
            u"Arquivo %1, linha 3: o segmento T não tem o seu segmento U: depois dele vem outro "
            u"segmento T (linha 4)"_s },
        { "240: a fee entry, its T without a nosso número", caixa240,
            [](QStringList &l) {
                // The second T segment. Positions 16 and 17 take the occurrence 28, a debit of
                // fees, and positions 47 to 56 lose the nosso número. The U after it is left
                // alone, so the pair is whole.
                l[4].replace(15, 2, u"28"_s).replace(46, 10, QString(10, u' '));
            }, {} },
    };
    // clang-format on
    for (const LayoutCase &row : layouts()) {
        for (const Case &c : cases) {
            if (!c.bancos.contains(row.banco)) continue;
            // 104 has rows for both layouts, so the bank is not enough to choose. A label that
            // starts with 2 means CNAB 240 and one that starts with another character CNAB 400;
            // new labels have to keep to this.
            if (row.layout
                != (c.label[0] == '2' ? TLayoutArquivo::laCNAB240 : TLayoutArquivo::laCNAB400))
                continue;
            SCOPED_TRACE(std::string(row.label) + ": " + c.label);
            QStringList lines = returnLines(row);
            c.change(lines);
            const QString file = path("retorno.txt");
            const QByteArray bytes = billing::encodeLines(lines);
            writeBytes(file, bytes);
            // One expected text for both paths, with the file's name already in it.
            const QString expected = c.message.isEmpty() ? u"<no error>"_s : c.message.arg(file);
            TbsCobranca cob;
            cob.NomeArquivo = file;
            EXPECT_EQ(messageOf([&] { cob.LerRetorno(); }), expected);
            EXPECT_EQ(cob.Titulos.Count(), c.message.isEmpty() ? c.slips : 0);
            const auto ler = billing::findBankClass(u"TbsBanco"_s + row.banco)
                                 ->find<billing::LerRetornoOp>(u"LerRetorno"_s);
            TbsCobranca lista;
            lista.NomeArquivo = file;
            QStringList retorno = billing::decodeLines(bytes);
            EXPECT_EQ(messageOf([&] { ler(lista, retorno); }), expected);
            EXPECT_EQ(lista.Titulos.Count(), c.message.isEmpty() ? c.slips : 0);
            // Of the CNAB 240 cases only the fee entry is read whole, so these checks are about
            // it. Another CNAB 240 case without a message would come through here as well.
            if (row.layout == TLayoutArquivo::laCNAB240 && c.message.isEmpty()) {
                // The fee entry: its slip as the bank wrote it.
                ASSERT_EQ(cob.Titulos.Count(), 2);
                // The ten blanks are kept as they stand, not trimmed to an empty text.
                EXPECT_EQ(cob.Titulos[1].NossoNumero, QString(10, u' '));
                EXPECT_EQ(cob.Titulos[1].TipoOcorrencia, TTipoOcorrencia::toRetornoDebitoTarifas);
                EXPECT_EQ(cob.Titulos[1].ValorAbatimento, Currency::fromCents(500)); // its U's
            }
        }
    }
}

struct BadReturn {
    const char *label;
    const char *golden;
    int line;        // 1-based line to change
    int pos;         // 1-based position of the change
    // A null text, written {}, cuts the line; the test asks isNull() and not isEmpty().
    QString text;    // replaces the characters there (empty: cut the line at pos)
    QString message; // %1 = the file
};

TEST_F(Files, MalformedReturnsNameFileLineAndField)
{
    // The messages quote the whole field as it stands after the change. The amount 000000000150075
    // starts at position 82, so 12A put in at position 90 covers its ninth to eleventh digits and
    // gives 0000000012A0075.
    const BadReturn cases[] = {
        { "104 CNAB 240: short T segment", "retorno_104_cnab240.txt", 3, 200, {},
            u"Arquivo %1, linha 3: o registro tem 199 caracteres, mas o layout exige 240"_s },
        { "104 CNAB 240: letters in an amount", "retorno_104_cnab240.txt", 3, 90, u"12A"_s,
            u"Arquivo %1, linha 3, campo valor do título (posições 82 a 96): \"0000000012A0075\" não é um valor numérico"_s },
        { "104 CNAB 240: impossible date", "retorno_104_cnab240.txt", 4, 146, u"31022025"_s,
            u"Arquivo %1, linha 4, campo data do crédito (posições 146 a 153): \"31022025\" não é uma data válida"_s },
        { "104 CNAB 240: not a collection batch", "retorno_104_cnab240.txt", 2, 9, u"X01"_s,
            u"Este não é um lote de retorno de cobrança"_s },
        { "104 CNAB 240: header of a bank without rules", "retorno_104_cnab240.txt", 1, 1, u"999"_s,
            u"Processamento de arquivos remessa / retorno para o banco 999 não está disponível"_s },
        { "CNAB 240 header of a bank whose layout is CNAB 400", "retorno_104_cnab240.txt", 1, 1,
            u"341"_s, u"%1 não é um arquivo de retorno de cobrança"_s },
        { "104 CNAB 400: short detail", "retorno_104_cnab400.txt", 2, 301, {},
            u"Arquivo %1, linha 2: o registro tem 300 caracteres, mas o layout exige 400"_s },
        { "104 CNAB 400: letters in the occurrence", "retorno_104_cnab400.txt", 3, 80, u"0A3"_s,
            u"Arquivo %1, linha 3, campo ocorrência (posições 80 a 82): \"0A3\" não é um número inteiro"_s },
        { "341: letters in an amount", "retorno_341_cnab400.txt", 2, 160, u"x"_s,
            u"Arquivo %1, linha 2, campo valor do título (posições 153 a 165): \"0000000x50075\" não é um valor numérico"_s },
        { "341: impossible credit date", "retorno_341_cnab400.txt", 2, 296, u"320425"_s,
            u"Arquivo %1, linha 2, campo data do crédito (posições 296 a 301): \"320425\" não é uma data válida"_s },
        { "341: blank amount", "retorno_341_cnab400.txt", 3, 267, QString(13, u' '),
            u"Arquivo %1, linha 3, campo juros (posições 267 a 279): o campo está vazio (deveria conter um valor numérico)"_s },
        { "first line of 240 that is a remittance", "retorno_104_cnab240.txt", 1, 143, u"1"_s,
            u"%1 não é um arquivo de retorno de cobrança com layout CNAB240"_s },
        { "first line of 400 that is not a return", "retorno_341_cnab400.txt", 1, 1, u"01"_s,
            u"%1 não é um arquivo de retorno de cobrança com layout CNAB400"_s },
        { "first line of 300 characters", "retorno_341_cnab400.txt", 1, 301, {},
            u"%1 não é um arquivo de retorno de cobrança com layout CNAB240 ou CNAB400"_s },
        { "bank with rules but no layout", "retorno_341_cnab400.txt", 1, 77, u"001"_s,
            u"Processamento de arquivo retorno não está disponível para o banco 001 - Banco do Brasil SA"_s },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        QStringList lines = billing::decodeLines(readFile(golden(c.golden)));
        // A reference into the list, so that the change below is made in the line itself.
        QString &l = lines[c.line - 1];
        if (c.text.isNull())
            l.truncate(c.pos - 1);
        else
            l.replace(c.pos - 1, c.text.size(), c.text);
        const QString file = path("retorno.txt");
        writeBytes(file, billing::encodeLines(lines));
        TbsCobranca cob;
        cob.NomeArquivo = file;
        // Some messages name a bank or nothing at all. They have no %1 to fill and are compared as
        // they are.
        EXPECT_EQ(messageOf([&] { cob.LerRetorno(); }),
            c.message.contains(u"%1"_s) ? c.message.arg(file) : c.message);
    }
}

// The entries' dates and amounts as the banks write them: digits alone, a date not set as blanks
// or zeros, blanks around an amount; the calendar's own days (leap years by the century rule,
// two-digit years above 69 of the 1900s).
TEST_F(Files, EntryDatesAndAmountsAsTheBanksWriteThem)
{
    struct Case {
        const char *label;
        const char *golden;
        int line, pos;
        QString text;
        DayCount data;      // DataVencimento (CNAB 240) or DataCredito (341)
        // Looked at in the case with blanks around an amount, where it must come out as 1.500,75
        // in spite of them.
        std::int64_t cents; // ValorDocumento; -1: not looked at
    };
    // 28/02/2100 is the end of its month because 2100 divides by 100 and not by 400; 2000 divides
    // by 400 and so has a 29th. Each text is as wide as its field: 8 characters from position 74,
    // 15 from 82, 6 from 296.
    const Case cases[] = {
        { "leap day", "retorno_104_cnab240.txt", 3, 74, u"29022024"_s,
            text::encodeDate(2024, 2, 29), -1 },
        { "end of February of a century", "retorno_104_cnab240.txt", 3, 74, u"28022100"_s,
            text::encodeDate(2100, 2, 28), -1 },
        { "the first day", "retorno_104_cnab240.txt", 3, 74, u"01010001"_s,
            text::encodeDate(1, 1, 1), -1 },
        { "the last day", "retorno_104_cnab240.txt", 3, 74, u"31129999"_s,
            text::encodeDate(9999, 12, 31), -1 },
        { "blank date", "retorno_104_cnab240.txt", 3, 74, QString(8, u' '), 0, -1 },
        { "zero date", "retorno_104_cnab240.txt", 3, 74, u"00000000"_s, 0, -1 },
        { "blanks around an amount", "retorno_104_cnab240.txt", 3, 82, u"  000000150075 "_s,
            text::encodeDate(2025, 4, 10), 150075 },
        { "two-digit year 69", "retorno_341_cnab400.txt", 2, 296, u"311269"_s,
            text::encodeDate(2069, 12, 31), -1 },
        { "two-digit year 70", "retorno_341_cnab400.txt", 2, 296, u"010170"_s,
            text::encodeDate(1970, 1, 1), -1 },
        { "two-digit leap day of 2000", "retorno_341_cnab400.txt", 2, 296, u"290200"_s,
            text::encodeDate(2000, 2, 29), -1 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        QStringList lines = billing::decodeLines(readFile(golden(c.golden)));
        lines[c.line - 1].replace(c.pos - 1, c.text.size(), c.text);
        writeBytes(path("retorno.txt"), billing::encodeLines(lines));
        const TbsCobranca cob = read(path("retorno.txt"));
        // The changed lines, 3 in CNAB 240 and 2 in CNAB 400, both belong to the first entry.
        const TbsTitulo &t = cob.Titulos[0];
        // The CNAB 240 cases write over the due date, the CNAB 400 ones over the credit date, so
        // the layout that was read says which member to look at.
        EXPECT_EQ(cob.LayoutArquivo == TLayoutArquivo::laCNAB240 ? t.DataVencimento : t.DataCredito,
            c.data);
        if (c.cents >= 0) {
            EXPECT_EQ(t.ValorDocumento, Currency::fromCents(c.cents));
        }
    }
    // Days no calendar has.
    for (const char *d : { "29022100", "31042025", "00012025", "01132025" }) {
        SCOPED_TRACE(d);
        QStringList lines = billing::decodeLines(readFile(golden("retorno_104_cnab240.txt")));
        // The due date again, positions 74 to 81: a 29th of February in a common year, a 31st of
        // April, a day 0 and a month 13. These are refused, unlike a date of zeros alone, which
        // means not set.
        lines[2].replace(73, 8, QString::fromLatin1(d));
        writeBytes(path("retorno.txt"), billing::encodeLines(lines));
        TbsCobranca cob;
        cob.NomeArquivo = path("retorno.txt");
        EXPECT_TRUE(messageOf([&] { cob.LerRetorno(); }).endsWith(u"não é uma data válida"_s));
    }
}

TEST_F(Files, DriverAnswersForShortAndMissingFiles)
{
    TbsCobranca cob;
    cob.NomeArquivo = path("nao-existe.txt");
    // A slip from before, to show that a reading that fails also empties the batch.
    cob.Titulos.Add(TbsTitulo());
    EXPECT_EQ(messageOf([&] { cob.LerRetorno(); }),
        u"O arquivo %1 não foi localizado"_s.arg(cob.NomeArquivo));
    EXPECT_EQ(cob.Titulos.Count(), 0);

    QStringList lines = billing::decodeLines(readFile(golden("retorno_341_cnab400.txt")));
    // A header and one detail. A file this short is answered with false, and not with the error
    // about a missing trailer that a return of three lines gets.
    writeBytes(path("dois.txt"), billing::encodeLines(lines.mid(0, 2)));
    cob.NomeArquivo = path("dois.txt");
    EXPECT_FALSE(cob.LerRetorno());
    EXPECT_EQ(cob.Titulos.Count(), 0);

    // The four golden lines are whole; the bank in positions 77 to 79 is the one reason for the
    // answer of false.
    lines[0].replace(76, 3, u"707"_s); // a bank that reads no files
    writeBytes(path("707.txt"), billing::encodeLines(lines));
    cob.NomeArquivo = path("707.txt");
    EXPECT_FALSE(cob.LerRetorno());

    // A header and a trailer only: no slips, the header's values are kept.
    lines = billing::decodeLines(readFile(golden("retorno_341_cnab400.txt")));
    lines.removeAt(1);
    // Takes the place of the detail that is left, so the file has three lines and gets past the
    // driver's answer for short ones.
    lines[1] = QString(400, u'2'); // a record of another kind, no entry
    // Gives the new line its sequence number and the trailer the one that follows.
    numerar(lines);
    writeBytes(path("vazio.txt"), billing::encodeLines(lines));
    cob.NomeArquivo = path("vazio.txt");
    // A return without entries is still a return: the answer is true and the batch is empty.
    EXPECT_TRUE(cob.LerRetorno());
    EXPECT_EQ(cob.Titulos.Count(), 0);
    EXPECT_EQ(cob.NumeroArquivo, 42);
}

TEST_F(Files, BankReadersCheckTheirHeaders)
{
    // Calls a bank's reader directly, without the driver that would first choose the bank from the
    // header. The readers therefore have to check the header for themselves.
    const auto ler = [](const char *cls) {
        return billing::findBankClass(QString::fromLatin1(cls))
            ->find<billing::LerRetornoOp>(u"LerRetorno"_s);
    };
    TbsCobranca cob;
    cob.NomeArquivo = u"arq.ret"_s;
    QStringList none;
    EXPECT_EQ(messageOf([&] { ler("TbsBanco104")(cob, none); }),
        u"O retorno está vazio. Não há dados para processar"_s);
    EXPECT_EQ(messageOf([&] { ler("TbsBanco341")(cob, none); }),
        u"O retorno está vazio. Não há dados para processar"_s);
    // The reader of 104 has two layouts to choose from and does so by the width of the first line;
    // 300 is neither 240 nor 400.
    QStringList odd { QString(300, u' ') };
    EXPECT_EQ(
        messageOf([&] { ler("TbsBanco104")(cob, odd); }), u"Tamanho de registro inválido: 300"_s);
    // A refusal on the width leaves the batch with no known layout.
    EXPECT_EQ(cob.LayoutArquivo, TLayoutArquivo::laOutro);

    // Nothing is changed in these lines: they are a good return of 341, refused because 653's
    // reader finds another bank's code in the header.
    QStringList r341 = billing::decodeLines(readFile(golden("retorno_341_cnab400.txt")));
    EXPECT_EQ(messageOf([&] { ler("TbsBanco653")(cob, r341); }),
        u"Este não é um retorno de cobrança do banco 653 - Banco Indusval S. A. - Voiter"_s);
    r341[0].replace(0, 2, u"01"_s);
    // The message has the name from the batch, although no such file exists.
    EXPECT_EQ(messageOf([&] { ler("TbsBanco341")(cob, r341); }),
        u"arq.ret não é um arquivo de retorno de cobrança"_s);
    QStringList r104 = billing::decodeLines(readFile(golden("retorno_104_cnab240.txt")));
    // Position 8 turns the file's header, kind 0, into kind 1.
    r104[0].replace(7, 1, u"1"_s);
    EXPECT_EQ(messageOf([&] { ler("TbsBanco104")(cob, r104); }),
        u"Este não é um registro HEADER válido para arquivo de retorno de cobrança com layout CNAB240"_s);
    QStringList r400 = billing::decodeLines(readFile(golden("retorno_104_cnab400.txt")));
    r400[0].replace(76, 3, u"341"_s);
    EXPECT_EQ(messageOf([&] { ler("TbsBanco104")(cob, r400); }),
        u"Este não é um retorno de cobrança do banco 104 - Caixa Econ. Federal"_s);
    // Two-digit years: above 69 are of the 1900s.
    r400 = billing::decodeLines(readFile(golden("retorno_104_cnab400.txt")));
    for (const auto &[yy, year] :
        { std::pair { u"99"_s, 1999 }, { u"70"_s, 1970 }, { u"69"_s, 2069 } }) {
        // Positions 99 and 100 hold the year of the file's date. The same list is read three
        // times, so the test also relies on the reader leaving the lines as they were.
        r400[0].replace(98, 2, yy);
        ler("TbsBanco104")(cob, r400);
        EXPECT_EQ(text::toDate(cob.DataArquivo).year(), year);
    }
}

// ---------------------------------------------------------------------------------------------
// Report

TEST_F(Files, ReportOfEmptyAndBareBatches)
{
    TbsCobranca cob;
    // Nine lines stand before the slips, and the bare slip adds nine more, which are compared one
    // by one below.
    EXPECT_EQ(cob.Relatorio().size(), 9);
    cob.Titulos.Add(TbsTitulo());
    const QStringList r = cob.Relatorio();
    ASSERT_EQ(r.size(), 18);
    // Members that are not set leave their line out, while the amount is printed even as 0,00. An
    // empty CPF leaves the points and strokes of its mask.
    EXPECT_EQ(r.mid(9),
        (QStringList { u""_s, u"Tipo ocorrência  : Registrar o título no banco"_s,
            u"Valor documento  : 0,00"_s, u"CEDENTE"_s, u" Nome / CPF      :  /    .   .   -  "_s,
            u"SACADO"_s, u" Nome / CPF      :  /    .   .   -  "_s, u""_s, QString(80, u'-') }));
    TbsTitulo t;
    // The payer's bank is looked up when the report is made, so a code that is not in the bank
    // table raises there and not when it is set. The bare slip before it does not prevent the
    // error.
    t.Sacado.ContaBancaria().Banco.setCodigo(u"999"_s);
    cob.Titulos.Add(t);
    EXPECT_EQ(messageOf([&] { cob.Relatorio(); }), u"O banco 999 não está disponível"_s);
}

TEST_F(Files, ReportOfAReturn)
{
    TbsCobranca cob = read(golden("retorno_104_cnab240.txt"));
    cob.Titulos[0].Cedente().ContaBancaria().ImprimirDigitoBoleto = 1;
    // The address and the instructions are put in by hand, so that the lines of the report that
    // print them have something to show.
    cob.Titulos[0].Sacado.Endereco().CEP = u"01310100"_s;
    cob.Titulos[0].Sacado.Endereco().Cidade = u"São Paulo"_s;
    cob.Titulos[0].Instrucoes = QStringList { u"Linha 1"_s, u"Linha 2"_s };
    const QStringList r = cob.Relatorio();
    // Each line must be somewhere in the report; their order is not checked. The CPF's mask is
    // laid from the right, so the 15 digits 000012345678901 of the CNAB 240 field come out as
    // 0000123.456.789-01, with the zeros in front.
    for (const QString &expected : {
             u"Nome do arquivo  : %1"_s.arg(cob.NomeArquivo),
             u"Número do arquivo: 42"_s,
             u"Data do arquivo  : 15/03/2025"_s,
             u"Layout do arquivo: CNAB240"_s,
             u"Tipo de movimento: Retorno"_s,
             u"Tipo ocorrência  : O título foi liquidado"_s,
             u"Nosso número     : 1400000001-"_s + cob.Titulos[0].DigitoNossoNumero(),
             u"Data vencimento  : 10/04/2025"_s,
             u"Data crédito     : 11/04/2025"_s,
             u"Valor documento  : 1.500,75"_s,
             u"Despesa cobrança : 2,50"_s,
             u"Valor mora/juros : 1,20"_s,
             u"Outros acréscimos: 0,30"_s,
             // 1.500,75 - 2,50 + 1,20 + 0,30 - 1,00
             u"Valor do crédito : 1.498,75"_s,
             u" Nome / CNPJ     : FRIGORIFICO SAO JOAO LTDA / 12.345.678/0001-95"_s,
             u" Banco/Ag./Conta : 104-0 - Caixa Econ. Federal / 01234 / 000012345678-9"_s,
             u" Código cedente  : 0000000000123456-"_s,
             u" Nome / CPF      : JOSE DA SILVA / 0000123.456.789-01"_s,
             u" Endereço        :    -  - São Paulo -  - 01310-100"_s,
             u"<INSTRUÇÕES>     :"_s,
             u"Linha 1\r\nLinha 2\r\n"_s,
             u"Tipo ocorrência  : Registro do título foi recusado"_s,
             u"Motivo rejeição  : A1B2C3D4E5"_s,
             u"Valor abatimento : 5,00"_s,
             u"Valor desconto   : 10,00"_s,
         })
        EXPECT_TRUE(r.contains(expected)) << qPrintable(expected);
}

} // namespace

// A return is read in blocks of 1 MiB: a line across two blocks, or a CR LF split between them,
// gives the lines that the bytes hold.
TEST(ReturnLines, BlocksGiveTheLinesOfTheWholeFile)
{
    // Has to be the size of the reader's block. With another size the cases would still pass but
    // would no longer fall on the edge they are meant for.
    const qsizetype bloco = 1 << 20;
    struct Case {
        const char *label;
        QByteArray bytes;
    };
    // In the first case the CR is the last byte of the first block and the LF the first byte of
    // the second. In the second, the 1000 bytes start 99 before the edge and run across it. The
    // 16383 letters put a CR at the end of a piece of 16384 and its LF in the next.
    const Case cases[] = {
        { "CR at the end of a block, LF after it",
            QByteArray(bloco - 1, 'A') + "\r\n" + QByteArray(10, 'B') + "\rC\n" },
        { "a line across the blocks",
            QByteArray(bloco - 100, 'A') + "\n" + QByteArray(1000, '\xE7') + "\r\nlast" },
        { "CR alone at the end of a block", QByteArray(bloco - 1, 'A') + "\r" + "D\r\n" },
        { "Windows-1252's own characters beside Latin-1's, breaks of one kind only",
            "Jos\xe9 \x93S\xe3o\x94 \x80 10\n\x8a\x9f\xa0\n\nfim\n" },
        { "CR breaks only", "a\rb\x85\r\rc" },
        { "CR LF just before and at the cut of a block's pieces",
            QByteArray(16383, 'A') + "\r\n" + QByteArray(16384, 'B') + "\r\nC\r\n" },
        { "Windows-1252's own characters in a later piece only",
            QByteArray(20000, 'A') + "\n" + QByteArray(20000, '\x80') + "\n\x9c" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        QBuffer buffer;
        buffer.setData(c.bytes);
        buffer.open(QIODevice::ReadOnly);
        // Reads from a device, block by block, while decodeLines() gets all the bytes at once; the
        // two must agree.
        const QStringList blocks = billing::readLines(buffer);
        EXPECT_EQ(blocks, billing::decodeLines(c.bytes));
        // A third way to the same lines, independent of the reader: the whole text is decoded and
        // split. CR LF comes first in the pattern, or the pair would count as two breaks and give
        // an empty line between them.
        QStringList whole
            = text::fromWindows1252(c.bytes).split(QRegularExpression(u"\r\n|\r|\n"_s));
        // A break at the very end starts no further line. One empty piece is dropped, so empty
        // lines before it still count.
        if (whole.last().isEmpty()) whole.removeLast();
        EXPECT_EQ(blocks, whole);
    }
}

// A file with a byte-order mark is decoded a block of 1 MiB at a time: a character or a CR LF
// that the blocks part, a line across them, give the lines the whole text holds.
TEST(ReturnLines, MarkedFilesGiveTheLinesOfTheWholeText)
{
    const qsizetype bloco = 1 << 20;
    struct Case {
        const char *label;
        QStringConverter::Encoding encoding;
        QString text; // after the mark
    };
    const QString cedilha = u"\u00e7"_s, emoji = u"\U0001F600"_s;
    // The mark takes part in the sum: 3 bytes in UTF-8 and 2 in UTF-16. So 3 + (bloco - 4) leaves
    // one byte of the first block for the first half of the cedilla, and bloco - 5 leaves two for
    // the four of the emoji. In UTF-16, 2 + 2 * (bloco / 2 - 2) leaves room for one unit, the CR
    // or the first of the pair.
    const Case cases[] = {
        { "UTF-8: a character parted by the blocks", QStringConverter::Utf8,
            QString(bloco - 4, u'a') + cedilha + u"\r\nfim"_s },
        { "UTF-8: four bytes parted by the blocks", QStringConverter::Utf8,
            QString(bloco - 5, u'a') + emoji + u"\nfim\n"_s },
        { "UTF-8: CR LF parted by the blocks", QStringConverter::Utf8,
            QString(bloco - 4, u'a') + u"\r\nb\r\rc"_s },
        { "UTF-16: CR LF parted by the blocks", QStringConverter::Utf16LE,
            QString(bloco / 2 - 2, u'a') + u"\r\nb"_s },
        { "UTF-16: a pair parted by the blocks", QStringConverter::Utf16BE,
            QString(bloco / 2 - 2, u'a') + emoji + u"\r\n"_s + QString(bloco, u'z') },
        { "UTF-16: empty lines, a last line without its break", QStringConverter::Utf16LE,
            u"\n\n\r\r\nx"_s },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        QStringEncoder encoder(c.encoding, QStringConverter::Flag::WriteBom);
        // Split from the text before it is encoded, so the expected lines do not depend on any
        // decoding.
        QStringList whole = c.text.split(QRegularExpression(u"\r\n|\r|\n"_s));
        if (whole.last().isEmpty()) whole.removeLast();
        EXPECT_EQ(billing::decodeLines(encoder(c.text)), whole);
    }
}

// The slips of a return keep their texts together in shared blocks: each text still behaves as
// a string of its own, changed or kept after the others are gone.
TEST(ReturnTexts, EachSlipsTextsAreStringsOfTheirOwn)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(u"retorno.txt"_s);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(readFile(golden("retorno_104_cnab240.txt")));
    // Closed before the reading, so that the bytes are out of the buffer and in the file.
    f.close();
    TbsCobranca cob;
    cob.NomeArquivo = file;
    // This is a plain TEST without the fixture's SetUp, so it makes the call itself, before the
    // return is read.
    ensureBancos();
    ASSERT_TRUE(cob.LerRetorno());
    ASSERT_EQ(cob.Titulos.Count(), 2);
    TbsTitulo &a = cob.Titulos[0];
    const TbsTitulo &b = cob.Titulos[1];
    // Taken before the first slip is changed, to compare with afterwards.
    const QString numeroB = b.NossoNumero, nomeB = b.Sacado.Nome, seuB = b.SeuNumero;
    const QString numeroA = a.NossoNumero;
    // Three kinds of change: a text that grows, one written to in place and one made shorter. If
    // texts lie next to each other in a block, growing or writing in place could reach the
    // neighbour's characters, here those of the other slip.
    a.NossoNumero.append(u"+mais"_s);
    a.SeuNumero[0] = u'S';
    a.Sacado.Nome.chop(1);
    EXPECT_EQ(a.NossoNumero, numeroA + u"+mais"_s);
    EXPECT_EQ(b.NossoNumero, numeroB);
    EXPECT_EQ(b.Sacado.Nome, nomeB);
    EXPECT_EQ(b.SeuNumero, seuB);
    // A copy held outside the batch. It must keep the characters it needs alive once Clear() has
    // removed the slips they were read into.
    const QString kept = b.Sacado.NumeroCPFCGC;
    const QString expected = kept.toUpper(); // a copy of its own
    cob.Titulos.Clear();
    EXPECT_EQ(kept, expected);
    EXPECT_EQ(kept.utf16()[kept.size()], u'\0'); // ends as every string's text does
}
