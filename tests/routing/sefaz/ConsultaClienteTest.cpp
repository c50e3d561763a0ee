// The registry check of the ticked pending orders' customers: the look-up per customer, the
// occurrence, block history and order situation written, blocked orders unticked, the list of
// outcomes; and the release of orders without the check.
#include "tests/routing/sefaz/SefazFixture.h"

#include "routing/form/U_IntegracaoPedidosRoteirizacao.h"
#include "routing/lookups/SefazRegistration.h"
#include "routing/lookups/U_ConsultaClienteSefazMultiSelecao.h"
#include "routing/lookups/U_ExpedicaoLogin.h"

#include "ui/DataGrid.h"
#include "ui/Unattended.h"

#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QSemaphore>
#include <QThread>
#include <QTimer>
#include <QUrlQuery>
#include <QWindow>
#include <QtTest/QTest>

#include <algorithm>
#include <optional>

using namespace sefaz_test;

namespace {

// The orders' registry situations ("order:situation", "-" for none) where `where` holds, as the
// database has them.
QString situacoes(const QString &where)
{
    return testdb::psql(u"SELECT string_agg(sequencial_pedido || ':' || "
                        "COALESCE(situacao_sintegra, '-'), ' ' ORDER BY sequencial_pedido) "
                        "FROM velka_ven.pedido WHERE "_s
        + where);
}

// The customers of the occurrences written, in order.
QString ocorrencias()
{
    return testdb::psql(u"SELECT string_agg(codigo_cliente::text, ' ' ORDER BY codigo_cliente) "
                        "FROM velka_fin.ocorrencia_cliente"_s);
}

class ConsultaCliente : public SefazTest {
protected:
    void SetUp() override
    {
        SefazTest::SetUp();
        exec(u"TRUNCATE velka_ven.pedido, velka_fin.cliente CASCADE;"
             "INSERT INTO velka_fin.cliente (codigo_cliente, razao_social) VALUES "
             "(501, 'Um'), (502, 'Dois'), (503, 'Tres'), (504, 'Quatro'), (505, 'Cinco'), "
             "(506, 'Seis');"
             "INSERT INTO velka_ven.pedido (sequencial_pedido, codigo_empresa, codigo_cliente, "
             "situacao, data_emissao) SELECT n, 1, 500 + (n - 1000), 'L', DATE '2026-12-01' "
             "FROM generate_series(1001, 1006) n;"_s);
        manager(peer);
        peer.setFallback([](const fake::RecordedRequest &r) {
            const QString cnpj = QUrlQuery(QString::fromUtf8(r.query))
                                     .queryItemValue(u"CNPJConsCad"_s, QUrl::FullyDecoded);
            Cadastro c;
            if (cnpj.startsWith(u"111"_s))
                return fake::Reply(200, {}, registryReply(u"111"_s, { c }).toUtf8());
            if (cnpj.startsWith(u"222"_s)) {
                c.cSit = u"0"_s;
                return fake::Reply(200, {}, registryReply(u"111"_s, { c }).toUtf8());
            }
            if (cnpj.startsWith(u"333"_s))
                return fake::Reply(200, {}, registryReply(u"259"_s, {}).toUtf8());
            return fake::Reply(500, {}, "falhou");
        });
        using T = db::FieldType;
        pedidos.createDataSet({ { u"SELECIONADO"_s, T::Integer },
            { u"SEQUENCIAL_PEDIDO"_s, T::Float }, { u"CONSULTA_SEFAZ"_s, T::Float },
            { u"CGC"_s, T::String, 18 }, { u"UF"_s, T::String, 2 },
            { u"TIPO_PESSOA"_s, T::String, 1 }, { u"CODIGO_EMPRESA"_s, T::Float },
            { u"CODIGO_CLIENTE"_s, T::Float }, { u"REPRESENTANTE"_s, T::String, 60 } });
    }
    void order(int selecionado, double pedido, double consulta, const QString &cgc,
        const QString &tipo, double cliente)
    {
        pedidos.append();
        pedidos.fieldByName(u"SELECIONADO"_s).setInteger(selecionado);
        pedidos.fieldByName(u"SEQUENCIAL_PEDIDO"_s).setFloat(pedido);
        pedidos.fieldByName(u"CONSULTA_SEFAZ"_s).setFloat(consulta);
        pedidos.fieldByName(u"CGC"_s).setString(cgc);
        pedidos.fieldByName(u"UF"_s).setString(u"SP"_s);
        pedidos.fieldByName(u"TIPO_PESSOA"_s).setString(tipo);
        pedidos.fieldByName(u"CODIGO_EMPRESA"_s).setFloat(1);
        pedidos.fieldByName(u"CODIGO_CLIENTE"_s).setFloat(cliente);
        pedidos.fieldByName(u"REPRESENTANTE"_s).setString(u"ANA"_s);
        pedidos.post();
    }
    // Runs the check as Gerar does; `rows` results close the form once listed.
    void check(TF_ConsultaClienteSefazMultiSelecao &form, int rows, const QString &png = {})
    {
        form.setPedidos(&pedidos);
        const ui::ModalWatch answered(TF_ConsultaClienteSefazMultiSelecao::staticMetaObject);
        QTimer poll;
        poll.setInterval(20);
        QObject::connect(&poll, &QTimer::timeout, &form, [&] {
            if (!form.isVisible() || form.memPedidos.recordCount() < rows) return;
            poll.stop();
            if (!png.isEmpty()) form.grab().save(picture(png));
            form.B_SairClick();
        });
        poll.start();
        form.gerenciaConsultaClienteSefaz();
    }
    QString results(TF_ConsultaClienteSefazMultiSelecao &form)
    {
        QStringList out;
        for (int r = 0; r < form.memPedidos.recordCount(); ++r)
            out << form.memPedidos.valueAt(r, 0).toString() + u'|'
                    + form.memPedidos.valueAt(r, 1).toString() + u'|'
                    + form.memPedidos.valueAt(r, 2).toString() + u'|'
                    + form.memPedidos.valueAt(r, 3).toString() + u'|'
                    + form.memPedidos.valueAt(r, 4).toString();
        return out.join(u'\n');
    }

    fake::HttpPeer peer;
    db::DataSet pedidos;
};

TEST_F(ConsultaCliente, ChecksTheTickedOrders)
{
    order(1, 1001, 1, u"11111111000111"_s, u"J"_s, 501);
    order(1, 1002, 1, u"22222222000122"_s, u"J"_s, 502);
    order(1, 1003, 1, u"33333333000133"_s, u"J"_s, 503);
    order(1, 1004, 1, u"44444444000144"_s, u"J"_s, 504);
    order(1, 1005, 2, u"12345678901"_s, u"F"_s, 505);
    order(0, 1006, 1, u"22222222000122"_s, u"J"_s, 506); // not ticked
    order(1, 1007, 0, u"22222222000122"_s, u"J"_s, 506); // no check asked
    order(1, 1008, 1, u"22222222000199"_s, u"J"_s, 506);
    TF_ConsultaClienteSefazMultiSelecao *form
        = ui::createForm(F_ConsultaClienteSefazMultiSelecao, nullptr);
    check(*form, 6, u"consulta-cliente-sefaz.png"_s);
    EXPECT_EQ(results(*form),
        u"1001|     501-ANA|HABILITADO|NÃO|Green\n1002|     502-ANA|BLOQUEADO|SIM|Red\n"
        "1003|     503-ANA|ISENTO|NÃO|Green\n1004|     504-ANA|NAO CONSULTADO|NÃO|clBlack\n"
        "1005|     505-ANA|HABILITADO|NÃO|Green\n1008|     506-ANA|BLOQUEADO|SIM|Red"_s);
    EXPECT_EQ(form->sMsg, u"502\r506"_s);
    EXPECT_EQ(form->qtdeNaoConsultado, 1);
    // Each question its own CNPJ, every one with the company's headers and credentials.
    QStringList asked;
    for (const fake::RecordedRequest &r : peer.requests())
        asked << QUrlQuery(QString::fromUtf8(r.query)).queryItemValue(u"CNPJConsCad"_s) + u':'
                + QString::fromLatin1(r.header("cnpj") + '/' + r.header("grupo") + '/'
                    + r.header("encode") + '/' + r.header("authorization"));
    const QString company = u":11222333000181/matriz/true/Basic "_s
        + QString::fromLatin1(QByteArray("edoc:S3nha:Forte").toBase64());
    EXPECT_EQ(asked.join(u' '),
        QStringList({ u"11111111000111"_s, u"22222222000122"_s, u"33333333000133"_s,
                        u"44444444000144"_s, u"22222222000199"_s })
                .join(company + u' ')
            + company);
    EXPECT_EQ(scalar(u"SELECT string_agg(sequencial_pedido || ':' || COALESCE(situacao_sintegra, "
                     "'-'), ' ' ORDER BY sequencial_pedido) FROM velka_ven.pedido"_s),
        u"1001:H 1002:B 1003:H 1004:N 1005:H 1006:-"_s);
    // The ticks: the blocked orders are no longer sent.
    QStringList ticks;
    for (pedidos.first(); !pedidos.eof(); pedidos.next())
        ticks << pedidos.fieldByName(u"SELECIONADO"_s).asString();
    EXPECT_EQ(ticks.join(u""_s), u"10111010"_s);
    const QString d = QDate::currentDate().toString(u"ddMMyyyy"_s);
    const QString expected = u"501:Consulta Automática Sefaz:Z:11111111000111"_s + d
        + u".xml | 502:Consulta Automática Sefaz:Z:22222222000122"_s + d
        + u".xml | 503:Consulta Automática Sefaz:Z:33333333000133"_s + d
        + u".xml | 504:Não foi possível efetuar a consulta na Sefaz no momento da Expedição por "
          "problemas com conexão na Internet.:Z:- | 506:Consulta Automática Sefaz:Z:22222222000199"_s
        + d + u".xml"_s;
    EXPECT_EQ(
        scalar(u"SELECT string_agg(codigo_cliente || ':' || historico || ':' || tipo_consulta "
               "|| ':' || COALESCE(nome_arquivo, '-'), ' | ' ORDER BY codigo_cliente) FROM "
               "velka_fin.ocorrencia_cliente"_s)
            .toStdString(),
        expected.toStdString());
    EXPECT_TRUE(
        scalar(u"SELECT arquivo FROM velka_fin.ocorrencia_cliente WHERE codigo_cliente = 501"_s)
            .contains(u"<cStat>111</cStat>"_s));
    EXPECT_EQ(scalar(u"SELECT string_agg(codigo_cliente || ':' || motivo || ':' || tipo || ':' || "
                     "tipo_motivo, ' ' ORDER BY codigo_cliente) FROM "
                     "velka_fin.historico_bloqueio_cliente"_s),
        u"502:NEGATIVADO - INATIVO NA SEFAZ:B:7 506:NEGATIVADO - INATIVO NA SEFAZ:B:7"_s);
    delete form;
    EXPECT_EQ(F_ConsultaClienteSefazMultiSelecao, nullptr);
}

// A day's orders (19,500, a registry look-up for every 3,900th) against a registry that takes
// its time: the window is on the screen before the first answer, and between two answers the
// user sees its bar and its "Consultando o Pedido..." line move. The registry answers each
// look-up only once the window has been looked at, however long that takes, and never in less
// than a quarter of a second: a window that shows the check four times a second shows every
// look-up of a registry that slow.
TEST_F(ConsultaCliente, TheWindowShowsTheCheckGoingFromTheFirstAnswer)
{
    constexpr int kOrders = 19500;
    constexpr int kEvery = 3900;
    for (int n = 0; n < kOrders; ++n) {
        const bool asked = n % kEvery == kEvery - 1;
        const int cliente = 501 + n / kEvery;
        order(1, 100000 + n, asked ? 1 : 0,
            u"111111110001%1"_s.arg(asked ? cliente % 100 : 0, 2, 10, QChar(u'0')), u"J"_s,
            cliente);
    }
    const QByteArray answer = registryReply(u"111"_s, { Cadastro() }).toUtf8();
    QSemaphore asked, seen;
    peer.setFallback([&](const fake::RecordedRequest &) {
        asked.release();
        QElapsedTimer took;
        took.start();
        seen.tryAcquire(1, 30000);
        QThread::msleep(std::max<qint64>(0, 255 - took.elapsed()));
        return fake::Reply(200, {}, answer);
    });
    struct Seen {
        bool exposed;
        int bar;
        QString line;
        QImage picture;
    };
    QList<Seen> looks;
    TF_ConsultaClienteSefazMultiSelecao *form
        = ui::createForm(F_ConsultaClienteSefazMultiSelecao, nullptr);
    QTimer look;
    look.setInterval(2);
    QObject::connect(&look, &QTimer::timeout, [&] {
        if (!asked.tryAcquire()) return;
        QWindow *window = form->windowHandle();
        const bool exposed = window && window->isExposed();
        looks.append(Seen { exposed, form->barraProgressoConsulta->value(),
            form->lblConsultandoPedido->text(),
            exposed ? form->screen()->grabWindow(form->winId()).toImage() : QImage() });
        seen.release();
    });
    look.start();
    check(*form, kOrders / kEvery);
    look.stop();
    ASSERT_EQ(looks.size(), kOrders / kEvery);
    for (qsizetype i = 0; i < looks.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(looks[i].exposed);
        EXPECT_EQ(looks[i].bar, (i + 1) * kEvery);
        EXPECT_EQ(
            looks[i].line, u"Consultando o Pedido... %1"_s.arg(100000 + (i + 1) * kEvery - 1));
        if (i > 0 && looks[i].exposed && looks[i - 1].exposed) {
            EXPECT_NE(looks[i].picture, looks[i - 1].picture);
        }
    }
    EXPECT_EQ(form->barraProgressoConsulta->maximum(), kOrders);
    EXPECT_EQ(scalar(u"SELECT count(*) FROM velka_fin.ocorrencia_cliente"_s), u"5"_s);
    delete form;
}

// Gerar's check of a day's orders (19,500, every one asked) against a registry that takes its
// time, closed by the user in each of the window's ways while the third look-up is on its way:
// the walk stops before its next order, its window goes once it has, the peer is asked nothing
// more, the outcomes so far stay written, and Gerar says that nothing was sent and stops.
TEST_F(ConsultaCliente, ClosingTheWindowStopsTheCheckAndGerarSendsNothing)
{
    registerSefaz();
    const QByteArray answer = registryReply(u"111"_s, { Cadastro() }).toUtf8();
    peer.setFallback([&](const fake::RecordedRequest &) {
        QThread::msleep(30);
        return fake::Reply(200, {}, answer);
    });
    using Window = TF_ConsultaClienteSefazMultiSelecao;
    struct Case {
        const char *label;
        std::function<void(Window &)> close;
        int asked = 3; // orders asked before the window is closed
    };
    const Case cases[] = {
        { "Sair", [](Window &w) { QTest::mouseClick(w.B_Sair, Qt::LeftButton); } },
        { "Esc",
            [](Window &w) {
                w.activateWindow();
                ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
                QTest::keyClick(&w, Qt::Key_Escape);
            } },
        // What the window manager's close button asks of the window.
        { "close button", [](Window &w) { EXPECT_FALSE(w.close()); } },
        // Closed as it comes to the screen, before its first order: nothing runs after it.
        { "closed before it begins", [](Window &w) { w.close(); }, 0 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        peer.clearRequests();
        execOne(u"DELETE FROM velka.cache_cadastro"_s); // every customer asked again
        const auto written
            = [before = scalar(u"SELECT count(*) FROM velka_fin.ocorrencia_cliente"_s).toInt()] {
                  return scalar(u"SELECT count(*) FROM velka_fin.ocorrencia_cliente"_s).toInt()
                      - before;
              };
        script.messages.clear();
        TF_IntegracaoPedidosRoteirizacao planning;
        planning.Q_Pedidos->setSql(
            u"SELECT 1 SELECIONADO, n SEQUENCIAL_PEDIDO, 1 CONSULTA_SEFAZ, "
            "'111' || lpad(n::text, 11, '0') CGC, 'SP' UF, 'J' TIPO_PESSOA, 1 CODIGO_EMPRESA, "
            "501 CODIGO_CLIENTE, 'ANA' REPRESENTANTE FROM generate_series(100001, 119500) n"_s);
        planning.Q_Pedidos->open();
        const ui::ModalWatch answered(Window::staticMetaObject);
        bool closed = false;
        QTimer poll;
        poll.setInterval(5);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            Window *w = F_ConsultaClienteSefazMultiSelecao;
            if (closed || !w) return;
            // A check that ended by itself (it must not) leaves its window for the test to close.
            if (!w->stepRunning() && w->memPedidos.recordCount() > 0) w->close();
            if (c.asked == 0 ? !w->isVisible() || w->stepRunning()
                             : peer.requests().size() < c.asked)
                return;
            closed = true;
            c.close(*F_ConsultaClienteSefazMultiSelecao);
            // The window stays until the walk has stopped.
            if (c.asked > 0) {
                EXPECT_TRUE(F_ConsultaClienteSefazMultiSelecao->isVisible());
            }
        });
        poll.start();
        bool aborted = false;
        try {
            routing::hooks().registryCheck(planning);
        } catch (const ui::Abort &) {
            aborted = true;
        }
        poll.stop();
        EXPECT_TRUE(closed);
        EXPECT_TRUE(aborted);
        EXPECT_EQ(F_ConsultaClienteSefazMultiSelecao, nullptr);
        ASSERT_EQ(script.messages.size(), 1);
        EXPECT_TRUE(script.messages[0].text.contains(
            u"interrompida: nenhum arquivo foi gerado e nenhum pedido foi enviado"_s))
            << script.messages[0].text.toStdString();
        EXPECT_EQ(peer.requests().size(), c.asked);
        EXPECT_EQ(written(), c.asked);
        QTest::qWait(2000);
        EXPECT_EQ(peer.requests().size(), c.asked);
        EXPECT_EQ(written(), c.asked);
    }
    routing::hooks().registryCheck = {};
}

TEST_F(ConsultaCliente, ABlockIsWrittenWholeInsideTheHostsTransaction)
{
    // The host holds a transaction with a row of its own (customer 999). A blocked customer's
    // occurrence, block history and order situation go in together: here the block history is
    // refused, and neither the occurrence nor the situation stay. The host's row stays the
    // host's to commit.
    execOne(u"CREATE OR REPLACE FUNCTION velka_fin.falha_teste() RETURNS trigger LANGUAGE "
            "plpgsql AS $$ BEGIN RAISE EXCEPTION 'block broke'; END $$"_s);
    exec(u"CREATE TRIGGER falha_teste BEFORE INSERT ON velka_fin.historico_bloqueio_cliente "
         "FOR EACH ROW EXECUTE FUNCTION velka_fin.falha_teste()"_s);
    order(1, 1001, 1, u"11111111000111"_s, u"J"_s, 501);
    order(1, 1002, 1, u"22222222000122"_s, u"J"_s, 502);
    TF_ConsultaClienteSefazMultiSelecao *form
        = ui::createForm(F_ConsultaClienteSefazMultiSelecao, nullptr);
    {
        testdb::OwnerTransaction owner(database->handle(),
            u"INSERT INTO velka_fin.cliente (codigo_cliente, razao_social) VALUES (999, 'Dono')"_s);
        check(*form, 2);
        EXPECT_TRUE(database->inTransaction());
        EXPECT_EQ(testdb::psql(u"SELECT count(*) FROM velka_fin.cliente WHERE codigo_cliente = "
                               "999"_s),
            u"0"_s);
        owner.commit();
    }
    exec(u"DROP TRIGGER falha_teste ON velka_fin.historico_bloqueio_cliente"_s);
    EXPECT_EQ(testdb::psql(u"SELECT count(*) FROM velka_fin.cliente WHERE codigo_cliente = 999"_s),
        u"1"_s);
    EXPECT_EQ(results(*form),
        u"1001|     501-ANA|HABILITADO|NÃO|Green\n"
        "1002|     502-ANA|***ERRO NA CONSULTA A SEFAZ***|NÃO|Red"_s);
    EXPECT_EQ(situacoes(u"sequencial_pedido IN (1001, 1002)"_s), u"1001:H 1002:-"_s);
    EXPECT_EQ(ocorrencias(), u"501"_s);
    delete form;
}

// What one check keeps from order to order (the company's parameters, the session user, the
// prepared statements) serves every order as a fresh read would: a customer asked twice is
// answered the second time from the row the check cached, each occurrence has a number of its
// own, the cache's rows of three days ago go; and the next check reads the company again.
TEST_F(ConsultaCliente, OneCheckKeepsItsCompanyAndStatementsForItsOrdersOnly)
{
    execOne(u"INSERT INTO velka.cache_cadastro (cnpj, uf, xml, data) VALUES "
            "('99999999000199', 'SP', 'x', LOCALTIMESTAMP(0) - interval '3 days')"_s);
    order(1, 1001, 1, u"11111111000111"_s, u"J"_s, 501);
    order(1, 1002, 1, u"22222222000122"_s, u"J"_s, 502);
    order(1, 1003, 1, u"11111111000111"_s, u"J"_s, 503);
    TF_ConsultaClienteSefazMultiSelecao *form
        = ui::createForm(F_ConsultaClienteSefazMultiSelecao, nullptr);
    check(*form, 3);
    EXPECT_EQ(results(*form),
        u"1001|     501-ANA|HABILITADO|NÃO|Green\n1002|     502-ANA|BLOQUEADO|SIM|Red\n"
        "1003|     503-ANA|HABILITADO|NÃO|Green"_s);
    EXPECT_EQ(peer.requests().size(), 2);
    EXPECT_EQ(scalar(u"SELECT string_agg(cnpj, ' ' ORDER BY cnpj) FROM velka.cache_cadastro"_s),
        u"11111111000111 22222222000122"_s);
    EXPECT_EQ(scalar(u"SELECT count(DISTINCT sequencial_ocorrencia_cliente) || ':' || "
                     "count(*) FILTER (WHERE usuario = session_user) FROM "
                     "velka_fin.ocorrencia_cliente"_s),
        u"3:3"_s);
    EXPECT_EQ(scalar(u"SELECT count(*) FILTER (WHERE usuario = session_user) FROM "
                     "velka_fin.historico_bloqueio_cliente WHERE codigo_cliente = 502"_s),
        u"1"_s);
    delete form;

    execOne(u"DELETE FROM velka_nfe.parametros"_s);
    execOne(u"DELETE FROM velka_fin.ocorrencia_cliente"_s);
    pedidos.first();
    pedidos.next(); // the blocked order, ticked again
    pedidos.edit();
    pedidos.fieldByName(u"SELECIONADO"_s).setInteger(1);
    pedidos.post();
    form = ui::createForm(F_ConsultaClienteSefazMultiSelecao, nullptr);
    check(*form, 3);
    EXPECT_EQ(results(*form),
        u"1001|     501-ANA|NAO CONSULTADO|NÃO|clBlack\n1002|     502-ANA|NAO CONSULTADO|NÃO|"
        "clBlack\n1003|     503-ANA|NAO CONSULTADO|NÃO|clBlack"_s);
    EXPECT_EQ(peer.requests().size(), 2);
    EXPECT_EQ(scalar(u"SELECT count(*) FROM velka_fin.ocorrencia_cliente"_s), u"3"_s);
    delete form;
}

// The cache only saves a question: a reply it refuses (here a column too narrow for it) costs
// every order nothing of its outcome, in auto-commit and inside a transaction of the host's. The
// customer asked again is asked the registry again, and the cache's earlier row stays.
TEST_F(ConsultaCliente, ARefusedCacheWriteLeavesEveryOrdersOutcome)
{
    for (const bool hostTransaction : { false, true }) {
        SCOPED_TRACE(hostTransaction ? "inside the host's transaction" : "auto-commit");
        exec(u"DELETE FROM velka.cache_cadastro; DELETE FROM velka_fin.ocorrencia_cliente;"
             "DELETE FROM velka_fin.historico_bloqueio_cliente;"
             "UPDATE velka_ven.pedido SET situacao_sintegra = NULL;"
             "INSERT INTO velka.cache_cadastro (cnpj, uf, xml, data) VALUES "
             "('11111111000111', 'SP', 'x', LOCALTIMESTAMP(0) - interval '30 hours');"
             "ALTER TABLE velka.cache_cadastro ALTER COLUMN xml TYPE varchar(20)"_s);
        peer.clearRequests();
        const QList<db::FieldDef> defs = pedidos.fieldDefs();
        pedidos.close();
        pedidos.createDataSet(defs);
        order(1, 1001, 1, u"11111111000111"_s, u"J"_s, 501);
        order(1, 1002, 1, u"22222222000122"_s, u"J"_s, 502);
        order(1, 1003, 1, u"11111111000111"_s, u"J"_s, 503);
        TF_ConsultaClienteSefazMultiSelecao *form
            = ui::createForm(F_ConsultaClienteSefazMultiSelecao, nullptr);
        std::optional<testdb::OwnerTransaction> owner;
        if (hostTransaction)
            owner.emplace(database->handle(),
                u"INSERT INTO velka_fin.cliente (codigo_cliente, razao_social) VALUES (999, "
                "'Dono')"_s);
        check(*form, 3);
        if (owner) owner->commit();
        exec(u"ALTER TABLE velka.cache_cadastro ALTER COLUMN xml TYPE varchar(4000)"_s);
        EXPECT_EQ(results(*form),
            u"1001|     501-ANA|HABILITADO|NÃO|Green\n1002|     502-ANA|BLOQUEADO|SIM|Red\n"
            "1003|     503-ANA|HABILITADO|NÃO|Green"_s);
        EXPECT_EQ(peer.requests().size(), 3);
        EXPECT_EQ(situacoes(u"sequencial_pedido <= 1003"_s), u"1001:H 1002:B 1003:H"_s);
        EXPECT_EQ(ocorrencias(), u"501 502 503"_s);
        EXPECT_EQ(testdb::psql(u"SELECT string_agg(codigo_cliente::text, ' ') FROM "
                               "velka_fin.historico_bloqueio_cliente"_s),
            u"502"_s);
        EXPECT_EQ(testdb::psql(u"SELECT string_agg(cnpj || ':' || xml, ' ') FROM "
                               "velka.cache_cadastro"_s),
            u"11111111000111:x"_s);
        delete form;
    }
}

TEST_F(ConsultaCliente, NothingToCheck)
{
    order(1, 1001, 0, u"11111111000111"_s, u"J"_s, 501);
    order(0, 1002, 1, u"22222222000122"_s, u"J"_s, 502);
    TF_ConsultaClienteSefazMultiSelecao *form
        = ui::createForm(F_ConsultaClienteSefazMultiSelecao, nullptr);
    form->bloqueado = true;
    form->qtdeNaoConsultado = 5;
    form->setPedidos(&pedidos);
    form->gerenciaConsultaClienteSefaz();
    EXPECT_FALSE(form->isVisible());
    EXPECT_FALSE(form->bloqueado);
    EXPECT_EQ(form->qtdeNaoConsultado, 0);
    EXPECT_TRUE(peer.requests().isEmpty());
    EXPECT_EQ(scalar(u"SELECT count(*) FROM velka_fin.ocorrencia_cliente"_s), u"0"_s);
    delete form;
}

TEST_F(ConsultaCliente, ReleaseWithoutCheckNeedsTheRight)
{
    exec(u"DELETE FROM velka_rh.funcionario WHERE codigo_funcionario = 90"_s);
    TF_ConsultaClienteSefazMultiSelecao *form
        = ui::createForm(F_ConsultaClienteSefazMultiSelecao, nullptr);
    bool aborted = false;
    try {
        form->validarPedidosSemConsulta();
    } catch (const ui::Abort &) {
        aborted = true;
    }
    EXPECT_TRUE(aborted);
    ASSERT_EQ(script.messages.size(), 1);
    EXPECT_EQ(script.messages[0].text, u"Usuário sem permissão para Liberar Romaneio"_s);

    exec(u"INSERT INTO velka_rh.funcionario (codigo_funcionario, nome, username, "
         "libera_pedido_sem_sintegra) VALUES (90, 'Supervisor', session_user, 1)"_s);
    const ui::ModalWatch answered(TF_ExpedicaoLogin::staticMetaObject);
    QTimer::singleShot(0, [] {
        ASSERT_NE(F_ExpedicaoLogin, nullptr);
        F_ExpedicaoLogin->B_CancelaClick();
    });
    EXPECT_FALSE(form->validarPedidosSemConsulta());
    EXPECT_EQ(F_ExpedicaoLogin, nullptr);
    exec(u"DELETE FROM velka_rh.funcionario WHERE codigo_funcionario = 90"_s);
    delete form;
}

} // namespace
