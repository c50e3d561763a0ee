/*
 * Supplies the look-up tests with a database connection shared by a suite, a temporary
 * configuration folder for each test, and builders whose replies are checked against the schema as
 * they are made. SetUpTestSuite() opens the connection, and the SQL helpers and manager() reach it
 * through the static pointer, so they work only between it and TearDownTestSuite(). SetUp()
 * reseeds the tables and points the NF-e configuration at dir. A derived fixture calls it before
 * manager(), because the seed empties the table that manager() fills.
 */
#pragma once
// The registry look-ups against the test database and fake peers: company 1 (São Paulo) is the
// session's current company, with its e-document parameters pointing at a fake manager; the
// replies are retConsCad texts made by registryReply().

#include "routing/lookups/U_SEFAZ.h"

#include "db/Database.h"
#include "db/Query.h"
#include "tests/support/database/TestDatabase.h"
#include "tests/support/http/FakePeer.h"
#include "tests/support/http/TestCertificates.h"
#include "tests/support/http/XmlLint.h"
#include "ui/Application.h"
#include "ui/Dialogs.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

namespace sefaz_test {

using namespace Qt::StringLiterals;

// exec() cuts this text at every semicolon, so no value in it may contain one. City 7 is what
// CityFromItsCode finds by the code 3509502.
inline const char *const kSeed = R"(
TRUNCATE velka.cache_cadastro, velka_nfe.parametros, velka_fin.ocorrencia_cliente,
         velka_fin.historico_bloqueio_cliente, velka_fin.cep, velka_fin.cidade, velka_ven.pedido CASCADE;
DELETE FROM velka_fis.empresa WHERE codigo_empresa = 1;
INSERT INTO velka_fis.empresa (codigo_empresa, razao_social, cgc, uf)
    VALUES (1, 'Frigorífico São João Ltda', '11222333000181', 'SP');
INSERT INTO velka_fin.cidade (id_cidade, codigo, descricao, uf, codigo_municipio_ibge)
    VALUES (7, 7, 'CAMPINAS', 'SP', 3509502);
)";

// One infCad block.
struct Cadastro {
    // The defaults describe an enabled establishment in São Paulo. Values go into the XML
    // unescaped, so a caller writes an ampersand as its reference, as nome does.
    QString ie = u"111222333444"_s;
    QString cSit = u"1"_s;
    QString nome = u"A&amp;B Carnes Ltda"_s;
    QString xMun = u"SAO PAULO"_s;
    QString cMun = u"3550308"_s;
    QString cep = u"01310100"_s;
    bool ender = true;
    QString xml() const
    {
        QString s = u"<infCad><IE>"_s + ie + u"</IE><CNPJ>44555666000177</CNPJ><UF>SP</UF><cSit>"_s
            + cSit + u"</cSit><indCredNFe>1</indCredNFe><indCredCTe>4</indCredCTe><xNome>"_s + nome
            + u"</xNome><xFant>Casa &#211;tima</xFant><xRegApur>NORMAL</xRegApur>"
              "<CNAE>4722901</CNAE>"_s;
        if (ender)
            s += u"<ender><xLgr>Rua S&#227;o Bento</xLgr><nro>10</nro><xCpl>Sala 2</xCpl>"
                 "<xBairro>Centro</xBairro><cMun>"_s
                + cMun + u"</cMun><xMun>"_s + xMun + u"</xMun><CEP>"_s + cep + u"</CEP></ender>"_s;
        return s + u"</infCad>"_s;
    }
};

// The state's published schemas (tests/fixtures/nfe).
inline QString nfeSchema(const char *file)
{
    // VK_NFE_SCHEMAS has to be a string literal, because the compiler joins it to the slash.
    return QStringLiteral(VK_NFE_SCHEMAS "/") + QLatin1String(file);
}

// Every answer the fake registry sends is one the state's schema accepts.
inline void expectValidAnswer(const QString &reply)
{
    const fake::Validation v
        = fake::validateWithXmllint(nfeSchema("retConsCad_v2.00.xsd"), reply.toUtf8());
    EXPECT_TRUE(v.valid) << v.output.toStdString() << reply.left(400).toStdString();
}

// A consCad request inside whatever envelope carries it, checked against the state's schema.
inline void expectValidRequest(const QByteArray &body)
{
    // Cuts out the element from its start tag to its end tag. The envelope's declarations are
    // lost, so ConsCad must declare its own namespace to pass. A failed ASSERT leaves only this
    // function; the calling test goes on.
    const qsizetype from = body.indexOf("<ConsCad");
    const qsizetype to = body.indexOf("</ConsCad>");
    ASSERT_TRUE(from >= 0 && to > from) << body.toStdString();
    // sizeof counts the closing NUL: 11 for a tag of 10 characters, so the length is to - from +
    // 10.
    const fake::Validation v = fake::validateWithXmllint(nfeSchema("consCad_v2.00.xsd"),
        body.mid(from, to + qsizetype(sizeof "</ConsCad>") - 1 - from));
    EXPECT_TRUE(v.valid) << v.output.toStdString() << body.toStdString();
}

inline QString registryReply(const QString &cStat, const QList<Cadastro> &cadastros,
    const QString &xMotivo = u"Consulta cadastro com uma ocorrencia"_s)
{
    QString s = u"<retConsCad xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"2.00\">"
                "<infCons><verAplic>SP_NFE_PL009</verAplic><cStat>"_s
        + cStat + u"</cStat><xMotivo>"_s + xMotivo
        + u"</xMotivo><UF>SP</UF><CNPJ>44555666000177</CNPJ><dhCons>2026-12-15T10:00:00-03:00"
          "</dhCons><cUF>35</cUF>"_s;
    for (const Cadastro &c : cadastros)
        s += c.xml();
    s += u"</infCons></retConsCad>"_s;
    // Checked before it is returned, so tests that need a damaged reply alter the text afterwards.
    // cStat and xMotivo go in unescaped.
    expectValidAnswer(s);
    return s;
}

class SefazTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ui::ensureApplication();
        database = new db::Database(QStringLiteral("Data_Base"));
        database->params() = testdb::params();
        database->open();
    }
    static void TearDownTestSuite()
    {
        delete database;
        database = nullptr;
    }
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        exec(QString::fromUtf8(kSeed));
        execOne(u"CALL velka.pkg_velka__set_empresa(1)"_s);
        setNfeConfigFolder(dir.path());
    }
    // The folder setting outlives the test while dir disappears with it, so it must not be left
    // pointing there.
    void TearDown() override { setNfeConfigFolder({}); }

    // The company's manager parameters.
    void manager(
        const QString &host, const QString &mensageiro = u"M"_s, const QString &grupo = u"matriz"_s)
    {
        // One row at most, so a test can call this again to move the company to another address.
        execOne(u"DELETE FROM velka_nfe.parametros"_s);
        db::Query q(*database);
        q.setSql(u"INSERT INTO velka_nfe.parametros (codigo_empresa, edoc_host, edoc_porta, "
                 "edoc_grupo, edoc_usuario, edoc_senha, mensageiro, caminho_certificado, "
                 "senha_certificado) VALUES (1, :host, :porta, :grupo, 'edoc', 'S3nha:Forte', "
                 ":mensageiro, :certificado, 'pfx-senha')"_s);
        const int colon = host.lastIndexOf(u':');
        q.param(u"host"_s).setString(host.left(colon));
        q.param(u"porta"_s).setString(host.mid(colon + 1));
        q.param(u"grupo"_s).setString(grupo);
        q.param(u"mensageiro"_s).setString(mensageiro);
        q.param(u"certificado"_s).setString(dir.filePath(u"empresa.pfx"_s));
        q.execSql();
    }
    // The manager at the peer ("http://127.0.0.1:port").
    void manager(const fake::HttpPeer &peer, const QString &mensageiro = u"M"_s)
    {
        QString url = peer.url(u"/"_s).toString();
        // With the slash left on, the port would be stored as "8080/".
        url.chop(1);
        manager(url, mensageiro);
    }

    QString writeFile(const QString &name, const QByteArray &bytes)
    {
        QFile f(dir.filePath(name));
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return f.fileName();
    }

    static void exec(const QString &sql)
    {
        for (const QString &statement : sql.split(u';', Qt::SkipEmptyParts)) {
            if (statement.trimmed().isEmpty()) continue;
            execOne(statement);
        }
    }
    static void execOne(const QString &sql)
    {
        db::Query q(*database);
        q.setSql(sql);
        q.execSql();
    }
    static QString scalar(const QString &sql)
    {
        db::Query q(*database);
        q.setSql(sql);
        q.open();
        // No row and a null value both come back as an empty text.
        if (q.isEmpty() || q.field(0).isNull()) return {};
        const QVariant v = q.field(0).value();
        // Up to 15 significant digits and no trailing zeros, so a count(*) of one reads "1"
        // whatever numeric type the database returns.
        return db::isNumber(v) ? QString::number(v.toDouble(), 'g', 15) : v.toString();
    }
    static QString picture(const QString &name)
    {
        QDir().mkpath(QStringLiteral(VK_PICTURES));
        return QDir(QStringLiteral(VK_PICTURES)).filePath(name);
    }

    static inline db::Database *database = nullptr;
    QTemporaryDir dir;
    ui::DialogScript script;
};

} // namespace sefaz_test
