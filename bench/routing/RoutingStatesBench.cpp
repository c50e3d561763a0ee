// The Enviados tab and a re-send from it, in every state a working day leaves the work tables
// in (testdb::planStates: fresh statistics; the bookkeeping, the key rows or both analysed empty
// and filled since; no statistics of their columns; never analysed; earlier days' rows purged
// under another connection's older snapshot), each beside the same in the plain state (fresh
// statistics) of the same round.
//
//   bench_routing_states [ORDERS]     (default 10000; the figure is 100000)
//
// N orders of five items (bench/support/RoutingOrders.h), every one sent: each state is made in
// a transaction of the host's connection (testdb::inEveryPlanState), on which the form runs, and
// rolled back after. In it: Localizar on the Enviados page (the statement, every row into the
// grid, the page painted), then every order ticked and Gerar (the bookkeeping, the files, the
// list read again, the last repaint), each on the wall clock from the click until the form has
// handled the events it left. Three rounds of every state. A row's ratio is the state's time
// over the plain state's of the same round ("ratio" rows: the reference is the plain case, not a
// limit); the benchmark fails when a state's median passes 1.5 times the plain one's.
#include "routing/form/RoutingRegistration.h"
#include "routing/form/U_IntegracaoPedidosRoteirizacao.h"

#include "db/Query.h"
#include "framework/U_Library.h"
#include "tests/support/database/PlanCheck.h"
#include "tests/support/database/TestDatabase.h"
#include "ui/Application.h"
#include "ui/DataGrid.h"
#include "ui/Dialogs.h"

#include "bench/support/RoutingOrders.h"
#include "bench/support/Runs.h"
#include "bench/support/Sizes.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int kRounds = 3;
// A state's median past this many times the plain state's fails the benchmark.
constexpr double kStateOverPlain = 1.5;

double msSince(const QElapsedTimer &t)
{
    return static_cast<double>(t.nsecsElapsed()) / 1e6;
}

// The milliseconds from `click` until the form has handled the events it left.
template<typename Click> double timed(Click click)
{
    QElapsedTimer t;
    t.start();
    click();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 1000);
    return msSince(t);
}

} // namespace

int main(int argc, char **argv)
{
    const std::vector<int> sizes = bench::sizesFromArguments(argc, argv, { 10'000 });
    if (sizes.size() != 1) {
        std::fprintf(stderr, "usage: %s [orders]\n", argv[0]);
        return 2;
    }
    const int orders = sizes.front();
    const bench::OffscreenLibrary library;
    QTemporaryDir out;
    bench::routingReference(out.path());
    bench::routingOrders(orders);
    bench::routingTablesHeldFromAutovacuum();

    bench::RoutingForm opened = bench::openRoutingForm();
    TF_IntegracaoPedidosRoteirizacao *form = opened.form;
    testdb::HostConnection &host = *opened.host;
    if (!form) return 1;
    ui::DialogScript script;
    ui::processMessages(); // the form on the screen, as the user sees it before the first click
    form->pgPedidos->setCurrentWidget(form->tabPedidoEnviado);

    // Every order sent, every customer recorded, and the key rows the last Gerar left.
    testdb::PlanFixture fixture;
    fixture.work = QStringLiteral("velka_ven.pedido_integracao, velka_ven.cliente_integracao");
    fixture.host = QStringLiteral("velka_ven.pedido, velka_ven.item_pedido, velka_fin.cliente");
    fixture.fillHost = QStringLiteral("SELECT 1");
    fixture.fillWork = QStringLiteral(
        "INSERT INTO velka_ven.pedido_integracao (id_pedido_integracao, sequencial_pedido, "
        "situacao_pedido, situacao_integracao, nome_arquivo) SELECT sequencial_pedido, "
        "sequencial_pedido, situacao, 'E', 'PED_1.txt' FROM velka_ven.pedido WHERE "
        "sequencial_pedido <= %1; "
        "INSERT INTO velka_ven.cliente_integracao (id_cliente_integracao, codigo_cliente, "
        "situacao_integracao, nome_arquivo) SELECT codigo_cliente, codigo_cliente, 'E', "
        "'CLI_1.txt' FROM velka_fin.cliente WHERE codigo_cliente <= 2000")
                           .arg(orders);
    fixture.fillKeys = QStringLiteral("INSERT INTO velka.clausula_in (chave, numero) SELECT 1, g "
                                      "FROM generate_series(1, %1) g")
                           .arg(orders);

    const QString size = QString::fromStdString(bench::grouped(orders));
    const std::string plainLabel = testdb::planStates().front().label;
    // The state's label: its times, per round.
    std::map<std::string, std::vector<double>> tab, resend;
    std::vector<std::string> labels;
    try {
        for (int round = 0; round < kRounds; ++round)
            testdb::inEveryPlanState(
                host, fixture, [&](const testdb::PlanState &state, const auto &) {
                    const std::string label = state.label;
                    if (round == 0) labels.push_back(label);
                    for (const QString &file : QDir(out.path()).entryList(QDir::Files))
                        QFile::remove(out.filePath(file));
                    tab[label].push_back(timed([&] { form->B_Localizar->click(); }));
                    if (form->Q_PedidosEnviados->recordCount() != orders)
                        throw std::runtime_error(label + ": the Enviados tab listed "
                            + std::to_string(form->Q_PedidosEnviados->recordCount()) + " orders");
                    form->b_SelecionarTodosEnviados->click();
                    ui::processMessages(); // the ticks on the screen before Gerar is pressed
                    script.answer(ui::Button::Yes);
                    resend[label].push_back(timed([&] { form->B_Gerar->click(); }));
                    if (QDir(out.path()).entryList(QDir::Files).size() != 2
                        || host.scalar(QStringLiteral(
                               "SELECT count(*) FROM velka_ven.pedido_integracao WHERE "
                               "nome_arquivo LIKE 'PED%' AND nome_arquivo <> 'PED_1.txt'"))
                            != QString::number(orders))
                        throw std::runtime_error(label
                            + ": the re-send wrote no files or "
                              "recorded another number of orders");
                    script.messages.clear();
                });
    } catch (const std::exception &e) {
        std::fprintf(stderr, "benchmark failed: %s\n", e.what());
        return 1;
    }

    int status = 0;
    for (const auto &[what, times] :
        { std::pair { "Enviados tab", &tab }, std::pair { "re-send from Enviados", &resend } }) {
        const std::vector<double> &plain = times->at(plainLabel);
        std::printf("%s orders, %s, %s: median %.1f ms, worst %.1f ms\n", size.toUtf8().constData(),
            what, plainLabel.c_str(), bench::median(plain), bench::worst(plain));
        for (const std::string &label : labels) {
            if (label == plainLabel) continue;
            bench::Runs runs(size.toStdString() + " orders, " + what + ", " + label,
                bench::Clock::Wall, "ratio");
            for (int round = 0; round < kRounds; ++round)
                runs.add(times->at(label)[round], plain[round]);
            if (!runs.print()) status = 1;
            if (runs.median() > kStateOverPlain * bench::median(plain)) {
                std::printf("ERROR: %s: its median (%.1f ms) passes %.1f times the plain state's "
                            "(%.1f ms)\n",
                    runs.label().c_str(), runs.median(), kStateOverPlain, bench::median(plain));
                status = 1;
            }
        }
    }
    std::printf("each state beside the plain state (fresh statistics) of the same round\n");

    LibExitImpl();
    LibraryUnload();
    return status;
}
