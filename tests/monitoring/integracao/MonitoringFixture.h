#pragma once
// The trip-monitoring form on the library as the host loads it, over the test's own database, with
// fake provider peers on 127.0.0.1 and helpers to fill the registry and read the log back.

#include "monitoring/IntegracaoRest.h"
#include "monitoring/Provedores.h"
#include "monitoring/U_IntegracaoMonitoramentoViagens.h"

#include "framework/U_Library.h"
#include "tests/support/database/TestDatabase.h"
#include "tests/support/http/FakePeer.h"
#include "tests/support/http/TestCertificates.h"
#include "ui/Application.h"
#include "ui/Dialogs.h"

#include <QFile>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;

// Readable failures.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace monitoringtest {

inline void trustTestAuthority()
{
    QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
    const QSslCertificate authority(fake::testAuthority().certificatePem);
    if (!conf.caCertificates().contains(authority)) {
        conf.addCaCertificate(authority);
        QSslConfiguration::setDefaultConfiguration(conf);
    }
}

// The integration log of a client built without the form: the lines it showed.
class TestLog : public monitoring::IntegrationLog {
public:
    QStringList linhas;

protected:
    void mostrarLinha(const QString &texto, const QColor &) override { linhas << texto; }
};

// One row of velka_mat.integracao_log, in insertion order.
struct LogRow {
    QString recurso, identificador, chave, situacao, envio, retorno, mensagemRetorno, resolve;
};

class MonitoringTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(settingsDir.isValid());
        qputenv("R40718_KP63925_SETTINGS", (settingsDir.path() + u"/lib.ini"_s).toLocal8Bit());
        ui::ensureApplication();
        trustTestAuthority();
        LibraryLoad();
        host = std::make_unique<testdb::HostConnection>();
        DBSyncImpl(host->handle());
        host->exec(u"TRUNCATE velka_mat.integracao_log, velka_mat.integracao_recurso, "
                   u"velka_mat.integracao_api, velka_ven.parametros, velka_ven.romaneio, "
                   u"velka_ven.pedido, velka_ven.item_pedido, velka_ven.produto, "
                   u"velka_ven.pedido_integracao, velka_ven.retorno_roteirizador, "
                   u"velka_ven.retorno_roteirizador_pedido, "
                   u"velka_ven.retorno_roteirizador_inconsis, velka_fin.cliente, "
                   u"velka_fin.tipo_cliente, velka_fin.local_entrega, velka_fro.equipamento, "
                   u"velka_fro.tipo_frota, velka_fro.proprietario CASCADE"_s);
        host->exec(u"INSERT INTO velka_fis.empresa (codigo_empresa, razao_social) VALUES "
                   u"(1, 'Empresa Um'), (2, 'Empresa Dois') ON CONFLICT DO NOTHING"_s);
        // The customer of the orders that tests make without caring whose they are.
        host->exec(u"INSERT INTO velka_fin.cliente (codigo_cliente, razao_social) "
                   u"VALUES (8, 'Cliente Padrão')"_s);
        form = new TF_IntegracaoMonitoramentoViagens;
        F_IntegracaoMonitoramentoViagens = form;
        form->vCodigoEmpresa = 1;
        form->tempoLimiteMs = 1500;
        startRecording();
    }
    void TearDown() override
    {
        stopRecording();
        delete form;
        monitoring::definirRelogio({});
        LibraryUnload();
        host.reset();
    }

    // The company's monitoring parameters: layout_integracao and the provider's API id, in the
    // column the provider's row names.
    void parametros(const QString &layoutIntegracao, int idApi, const QString &extra = {})
    {
        const QString column = monitoring::provedor(layoutIntegracao).colunaApi.toString();
        if (column.isEmpty()) {
            ADD_FAILURE() << "no provider has the letter " << layoutIntegracao.toStdString();
            return;
        }
        host->exec(u"INSERT INTO velka_ven.parametros (codigo_empresa, layout_integracao, %1%2) "
                   u"VALUES (1, '%3', %4%5)"_s.arg(column,
                       extra.isEmpty() ? QString() : u", "_s + extra.section(u'=', 0, 0),
                       layoutIntegracao, idApi ? QString::number(idApi) : u"NULL"_s,
                       extra.isEmpty() ? QString() : u", "_s + extra.section(u'=', 1)));
    }
    // An API of the registry with its login resource.
    void api(int id, const QUrl &base, const QString &usuario = u"usuario"_s,
        const QString &senha = u"s3nh@Secreta"_s, const QString &token = {},
        const QString &ponteiroLogin = {})
    {
        host->exec(u"INSERT INTO velka_mat.integracao_api (id_integracao_api, nome, dominio, "
                   u"usuario, senha, token, url) VALUES (%1, 'API %1', ' OPR ', %2, %3, %4, '%5')"_s
                       .arg(id)
                       .arg(lit(usuario), lit(senha), lit(token), base.toString()));
        recurso(id, u"Authenticate"_s, u"login"_s, ponteiroLogin);
    }
    void recurso(int api, const QString &nome, const QString &path, const QString &ponteiro = {})
    {
        host->exec(
            u"INSERT INTO velka_mat.integracao_recurso (id_integracao_recurso, "
            u"id_integracao_api, nome_recurso, stored_procedure, ponteiro_integracao) "
            u"VALUES (nextval('velka_mat.sq_integracao_recurso'), %1, '%2', '%3', %4)"_s.arg(api)
                .arg(nome, path, lit(ponteiro)));
    }
    static QString lit(const QString &v)
    {
        return v.isNull() ? u"NULL"_s : u"'"_s + QString(v).replace(u"'"_s, u"''"_s) + u"'"_s;
    }
    QString scalar(const QString &sql) { return testdb::psql(sql); }
    // Runs the PostgreSQL form of one of the host database's upgrade scripts
    // (hostdb/upgrade/<nome>.postgresql.sql): a provider's new column in a test of its upgrade.
    void atualizacao(const QString &nome)
    {
        QFile f(QStringLiteral(HOSTDB_UPGRADE_DIR "/") + nome + u".postgresql.sql"_s);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << f.fileName().toStdString();
        host->exec(QString::fromUtf8(f.readAll()));
    }
    // Shown again: the company's parameters are read anew.
    void reshow()
    {
        form->hide();
        form->show();
    }

    QList<LogRow> logRows()
    {
        QList<LogRow> rows;
        const QString out = testdb::psql(
            u"SELECT r.nome_recurso, l.identificador, l.chave, l.situacao, "
            u"replace(l.json_envio, E'\\n', ' '), replace(l.json_retorno, E'\\n', ' '), "
            u"replace(l.mensagem_retorno, E'\\n', ' '), l.resolve_integracao "
            u"FROM velka_mat.integracao_log l LEFT JOIN velka_mat.integracao_recurso r "
            u"ON r.id_integracao_recurso = l.id_integracao_recurso "
            u"ORDER BY l.id_integracao_log"_s);
        for (const QString &line : out.split(u'\n', Qt::SkipEmptyParts)) {
            const QStringList f = line.split(u'|');
            if (f.size() >= 8) rows << LogRow { f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7] };
        }
        return rows;
    }
    // The progress lines, without the empty line after each.
    QStringList lines() const
    {
        return form->memoRetorno->toPlainText().split(u'\n', Qt::SkipEmptyParts);
    }
    // Whether a red progress line starts with the text (and holds more than it when `more`).
    bool linhaVermelha(const QString &inicio, bool more = false) const
    {
        for (const QString &l : lines())
            if (l.startsWith(inicio) && (!more || l.size() > inicio.size())
                && colourOf(l) == TF_IntegracaoMonitoramentoViagens::clVermelho())
                return true;
        return false;
    }
    // The colour of the progress line that holds the text.
    QColor colourOf(const QString &text) const
    {
        for (QTextBlock b = form->memoRetorno->document()->begin(); b.isValid(); b = b.next())
            if (b.text() == text) return b.begin().fragment().charFormat().foreground().color();
        return {};
    }

    // With FAKE_PEER_RECORD set, the test's progress lines, log rows and messages go to the
    // record beside the requests (tests/support/http/FakePeer.h), so that a change can be shown
    // to keep them.
    static bool recording() { return !qEnvironmentVariableIsEmpty("FAKE_PEER_RECORD"); }
    void startRecording()
    {
        if (!recording()) return;
        const auto *test = ::testing::UnitTest::GetInstance()->current_test_info();
        fake::record(QByteArray("=== ") + test->test_suite_name() + '.' + test->name() + '\n');
        // Every row, also those a test deletes before it ends.
        host->exec(u"CREATE TABLE IF NOT EXISTS public.log_gravado (n bigserial, linha text); "
                   u"TRUNCATE public.log_gravado; "
                   u"CREATE OR REPLACE FUNCTION public.gravar_log() RETURNS trigger AS $$ BEGIN "
                   u"INSERT INTO public.log_gravado (linha) SELECT concat_ws('|', "
                   u"(SELECT nome_recurso FROM velka_mat.integracao_recurso "
                   u"WHERE id_integracao_recurso = NEW.id_integracao_recurso), NEW.identificador, "
                   u"NEW.chave, NEW.situacao, NEW.json_envio, NEW.json_retorno, "
                   u"NEW.mensagem_retorno, NEW.resolve_integracao); RETURN NEW; END $$ "
                   u"LANGUAGE plpgsql; "
                   u"DROP TRIGGER IF EXISTS gravar_log ON velka_mat.integracao_log; "
                   u"CREATE TRIGGER gravar_log AFTER INSERT ON velka_mat.integracao_log "
                   u"FOR EACH ROW EXECUTE FUNCTION public.gravar_log()"_s);
        QTextDocument *doc = form->memoRetorno->document();
        QObject::connect(doc, &QTextDocument::contentsChange, doc, [doc](int at, int, int added) {
            QTextCursor c(doc);
            c.setPosition(at);
            c.setPosition(at + added, QTextCursor::KeepAnchor);
            if (c.selectedText().trimmed().isEmpty()) return;
            fake::record("~ " + c.charFormat().foreground().color().name().toUtf8() + ' '
                + c.selectedText().toUtf8() + '\n');
        });
    }
    void stopRecording()
    {
        if (!recording()) return;
        fake::record(
            u"rows:\n%1\n"_s.arg(testdb::psql(u"SELECT linha FROM public.log_gravado ORDER BY n"_s))
                .toUtf8());
        for (const auto &m : script.messages)
            fake::record("message: " + m.text.toUtf8() + '\n');
    }

    QTemporaryDir settingsDir;
    std::unique_ptr<testdb::HostConnection> host;
    TF_IntegracaoMonitoramentoViagens *form = nullptr;
    ui::DialogScript script;
};

// A JSON answer of a provider's REST API.
inline fake::Reply respostaJson(int status, const QByteArray &json)
{
    return fake::Reply(status, { { "Content-Type", "application/json; charset=utf-8" } }, json);
}

} // namespace monitoringtest
