/*
 * Exercises the Pix component from its parts up to the JSON exchanged with a provider: key
 * detection, receiver data, the link between TPixCDLoc and its provider, logging, URL encoding,
 * charge schemas and amounts. Most tests set properties, then compare the resulting text or the
 * exact user message caught by messageOf. Where a setter refuses a value, the test also reads the
 * property back, since the earlier value must survive. The link between component and provider
 * runs both ways, so its test ends each side in turn and checks that the other no longer points to
 * it.
 */
#include "billing/pix/PixCDLoc.h"
#include "billing/pix/PixCDPSP.h"
#include "billing/pix/bsCobrancaPix.h"
#include "tests/billing/pix/PixTestSupport.h"

#include "text/CodePage.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace {

TEST(PixKey, KindIsDetected)
{
    struct Case {
        const char *label;
        QString key;
        TPIXTipoChave kind;
    };
    // Check digits count, not just length: with the last digit of the CPF changed from 5 to 6, the
    // key has no kind at all. The random key must also have its hyphens in the right places, as
    // the case with one moved shows.
    const Case cases[] = {
        { "CPF", u"11144477735"_s, TPIXTipoChave::tchCPF },
        { "CPF with a wrong digit", u"11144477736"_s, TPIXTipoChave::tchNenhuma },
        { "CNPJ", u"11222333000181"_s, TPIXTipoChave::tchCNPJ },
        { "CNPJ with a wrong digit", u"11222333000182"_s, TPIXTipoChave::tchNenhuma },
        { "mobile", u"+5511999998888"_s, TPIXTipoChave::tchCelular },
        { "mobile one digit short", u"+551199999888"_s, TPIXTipoChave::tchNenhuma },
        { "e-mail", u"financeiro@frigorifico.com.br"_s, TPIXTipoChave::tchEmail },
        { "not an e-mail", u"financeiro@"_s, TPIXTipoChave::tchNenhuma },
        { "random key", u"123e4567-e12b-12d1-a456-426655440000"_s, TPIXTipoChave::tchAleatoria },
        { "random key, a hyphen astray", u"123e4567e-12b-12d1-a456-426655440000"_s,
            TPIXTipoChave::tchNenhuma },
        { "three letters", u"abc"_s, TPIXTipoChave::tchNenhuma },
        { "empty", QString(), TPIXTipoChave::tchNenhuma },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(DetectarTipoChave(c.key), c.kind);
    }
}

TEST(PixKey, AnInvalidKeyKeepsThePreviousOne)
{
    TPSPCertificate psp;
    // The key is trimmed before its kind is detected, and the trimmed text is what gets stored.
    psp.setChavePIX(u" +5511999998888 "_s);
    EXPECT_EQ(psp.ChavePIX(), u"+5511999998888"_s);
    EXPECT_EQ(psp.TipoChave(), TPIXTipoChave::tchCelular);
    EXPECT_EQ(messageOf([&] { psp.setChavePIX(u"abc"_s); }), u"Chave Inválida: abc"_s);
    // Key and kind are checked together: a refused key must change neither, or the two would no
    // longer match.
    EXPECT_EQ(psp.ChavePIX(), u"+5511999998888"_s);
    EXPECT_EQ(psp.TipoChave(), TPIXTipoChave::tchCelular);
}

TEST(PixRecebedor, SettersFoldAndCheck)
{
    TPixRecebedor r;
    r.setNome(u"  Frigorífico Açougue Ñandu Ltda ME "_s); // 33 characters once trimmed
    // Folding and trimming come before the cut at 25 characters, so "Frigorifico Acougue Nandu"
    // just fits; the city is cut at 15 even inside a word.
    EXPECT_EQ(r.Nome(), u"Frigorifico Acougue Nandu"_s);
    r.setCidade(u"São José dos Campos - SP"_s);
    EXPECT_EQ(r.Cidade(), u"Sao Jose dos Ca"_s);
    r.setCEP(u"12245-000"_s);
    EXPECT_EQ(r.CEP(), u"12245000"_s);
    r.setUF(u" SP "_s);
    EXPECT_EQ(r.UF(), u"SP"_s);
    EXPECT_EQ(messageOf([&] { r.setUF(u"XX"_s); }), u"UF inválido: XX"_s);
    EXPECT_EQ(r.UF(), u"SP"_s);
    // An empty UF is accepted and clears the field, while an unknown one raises an error and
    // leaves SP in place.
    r.setUF(QString());
    EXPECT_EQ(r.UF(), QString());
    // Zero is allowed besides the range 100 to 9999, so 99 is refused although 0 is not.
    for (int ok : { 0, 100, 9999 }) {
        r.setCodCategoriaComerciante(ok);
        EXPECT_EQ(r.CodCategoriaComerciante(), ok);
    }
    for (int bad : { 99, 10000, -1 })
        EXPECT_EQ(messageOf([&] { r.setCodCategoriaComerciante(bad); }),
            u"MCC fora da Faixa, 0100-9999"_s);
    EXPECT_EQ(r.CodCategoriaComerciante(), 9999);
    // Letters with a fold keep their case; × and Æ become one blank each. A line feed stays, but a
    // tab turns into a blank.
    EXPECT_EQ(RemoverAcentosPix(u"Ação×Æ\u00e7\n\tü"_s), u"Acao  c\n u"_s);
}

TEST(PixRecebedor, AssignAndClearLeaveTheStateAlone)
{
    TPixRecebedor a, b;
    a.setNome(u"Loja A"_s);
    a.setCidade(u"Curitiba"_s);
    a.setCEP(u"80000000"_s);
    a.setUF(u"PR"_s);
    a.setCodCategoriaComerciante(5411);
    b.setUF(u"SC"_s);
    // Assign copies name, city, postal code and category but not the UF, so b keeps SC; Clear
    // below leaves the UF alone too.
    b.Assign(a);
    EXPECT_EQ(b.Nome(), u"Loja A"_s);
    EXPECT_EQ(b.CEP(), u"80000000"_s);
    EXPECT_EQ(b.CodCategoriaComerciante(), 5411);
    EXPECT_EQ(b.UF(), u"SC"_s);
    TPixCDLoc pix;
    pix.setRecebedor(a);
    EXPECT_EQ(pix.Recebedor().Cidade(), u"Curitiba"_s);
    pix.setRecebedor(pix.Recebedor()); // its own object: nothing happens
    b.Clear();
    EXPECT_TRUE(b.Nome().isEmpty() && b.Cidade().isEmpty() && b.CEP().isEmpty());
    EXPECT_EQ(b.UF(), u"SC"_s);
}

TEST(PixCDLoc, StaticCodeListsEveryMissingItem)
{
    TPixCDLoc pix;
    // All problems are gathered into one message, each ended by CR LF, instead of stopping at the
    // first. An empty key is reported twice, as missing and as invalid; "abc" only as invalid.
    EXPECT_EQ(messageOf([&] { pix.GerarQRCodeEstatico(QString(), Currency(), {}, {}); }),
        u"Nome do Recebedor não informado\r\nCidade do Recebedor não informada\r\n"
        u"Chave Pix não informada\r\nChave Pix inválida\r\n"_s);
    pix.Recebedor().setNome(u"Loja"_s);
    pix.Recebedor().setCidade(u"Curitiba"_s);
    EXPECT_EQ(messageOf([&] { pix.GerarQRCodeEstatico(u"abc"_s, Currency(), {}, {}); }),
        u"Chave Pix inválida\r\n"_s);
    // This overload has no key parameter and takes the key from the linked provider, so without
    // one it fails before anything else can be built.
    EXPECT_EQ(messageOf([&] { pix.GerarQRCodeEstatico(Currency(), {}, {}); }),
        u"Componente PSP não atribuido"_s);
    TPSPCertificate psp;
    psp.setChavePIX(u"11144477735"_s);
    pix.setPSP(&psp);
    // The provider's key appears as a nested field: ID 01, length 11, then the CPF.
    EXPECT_NE(pix.GerarQRCodeEstatico(Currency(), {}, {}).indexOf(u"011111144477735"_s), -1);
}

TEST(PixCDLoc, DynamicCodeWithoutAmountOrTxid)
{
    TPixCDLoc pix;
    EXPECT_EQ(messageOf([&] { pix.GerarQRCodeDinamico(u"x"_s, {}, Currency()); }),
        u"Nome do Recebedor não informado\r\nCidade do Recebedor não informada\r\n"_s);
    pix.Recebedor().setNome(u"Loja"_s);
    pix.Recebedor().setCidade(u"Curitiba"_s);
    const QString code = pix.GerarQRCodeDinamico(u"pix.example.com/qr/1"_s, {}, Currency());
    EXPECT_EQ(code.indexOf(u"5406"_s), -1);
    // The TxID field with its "***" placeholder must stand directly before the CRC header 6304.
    EXPECT_NE(code.indexOf(u"62070503***6304"_s), -1);
}

TEST(PixCDLoc, LinksAndUnlinksItsProvider)
{
    QStringList lines;
    // Held by pointer so that the component can be ended by reset while the second provider is
    // still alive. The list of lines is declared first because the handler refers to it for as
    // long as the component lives.
    auto pix = std::make_unique<TPixCDLoc>();
    pix->QuandoGravarLog = [&](const QString &l, bool &) { lines.append(l); };
    {
        TPSPCertificate psp;
        psp.Name = u"PSP1"_s;
        pix->setPSP(&psp);
        EXPECT_EQ(psp.PixCD(), pix.get());
        TPixCDLoc outro;
        psp.setPixCD(&outro); // moves the provider: the first component lets go
        EXPECT_EQ(pix->PSP(), nullptr);
        EXPECT_EQ(outro.PSP(), &psp);
        // Moving back works the same way in the other direction: the component that had the
        // provider must lose its link, or two would hold the same one.
        psp.setPixCD(pix.get());
        EXPECT_EQ(outro.PSP(), nullptr);
    }
    EXPECT_EQ(pix->PSP(), nullptr); // the provider's end cleared the link
    // The handler belongs to the first component, so the list shows only its side: linked,
    // released to the other component, linked again, then removed when the provider ends. The
    // other component's own lines do not appear.
    EXPECT_EQ(lines,
        (QStringList { u"Atribuindo PSP: TPSPCertificate, Nome: PSP1"_s, u"Atribuindo PSP: Nil"_s,
            u"Atribuindo PSP: TPSPCertificate, Nome: PSP1"_s,
            u"Removendo PSP: TPSPCertificate, Nome: PSP1"_s }));
    TPSPCertificate psp;
    pix->setPSP(&psp);
    pix.reset();
    EXPECT_EQ(psp.PixCD(), nullptr);
}

TEST(PixCDLoc, LogFileKeepsItsLevelAndHandledLines)
{
    QTemporaryDir dir;
    TPixCDLoc pix;
    pix.ArqLOG = dir.filePath(u"pix.log"_s);
    pix.setNivelLog(2);
    QStringList seen;
    // The handler runs before the level is applied, and setting its second argument keeps the line
    // out of the file. Of four lines, the third is above level 2 and the fourth is marked as
    // handled, which leaves two in the file.
    pix.QuandoGravarLog = [&](const QString &l, bool &tratado) {
        seen.append(l);
        tratado = l.startsWith(u"tratada"_s);
    };
    pix.RegistrarLog(u"nível 1 çã"_s, 1);
    pix.RegistrarLog(u"nível 2"_s, 2);
    pix.RegistrarLog(u"nível 3"_s, 3);
    pix.RegistrarLog(u"tratada"_s, 1);
    EXPECT_EQ(seen.size(), 4); // the handler sees every line
    QFile f(pix.ArqLOG);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The file is Windows-1252 with CR LF line ends, so reading it as UTF-8 would spoil the
    // accents being checked.
    const QStringList lines
        = text::fromWindows1252(f.readAll()).split(u"\r\n"_s, Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].endsWith(u" - nível 1 çã"_s));
    EXPECT_EQ(lines[0].indexOf(u" - "_s), 21); // "dd/mm/yy hh:nn:ss:zzz"
    EXPECT_TRUE(lines[1].endsWith(u" - nível 2"_s));
    pix.ArqLOG = dir.filePath(u"nao/existe/pix.log"_s);
    pix.RegistrarLog(u"perdida"_s, 1); // a write error is ignored
}

TEST(PixUrl, EncodingFollowsTheReservedSet)
{
    // Accented letters are encoded as one byte, ç giving %E7 and not the two bytes of UTF-8; a
    // blank becomes %20, not '+'.
    EXPECT_EQ(pix::urlEncode(u"a/b c?d=e&f+g:ç~-._!$'()*,\"#%;<>@[\\]^`{|}"_s),
        u"a%2Fb%20c%3Fd%3De%26f%2Bg%3A%E7~-._!$'()*,%22%23%25%3B%3C%3E%40%5B%5C%5D%5E%60%7B%7C%7D"_s);
    // Decoding takes small hexadecimal letters as well, and a '%' with no digits after it stays as
    // it is.
    EXPECT_EQ(pix::urlDecode(u"a%2fb%2Bc%E7%"_s), u"a/b+cç%"_s);
}

TEST(PixUrl, QueryParamsAsURL)
{
    TQueryParams q;
    EXPECT_EQ(q.AsURL(), QString());
    // A line with no name before the '=' is left out, and values are encoded, hence %3A for each
    // colon in the time.
    q.Lines = { u"revisao=2"_s, u"=semnome"_s, u"inicio=2024-01-01T00:00:00Z"_s };
    EXPECT_EQ(q.AsURL(), u"revisao=2&inicio=2024-01-01T00%3A00%3A00Z"_s);
    // The encoded & therefore acts as a separator: b=x%26y ends up as two lines, "b=x" and "y".
    q.SetAsURL(u" ?a=1&b=x%26y "_s); // decoding comes before splitting
    EXPECT_EQ(q.Lines, (QStringList { u"a=1"_s, u"b=x"_s, u"y"_s }));
}

TEST(PixSchemas, ProblemAndAmountsReadAsSent)
{
    TPIXProblema p;
    p.SetAsJSON(
        R"({"type":"https://pix.bcb.gov.br/api/v2/error/CobOperacaoInvalida","title":"Cobrança inválida","status":400,"detail":"A requisição não respeita o schema.","violacoes":[{"razao":"O campo não respeita o schema.","propriedade":"valor.original"}]})");
    EXPECT_EQ(p.status, 400);
    EXPECT_EQ(p.title, u"Cobrança inválida"_s);
    ASSERT_EQ(p.violacoes.size(), 1u);
    EXPECT_EQ(p.violacoes[0].propriedade, u"valor.original"_s);
    // The description joins status, title and detail on the first line, then gives the violation
    // as property and reason on a line of its own.
    EXPECT_EQ(p.Descricao(),
        u"400 - Cobrança inválida: A requisição não respeita o schema.\n"
        u"valor.original: O campo não respeita o schema."_s);

    // An amount sent as a number keeps its digits.
    TPIXCobCompleta c;
    // The original amount comes as a JSON number and the payment's as text; both must be read to
    // the exact cent.
    c.SetAsJSON(
        R"({"txid":"T","status":"CONCLUIDA","valor":{"original":12345678.91},"pix":[{"endToEndId":"E1","valor":"0.10","horario":"2024-03-01T12:30:00.123Z"}]})");
    EXPECT_EQ(c.valorOriginal, Currency::fromCents(1234567891));
    EXPECT_EQ(c.status, TPIXStatusCobranca::stcCONCLUIDA);
    ASSERT_EQ(c.pix.size(), 1u);
    EXPECT_EQ(c.pix[0].valor, Currency::fromCents(10));
    EXPECT_EQ(c.pix[0].horario.toUTC().time().msec(), 123);
    // Only the first 44 characters are compared, the fixed part of the message; the wording after
    // it is left open.
    EXPECT_EQ(messageOf([&] { c.SetAsJSON("<html>"); }).left(44),
        u"Os dados recebidos estão em formato inválido"_s);
    EXPECT_EQ(messageOf([&] { c.SetAsJSON(R"({"valor":{"original":"dez"}})"); }),
        u"Valor inválido em \"original\": dez"_s);
}

TEST(PixSchemas, RequestedChargesWriteTheApiFields)
{
    TPIXCobVSolicitada v;
    v.calendarioDataDeVencimento = QDate(2024, 12, 20);
    v.calendarioValidadeAposVencimento = 30;
    v.devedor.cnpj = u"11222333000181"_s;
    v.devedor.nome = u"Açougue Boi Gordo"_s;
    v.valorOriginal = ValorPix(1500.5);
    // The two values are the kind of fine, 2, and its amount, which is written with two decimals
    // as "2.00".
    v.multa = { 2, ValorPix(2) };
    v.desconto.modalidade = 1;
    v.desconto.descontoDataFixa.push_back({ QDate(2024, 12, 20), ValorPix(10) });
    v.chave = u"11222333000181"_s;
    // The whole text is compared, so field order, the absence of blanks and any extra field all
    // count. Amounts are written as text with two decimals, 1500.5 as "1500.50", and the debtor's
    // name keeps its accent, unlike the receiver's.
    EXPECT_EQ(v.AsJSON(),
        R"({"calendario":{"dataDeVencimento":"2024-12-20","validadeAposVencimento":30},)"
        R"("devedor":{"cnpj":"11222333000181","nome":"Açougue Boi Gordo"},)"
        R"("valor":{"original":"1500.50","multa":{"modalidade":2,"valorPerc":"2.00"},)"
        R"("desconto":{"modalidade":1,"descontoDataFixa":[{"data":"2024-12-20","valorPerc":"10.00"}]}},)"
        R"("chave":"11222333000181"})");
}

TEST(PixAmounts, FourDecimalsTiesToEven)
{
    struct Case {
        double in;
        qint64 raw;
    };
    // Raw values are ten-thousandths. 0.03125 and 0.09375 are exact in binary, so they are true
    // ties: 312.5 goes down to the even 312 and 937.5 up to the even 938. The negative case
    // mirrors the first.
    const Case cases[] = { { 10.5, 105000 }, { 0.03125, 312 }, { 0.09375, 938 }, { -0.03125, -312 },
        { 1234.56789, 12345679 }, { 0.1, 1000 } };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(ValorPix(c.in).raw(), c.raw);
    }
}

} // namespace
