// The taxpayer-registry look-up through the e-document manager's HTTP API: the results by the
// registry's answer, the failures that mean "not consulted", the one-day cache, the several
// establishments of one CNPJ, the decoding of the reply and the request's form.
#include "tests/routing/sefaz/SefazFixture.h"

#include "routing/lookups/U_SEFAZ.h"

#include "ui/Unattended.h"

#include <QTest>
#include <QTimer>
#include <QUrlQuery>

using namespace sefaz_test;

namespace {

fake::Reply xmlReply(const QString &body, int status = 200)
{
    return fake::Reply(status, { { "Content-Type", "text/xml; charset=utf-8" } }, body.toUtf8());
}

class Registry : public SefazTest {
protected:
    void SetUp() override
    {
        SefazTest::SetUp();
        manager(peer);
    }
    int consulta(const QString &cnpj = u"44555666000177"_s, const QString &uf = u"SP"_s)
    {
        return form.ConsultaCNPJ(1, cnpj, uf);
    }
    int cached() { return scalar(u"SELECT count(*) FROM velka.cache_cadastro"_s).toInt(); }
    void answer(const QString &body, int status = 200)
    {
        peer.route("GET", "/ManagerAPIWeb/nfe/conscad", xmlReply(body, status));
    }

    fake::HttpPeer peer;
    TF_SEFAZ form;
};

TEST_F(Registry, ResultsByAnswer)
{
    Cadastro disabled;
    disabled.cSit = u"0"_s;
    // result is 0 for an enabled customer, 1 for one not enabled, -1 for one not registered and 9
    // for not consulted. cached tells whether the reply stays in velka.cache_cadastro: in these
    // cases only 111 replies do, and not the one too long for the column.
    struct Case {
        const char *label;
        QString body;
        int status;
        int result;
        bool cached;
    };
    // Longer than the cache column; white space between elements keeps it valid.
    const QString longReply = registryReply(
        u"111"_s, { Cadastro {} }).replace(u"<infCons>"_s, u"<infCons>"_s + QString(4000, u' '));
    const auto rejection = [](const char *cStat, const char *xMotivo) {
        return registryReply(QLatin1String(cStat), {}, QLatin1String(xMotivo));
    };
    // Some answers hold a 111 that must not count. chopped(30) removes the end tags of retConsCad
    // and infCons and most of the one of infCad, leaving a readable status and cSit in a broken
    // document; the HTTP 500 case has a 111 in a well-formed document, but the HTTP status
    // decides.
    const Case cases[] = {
        { "111 enabled", registryReply(u"111"_s, { Cadastro {} }), 200, 0, true },
        { "111 not enabled", registryReply(u"111"_s, { disabled }), 200, 1, true },
        { "259 not registered",
            rejection("259",
                "Rejeicao: CNPJ da consulta nao cadastrado como "
                "contribuinte na UF"),
            200, -1, false },
        // Every other rejection says nothing about the customer: not consulted.
        { "108 service paused", rejection("108", "Servico Paralisado Momentaneamente"), 200, 9,
            false },
        { "109 service stopped", rejection("109", "Servico Paralisado sem Previsao"), 200, 9,
            false },
        { "656 rate limited", rejection("656", "Rejeicao: Consumo Indevido"), 200, 9, false },
        { "215 request refused", rejection("215", "Rejeicao: Falha no schema XML"), 200, 9, false },
        { "280 certificate refused", rejection("280", "Rejeicao: Certificado Transmissor invalido"),
            200, 9, false },
        { "264 for a CNPJ", rejection("264", "Rejeicao: CPF da consulta nao cadastrado"), 200, 9,
            false },
        { "unreadable: cut short", registryReply(u"111"_s, { Cadastro {} }).chopped(30), 200, 9,
            false },
        { "unreadable: not XML", u"<cStat>111</cStat><cSit>1</cSit> & <"_s, 200, 9, false },
        { "manager exception", u"EspdManNFeException|Falha; EXCEPTION certificado vencido"_s, 200,
            9, false },
        { "manager exception with 500", u"EXCEPTION|servidor fora"_s, 500, 9, false },
        { "more than 4,000 characters", longReply, 200, 0, false },
        { "no cStat", u"<html><body>Manutenção</body></html>"_s, 200, 9, false },
        { "HTTP 500", u"<retConsCad><infCons><cStat>111</cStat></infCons></retConsCad>"_s, 500, 9,
            false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // Without this, the reply kept by an earlier case would answer and the peer would not be
        // asked.
        execOne(u"DELETE FROM velka.cache_cadastro"_s);
        answer(c.body, c.status);
        EXPECT_EQ(consulta(), c.result);
        EXPECT_EQ(cached(), c.cached ? 1 : 0);
        // FalhaComunicacao has to change both ways on the same form, so a flag left over from the
        // case before shows up here.
        EXPECT_EQ(form.XMLCadastro.FalhaComunicacao, c.result == 9);
    }
}

TEST_F(Registry, ReplyFieldsDecoded)
{
    answer(registryReply(u"111"_s, { Cadastro {} }));
    ASSERT_EQ(consulta(), 0);
    const TXMLCadastro &x = form.XMLCadastro;
    EXPECT_EQ(x.SituacaoRetorno, u"111"_s);
    EXPECT_EQ(x.MotivoRetorno, u"Consulta cadastro com uma ocorrencia"_s);
    EXPECT_EQ(x.Nome, u"A&B Carnes Ltda"_s);
    EXPECT_EQ(x.Fantasia, u"Casa Ótima"_s);
    EXPECT_EQ(x.Endereco, u"Rua São Bento, Sala 2"_s);
    EXPECT_EQ(x.Numero, u"10"_s);
    EXPECT_EQ(x.Cidade, u"SAO PAULO"_s);
    EXPECT_EQ(x.CEP, u"01310-100"_s);
    EXPECT_EQ(x.IE, u"111222333444"_s);
    EXPECT_EQ(x.CNAE, u"4722901"_s);
    // The form's line is street with complement, number, district, then city and state joined by a
    // hyphen.
    EXPECT_EQ(form.R_endereco1->text(), u"Rua São Bento, Sala 2 10 Centro SAO PAULO-SP"_s);
}

TEST_F(Registry, CityFromItsCode)
{
    Cadastro c;
    // A hyphen is not a city name, so the name comes from velka_fin.cidade, where the seed has
    // CAMPINAS under this code.
    c.xMun = u"-"_s;
    c.cMun = u"3509502"_s;
    answer(registryReply(u"111"_s, { c }));
    ASSERT_EQ(consulta(), 0);
    EXPECT_EQ(form.XMLCadastro.Cidade, u"CAMPINAS"_s);
}

TEST_F(Registry, Decoding)
{
    struct Case {
        const char *label;
        QString in, out;
    };
    // Each reference is replaced once and the result is not read again: a doubly escaped ampersand
    // loses one level and stops there. Decimal 227 and hexadecimal E3 are the same character, ã
    // (14 × 16 + 3 = 227). What is not a complete, known reference passes through unchanged.
    const Case cases[] = {
        { "five XML references", u"&lt;a&gt; &amp; &quot;b&quot; &apos;c&apos;"_s,
            u"<a> & \"b\" 'c'"_s },
        { "decimal and hex", u"S&#227;o Jo&#xE3;o"_s, u"São João"_s },
        { "Latin-1 names", u"A&ccedil;&uacute;car &Eacute;"_s, u"Açúcar É"_s },
        { "one pass only", u"&amp;amp;"_s, u"&amp;"_s },
        { "unknown stays", u"&foo; & &#;"_s, u"&foo; & &#;"_s },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(DecodificaReferencias(c.in), c.out);
    }
}

TEST_F(Registry, CacheByOneDay)
{
    // The cached reply says 111 and the peer says 259, so the result alone tells where the answer
    // came from: 0 from the cache, -1 from the network.
    const QString cachedReply = registryReply(u"111"_s, { Cadastro {} });
    answer(registryReply(u"259"_s, {}));
    struct Case {
        const char *label;
        QString age;
        bool network;
    };
    const Case cases[] = {
        { "23 hours old", u"23 hours"_s, false },
        { "25 hours old", u"25 hours"_s, true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        execOne(u"DELETE FROM velka.cache_cadastro"_s);
        db::Query q(*database);
        q.setSql(u"INSERT INTO velka.cache_cadastro (cnpj, uf, xml, data) VALUES "
                 "('44555666000177', 'SP', :xml, LOCALTIMESTAMP(0) - CAST(:age AS interval))"_s);
        q.param(u"xml"_s).setString(cachedReply);
        q.param(u"age"_s).setString(c.age);
        q.execSql();
        peer.clearRequests();
        EXPECT_EQ(consulta(), c.network ? -1 : 0);
        EXPECT_EQ(peer.requests().size(), c.network ? 1 : 0);
    }
    // Another state is another question.
    peer.clearRequests();
    consulta(u"44555666000177"_s, u"PR"_s);
    EXPECT_EQ(peer.requests().size(), 1);
}

TEST_F(Registry, OldRowsGoWhenAFreshReplyIsCached)
{
    // Storing the new reply deletes row 1, three days old, but not row 2 of one day: the clean-up
    // limit lies somewhere between the two. Both belong to other CNPJs, so this is more than
    // replacing the customer's own row.
    execOne(u"INSERT INTO velka.cache_cadastro (cnpj, uf, xml, data) VALUES "
            "('1', 'SP', 'x', LOCALTIMESTAMP(0) - interval '3 days'), "
            "('2', 'SP', 'x', LOCALTIMESTAMP(0) - interval '1 day')"_s);
    answer(registryReply(u"111"_s, { Cadastro {} }));
    ASSERT_EQ(consulta(), 0);
    EXPECT_EQ(scalar(u"SELECT string_agg(cnpj, ' ' ORDER BY cnpj) FROM velka.cache_cadastro"_s),
        u"2 44555666000177"_s);
}

TEST_F(Registry, SeveralEstablishments)
{
    execOne(u"TRUNCATE velka_fin.cliente CASCADE"_s);
    execOne(
        u"INSERT INTO velka_fin.cliente (codigo_cliente, razao_social, cgc, "
        "inscricao_estadual) VALUES (501, 'Cliente', '44.555.666/0001-77', '222.333.444.555')"_s);
    Cadastro outra, propria, semEndereco;
    outra.ie = u"111222333444"_s;
    propria.ie = u"222333444555"_s;
    propria.nome = u"Filial"_s;
    propria.cep = u"04538132"_s;
    semEndereco.ie = u"999"_s;
    semEndereco.ender = false;
    struct Case {
        const char *label;
        QString outraSit, propriaSit;
        int result;
        QString nome;
    };
    // propria comes second in the reply. In the first case taking the first block would give 1, in
    // the second case taking the first enabled block would give 0 and the wrong name; only
    // matching the registration passes both.
    const Case cases[] = {
        { "the customer's own block enabled after a disabled one", u"0"_s, u"1"_s, 0, u"Filial"_s },
        { "the customer's own block disabled after an enabled one", u"1"_s, u"0"_s, 1,
            u"Filial"_s },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        execOne(u"DELETE FROM velka.cache_cadastro"_s);
        outra.cSit = c.outraSit;
        propria.cSit = c.propriaSit;
        answer(registryReply(u"112"_s, { outra, propria }, u"Varias ocorrencias"_s));
        EXPECT_EQ(consulta(), c.result);
        EXPECT_EQ(form.XMLCadastro.Nome, c.nome);
        EXPECT_EQ(form.XMLCadastro.CEP, u"04538-132"_s);
    }
    // Without a block of the customer's registration: the first enabled one.
    execOne(u"DELETE FROM velka.cache_cadastro"_s);
    // CNPJ 77888999000100 is not in velka_fin.cliente, so no block can be the customer's own.
    // outra is disabled and passed over; semEndereco is enabled and has no ender, which must not
    // keep it from being chosen.
    outra.cSit = u"0"_s;
    semEndereco.cSit = u"1"_s;
    semEndereco.nome = u"Habilitada"_s;
    answer(registryReply(u"112"_s, { outra, semEndereco }, u"Varias"_s));
    EXPECT_EQ(consulta(u"77888999000100"_s), 0);
    EXPECT_EQ(form.XMLCadastro.Nome, u"Habilitada"_s);
    // No complete block: nothing to judge by.
    execOne(u"DELETE FROM velka.cache_cadastro"_s);
    // infCad is not closed, so the block is not complete and the 112 does not help.
    answer(u"<retConsCad><infCons><cStat>112</cStat><infCad><IE>1</IE></infCons>"_s);
    EXPECT_EQ(consulta(), 9);
}

TEST_F(Registry, RequestForm)
{
    // Ampersand, blank and plus all have a meaning in a query string: they must arrive as %26, %20
    // and %2B there, and unchanged in the header.
    execOne(u"UPDATE velka_nfe.parametros SET edoc_grupo = 'a&b c+d'"_s);
    answer(registryReply(u"111"_s, { Cadastro {} }));
    ASSERT_EQ(consulta(u"44.555.666/0001-77"_s), 0);
    const fake::RecordedRequest r = peer.lastRequest();
    EXPECT_EQ(r.path, QByteArray("/ManagerAPIWeb/nfe/conscad"));
    // cnpj is the company's own, from the seed; CNPJConsCad is the customer's as typed, with its
    // punctuation and the slash as %2F.
    EXPECT_EQ(r.query,
        QByteArray(
            "grupo=a%26b%20c%2Bd&cnpj=11222333000181&CNPJConsCad=44.555.666%2F0001-77&UF=SP"));
    EXPECT_EQ(r.header("encode"), QByteArray("true"));
    EXPECT_EQ(r.header("cnpj"), QByteArray("11222333000181"));
    EXPECT_EQ(r.header("grupo"), QByteArray("a&b c+d"));
    // The password contains a colon. Basic authentication splits at the first one, so the user
    // name stays whole.
    EXPECT_EQ(r.header("Authorization"), "Basic " + QByteArray("edoc:S3nha:Forte").toBase64());
    // Another messenger sends neither the headers nor the password.
    execOne(u"DELETE FROM velka.cache_cadastro"_s);
    execOne(u"UPDATE velka_nfe.parametros SET mensageiro = 'E'"_s);
    ASSERT_EQ(consulta(), 0);
    EXPECT_TRUE(peer.lastRequest().header("Authorization").isEmpty());
    EXPECT_TRUE(peer.lastRequest().header("grupo").isEmpty());
}

TEST_F(Registry, MalformedRequestsNeverReachThePeer)
{
    answer(registryReply(u"111"_s, { Cadastro {} }));
    struct Case {
        const char *label;
        QString cnpj, uf, motivo;
    };
    const Case cases[] = {
        { "empty CNPJ", u""_s, u"SP"_s, u"CNPJ inválido"_s },
        { "short CNPJ", u"4455566600017"_s, u"SP"_s, u"CNPJ inválido"_s },
        { "15 digits", u"445556660001771"_s, u"SP"_s, u"CNPJ inválido"_s },
        { "letters", u"44555666000I77"_s, u"SP"_s, u"CNPJ inválido"_s },
        { "a state outside the 27", u"44555666000177"_s, u"XX"_s, u"UF inválida"_s },
        { "no state", u"44555666000177"_s, u""_s, u"UF inválida"_s },
    };
    // M asks the manager and N the state's service. No nfeConfig.ini is written here, so under N
    // the reason shows that the input is checked before an address is looked up.
    for (const char *mensageiro : { "M", "N" }) {
        execOne(u"UPDATE velka_nfe.parametros SET mensageiro = '"_s + QLatin1String(mensageiro)
            + u"'"_s);
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(mensageiro) + " " + c.label);
            EXPECT_EQ(consulta(c.cnpj, c.uf), 9);
            EXPECT_TRUE(form.XMLCadastro.MotivoRetorno.startsWith(c.motivo))
                << form.XMLCadastro.MotivoRetorno.toStdString();
            EXPECT_TRUE(
                form.XMLCadastro.MotivoRetorno.contains(u"A consulta não foi enviada; corrija "_s));
        }
    }
    EXPECT_TRUE(peer.requests().isEmpty());
    EXPECT_EQ(cached(), 0);
    // Punctuation and a state in small letters are the same question.
    execOne(u"UPDATE velka_nfe.parametros SET mensageiro = 'M'"_s);
    EXPECT_EQ(consulta(u"44.555.666/0001-77"_s, u" sp"_s), 0);
    EXPECT_EQ(peer.requests().size(), 1);
}

TEST_F(Registry, CacheCountsBytesAndNeverSpoilsTheAnswer)
{
    // 3,990 characters, more than 4,000 bytes in UTF-8: too wide for the column.
    Cadastro acentos;
    acentos.nome = u"AÇOUGUE SÃO JOÃO É ÓTIMO À BEÇA ÀÉÍÓÚ ÇÇÇÇÇÇÇÇÇÇÇÇÇÇÇÇÇÇÇÇ"_s;
    QString wide = registryReply(u"111"_s, { acentos });
    // Pads with blanks to 3,990 characters, under 4,000. Each accented letter takes two bytes in
    // UTF-8, and the name has more than ten, so the byte count passes 4,000.
    wide.replace(u"<infCons>"_s, u"<infCons>"_s + QString(3990 - wide.size(), u' '));
    ASSERT_EQ(wide.size(), 3990);
    ASSERT_GT(wide.toUtf8().size(), 4000);
    struct Case {
        const char *label;
        QString reply;
        QString column; // the cache column's type for the case
        bool cached;
    };
    const Case cases[] = {
        { "3,990 characters, more than 4,000 bytes", wide, u"varchar(4000)"_s, false },
        { "the cache write fails", registryReply(u"111"_s, { Cadastro {} }), u"varchar(20)"_s,
            false },
        { "a plain reply", registryReply(u"111"_s, { Cadastro {} }), u"varchar(4000)"_s, true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        execOne(u"DELETE FROM velka.cache_cadastro"_s);
        // The table is emptied first, because the database refuses to narrow a column that holds
        // longer values. With varchar(20) the insert of the reply fails while the answer still has
        // to reach the caller.
        execOne(u"ALTER TABLE velka.cache_cadastro ALTER COLUMN xml TYPE "_s + c.column);
        answer(c.reply);
        EXPECT_EQ(consulta(), 0) << form.XMLCadastro.MotivoRetorno.toStdString();
        EXPECT_EQ(form.XMLCadastro.SituacaoRetorno, u"111"_s);
        EXPECT_FALSE(form.XMLCadastro.Nome.isEmpty());
        EXPECT_EQ(cached(), c.cached ? 1 : 0);
    }
    // The seed restores rows, not column types, so the width has to be put back for the tests that
    // follow.
    execOne(u"ALTER TABLE velka.cache_cadastro ALTER COLUMN xml TYPE varchar(4000)"_s);
}

// A reply kept replaces the CNPJ's earlier rows at once: when it cannot be written, the earlier
// rows stay as they were.
TEST_F(Registry, AFailedCacheWriteLeavesTheEarlierRows)
{
    execOne(u"DELETE FROM velka.cache_cadastro"_s);
    // At 30 hours the row is too old to answer and the peer is asked. Its xml is one character, so
    // it survives the change to varchar(20).
    execOne(u"INSERT INTO velka.cache_cadastro (cnpj, uf, xml, data) VALUES "
            "('44555666000177', 'SP', 'x', LOCALTIMESTAMP(0) - interval '30 hours')"_s);
    execOne(u"ALTER TABLE velka.cache_cadastro ALTER COLUMN xml TYPE varchar(20)"_s);
    answer(registryReply(u"111"_s, { Cadastro {} }));
    EXPECT_EQ(consulta(), 0) << form.XMLCadastro.MotivoRetorno.toStdString();
    // The old row has not been lost to the failed insert, so deletion and insert succeed or fail
    // together.
    EXPECT_EQ(scalar(u"SELECT string_agg(cnpj || ':' || xml, ' ') FROM velka.cache_cadastro"_s),
        u"44555666000177:x"_s);
    execOne(u"ALTER TABLE velka.cache_cadastro ALTER COLUMN xml TYPE varchar(4000)"_s);
    // The stale row still cannot answer, so this goes to the peer again; with the column wide
    // enough the new reply takes its place and one row is left.
    EXPECT_EQ(consulta(), 0);
    EXPECT_EQ(cached(), 1);
    EXPECT_TRUE(scalar(u"SELECT xml FROM velka.cache_cadastro"_s).contains(u"<cStat>111"_s));
}

TEST_F(Registry, BareHostThatFailsOverTlsNamesHttp)
{
    // The manager speaks plain http; a host without a scheme is asked over https.
    answer(registryReply(u"111"_s, { Cadastro {} }));
    manager(u"127.0.0.1:"_s + QString::number(peer.port()));
    EXPECT_EQ(consulta(), 9);
    const QString hint = u"informe \"http://\" no início de edoc_host"_s;
    EXPECT_TRUE(form.XMLCadastro.MotivoRetorno.contains(hint))
        << form.XMLCadastro.MotivoRetorno.toStdString();
    EXPECT_TRUE(form.LProgresso->text().contains(hint)) << form.LProgresso->text().toStdString();
    // Named explicitly, it is reached.
    manager(peer);
    EXPECT_EQ(consulta(), 0);
}

TEST_F(Registry, TypedLettersChooseNoState)
{
    form.show();
    ASSERT_EQ(form.cmbUF->currentText(), u"AC"_s);
    // A combo box normally jumps to the entry that starts with the typed letters. Here S and sp
    // must leave AC, the first state, in place, so that a look-up does not go to a state nobody
    // chose.
    QTest::keyClicks(form.cmbUF, u"S"_s);
    QTest::keyClicks(form.cmbUF, u"sp"_s);
    EXPECT_EQ(form.cmbUF->currentText(), u"AC"_s);
    // The list is still walked with the arrow keys.
    QTest::keyClick(form.cmbUF, Qt::Key_Down);
    EXPECT_EQ(form.cmbUF->currentText(), u"AL"_s);
}

TEST_F(Registry, HostWithoutSchemeGoesOverTls)
{
    // No client certificate is written here; ca.pem, named in nfeConfig.ini, is what makes the
    // look-up accept the peer's own.
    fake::HttpPeer tls({ fake::HttpPeer::Tls::Trusted });
    tls.route(
        "GET", "/ManagerAPIWeb/nfe/conscad", xmlReply(registryReply(u"111"_s, { Cadastro {} })));
    writeFile(u"ca.pem"_s, fake::testAuthority().certificatePem);
    writeFile(u"nfeConfig.ini"_s,
        "[Certificados]\nAutoridades=" + dir.filePath(u"ca.pem"_s).toUtf8() + "\n");
    manager(u"127.0.0.1:"_s + QString::number(tls.port()));
    EXPECT_EQ(consulta(), 0);
    ASSERT_EQ(tls.requests().size(), 1);
    EXPECT_EQ(tls.lastRequest().header("Authorization"),
        "Basic " + QByteArray("edoc:S3nha:Forte").toBase64());
}

TEST_F(Registry, FailuresAreNotConsulted)
{
    struct Case {
        const char *label;
        std::function<void()> arrange;
        QString motivo; // the start of MotivoRetorno
    };
    const Case cases[] = {
        { "nobody listens",
            [&] {
                manager(u"http://127.0.0.1:"_s + QString::number(fake::HttpPeer::unusedPort()));
            },
            u"Falha na comunicação com o serviço"_s },
        { "no NF-e parameters", [&] { execOne(u"DELETE FROM velka_nfe.parametros"_s); },
            u"Parametros NFE não configurado para a empresa"_s },
        { "database error",
            [&] { execOne(u"ALTER TABLE velka.cache_cadastro RENAME TO cache_cadastro_x"_s); },
            u"A consulta ao cadastro não pôde ser feita. O comando no banco de dados falhou. "
            "Contate o suporte com as informações técnicas do erro. Detalhe técnico: ERROR: "
            "relation \"velka.cache_cadastro\" does not exist"_s },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // Each case starts from a working manager and a good answer, and then arrange breaks one
        // thing.
        manager(peer);
        answer(registryReply(u"111"_s, { Cadastro {} }));
        c.arrange();
        EXPECT_EQ(consulta(), 9);
        EXPECT_TRUE(form.XMLCadastro.MotivoRetorno.startsWith(c.motivo))
            << form.XMLCadastro.MotivoRetorno.toStdString();
        // Undoes the rename of the database-error case and does nothing after the others. The
        // expectations above do not stop the test, so this line is reached even when one fails;
        // without it the tests that follow would have no cache table.
        execOne(u"DO $$ BEGIN IF to_regclass('velka.cache_cadastro_x') IS NOT NULL THEN "
                "ALTER TABLE velka.cache_cadastro_x RENAME TO cache_cadastro; END IF; END $$"_s);
    }
}

TEST_F(Registry, TimeOut)
{
    peer.setNeverAnswer(true);
    EXPECT_EQ(consulta(), 9);
    // 24 characters end inside the address, before the port, which differs from run to run.
    EXPECT_EQ(form.XMLCadastro.MotivoRetorno.left(24), u"O serviço http://127.0.0"_s);
    EXPECT_TRUE(form.XMLCadastro.MotivoRetorno.endsWith(
        u"não respondeu em 12 segundos. Tente novamente mais tarde."_s));
}

TEST_F(Registry, DialogDrivenByTheUser)
{
    execOne(u"TRUNCATE velka_fin.cep"_s);
    answer(registryReply(u"111"_s, { Cadastro {} }));
    form.runCreate();
    const ui::ModalWatch answered(TF_SEFAZ::staticMetaObject);
    bool shown = false;
    // ConsultaNovoCNPJ() below does not return while the dialog is open, so the clicks are queued
    // beforehand and run in the dialog's own event loop.
    QTimer::singleShot(0, &form, [&] {
        shown = form.isVisible();
        form.cmbUF->setCurrentText(u"SP"_s);
        // The postal-code service is not configured: the look-up reports the service's failure.
        script.answer(ui::Button::Yes);
        // The answer is queued before the click, because the question appears during it. Yes keeps
        // the dialog open for another look-up, which lets the picture be taken; No ends it.
        form.cxButton1->click();
        form.grab().save(picture(u"sefaz-consulta.png"_s));
        script.answer(ui::Button::No);
        form.cxButton1->click();
    });
    EXPECT_EQ(form.ConsultaNovoCNPJ(1, u"44555666000177"_s), 9);
    EXPECT_TRUE(shown);
    ASSERT_GE(script.messages.size(), 2);
    EXPECT_EQ(script.messages[0].text, u"Deseja efetuar nova consulta?"_s);
    EXPECT_EQ(form.LProgresso->text(),
        u"Problema de comunicação com WebService CEP. Verifique sua conexão com a Internet e "
        "tente consultar novamente."_s);
}

} // namespace
