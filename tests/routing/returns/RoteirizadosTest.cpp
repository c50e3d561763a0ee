// The Roteirizados page and the route details dialog on an imported route: the list, the
// undo through the host procedure, the stored file, and cross docking per load list.
#include "tests/routing/returns/ReturnsFixture.h"

#include "routing/form/RoteirizadosPage.h"
#include "routing/form/U_RoteirizadosDetalhes.h"
#include "routing/returns/U_ImportacaoRoadnetRotas.h"
#include "tests/routing/SendingFormat.h"
#include "ui/DataGrid.h"
#include "ui/MasterDetailGrid.h"

#include <QDir>
#include <QImage>
#include <QLabel>
#include <QTimer>

#include <functional>

using namespace Qt::StringLiterals;
using namespace returns_test;

namespace {

// Runs the imported-route page and its details dialog against a database that holds a freshly
// imported route. SetUp imports a file of four orders, which gives one route with two load lists,
// and then hooks the page to the fixture's fields. A test changes a field or a row, reopens or
// clicks, and compares the messages, the queries and the tables. The dialog works on the page's
// own query, so the page has to be read before the dialog is shown. A changed parameter row
// reaches the dialog only through reopenParametros followed by a new show.
class Roteirizados : public ReturnsTest {
protected:
    void SetUp() override
    {
        ReturnsTest::SetUp();
        TF_ImportacaoRoadnetRotas form;
        // Two load lists: 1001, 1002, 1003 loaded in that order, and 1004.
        id = form.processaRetorno(
            file(u"rota.csv"_s,
                { u"ABC-1234;10;1;2026-12-15;1001;1"_s, u"ABC-1234;10;2;2026-12-15;1002;1"_s,
                    u"ABC-1234;10;3;2026-12-15;1003;1"_s, u"DEF5678;5;1;2026-12-15;1004;2"_s }),
            1);
        // The tests rely on this route. When the import fails, the fatal assertion ends the set-up
        // here and GoogleTest skips the test body.
        ASSERT_GT(id, 0);
        // Delivered in the reverse of loading.
        exec(u"UPDATE velka_ven.pedido SET ordem_entrega = 4 - ordem_carregamento WHERE "
             "sequencial_pedido IN (1001, 1002, 1003)"_s);
        // Forgets what the import showed, so that the tests compare the messages of the page and
        // the dialog alone.
        script.messages.clear();
        page.empresa = [] { return 1.0; };
        // The hooks read the fixture's fields at the time of the call, so a test that sets inicio,
        // fim or layout changes the page's behaviour without hooking it again.
        page.dataInicial = [this] { return inicio; };
        page.dataFinal = [this] { return fim; };
        page.layout = [this] { return layout; };
        page.caption = [] { return u"Integração Pedidos Roadnet"_s; };
        page.detalhes = [this] { return &details; };
        // Notes the path and reports success in place of starting a viewer, which lets a test
        // check which file would have been opened.
        page.openFile = [this](const QString &path) {
            opened << path;
            return true;
        };
        // The list is read after the hooks are set, because its period comes from them.
        page.reopen();
    }
    QString orders() const
    {
        // Gives the first load list's orders as number:loading order, sorted by number, with '-'
        // for an order that has none. After the import this is "1001:1 1002:2 1003:3". Order 1004
        // belongs to the other load list and is left out.
        return scalar(
            u"SELECT string_agg(sequencial_pedido || ':' || COALESCE(CAST(ordem_carregamento "
            "AS varchar(5)), '-'), ' ' ORDER BY sequencial_pedido) FROM velka_ven.pedido "
            "WHERE sequencial_pedido IN (1001, 1002, 1003)"_s);
    }
    // The dialog as FormShow leaves it, without a modal run.
    void showDetails()
    {
        // The dialog shares the page's query instead of reading the route itself, so the page's
        // current row is the route it details. Both sources are set before show, which is when the
        // dialog applies them.
        details.dsrRetorno = &page.qryRetorno;
        details.parametros = &parametros;
        reopenParametros();
        details.show();
    }
    // The route-planning form's Q_Parametros: the chosen company's row.
    void reopenParametros()
    {
        // A query keeps the row it has read, so an UPDATE of the table stays unseen by the dialog
        // until this closes and opens it again.
        parametros.close();
        parametros.setSql(u"SELECT * FROM velka_ven.parametros WHERE codigo_empresa = 1"_s);
        parametros.open();
    }

    double id = 0;
    // Whole days, with the time of day cut off: from thirty days ago up to today, a period that
    // holds the route imported in SetUp.
    text::DayCount inicio = std::floor(text::now()) - 30, fim = std::floor(text::now());
    int layout = 5;
    RoteirizadosPage page;
    TF_RoteirizadosDetalhes details;
    db::Query parametros { *database };
    QStringList opened;
};

TEST_F(Roteirizados, ListOfThePeriod)
{
    ASSERT_EQ(page.qryRetorno.recordCount(), 1);
    EXPECT_EQ(page.qryRetorno.fieldByName(u"SITUACAODESC"_s).asString(), u"Finalizado"_s);
    EXPECT_TRUE(page.btnVisualizarArq->isEnabled());
    // Both ends become yesterday, so the route imported today falls outside the period and the
    // reread list is empty.
    inicio = fim = std::floor(text::now()) - 1;
    page.reopen();
    EXPECT_EQ(page.qryRetorno.recordCount(), 0);
    EXPECT_FALSE(page.btnVisualizarArq->isEnabled());
    // An empty list: undo and the file do nothing.
    page.btnExcluirRotaClick();
    // No answer is queued for either click, and the checks below prove that neither a question nor
    // a file came up.
    page.btnVisualizarArqClick();
    EXPECT_TRUE(script.messages.isEmpty());
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(Roteirizados, UndoRemovesTheRoute)
{
    // The answer is queued before the click, because the question is asked and answered while the
    // click runs.
    script.answer(ui::Button::Yes);
    page.btnExcluirRotaClick();
    EXPECT_EQ(shown(),
        (QStringList { u"Deseja desfazer a rota importada pelo sistema?"_s,
            u"Processo desfazer rota concluído."_s }));
    // The title comes from the page's caption hook.
    EXPECT_EQ(script.messages.last().title, u"Integração Pedidos Roadnet"_s);
    EXPECT_EQ(rowsLeft(), 0);
    // The test does not reopen the page, so the empty list shows that the page rereads itself
    // after the undo.
    EXPECT_EQ(page.qryRetorno.recordCount(), 0);
}

TEST_F(Roteirizados, UndoRefusedIsJudgedByTheRowNotByThePeriodOnScreen)
{
    // A lot row for order 1002 makes its load list count as one whose loading has begun, which is
    // the ground for refusing the undo.
    exec(u"INSERT INTO velka_ven.item_pedido_lote VALUES (1, 1002, 1)"_s);
    // The dates on screen changed since the list was read: the route is no longer in it.
    inicio = fim = std::floor(text::now()) - 5;
    script.answer(ui::Button::Yes);
    page.btnExcluirRotaClick();
    EXPECT_EQ(shown().last(),
        u"A rota não pode ser desfeita, verifique o motivo no campo inconsistências."_s);
    // The message only points to the inconsistencies field. The reason itself is kept in the
    // route's row, so it is checked there.
    EXPECT_TRUE(scalar(u"SELECT inconsistencias FROM velka_ven.retorno_roteirizador"_s)
                    .startsWith(u"O carregamento do romaneio"_s));
    // Both load lists are still there: a refused undo removes neither.
    EXPECT_EQ(count(u"velka_ven.romaneio"_s), 2);
}

TEST_F(Roteirizados, UndoErrorIsShownNotSwallowed)
{
    // Replaces the host procedure with one that fails at once, under the same name and parameter,
    // so the page calls it unknowingly.
    execOne(u"CREATE OR REPLACE PROCEDURE velka_ven.pkg_romaneio__desfazer_roteirizados("
            "p_id_retorno_roteirizador double precision) LANGUAGE plpgsql AS $$ BEGIN RAISE "
            "EXCEPTION 'undo broke'; END $$"_s);
    script.answer(ui::Button::Yes);
    // A try block rather than EXPECT_THROW, because the text of the error matters too: it has to
    // carry the database's own message up to the caller.
    try {
        page.btnExcluirRotaClick();
        ADD_FAILURE() << "no error";
    } catch (const std::exception &e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(u"undo broke"_s));
    }
    // The replaced procedure lives in the database, not in this fixture, so its real definition is
    // put back from the schema file.
    QFile schema(QStringLiteral(VK_SCHEMA_030));
    schema.open(QIODevice::ReadOnly);
    const QString sql = QString::fromUtf8(schema.readAll());
    const qsizetype from
        = sql.indexOf(u"CREATE OR REPLACE PROCEDURE velka_ven.pkg_romaneio__desfazer"_s);
    // Cuts one statement out of the schema. The search for the closing mark starts 5 characters
    // on, past the opening "AS $$", and the + 2 keeps the closing "$$" but drops the semicolon.
    // With the statement at 100 and "$$;" at 400, the length is 400 + 2 - 100 = 302.
    execOne(sql.mid(from, sql.indexOf(u"$$;"_s, sql.indexOf(u"AS $$"_s, from) + 5) + 2 - from));
    EXPECT_EQ(page.qryRetorno.recordCount(), 1);
}

TEST_F(Roteirizados, RavexRoutesAreNotUndone)
{
    // The layout hook now returns 4, for which the page refuses the undo although the route itself
    // could be undone.
    layout = 4;
    script.answer(ui::Button::Yes);
    // The refusal is shown as a message and then leaves the click through ui::Abort, so the
    // statements after it in the page do not run.
    EXPECT_THROW(page.btnExcluirRotaClick(), ui::Abort);
    EXPECT_EQ(shown().last(), u"Processo desfazer rota Ravex não permitido."_s);
    EXPECT_EQ(count(u"velka_ven.retorno_roteirizador"_s), 1);
}

TEST_F(Roteirizados, StoredFileUnderItsBaseNameInTheTemporaryFolder)
{
    struct Case {
        const char *label;
        QString stored;
        QString saved;
    };
    // Just the last part of the stored name is used, with both slash and backslash taken as
    // separators, so the file stays in the temporary folder. An empty name falls back to
    // retorno.txt.
    const Case cases[] = {
        { "plain name", u"rota.csv"_s, u"rota.csv"_s },
        { "a folder climbing out", u"../../etc/cron.d/rota.csv"_s, u"rota.csv"_s },
        { "a Windows path", u"C:\\Roteiros\\rota.csv"_s, u"rota.csv"_s },
        { "no name", u""_s, u"retorno.txt"_s },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // No WHERE clause is needed, as the set-up leaves a single route. The page has to be
        // reopened afterwards to see the new name.
        exec(u"UPDATE velka_ven.retorno_roteirizador SET nome_arquivo = '%1'"_s.arg(c.stored));
        page.reopen();
        opened.clear();
        page.btnVisualizarArqClick();
        const QString expected = QDir(QDir::tempPath()).filePath(c.saved);
        // Comparing the whole list also proves that the click opened one file and no more.
        EXPECT_EQ(opened, QStringList { expected });
        QFile saved(expected);
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
        // The saved content is the first imported line, ended with CR LF.
        EXPECT_TRUE(saved.readAll().startsWith("ABC-1234;10;1;2026-12-15;1001;1\r\n"));
    }
}

TEST_F(Roteirizados, DetailsShowTheLoadListsAndTheirOrders)
{
    showDetails();
    EXPECT_EQ(details.windowTitle(), u"Pedidos Detalhes"_s);
    EXPECT_EQ(details.dbtRetorno->text(), QString::number(id));
    // One load list per vehicle: ABC-1234 with three orders and DEF5678 with one. The first is the
    // current row, which the next checks read.
    ASSERT_EQ(details.qryRomaneios.recordCount(), 2);
    EXPECT_EQ(details.qryRomaneios.fieldByName(u"NUMERO_PLACA"_s).asString(), u"ABC-1234"_s);
    EXPECT_EQ(details.qryRomaneios.fieldByName(u"MODELO"_s).asString(), u"Accelo 815"_s);
    EXPECT_EQ(
        details.qryRomaneios.fieldByName(u"PROPRIETARIO"_s).asString(), u"Transportes Irmãos"_s);
    // The detail view shows the current load list's orders only.
    EXPECT_EQ(details.cxGridPedidosDBTableView2->visibleRows().size(), 3);
    // Moving the focus to the second load list narrows the detail view from three orders to one,
    // order 1004.
    details.cxGridPedidosDBTableView->focusRow(1);
    EXPECT_EQ(details.cxGridPedidosDBTableView2->visibleRows().size(), 1);
    // isVisibleTo asks whether the panel would show along with the dialog, so the result depends
    // on the panel's own state and not on whether the window is on screen.
    EXPECT_TRUE(details.pnlBotoesSelecao->isVisibleTo(&details));
    const int cross = details.cxGridPedidosDBTableView->columnIndex(u"CROSS_DOCKING"_s);
    EXPECT_FALSE(details.cxGridPedidosDBTableView->isColumnHidden(cross));
    const int ravex = details.cxGridPedidosDBTableView->columnIndex(u"ID_INTEGRACAO_RAVEX"_s);
    EXPECT_TRUE(details.cxGridPedidosDBTableView->isColumnHidden(ravex));

    // Without cross docking for the company: no tick column, no selection panel.
    exec(u"UPDATE velka_ven.parametros SET roteirizacao_crossdocking = 0"_s);
    // The dialog sets up its columns and panel when shown, so each changed parameter needs a
    // reread followed by hide and show.
    reopenParametros();
    details.hide();
    details.show();
    EXPECT_TRUE(details.cxGridPedidosDBTableView->isColumnHidden(cross));
    EXPECT_FALSE(details.pnlBotoesSelecao->isVisibleTo(&details));
    // The Ravex layout shows both "ID Ravex" columns: the form's parameter row decides.
    exec(u"UPDATE velka_ven.parametros SET layout_exportacao_dados = 4"_s);
    details.hide();
    details.show();
    EXPECT_TRUE(details.cxGridPedidosDBTableView->isColumnHidden(ravex)); // not yet reread
    // Once the row is reread, the next show sees layout 4 and brings the column out.
    reopenParametros();
    details.hide();
    details.show();
    EXPECT_FALSE(details.cxGridPedidosDBTableView->isColumnHidden(ravex));
    {
        // A second format that sends its orders shows them too, by its row alone.
        const routingtest::WithSendingFormat sending;
        exec(u"UPDATE velka_ven.parametros SET layout_exportacao_dados = %1"_s.arg(
            routingtest::kSendingLayout));
        reopenParametros();
        details.hide();
        details.show();
        EXPECT_FALSE(details.cxGridPedidosDBTableView->isColumnHidden(ravex));
        EXPECT_FALSE(details.cxGridPedidosDBTableView2->isColumnHidden(
            details.cxGridPedidosDBTableView2->columnIndex(u"ID_INTEGRACAO_RAVEX"_s)));
    }
    // Clears the layout that pointed to the format of the block above.
    exec(u"UPDATE velka_ven.parametros SET layout_exportacao_dados = NULL"_s);

    // The rest checks nothing; it saves pictures of the dialog and the page. Cross docking is
    // switched on again so that the tick column and the selection panel are in the picture.
    details.resize(1000, 560);
    exec(u"UPDATE velka_ven.parametros SET roteirizacao_crossdocking = 1"_s);
    reopenParametros();
    details.hide();
    details.show();
    const QString png = QDir(QStringLiteral(VK_PICTURES)).filePath(u"roteirizados-detalhes.png"_s);
    // Saving an image does not create its folder, so the folder is made first.
    QDir().mkpath(QStringLiteral(VK_PICTURES));
    details.grab().save(png);
    page.resize(900, 300);
    page.grab().save(QDir(QStringLiteral(VK_PICTURES)).filePath(u"roteirizados-pagina.png"_s));
}

TEST_F(Roteirizados, CrossDockingTicks)
{
    showDetails();
    ui::DataGrid *master = details.cxGridPedidosDBTableView;
    const int cross = master->columnIndex(u"CROSS_DOCKING"_s);
    // Ticks as a user would: the row gets the focus first, then the check state goes through the
    // view's model, so the dialog's own handling of a tick runs.
    auto tick = [&](int row, bool on) {
        master->focusRow(row);
        master->model()->setData(master->model()->index(row, cross),
            on ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
    };
    // The starting point. The set-up gave delivery orders 3, 2, 1 to loading orders 1, 2, 3, so a
    // change of either kind is visible.
    EXPECT_EQ(orders(), u"1001:1 1002:2 1003:3"_s);
    tick(0, true); // loading order = delivery order
    EXPECT_EQ(orders(), u"1001:3 1002:2 1003:1"_s);
    EXPECT_EQ(
        scalar(u"SELECT cross_docking FROM velka_ven.romaneio ORDER BY sequencial_romaneio"_s),
        u"1"_s);
    // Unticking turns 3, 2, 1 round into 1, 2, 3. The result equals the imported order because the
    // delivery order was its exact reverse.
    tick(0, false); // the current loading order reversed
    EXPECT_EQ(orders(), u"1001:1 1002:2 1003:3"_s);

    // Invert twice: applied, then undone.
    details.b_InverterSelecaoClick();
    EXPECT_EQ(orders(), u"1001:3 1002:2 1003:1"_s);
    details.b_InverterSelecaoClick();
    EXPECT_EQ(orders(), u"1001:1 1002:2 1003:3"_s);

    // Unselect all leaves a load list without cross docking as it is.
    details.b_DesmarcarTodosClick();
    EXPECT_EQ(orders(), u"1001:1 1002:2 1003:3"_s);
    details.b_SelecionarTodosClick();
    EXPECT_EQ(orders(), u"1001:3 1002:2 1003:1"_s);
    details.b_DesmarcarTodosClick();
    EXPECT_EQ(orders(), u"1001:1 1002:2 1003:3"_s);
    EXPECT_TRUE(script.messages.isEmpty());
}

TEST_F(Roteirizados, TheHostsTransactionStaysTheHosts)
{
    // The host holds a transaction with a row of its own: after the undo or a cross docking the
    // row is still the host's to commit, and the path's own rows are all there or none.
    const auto breakUndo = [] {
        // This version deletes rows before it raises, so there is partial work that has to be
        // taken back.
        execOne(u"CREATE OR REPLACE PROCEDURE velka_ven.pkg_romaneio__desfazer_roteirizados("
                "p_id_retorno_roteirizador double precision) LANGUAGE plpgsql AS $$ BEGIN "
                "DELETE FROM velka_ven.retorno_roteirizador_pedido; RAISE EXCEPTION 'undo broke'; "
                "END $$"_s);
    };
    const auto restoreUndo = [] {
        QFile schema(QStringLiteral(VK_SCHEMA_030));
        schema.open(QIODevice::ReadOnly);
        const QString sql = QString::fromUtf8(schema.readAll());
        const qsizetype from
            = sql.indexOf(u"CREATE OR REPLACE PROCEDURE velka_ven.pkg_romaneio__desfazer"_s);
        execOne(sql.mid(from, sql.indexOf(u"$$;"_s, sql.indexOf(u"AS $$"_s, from) + 5) + 2 - from));
    };
    // The orders' loading order is refused half-way through the cross docking.
    const auto breakOrders = [] {
        // The trigger fires on the loading order alone, so other updates of the order still pass.
        execOne(u"CREATE OR REPLACE FUNCTION velka_ven.falha_teste() RETURNS trigger LANGUAGE "
                "plpgsql AS $$ BEGIN RAISE EXCEPTION 'order broke'; END $$"_s);
        exec(u"CREATE TRIGGER falha_teste BEFORE UPDATE OF ordem_carregamento ON "
             "velka_ven.pedido FOR EACH ROW EXECUTE FUNCTION velka_ven.falha_teste()"_s);
    };
    // The function may stay behind, since it does nothing without its trigger and is created with
    // OR REPLACE.
    const auto restoreOrders = [] { exec(u"DROP TRIGGER falha_teste ON velka_ven.pedido"_s); };
    const auto crossDock = [this] {
        showDetails();
        ui::DataGrid *master = details.cxGridPedidosDBTableView;
        master->focusRow(0);
        master->model()->setData(master->model()->index(0, master->columnIndex(u"CROSS_DOCKING"_s)),
            Qt::Checked, Qt::CheckStateRole);
    };
    const auto undo = [this] {
        script.answer(ui::Button::Yes);
        page.btnExcluirRotaClick();
    };
    // What another session sees of the path's work.
    const auto seen = [] {
        // Reads through psql, a session apart from the fixture's connection, so it sees committed
        // rows only. The three parts are the route's order count, the ticks of the load lists and
        // the loading orders, such as "4 0,0 1,2,3". string_agg gives null when it has no values,
        // which shows as '-', hence "0 - -" after an undo.
        return testdb::psql(
            u"SELECT (SELECT count(*) FROM velka_ven.retorno_roteirizador_pedido) || ' ' || "
            "COALESCE((SELECT string_agg(COALESCE(cross_docking, 0)::text, ',' ORDER BY "
            "sequencial_romaneio) "
            "FROM velka_ven.romaneio), '-') || ' ' || COALESCE((SELECT "
            "string_agg(ordem_carregamento::text, ',' ORDER BY sequencial_pedido) FROM "
            "velka_ven.pedido WHERE sequencial_pedido IN (1001, 1002, 1003)), '-')"_s);
    };
    // breakIt and restore are empty for the cases that succeed, so they are tested before being
    // called.
    struct Case {
        const char *label;
        std::function<void()> breakIt, restore, run;
        QString after; // seen once the host committed
    };
    const QString before = u"4 0,0 1,2,3"_s;
    const Case cases[] = {
        { "the undo", {}, {}, undo, u"0 - -"_s },
        { "the undo, failing mid-way", breakUndo, restoreUndo, undo, before },
        { "cross docking", {}, {}, crossDock, u"4 1,0 3,2,1"_s },
        { "cross docking, failing mid-way", breakOrders, restoreOrders, crossDock, before },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        ASSERT_EQ(seen(), before);
        // The fault is planted before the host's transaction opens and removed after it ends, so
        // that it is not part of what the host commits.
        if (c.breakIt) c.breakIt();
        {
            OwnerTransaction owner(*database);
            try {
                c.run();
            } catch (const std::exception &) { // the failing cases' error reaches the caller
            }
            // Also after an error the transaction has to be open, since ending it is the host's
            // decision.
            EXPECT_TRUE(database->inTransaction());
            EXPECT_FALSE(OwnerTransaction::rowSeenElsewhere());
            // Even a successful run is invisible to the other session until the host commits.
            EXPECT_EQ(seen(), before);
            owner.commit();
        }
        if (c.restore) c.restore();
        // PostgreSQL refuses to go on in a transaction after an error unless it is rolled back to
        // a savepoint. The host's row arriving in the failing cases too shows that the path took
        // back its own work alone.
        EXPECT_TRUE(OwnerTransaction::rowSeenElsewhere());
        EXPECT_EQ(seen(), c.after);
        // The dialog is closed before the set-up imports again, as it still shows the route of the
        // finished case.
        details.close();
        SetUp(); // back to the route as it was imported, for the next case
    }
}

TEST_F(Roteirizados, LoadingStartedCannotBeTicked)
{
    // The lot row belongs to order 1002, so it is the first load list whose loading has begun.
    exec(u"INSERT INTO velka_ven.item_pedido_lote VALUES (1, 1002, 1)"_s);
    showDetails();
    ui::DataGrid *master = details.cxGridPedidosDBTableView;
    const int cross = master->columnIndex(u"CROSS_DOCKING"_s);
    master->focusRow(0);
    master->model()->setData(master->model()->index(0, cross), Qt::Checked, Qt::CheckStateRole);
    EXPECT_EQ(shown(),
        QStringList { u"Não é possível selecionar um Romaneio com o carregamento já iniciado!"_s });
    // The refused tick must not stay in the query, or the grid would show cross docking that was
    // never applied.
    EXPECT_EQ(details.qryRomaneios.fieldByName(u"CROSS_DOCKING"_s).asInteger(), 0);
    EXPECT_EQ(orders(), u"1001:1 1002:2 1003:3"_s);
    // The bulk operations skip it silently.
    script.messages.clear();
    // Selecting all would turn the loading orders into 3, 2, 1 if the started load list were
    // included.
    details.b_SelecionarTodosClick();
    EXPECT_EQ(orders(), u"1001:1 1002:2 1003:3"_s);
    EXPECT_TRUE(script.messages.isEmpty());
}

} // namespace
