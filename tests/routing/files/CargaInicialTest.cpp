// The Carga Inicial page: its tabs per layout, the bulk selection of the rows the grid shows,
// the product, vehicle and customer loads with their questions and refusals.
#include "tests/routing/files/FilesFixture.h"

#include "routing/form/CargaInicialPage.h"
#include "tests/routing/SendingFormat.h"

#include "monitoring/U_IntegracaoMonitoramentoViagens.h"
#include "tests/framework/forms/FormDriver.h"
#include "tests/support/http/FakePeer.h"

#include "ui/DataGrid.h"
#include "ui/Form.h"

#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTextEdit>

using namespace Qt::StringLiterals;
using namespace files_test;

namespace {

// Drives a CargaInicialPage without the form that normally hosts it. The fixture supplies the
// callbacks through which the page asks for its company, layout, folder, caption and progress
// display; a test then sets the layout or the date edits, calls the page's handlers directly and
// looks at its datasets, the dialogs shown and the files written. Answers to questions must be put
// in the inherited script before the click that asks them. Tests that tick rows first call
// pgPrincipalChange, which makes the page take up the layout, and tick through the SELECIONADO
// column.
class CargaInicial : public FilesTest {
protected:
    void SetUp() override
    {
        FilesTest::SetUp();
        page.empresa = [] { return 1; };
        // These callbacks capture the fixture rather than a value, so a test may assign layout
        // after SetUp and the page sees it the next time it asks.
        page.layout = [this] { return layout; };
        page.pasta = [this] { return folder; };
        page.caption = [] { return u"Integração Pedidos Pathfind"_s; };
        // Calls with a null label are left out, so labels holds just the texts that a test can
        // look for.
        page.progress.show = [this](int, int, const QString &label) {
            if (!label.isNull()) labels << label;
        };
        page.progress.hide = [this] { ++hidden; };
    }
    static QStringList fileLines(const QString &path)
    {
        QStringList l = text::fromWindows1252(readFile(path)).split(u"\r\n"_s);
        // A file ending in CR LF splits into one empty last piece: "a", CR LF, "b", CR LF gives
        // three pieces, and dropping the last leaves the two real lines. A missing file reads as
        // empty and gives an empty list.
        if (!l.isEmpty() && l.last().isEmpty()) l.removeLast();
        return l;
    }
    // Ticks the rows of a list whose field has one of the values.
    static void tickWhere(db::DataSet &ds, const QString &field, const QVariantList &values)
    {
        const int s = ds.fieldByName(u"SELECIONADO"_s).index();
        const int f = ds.fieldByName(field).index();
        // Both sides are compared as int, so the column's own type does not matter. Rows that do
        // not match keep the tick they had.
        for (int row = 0; row < ds.recordCount(); ++row)
            if (values.contains(QVariant(ds.valueAt(row, f).toInt()))) ds.setValueAt(row, s, 1);
    }
    QStringList tabs() const
    {
        QStringList t;
        // count() includes hidden tabs, so each one's visibility has to be asked; the captions
        // come out in tab order.
        for (int i = 0; i < page.pgCargaInicial->count(); ++i)
            if (page.pgCargaInicial->isTabVisible(i)) t << page.pgCargaInicial->tabText(i);
        return t;
    }

    // 3 is PathFind in the first test's table, so a test that leaves this alone runs against that
    // planner.
    int layout = 3;
    int hidden = 0;
    QStringList labels;
    // Declared after the fields its callbacks use, so that it is destroyed before them.
    CargaInicialPage page;
};

TEST_F(CargaInicial, TabsAndCaptionsPerLayout)
{
    // One page goes through all the cases in turn, so each also shows that nothing of the former
    // layout lingers: Veículos goes away at layout 5 and has to come back at the last one.
    struct Case {
        const char *label;
        int layout;
        QStringList tabs;
        QString button;
        bool ravexColumn;
    };
    // Must live through the whole loop: the page finds a row for the last case's layout only while
    // this object exists.
    const routingtest::WithSendingFormat sending;
    const Case cases[] = {
        { "PathFind", 3, { u"Produtos"_s, u"Veículos"_s, u"Clientes"_s }, u"Gerar &Carga"_s,
            false },
        { "Ravex", 4, { u"Veículos"_s }, u"E&nviar"_s, true },
        { "Roadnet", 5, { u"Produtos"_s, u"Clientes"_s }, u"Gerar &Carga"_s, false },
        { "a second format that sends, its row alone", routingtest::kSendingLayout,
            { u"Veículos"_s }, u"E&nviar"_s, true },
    };
    for (const Case &c : cases) {
        layout = c.layout;
        page.pgPrincipalChange();
        EXPECT_EQ(tabs(), c.tabs) << c.label;
        EXPECT_EQ(page.btnCargaVeiculos->text(), c.button) << c.label;
        EXPECT_EQ(page.cxGridCargaVeiculo->isColumnHidden(
                      page.cxGridCargaVeiculo->columnIndex(u"ID_INTEGRACAO_RAVEX"_s)),
            !c.ravexColumn)
            << c.label;
    }
}

TEST_F(CargaInicial, ProductLoadWritesTheTickedPairsOnly)
{
    page.pgPrincipalChange(); // Produtos is open: its list opens
    ASSERT_TRUE(page.qryProdutos.active());
    EXPECT_EQ(page.qryProdutos.recordCount(), 4); // the inactive group is not offered
    // Ticks by group alone; the families, 1 and 2, come from the same rows and are checked below
    // under key 3.
    tickWhere(page.qryProdutos, u"CODIGO_GRUPO"_s, { 11, 21 });
    script.answer(ui::Button::Yes);
    page.btnCargaProdutosClick();
    EXPECT_EQ(shown(),
        (QStringList { u"Deseja gerar a carga inicial dos produtos selecionados?"_s,
            u"Arquivo gerado com sucesso!"_s }));
    EXPECT_EQ(script.messages[0].title, u"Integração Pedidos Pathfind"_s);
    // The same golden file that PlannerFilesTest.cpp uses for the pairs 1/11 and 2/21. A load that
    // crossed the two families with the two groups would add the 1/21 product and differ. The name
    // has no number because each test gets a new temporary folder.
    expectGolden(expectedName(u"REMESSA_PRODUTO"_s), u"pathfind-carga-REMESSA_PRODUTO.txt"_s);
    // The IN-clause keys of the families and groups hold the ticked rows.
    EXPECT_EQ(scalar(u"SELECT string_agg(CAST(numero AS text), ',' ORDER BY numero) FROM "
                     "velka.clausula_in WHERE chave = 3"_s),
        u"1,2"_s);
    // The aggregate sorts by number, so the order in which the page inserted the keys does not
    // matter, while a key inserted twice would show twice.
    EXPECT_EQ(scalar(u"SELECT string_agg(CAST(numero AS text), ',' ORDER BY numero) FROM "
                     "velka.clausula_in WHERE chave = 4"_s),
        u"11,21"_s);
}

TEST_F(CargaInicial, NothingTickedIsRefusedAndNothingWritten)
{
    page.pgPrincipalChange();
    // The question comes before the check for ticks, so a Yes is needed to reach the refusal.
    script.answer(ui::Button::Yes);
    EXPECT_THROW(page.btnCargaProdutosClick(), ui::Abort);
    EXPECT_EQ(shown().last(),
        u"OPERAÇÃO NÃO PERMITIDA! É necessário selecionar ao menos um registro. Por favor "
        "verifique."_s);
    // The refused load ended in an exception, and the progress display must have been closed all
    // the same.
    EXPECT_GE(hidden, 1);

    page.pgCargaInicial->setCurrentWidget(page.tbVeiculos);
    script.answer(ui::Button::Yes);
    EXPECT_THROW(page.btnCargaVeiculosClick(), ui::Abort);
    EXPECT_EQ(shown().last(),
        u"OPERAÇÃO NÃO PERMITIDA! É necessário selecionar ao menos um veículo. Por favor "
        "verifique."_s);
    // The fixture only computes this path and does not create the folder, so its absence shows
    // that neither refused load got as far as writing.
    EXPECT_FALSE(QDir(folder).exists());

    // No to the question: nothing at all.
    script.messages.clear();
    // Still with nothing ticked: after a No the click returns without ui::Abort and without the
    // refusal, so the one message is the question itself.
    script.answer(ui::Button::No);
    page.btnCargaVeiculosClick();
    EXPECT_EQ(script.messages.size(), 1);
}

TEST_F(CargaInicial, VehicleLoadOfTheTickedVehiclesKeepsTheCurrentRow)
{
    page.pgPrincipalChange();
    page.pgCargaInicial->setCurrentWidget(page.tbVeiculos);
    ASSERT_TRUE(page.qryVeiculos.active());
    EXPECT_EQ(page.qryVeiculos.recordCount(), 2); // the inactive one is not offered
    page.btnSelecionarTodosVeiculosClick();
    EXPECT_TRUE(labels.contains(u"Selecionando registros..."_s));
    // Vehicle 12 is the second row, so a load that left the list on its first row, 10, would be
    // noticed at the end.
    page.qryVeiculos.locate(u"CODIGO"_s, 12);
    script.answer(ui::Button::Yes);
    page.btnCargaVeiculosClick();
    // Shared with PathFindVehicles in PlannerFilesTest.cpp, which asks for 10, 11 and 12; ticking
    // the two vehicles offered here must give the same bytes.
    expectGolden(expectedName(u"REMESSA_VEICULO"_s), u"pathfind-REMESSA_VEICULO.txt"_s);
    EXPECT_EQ(page.qryVeiculos.fieldByName(u"CODIGO"_s).asInteger(), 12);
}

TEST_F(CargaInicial, SelectionTouchesOnlyTheRowsTheGridShows)
{
    page.pgPrincipalChange();
    page.pgCargaInicial->setCurrentWidget(page.tbVeiculos);
    db::DataSet &v = page.qryVeiculos;
    const int codigo = v.fieldByName(u"CODIGO"_s).index();
    // The filter belongs to the grid: the dataset keeps both rows, which is how the loop below can
    // read the tick of the hidden one.
    page.cxGridCargaVeiculo->setRowFilter(
        [&v, codigo](int row) { return v.valueAt(row, codigo).toInt() == 10; });
    // Vehicle 10 goes from unticked to ticked. Had the inversion walked the dataset instead of the
    // grid, 12 would have become 1 as well.
    page.btnInverterSelecaoVeiculosClick();
    const int selecionado = v.fieldByName(u"SELECIONADO"_s).index();
    QStringList ticks;
    for (int row = 0; row < v.recordCount(); ++row)
        ticks << u"%1=%2"_s.arg(v.valueAt(row, codigo).toInt())
                     .arg(v.valueAt(row, selecionado).toInt());
    EXPECT_EQ(ticks, (QStringList { u"10=1"_s, u"12=0"_s }));
    EXPECT_TRUE(labels.contains(u"Invertendo seleção de registros..."_s));
}

TEST_F(CargaInicial, CustomerLoadUsesThePeriodOnScreen)
{
    page.cxDtInicialCargaDados->setText(u"01/12/2026"_s);
    page.cxDtFinalCargaDados->setText(u"31/12/2026"_s);
    page.abreCargaInicialClientes();
    EXPECT_EQ(page.Q_CargaIinicialCliente.recordCount(), 4);

    // The edits changed since the listing: the load takes what they show now.
    page.cxDtInicialCargaDados->setText(u"11/12/2026"_s);
    page.SpeedButton2Click();
    // From 11/12 on only order 1003's customer, 505, remains; a load that used the period of the
    // earlier listing would write more lines.
    EXPECT_EQ(fileLines(expectedName(u"REMESSA_CLIENTE"_s)).size(), 1);
    // This is everything that was shown: unlike products and vehicles, this load asks no question,
    // so no answer is queued.
    EXPECT_EQ(shown(), QStringList { u"Arquivo gerado com sucesso!"_s });
    // Then the list follows the edits too.
    EXPECT_EQ(page.Q_CargaIinicialCliente.recordCount(), 1);

    // February has no 31st. This refusal shows its message and returns normally, where the
    // refusals for missing ticks throw ui::Abort.
    page.cxDtFinalCargaDados->setText(u"31/02/2026"_s);
    page.SpeedButton2Click();
    EXPECT_EQ(shown().last(),
        u"A data final do período (\"31/02/2026\") não é uma data válida. Digite a data no "
        "formato dd/mm/aaaa."_s);
    // The first load took the plain name, so a second file would have been numbered "_1".
    EXPECT_FALSE(QFileInfo::exists(expectedName(u"REMESSA_CLIENTE"_s, u"_1"_s)));
}

// Only an order with a situation other than "C" brings its customer to the load: a cancelled
// one does not, and neither does one whose situation is not known.
TEST_F(CargaInicial, CustomersComeFromOrdersThatAreNotCancelled)
{
    struct Case {
        const char *label;
        // SQL text with its own quotes, put into the INSERT as it stands, so that NULL can be
        // given as well as a letter.
        const char *situacao; // of an order of customer 503, otherwise absent from company 1
        bool listed;
    };
    const Case cases[] = {
        { "released", "'L'", true },
        { "cancelled", "'C'", false },
        { "no situation", "NULL", false },
    };
    page.cxDtInicialCargaDados->setText(u"01/12/2026"_s);
    page.cxDtFinalCargaDados->setText(u"31/12/2026"_s);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // The fixture is loaded once per test, not per case, so the order left by the previous
        // case is deleted first. Its date, 15/12, lies inside the period set above.
        execScript(
            u"DELETE FROM velka_ven.pedido WHERE sequencial_pedido = 1006; "
            u"INSERT INTO velka_ven.pedido (sequencial_pedido, codigo_empresa, numero_pedido, "
            u"codigo_cliente, codigo_representante, data_emissao, situacao) VALUES (1006, 1, "
            u"5006, 503, 1, '2026-12-15', %1)"_s.arg(QLatin1String(c.situacao)));
        page.abreCargaInicialClientes();
        QList<int> clientes;
        db::DataSet &list = page.Q_CargaIinicialCliente;
        for (list.first(); !list.eof(); list.next())
            clientes << list.fieldByName(u"CODIGO_CLIENTE"_s).asInteger();
        EXPECT_EQ(clientes.contains(503), c.listed);
        // The fixture's own four rows plus 503 make five; the size also shows that the other
        // customers are not disturbed.
        EXPECT_EQ(clientes.size(), c.listed ? 5 : 4);
    }
}

// Layout 4: each ticked vehicle, in list order, goes to the Ravex provider through the
// monitoring form's hand-off, and the list is read again with the ids the provider gave.
TEST_F(CargaInicial, RavexSendsEachTickedVehicleThroughTheMonitoringForm)
{
    fake::HttpPeer peer;
    int vehicles = 0;
    // Answers by path. Each vehicle gets a new id in order of arrival, RVX-1 and then RVX-2, which
    // lets the end of the test tie ids to rows; paths other than these two get the fixed T1.
    peer.setFallback([&vehicles](const fake::RecordedRequest &r) {
        const QByteArray body = r.path == "/login" ? R"({"access_token":"tk"})"
            : r.path == "/veiculos"                ? QByteArray(R"({"success":true,"data":"RVX-)")
                + QByteArray::number(++vehicles) + R"("})"
                                    : R"({"success":true,"data":"T1"})";
        return fake::Reply(200, { { "Content-Type", "application/json; charset=utf-8" } }, body);
    });
    // The resources refer to an API by its id, so they go before the API rows. Both tables are
    // emptied so that the ids inserted below, counted from 1, are free.
    exec(u"DELETE FROM velka_mat.integracao_recurso"_s);
    exec(u"DELETE FROM velka_mat.integracao_api"_s);
    exec(u"INSERT INTO velka_mat.integracao_api (id_integracao_api, nome, dominio, usuario, senha, "
         u"url) VALUES (1, 'Ravex', ' OPR ', 'usuario', 'senha', '%1')"_s.arg(
             peer.url().toString()));
    int id = 0;
    // Each entry is a resource name and its path, split at the colon: "enviarVeiculo:veiculos" is
    // what brings the vehicles to the peer's /veiculos.
    for (const char16_t *r : { u"Authenticate:login", u"enviarTipoVeiculo:tipos",
             u"localizarTransportadora:transportadoras/", u"enviarVeiculo:veiculos" }) {
        const QString s = QString::fromUtf16(r);
        exec(u"INSERT INTO velka_mat.integracao_recurso (id_integracao_recurso, "
             u"id_integracao_api, nome_recurso, stored_procedure) VALUES (%1, 1, '%2', '%3')"_s
                 .arg(++id)
                 .arg(s.section(u':', 0, 0), s.section(u':', 1)));
    }
    exec(u"UPDATE velka_ven.parametros SET layout_integracao = 'X', id_api_ravex = 1 WHERE "
         u"codigo_empresa = 1"_s);

    layout = 4;
    page.pgPrincipalChange();
    ASSERT_EQ(page.pgCargaInicial->currentWidget(), page.tbVeiculos);
    ASSERT_EQ(page.qryVeiculos.recordCount(), 2);
    page.btnSelecionarTodosVeiculosClick();
    QString log;
    QWidget owner;
    page.setParent(&owner);
    // Has to be registered before the click: the monitoring form is modal, so the click returns
    // only after this handler has copied the log and closed it.
    testsupport::whenModal<TF_IntegracaoMonitoramentoViagens>(
        [&log](TF_IntegracaoMonitoramentoViagens *m) {
            log = m->memoRetorno->toPlainText();
            m->close();
        });
    script.answer(ui::Button::Yes);
    page.btnCargaVeiculosClick();
    // A QWidget deletes its children, and the page is a member of the fixture, so it must be
    // detached before owner goes out of scope.
    page.setParent(nullptr);

    QStringList plates;
    // Takes the text between the "placa" key and the next quote from each vehicle request, in the
    // order the peer received them.
    for (const fake::RecordedRequest &r : peer.requests())
        if (r.path == "/veiculos")
            plates << QString::fromUtf8(r.body).section(u"\"placa\":\""_s, 1).section(u'"', 0, 0);
    EXPECT_EQ(plates, (QStringList { u"ABC 1234"_s, u"GHI9J01"_s })) << log.toStdString();
    EXPECT_EQ(F_IntegracaoMonitoramentoViagens, nullptr);
    // The list is read again: the ids the provider gave are on screen.
    const int ravex = page.qryVeiculos.fieldByName(u"ID_INTEGRACAO_RAVEX"_s).index();
    QStringList ids;
    for (int row = 0; row < page.qryVeiculos.recordCount(); ++row)
        ids << page.qryVeiculos.valueAt(row, ravex).toString();
    EXPECT_EQ(ids, (QStringList { u"RVX-1"_s, u"RVX-2"_s }));
}

// A second format that sends its vehicles: the page hands its row's function the ticked ones in
// list order, then reads the list again.
TEST_F(CargaInicial, ASendingFormatsRowTakesTheTickedVehicles)
{
    const routingtest::WithSendingFormat sending;
    layout = routingtest::kSendingLayout;
    page.pgPrincipalChange();
    ASSERT_EQ(page.pgCargaInicial->currentWidget(), page.tbVeiculos);
    page.btnSelecionarTodosVeiculosClick();
    script.answer(ui::Button::Yes);
    page.btnCargaVeiculosClick();
    // One call carries all the vehicles; a call per vehicle, as the Ravex requests are made, would
    // leave two entries.
    ASSERT_EQ(routingtest::envios().size(), 1u);
    const routingtest::Envio &e = routingtest::envios().front();
    EXPECT_TRUE(e.owner);
    EXPECT_EQ(e.company, 1);
    EXPECT_EQ(e.vehicles, (std::vector<double> { 10, 12 }));
    // Read again: the ticks are gone, no file was written and nothing else was said.
    const int selecionado = page.qryVeiculos.fieldByName(u"SELECIONADO"_s).index();
    for (int row = 0; row < page.qryVeiculos.recordCount(); ++row)
        EXPECT_NE(page.qryVeiculos.valueAt(row, selecionado).toInt(), 1);
    EXPECT_EQ(
        shown(), (QStringList { u"Deseja gerar a carga inicial dos veículos selecionados?"_s }));
    // Holds for a folder without files and also for one that was never created, as both list
    // nothing.
    EXPECT_TRUE(QDir(folder).entryList(QDir::Files).isEmpty());
}

} // namespace
