// The host is an actor too: it calls the library's exports whenever its user asks, from its own
// window, also while a step of the library runs. Each call is made as the host's window would make
// it (a timer of a window that is not the library's, in a pass of the step's event loop), during
// each kind of step; afterwards no step ran inside another, the step's files and bookkeeping are
// those of an undisturbed run and no form is left refused. And the trip-monitoring form of a
// hand-off closes once its operation has ended, whatever the user did during it, and the route form
// takes the next click.
#include "tests/routing/form/OpenForm.h"

#include "monitoring/U_IntegracaoMonitoramentoViagens.h"
#include "routing/form/CargaInicialPage.h"
#include "ui/Application.h"

#include "tests/support/UserInput.h"
#include "tests/support/http/FakePeer.h"

#include <QComboBox>
#include <QDate>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTextEdit>
#include <QThread>

#include <functional>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

using testsupport::whenModal;

// The orders a planner's order file holds (the generic layout: the order after the customer).
QList<int> ordersIn(const QString &path)
{
    QList<int> orders;
    const QByteArray bytes = routingtest::readBytes(path);
    for (const QByteArray &line : bytes.split('\n'))
        if (line.size() > 30) orders << line.mid(15, 15).trimmed().toInt();
    return orders;
}

class HostCalls : public routingtest::RoutePlanningForm {
protected:
    // Company 4 monitors its trips with a slow provider (Ravex) on `peer`; put back when the
    // returned guard goes.
    auto slowRavex(fake::HttpPeer &peer)
    {
        peer.route("POST", "/login", [](const fake::RecordedRequest &) {
            QThread::msleep(300);
            return fake::Reply(200, { { "Content-Type", "application/json" } },
                R"({"access_token":"tk-0123456789"})");
        });
        // Slow too: a token the provider gave before is used again without a login.
        peer.route("GET", "/rotas", [](const fake::RecordedRequest &) {
            QThread::msleep(200);
            return fake::Reply(
                200, { { "Content-Type", "application/json" } }, R"({"success":true,"data":[]})");
        });
        QString base = peer.url(u"/"_s).toString();
        base.chop(1);
        host->exec(u"INSERT INTO velka_mat.integracao_api (id_integracao_api, nome, dominio, "
                   u"usuario, senha, url) VALUES (64, 'Ravex', ' OPR ', 'usuario', 's3nha', "
                   u"'%1/')"_s.arg(base));
        host->exec(u"INSERT INTO velka_mat.integracao_recurso (id_integracao_recurso, "
                   u"id_integracao_api, nome_recurso, stored_procedure, ponteiro_integracao) "
                   u"VALUES (6401, 64, 'Authenticate', 'login', NULL), "
                   u"(6402, 64, 'obterRotas', 'rotas?', '01/12/2026 00:00:00')"_s);
        host->exec(u"UPDATE velka_ven.parametros SET layout_integracao = 'X', id_api_ravex = 64 "
                   u"WHERE codigo_empresa = 4"_s);
        return qScopeGuard([this] {
            host->exec(u"UPDATE velka_ven.parametros SET layout_integracao = NULL, id_api_ravex = "
                       u"NULL WHERE codigo_empresa = 4"_s);
            host->exec(u"DELETE FROM velka_mat.integracao_log"_s);
            host->exec(u"DELETE FROM velka_mat.integracao_recurso WHERE id_integracao_api = 64"_s);
            host->exec(u"DELETE FROM velka_mat.integracao_api WHERE id_integracao_api = 64"_s);
            host->exec(u"DELETE FROM velka_ven.cliente_integracao"_s);
        });
    }
    // The route form opened again through the exports, after a LibExit.
    void reopen()
    {
        LibraryUnload();
        registerRouting();
        LibraryLoad();
        DBSyncImpl(host->handle());
        ExFIntegracaoPedidosRoteirizacaoImpl(false);
        form = F_IntegracaoPedidosRoteirizacao;
        ASSERT_TRUE(form);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
    }
    // What the route form's bookkeeping says against the files published: every order of an
    // order file has its row under that file's name, and every row made names a file that holds
    // its order.
    QStringList bookkeepingFaults() const
    {
        QStringList faults;
        QDir folder(exportDir.path());
        for (const QString &f : folder.entryList({ u"PED*"_s }, QDir::Files))
            for (int order : ordersIn(folder.filePath(f))) {
                const QString named = host->scalar(u"SELECT string_agg(nome_arquivo, ',') FROM "
                                                   u"velka_ven.pedido_integracao WHERE "
                                                   u"sequencial_pedido = %1"_s.arg(order));
                if (!named.split(u',').contains(f))
                    faults << u"order %1 of %2 is recorded under %3"_s.arg(order).arg(f, named);
            }
        const QStringList rows
            = host->scalar(u"SELECT string_agg(sequencial_pedido || ' ' || "
                           u"nome_arquivo, ',') FROM velka_ven.pedido_integracao "
                           u"WHERE id_pedido_integracao > 3"_s)
                  .split(u',', Qt::SkipEmptyParts);
        for (const QString &row : rows) {
            const QStringList parts = row.split(u' ');
            if (!ordersIn(folder.filePath(parts.value(1))).contains(parts.value(0).toInt()))
                faults << u"the row of order %1 names %2, which does not hold it"_s.arg(
                    parts.value(0), parts.value(1));
        }
        return faults;
    }
};

// The host's call, made from its own window during each kind of step: the form's export, modal and
// modeless (and what the user then does in the form it opened: Localizar, a tick, Gerar), DBSync
// and LibExit. The first three are refused with the running step's text, which the host shows its
// user; LibExit waits until the step has ended (a stoppable step is asked to stop).
TEST_F(HostCalls, EachExportDuringEachStepIsRefusedOrWaits)
{
    using namespace testsupport;
    constexpr int kOrders = 10000;
    host->exec(u"INSERT INTO velka_ven.pedido (sequencial_pedido, codigo_empresa, "
               u"codigo_cliente, sequencial_categoria_pedido, codigo_representante, "
               u"data_emissao, fechado, situacao) SELECT n, 1, 501, 1, 1, current_date - 5, "
               u"1, 'L' FROM generate_series(300001, %1) n"_s.arg(300000 + kOrders));
    host->exec(
        u"INSERT INTO velka_ven.item_pedido (sequencial_pedido, "
        u"sequencial_item_pedido, codigo_produto, quantidade, valor_unitario) "
        u"SELECT n, 1, 1, 10, 2.5 FROM generate_series(300001, %1) n"_s.arg(300000 + kOrders));
    // The Roadnet company's orders of a 3,000-line return, 50 to a route.
    host->exec(u"INSERT INTO velka_ven.pedido (sequencial_pedido, codigo_empresa, codigo_cliente, "
               u"sequencial_categoria_pedido, codigo_representante, data_emissao, fechado, "
               u"situacao) SELECT n, 5, 501, 1, 1, current_date - 5, 1, 'L' "
               u"FROM generate_series(500001, 503000) n"_s);
    host->exec(u"ANALYZE velka_ven.pedido"_s);
    host->exec(u"ANALYZE velka_ven.item_pedido"_s);
    QTemporaryDir returns, cargaDir;
    const QString retorno = returns.filePath(u"rotas.txt"_s);
    {
        QFile f(retorno);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        const QString day = QDate::currentDate().toString(u"yyyy-MM-dd"_s);
        for (int n = 0; n < 3000; ++n)
            f.write(u"ABC-1234;12,5;%1;%2;%3;%4\r\n"_s.arg(n % 50 + 1)
                        .arg(day)
                        .arg(500001 + n)
                        .arg(n / 50 + 1)
                        .toLatin1());
    }
    fake::HttpPeer peer;
    const auto restore = slowRavex(peer);
    const QString confirma = u"Confirma a geração dos Arquivos de Roteirização de Remessa para os "
                             u"pedidos selecionados?"_s;
    // The host's own window, which is none of the library's.
    QWidget hostWindow;
    hostWindow.show();

    std::unique_ptr<TF_IntegracaoMonitoramentoViagens> monitor;
    QPointer<ui::Form> checkWindow;
    struct Step {
        const char *label;
        int company;
        QString busy;
        std::function<void()> prepare; // before the step: the page, the ticks
        std::function<void()> run;
        std::function<bool()> under;     // the step's loop is running: the host may call now
        std::function<void(bool)> check; // what it left; true when it was stopped
        bool stops = false;              // LibExit stops it (a stoppable step)
    };
    const auto onPage = [&](QWidget *page) {
        form->pgPrincipal->setCurrentWidget(form->tabPedidos);
        if (form->pgPedidos->currentWidget() != page) showPage(page);
    };
    // The list read again: the orders the last row sent are pending again.
    const auto listed = [&](QWidget *page) {
        form->pgPrincipal->setCurrentWidget(form->tabPedidos);
        showPage(page);
    };
    const auto gerarRecorded = [&](bool stopped) {
        EXPECT_EQ(bookkeepingFaults(), QStringList());
        EXPECT_EQ(host->scalar(u"SELECT count(*) FROM velka_ven.pedido_integracao WHERE "
                               u"id_pedido_integracao > 3 AND sequencial_pedido = 1001"_s),
            stopped ? u"0"_s : u"1"_s);
        EXPECT_EQ(host->scalar(u"SELECT count(*) FROM velka_ven.pedido_integracao WHERE "
                               u"id_pedido_integracao > 3 AND sequencial_pedido <> 1001"_s),
            u"0"_s);
        EXPECT_EQ(texts().count(u"Arquivo gerado com sucesso!"_s), stopped ? 0 : 1)
            << texts().join(u'\n').toStdString();
    };
    const Step steps[] = {
        { "Localizar of 10,000 orders", 1, u"Aguarde: os pedidos estão sendo localizados."_s,
            [&] { onPage(form->tabPedidoPendente); }, [&] { click(form->B_Localizar); },
            [] { return ui::Step::anyRunning(); },
            [&](bool) {
                if (form) {
                    EXPECT_EQ(shown(form->cxGridPendentesDBTV).size(), kOrders + 5);
                }
                EXPECT_TRUE(exported().isEmpty());
            } },
        { "Gerar after \"Sim\"", 1, u"Aguarde: a geração está em andamento."_s,
            [&] {
                listed(form->tabPedidoPendente);
                tick(form->cxGridPendentesDBTV, 1001);
                script.answer(ui::Button::Yes);
            },
            [&] { click(form->B_Gerar); },
            [&] { return ui::Step::anyRunning() && texts().contains(confirma); }, gerarRecorded },
        { "Processar Retorno of a 3,000-line return", 5,
            u"Aguarde: o retorno está sendo processado."_s,
            [&] {
                onPage(form->tabPedidoPendente);
                script.answer(ui::Button::Yes);
                script.answerFile(retorno);
            },
            [&] { click(form->B_ProcessarRetorno); }, [] { return ui::Step::anyRunning(); },
            [&](bool) {
                EXPECT_EQ(
                    host->scalar(u"SELECT count(*) FROM velka_ven.retorno_roteirizador"_s), u"1"_s);
                EXPECT_EQ(host->scalar(u"SELECT count(*) || ' ' || count(DISTINCT "
                                       u"sequencial_romaneio) FROM velka_ven.pedido WHERE "
                                       u"sequencial_pedido BETWEEN 500001 AND 503000 AND "
                                       u"sequencial_romaneio IS NOT NULL"_s),
                    u"3000 60"_s);
                EXPECT_TRUE(exported().isEmpty());
            } },
        { "a Carga Inicial step (the customers' load)", 2,
            u"Aguarde: a carga inicial está em andamento."_s,
            [&] {
                form->pgPrincipal->setCurrentWidget(form->tbCargaInicial);
                form->cargaInicial->pgCargaInicial->setCurrentWidget(
                    form->cargaInicial->tbCargaClientes);
            },
            [&] { click(form->cargaInicial->SpeedButton2); }, [] { return ui::Step::anyRunning(); },
            [&](bool) {
                QDir folder(cargaDir.path());
                const QStringList files = folder.entryList(QDir::Files);
                EXPECT_EQ(files.size(), 1) << files.join(u' ').toStdString();
                EXPECT_EQ(texts().count(u"Arquivo gerado com sucesso!"_s), 1)
                    << texts().join(u'\n').toStdString();
                for (const QString &f : files)
                    folder.remove(f);
            } },
        { "a monitoring operation against a slow peer", 4,
            u"Aguarde: a operação \"Processa Retorno\" está em andamento."_s,
            [&] {
                onPage(form->tabPedidoPendente);
                monitor = std::make_unique<TF_IntegracaoMonitoramentoViagens>();
                monitor->vCodigoEmpresa = 4;
                monitor->tempoLimiteMs = 5000;
                monitor->show();
                peer.clearRequests();
            },
            [&] { monitor->btnProcessaRetornoClick(); }, [] { return ui::Step::anyRunning(); },
            [&](bool) {
                EXPECT_TRUE(monitor->memoRetorno->toPlainText().contains(
                    u"Nenhuma Roteirização Disponível..."_s))
                    << monitor->memoRetorno->toPlainText().toStdString();
                QList<QByteArray> asked;
                for (const fake::RecordedRequest &r : peer.requests())
                    asked << r.method + ' ' + r.path;
                asked.removeOne("POST /login"); // the token may still be the last row's
                EXPECT_EQ(asked, (QList<QByteArray> { "GET /rotas" }));
            } },
        { "the registry check's window", 1, u"Aguarde: a geração está em andamento."_s,
            [&] {
                listed(form->tabPedidoPendente);
                tick(form->cxGridPendentesDBTV, 1001);
                // Stands in for the check window: works in pieces with the event loop running,
                // as the registry check does, and stops before its next piece once asked.
                routing::hooks().registryCheck = [&](TF_IntegracaoPedidosRoteirizacao &f) {
                    ui::Form window(&f);
                    window.setWindowFlags(Qt::Dialog);
                    window.setWindowModality(Qt::ApplicationModal);
                    window.resize(320, 120);
                    window.show();
                    checkWindow = &window;
                    bool stopped = false;
                    {
                        const ui::Step step(&window, {}, ui::Step::StopsOnClose);
                        for (int piece = 0; piece < 20 && !step.stopRequested(); ++piece) {
                            ui::processMessages();
                            QThread::msleep(2);
                        }
                        stopped = step.stopRequested();
                    }
                    if (stopped) ui::silentAbort();
                };
                script.answer(ui::Button::Yes);
            },
            [&] { click(form->B_Gerar); }, [&] { return checkWindow && checkWindow->isVisible(); },
            gerarRecorded, true },
    };
    enum class Call { ModalExport, ModelessExport, DBSync, LibExit };
    struct HostCall {
        const char *label;
        Call call;
    };
    const HostCall calls[] = {
        { "the modal export, then Localizar, a tick and Gerar in its form", Call::ModalExport },
        { "the modeless export, then the same", Call::ModelessExport },
        { "DBSync", Call::DBSync },
        { "LibExit", Call::LibExit },
    };
    // What the host's user does in a form the export opened: Localizar, a tick and Gerar.
    const auto workIn = [&](TF_IntegracaoPedidosRoteirizacao *b) {
        b->cmbEmpresa->setCurrentIndex(b->cmbEmpresa->findData(1));
        click(b->B_Localizar);
        if (shown(b->cxGridPendentesDBTV).contains(1005)) tick(b->cxGridPendentesDBTV, 1005);
        script.answer(ui::Button::Yes);
        click(b->B_Gerar);
    };
    for (const Step &step : steps)
        for (const HostCall &call : calls) {
            SCOPED_TRACE(std::string(step.label) + ", " + call.label);
            host->exec(u"DELETE FROM velka_ven.pedido_integracao WHERE id_pedido_integracao > 3; "
                       u"DELETE FROM velka.clausula_in; "
                       u"DELETE FROM velka_ven.retorno_roteirizador_pedido; "
                       u"DELETE FROM velka_ven.retorno_roteirizador_inconsis; "
                       u"DELETE FROM velka_ven.retorno_roteirizador; "
                       u"UPDATE velka_ven.pedido SET sequencial_romaneio = NULL WHERE "
                       u"sequencial_romaneio IS NOT NULL AND sequencial_pedido >= 500001; "
                       u"DELETE FROM velka_ven.romaneio"_s);
            for (const QString &f : exported())
                QFile::remove(QDir(exportDir.path()).filePath(f));
            useExportFolder(1, exportDir.path());
            useExportFolder(5, exportDir.path());
            useExportFolder(2, cargaDir.path());
            routing::hooks().registryCheck = nullptr;
            checkWindow = nullptr;
            chooseCompany(step.company); // its parameters read again: the export folder
            step.prepare();
            script.messages.clear();
            int opened = 0;
            QString refused;
            bool called = false;
            QPointer<TF_IntegracaoPedidosRoteirizacao> alive = form;
            QList<QPointer<TF_IntegracaoPedidosRoteirizacao>> others;
            const QPointer<QTimer> answer = whenModal<TF_IntegracaoPedidosRoteirizacao>(
                [&](TF_IntegracaoPedidosRoteirizacao *b) {
                    ++opened;
                    workIn(b);
                    b->close();
                });
            QTimer during(&hostWindow);
            during.setInterval(0);
            QObject::connect(&during, &QTimer::timeout, [&] {
                if (called || !step.under()) return;
                called = true;
                during.stop();
                try {
                    switch (call.call) {
                    case Call::ModalExport:
                        ExFIntegracaoPedidosRoteirizacaoImpl(true);
                        break;
                    case Call::ModelessExport: {
                        ExFIntegracaoPedidosRoteirizacaoImpl(false);
                        TF_IntegracaoPedidosRoteirizacao *b = F_IntegracaoPedidosRoteirizacao;
                        F_IntegracaoPedidosRoteirizacao = alive;
                        if (b && b != alive) {
                            ++opened;
                            others << b;
                            workIn(b);
                        }
                        break;
                    }
                    case Call::DBSync:
                        DBSyncImpl(host->handle());
                        break;
                    case Call::LibExit:
                        LibExitImpl();
                        // Deferred: nothing is freed under the step.
                        EXPECT_TRUE(alive);
                        break;
                    }
                } catch (const std::exception &e) {
                    refused = QString::fromUtf8(e.what());
                }
            });
            during.start();
            step.run();
            EXPECT_TRUE(QTest::qWaitFor([] { return !ui::Step::anyRunning(); }));
            QCoreApplication::processEvents();
            delete answer.data();
            form = alive.data();
            EXPECT_TRUE(called);
            EXPECT_EQ(opened, 0) << "a form of the host's opened under the step";
            if (call.call == Call::LibExit) {
                EXPECT_EQ(refused, QString());
                EXPECT_TRUE(alive.isNull()) << "LibExit ran once the step had ended";
            } else {
                EXPECT_EQ(refused, step.busy);
            }
            step.check(call.call == Call::LibExit && step.stops);
            for (const auto &b : others)
                if (b) b->close();
            // No form is left refused: each takes input again, and says nothing.
            for (ui::Form *f : std::initializer_list<ui::Form *> { alive.data(), monitor.get() }) {
                if (!f) continue;
                EXPECT_FALSE(f->held());
                EXPECT_FALSE(f->refusalShown());
                EXPECT_FALSE(ui::Step::refuses(f));
            }
            monitor.reset();
            if (!form) reopen();
        }
}

} // namespace

namespace {

// The hand-off's trip-monitoring form once its operation has ended (a Ravex company's Processar
// Retorno against a slow peer): whatever the user did during the operation, nothing is refused in
// the operation's name any more, Esc or the window's close closes the form, and the route form
// takes the next click. What was refused during the operation said the operation's text.
TEST_F(HostCalls, TheHandOffsMonitoringFormClosesOnceItsOperationHasEnded)
{
    using namespace testsupport;
    fake::HttpPeer peer;
    const auto restore = slowRavex(peer);
    // The two hand-offs: Processar Retorno's and Enviar's (Gerar's, order 1001 of company 4).
    struct Handoff {
        const char *label;
        QString operation;
        std::function<void()> start;
    };
    host->exec(u"UPDATE velka_ven.pedido SET codigo_empresa = 4 WHERE sequencial_pedido = 1001"_s);
    const auto back = qScopeGuard([this] {
        host->exec(
            u"UPDATE velka_ven.pedido SET codigo_empresa = 1 WHERE sequencial_pedido = 1001"_s);
    });
    const Handoff handoffs[] = {
        { "Processar Retorno", u"Processa Retorno"_s,
            [&] {
                script.answer(ui::Button::Yes);
                click(form->B_ProcessarRetorno);
            } },
        { "Enviar", u"Envia Pedido"_s,
            [&] {
                click(form->B_Localizar);
                tick(form->cxGridPendentesDBTV, 1001);
                click(form->B_Gerar);
            } },
    };
    QWidget hostWindow;
    hostWindow.show();
    struct During {
        const char *label;
        std::function<QString(TF_IntegracaoMonitoramentoViagens *)> act; // what was said
    };
    const During during[] = {
        { "nothing", [](TF_IntegracaoMonitoramentoViagens *) { return QString(); } },
        { "Esc",
            [](TF_IntegracaoMonitoramentoViagens *m) {
                key(m, Qt::Key_Escape);
                EXPECT_TRUE(m->isVisible());
                return m->refusedText();
            } },
        { "a click on the route form's Sair",
            [&](TF_IntegracaoMonitoramentoViagens *) {
                click(form->B_Sair);
                EXPECT_TRUE(form->isVisible());
                return form->refusedText();
            } },
        { "a second form asked of the host",
            [&](TF_IntegracaoMonitoramentoViagens *) {
                try {
                    ExFIntegracaoPedidosRoteirizacaoImpl(false);
                } catch (const std::exception &e) {
                    return QString::fromUtf8(e.what());
                }
                if (F_IntegracaoPedidosRoteirizacao != form)
                    F_IntegracaoPedidosRoteirizacao->close();
                F_IntegracaoPedidosRoteirizacao = form;
                return QString();
            } },
    };
    struct After {
        const char *label;
        std::function<void(TF_IntegracaoMonitoramentoViagens *)> act;
    };
    const After after[] = {
        { "Esc", [](TF_IntegracaoMonitoramentoViagens *m) { key(m, Qt::Key_Escape); } },
        { "the window's close", [](TF_IntegracaoMonitoramentoViagens *m) { m->close(); } },
    };
    for (const Handoff &h : handoffs)
        for (const During &d : during)
            for (const After &a : after) {
                SCOPED_TRACE(std::string(h.label) + ": " + d.label + ", then " + a.label);
                const QString operacao
                    = u"Aguarde: a operação \"%1\" está em andamento."_s.arg(h.operation);
                chooseCompany(4);
                form->pgPrincipal->setCurrentWidget(form->tabPedidos);
                if (form->pgPedidos->currentWidget() != form->tabPedidoPendente)
                    showPage(form->tabPedidoPendente);
                script.messages.clear();
                std::optional<QString> said;
                QTimer poll(&hostWindow);
                poll.setInterval(0);
                QObject::connect(&poll, &QTimer::timeout, [&] {
                    TF_IntegracaoMonitoramentoViagens *m = F_IntegracaoMonitoramentoViagens;
                    if (said || !m || !m->stepRunning()) return;
                    poll.stop();
                    said = d.act(m);
                });
                poll.start();
                bool ended = false;
                const QPointer<QTimer> answer = whenModal<TF_IntegracaoMonitoramentoViagens>(
                    [&](TF_IntegracaoMonitoramentoViagens *m) {
                        ended = !ui::Step::runningText().contains(h.operation);
                        EXPECT_FALSE(m->held());
                        a.act(m);
                    });
                h.start();
                delete answer.data();
                ASSERT_TRUE(said.has_value());
                if (std::string_view(d.label) != "nothing") {
                    EXPECT_EQ(*said, operacao);
                }
                EXPECT_TRUE(ended);
                EXPECT_EQ(F_IntegracaoMonitoramentoViagens, nullptr) << "the form did not close";
                EXPECT_FALSE(ui::Step::anyRunning());
                // The route form takes the next click, and says nothing.
                EXPECT_FALSE(form->held());
                EXPECT_FALSE(form->refusalShown());
                int reads = 0;
                const auto link = QObject::connect(
                    form->Q_Pedidos, &db::DataSet::layoutReset, [&] { ++reads; });
                click(form->B_Localizar);
                QObject::disconnect(link);
                EXPECT_GE(reads, 1);
                EXPECT_FALSE(form->refusalShown());
            }
}

} // namespace
