// The route-planning form against the test database: the three lists and their rules, the
// amounts, the window filter, selection, Gerar for the generic planner (byte-exact files and
// the bookkeeping), the failures that must record nothing, and the layouts' dispatch. The form
// is opened through the export and driven with clicks and key presses; boxes are answered by
// the dialogs service's script.
#include "routing/form/CargaInicialPage.h"
#include "routing/form/RoteirizadosPage.h"
#include "routing/form/RoutingRegistration.h"
#include "routing/form/U_IntegracaoPedidosRoteirizacao.h"
#include "routing/form/U_RoteirizadosDetalhes.h"
#include "routing/lookups/U_CEP.h"
#include "routing/lookups/WS_CEP.h"
#include "routing/plannerfiles/PlannerFileQueries.h"
#include "routing/plannerfiles/RunBookkeeping.h"
#include "routing/returns/U_ImportacaoRoadnetRotas.h"
#include "routing/returns/U_ImportacaoVisilogRotas.h"

#include "monitoring/U_IntegracaoMonitoramentoViagens.h"

#include "tests/framework/forms/FormDriver.h"
#include "tests/platform/office/WorkbookReader.h"
#include "tests/routing/SendingFormat.h"
#include "tests/routing/form/OpenForm.h"
#include "tests/support/UserInput.h"
#include "tests/support/http/FakePeer.h"

#include "db/Query.h"
#include "framework/C_PesquisaGlobal5.h"
#include "framework/NumEdit.h"
#include "framework/U_Erro.h"
#include "framework/U_Library.h"
#include "tests/support/database/PlanCheck.h"
#include "tests/support/database/TestDatabase.h"
#include "text/Characters.h"
#include "text/DateTime.h"
#include "ui/Application.h"
#include "ui/DataGrid.h"
#include "ui/Dialogs.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScreen>
#include <QSet>
#include <QSysInfo>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QThread>
#include <QToolButton>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <functional>
#include <optional>
#include <string_view>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

using namespace Qt::StringLiterals;
using testdb::explainedPlan;
using testdb::planFaults;
using testdb::PurgedUnderAnOldSnapshot;
using testsupport::whenModal;

using routingtest::closeForgottenDialogs;
using routingtest::kReset;
using routingtest::OpenForm;
using routingtest::readBytes;
using routingtest::readText;
using routingtest::RoutePlanningForm;

namespace {

TEST_F(RoutePlanningForm, ListsTakeTheOrdersTheirRulesSelect)
{
    struct Case {
        const char *label;
        int company;
        int page; // 0 Pendentes, 1 Inconsistentes, 2 Enviados
        QList<int> orders;
    };
    // 1002 open, 1003 other situation, 1004 out of the period, 1007 sent, 1009 labelled, 1011
    // state unknown, 1013 no representative, 1016 cancelled: in none.
    const Case cases[] = {
        { "pending: ready, period ends included, other customer, remittance customer", 1, 0,
            { 1001, 1005, 1006, 1010, 1014 } },
        { "inconsistent: blocked, also without a category", 1, 1, { 1008, 1012 } },
        { "sent: whatever situation, closing or registry state", 1, 2, { 1007, 1015 } },
        { "made-to-order production: ES (also null) and FI only, by delivery date", 2, 0,
            { 2002, 2003 } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        chooseCompany(c.company);
        QWidget *pages[]
            = { form->tabPedidoPendente, form->tabPedidosInconsistente, form->tabPedidoEnviado };
        ui::DataGrid *grids[] = { form->cxGridPendentesDBTV, form->cxGridInsocnsistentesDBTV,
            form->cxGridEnviadosDBTV };
        showPage(pages[c.page]);
        EXPECT_EQ(shown(grids[c.page]), c.orders);
    }
    EXPECT_TRUE(script.messages.isEmpty()) << texts().join(u'\n').toStdString();
}

TEST_F(RoutePlanningForm, ListsCarryTheirColumnsAndValues)
{
    const QStringList common { u"SELECIONADO"_s, u"SEQUENCIAL_PEDIDO"_s, u"PEDIDO_INATIVO"_s,
        u"SITUACAO"_s };
    const QStringList middle { u"DATA_EMISSAO"_s, u"DATA_ENTREGA"_s, u"OBSERVACAO_PEDIDO"_s,
        u"TEMPO_SERVICO"_s, u"TOTAL_QTDE"_s, u"TOTAL_PESO"_s, u"VALOR_TOTAL"_s, u"CODIGO_CLIENTE"_s,
        u"RAZAO_SOCIAL"_s, u"ENDERECO"_s };
    const QStringList address { u"BAIRRO"_s, u"CIDADE"_s, u"UF"_s, u"ESTADO"_s, u"CEP"_s,
        u"TELEFONE"_s, u"FAX"_s, u"ID_ENTRADA"_s, u"SEQUENCIAL_REGIAO_VENDA"_s, u"NOME"_s,
        u"NOME_FANTAZIA"_s, u"SEQUENCIAL_ROMANEIO"_s, u"REPRESENTANTE"_s };
    const QStringList registry { u"CGC"_s, u"CODIGO_EMPRESA"_s, u"TIPO_PESSOA"_s,
        u"CONSULTA_SEFAZ"_s, u"DESCRICAO_TIPO_CLIENTE"_s, u"INSCRICAO_ESTADUAL"_s, u"E_MAIL"_s,
        u"CONTATO"_s, u"ID_INTEGRACAO_RAVEX"_s, u"CODIGO_REPRESENTANTE"_s };
    const QStringList sector { u"ID_SETOR_ENTREGA"_s, u"DESCRICAO_SETOR_ENTREGA"_s };
    auto fields = [](db::Query *q) {
        QStringList names;
        for (const db::FieldDef &d : q->fieldDefs())
            names << d.name.toUpper();
        return names;
    };

    showPage(form->tabPedidoPendente);
    EXPECT_EQ(fields(form->Q_Pedidos),
        common + QStringList { u"SITUACAO_SINTEGRA"_s } + middle + QStringList { u"NUMERO"_s }
            + address + registry + sector);
    ui::DataGrid *g = form->cxGridPendentesDBTV;
    // The delivery place's address for an order that has one; the remittance customer.
    EXPECT_EQ(value(g, 1014, u"ENDERECO"_s).toString(), u"Estrada do Açude, 9"_s);
    EXPECT_EQ(value(g, 1014, u"CEP"_s).toString(), u"13200100"_s);
    EXPECT_EQ(value(g, 1014, u"ESTADO"_s).toString(), u"São Paulo"_s);
    EXPECT_EQ(value(g, 1014, u"CODIGO_CLIENTE"_s).toInt(), 501);
    EXPECT_EQ(value(g, 1014, u"CONSULTA_SEFAZ"_s).toInt(), 0);
    // The customer's own address, telephone digits, note from the trade name, service time.
    EXPECT_EQ(value(g, 1001, u"ENDERECO"_s).toString(), u"Rua São João, 120"_s);
    EXPECT_EQ(value(g, 1001, u"TELEFONE"_s).toString(), u"1133334444"_s);
    EXPECT_EQ(value(g, 1001, u"FAX"_s).toString(), u"1133334444"_s);
    EXPECT_EQ(value(g, 1001, u"OBSERVACAO_PEDIDO"_s).toString(), u"Araújo"_s);
    EXPECT_EQ(value(g, 1001, u"TEMPO_SERVICO"_s).toDouble(), 15);
    EXPECT_EQ(value(g, 1001, u"CONSULTA_SEFAZ"_s).toInt(), 1);
    EXPECT_EQ(value(g, 1001, u"NOME"_s).toString(), u"Grande São Paulo"_s);
    EXPECT_EQ(value(g, 1001, u"DESCRICAO_SETOR_ENTREGA"_s).toString(), u"Zona Norte"_s);
    // Missing parts: number 0, blanks, service time 20, no address number, the note's first 20.
    EXPECT_EQ(value(g, 1010, u"NUMERO"_s).toString(), u"0"_s);
    EXPECT_EQ(value(g, 1010, u"BAIRRO"_s).toString(), u" "_s);
    EXPECT_EQ(value(g, 1010, u"ENDERECO"_s).toString(), u"Avenida Paraná"_s);
    EXPECT_EQ(value(g, 1010, u"CEP"_s).toString(), u"80000123"_s);
    EXPECT_EQ(value(g, 1010, u"TEMPO_SERVICO"_s).toDouble(), 20);
    EXPECT_TRUE(db::isNull(value(g, 1010, u"TELEFONE"_s)));
    EXPECT_EQ(value(g, 1006, u"OBSERVACAO_PEDIDO"_s).toString(), u"Entregar pela doca 3"_s);

    showPage(form->tabPedidosInconsistente);
    EXPECT_EQ(fields(form->Q_PedidosInconsistente),
        common + QStringList { u"SITUACAO_SINTEGRA"_s } + middle + QStringList { u"NUMERO"_s }
            + address + sector);
    EXPECT_EQ(value(form->cxGridInsocnsistentesDBTV, 1008, u"SITUACAO_SINTEGRA"_s).toString(),
        u"Bloqueado na SEFAZ"_s);

    showPage(form->tabPedidoEnviado);
    EXPECT_EQ(fields(form->Q_PedidosEnviados),
        common + middle + address + sector + QStringList { u"NOME_ARQUIVO"_s });
    EXPECT_EQ(value(form->cxGridEnviadosDBTV, 1015, u"NOME_ARQUIVO"_s).toString(),
        u"PED02012026_080000.txt"_s);
    EXPECT_EQ(value(form->cxGridEnviadosDBTV, 1015, u"PEDIDO_INATIVO"_s).toString(), u"S"_s);

    // Visible columns and their captions.
    QStringList captions;
    for (int c = 0; c < g->columnCount(); ++c)
        if (g->column(c).visible) captions << g->column(c).caption;
    EXPECT_EQ(captions,
        (QStringList { u""_s, u"Pedido"_s, u"Romaneio"_s, u"Razão Social"_s, u"Nome Fantasia"_s,
            u"Bairro"_s, u"Cidade"_s, u"Vendedor"_s, u"Setor Entrega"_s, u"Emissão"_s, u"Entrega"_s,
            u"Peso"_s, u"Volumes"_s, u"Região Venda"_s }));
    const int peso = g->columnIndex(u"cxGridPendentesDBTVTOTAL_PESO"_s);
    ASSERT_GE(peso, 0);
    EXPECT_EQ(g->column(peso).displayFormat, u"##,##0.00"_s);
}

// The address reads as on Oracle, where '' is NULL and || leaves a NULL part out: a missing street
// keeps the number, a blank number adds no comma, nothing at all is NULL.
TEST_F(RoutePlanningForm, AddressPartsMeanWhatTheyMeanOnOracle)
{
    struct Case {
        const char *label;
        const char *endereco; // SQL
        const char *numero;
        QVariant shown;
    };
    const Case cases[] = {
        { "street and number", "'Rua A'", "'12'", u"Rua A, 12"_s },
        { "no street", "NULL", "'12'", u", 12"_s },
        { "a blank number", "'Rua A'", "''", u"Rua A"_s },
        { "no number", "'Rua A'", "NULL", u"Rua A"_s },
        { "a blank street and no number", "''", "NULL", db::null() },
        { "nothing", "NULL", "NULL", db::null() },
    };
    // The customer's address comes back for the tests after this one.
    host->exec(u"CREATE TEMP TABLE endereco_1010 AS SELECT codigo_cliente, endereco, numero FROM "
               "velka_fin.cliente WHERE codigo_cliente = (SELECT COALESCE(codigo_cliente_remessa, "
               "codigo_cliente) FROM velka_ven.pedido WHERE sequencial_pedido = 1010)"_s);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        host->exec(u"UPDATE velka_fin.cliente SET endereco = %1, numero = %2 WHERE codigo_cliente "
                   "= (SELECT COALESCE(codigo_cliente_remessa, codigo_cliente) FROM "
                   "velka_ven.pedido WHERE sequencial_pedido = 1010)"_s.arg(
                       QLatin1String(c.endereco), QLatin1String(c.numero)));
        showPage(form->tabPedidoPendente);
        const QVariant v = value(form->cxGridPendentesDBTV, 1010, u"ENDERECO"_s);
        if (db::isNull(c.shown))
            EXPECT_TRUE(db::isNull(v)) << v.toString().toStdString();
        else
            EXPECT_EQ(v.toString(), c.shown.toString());
    }
    host->exec(u"UPDATE velka_fin.cliente c SET endereco = s.endereco, numero = s.numero FROM "
               "endereco_1010 s WHERE s.codigo_cliente = c.codigo_cliente"_s);
    host->exec(u"DROP TABLE endereco_1010"_s);
}

TEST_F(RoutePlanningForm, AmountsFollowTheItemRules)
{
    struct Case {
        const char *label;
        int product;
        int shipped;
        const char *quantidade, *peso, *expedido, *modo, *unitario;
        double volume, weight, total; // NAN: null
    };
    // Products: 1 weighed (net 1), 2 unit box (net 2.5, average 3), 3 weighed (net 5, average
    // 4), 4 unit weighed in KG (net 2), 5 weighed without weights.
    const Case cases[] = {
        { "shipped unit: units shipped", 2, 1, "5", "NULL", "4", "'N'", "10", 4, 5, 40 },
        { "shipped unit, none counted: quantity; weight weighed", 2, 1, "5", "12", "0", "'N'", "10",
            5, 12, 50 },
        { "shipped by the box: weight from the average", 2, 1, "5", "12", "4", "'B'", "10", 4, 15,
            40 },
        { "unit without quantity: one volume", 2, 0, "NULL", "NULL", "NULL", "NULL", "10", 1, NAN,
            0 },
        { "unit: quantity, weight by the average", 2, 0, "3", "NULL", "NULL", "NULL", "10", 3, 9,
            30 },
        { "unit weighed in KG, no average: net weight", 4, 0, "3", "NULL", "NULL", "NULL", "10", 3,
            6, 60 },
        { "weighed: quantity by the average", 3, 0, "20", "NULL", "NULL", "NULL", "2", 5, 20, 40 },
        { "weighed below one average: one volume", 3, 0, "2", "NULL", "NULL", "NULL", "2", 1, 2,
            4 },
        { "weighed, no average: net weight", 1, 0, "7", "NULL", "NULL", "NULL", "2", 7, 7, 14 },
        { "weighed without weights: one volume", 5, 0, "7", "NULL", "NULL", "NULL", "2", 1, 7, 14 },
        { "shipped weighed: quantity, weight weighed", 3, 1, "20", "19.5", "NULL", "'N'", "2", 20,
            19.5, 39 },
        { "shipped unit in KG: value by the weight", 4, 1, "3", "6.4", "3", "'N'", "10", 3, 6.4,
            64 },
        { "shipped unit in KG, not weighed: by the net weight", 4, 1, "3", "0", "3", "'N'", "10", 3,
            3, 60 },
        { "value rounded to cents", 1, 0, "3", "NULL", "NULL", "NULL", "1.3333", 3, 3, 4 },
    };
    QString sql;
    int order = 3000;
    for (const Case &c : cases) {
        ++order;
        sql += u"INSERT INTO velka_ven.pedido (sequencial_pedido, codigo_empresa, codigo_cliente, "
               u"sequencial_categoria_pedido, codigo_representante, data_emissao, fechado, "
               u"situacao) VALUES (%1, 1, 501, 1, 1, current_date, 1, 'L');"
               u"INSERT INTO velka_ven.item_pedido (sequencial_pedido, sequencial_item_pedido, "
               u"codigo_produto, quantidade, quantidade_peso, quantidade_expedido, expedido, "
               u"modo_embarque, valor_unitario) VALUES (%1, 1, %2, %3, %4, %5, %6, %7, %8);"_s
                   .arg(order)
                   .arg(c.product)
                   .arg(QString::fromLatin1(c.quantidade), QString::fromLatin1(c.peso),
                       QString::fromLatin1(c.expedido))
                   .arg(c.shipped)
                   .arg(QString::fromLatin1(c.modo), QString::fromLatin1(c.unitario));
    }
    host->exec(sql);
    showPage(form->tabPedidoPendente);
    ui::DataGrid *g = form->cxGridPendentesDBTV;
    auto same = [](const QVariant &v, double expected) {
        if (std::isnan(expected)) return db::isNull(v);
        return !db::isNull(v) && std::abs(v.toDouble() - expected) < 1e-9;
    };
    order = 3000;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        ++order;
        EXPECT_TRUE(same(value(g, order, u"TOTAL_QTDE"_s), c.volume))
            << value(g, order, u"TOTAL_QTDE"_s).toString().toStdString();
        EXPECT_TRUE(same(value(g, order, u"TOTAL_PESO"_s), c.weight))
            << value(g, order, u"TOTAL_PESO"_s).toString().toStdString();
        EXPECT_TRUE(same(value(g, order, u"VALOR_TOTAL"_s), c.total))
            << value(g, order, u"VALOR_TOTAL"_s).toString().toStdString();
    }
    // Two items, one of them labelled: both count.
    EXPECT_EQ(value(g, 1001, u"TOTAL_QTDE"_s).toDouble(), 14);
    EXPECT_EQ(value(g, 1001, u"VALOR_TOTAL"_s).toDouble(), 29);
}

TEST_F(RoutePlanningForm, EachItemsValueIsRoundedAndNeitherVolumeNorWeight)
{
    // Product 6 is weighed with an average of 3: 20 of it are 20/3 volumes; product 7 is a unit
    // whose average is 0.
    host->exec(u"INSERT INTO velka_ven.produto (codigo_produto, descricao, tipo_unidade_medida, "
               u"codigo_unidade_medida, peso_liquido, peso_medio_estoque) VALUES (6, 'Acém', "
               u"'P', 'KG', 1, 3), (7, 'Caixa de ovos', 'U', 'CX', 2, 0) ON CONFLICT DO NOTHING;"
               u"INSERT INTO velka_ven.pedido (sequencial_pedido, codigo_empresa, codigo_cliente, "
               u"sequencial_categoria_pedido, codigo_representante, data_emissao, fechado, "
               u"situacao) VALUES (3201, 1, 501, 1, 1, current_date, 1, 'L'), (3202, 1, 501, 1, "
               u"1, current_date, 1, 'L'), (3203, 1, 501, 1, 1, current_date, 1, 'L');"
               u"INSERT INTO velka_ven.item_pedido (sequencial_pedido, sequencial_item_pedido, "
               u"codigo_produto, quantidade, valor_unitario) VALUES (3201, 1, 6, 20, 0.3333), "
               u"(3201, 2, 6, 10, 0.3333), (3202, 1, 2, 1.1111, 0.4444), "
               u"(3202, 2, 2, 1.1111, 0.4444), (3203, 1, 7, 3, 1);"_s);
    struct Case {
        int order;
        double volume, weight, value;
        QByteArray ped; // weight and volume in the order file
    };
    const Case cases[] = {
        // Volumes 20/3 + 10/3 = 10; values 6.666 and 3.333 give 6.67 + 3.33.
        { 3201, 10, 30, 10.00, "000000030,000000000000010,000000" },
        // Weights 1.1111 * 3 twice, not rounded; values 0.49377... twice give 0.49 + 0.49.
        { 3202, 2.2222, 6.6666, 0.98, "000000006,666600000000002,222200" },
        // An average stock weight of 0 is a weight, not a missing one.
        { 3203, 3, 0, 3, "" },
    };
    showPage(form->tabPedidoPendente);
    ui::DataGrid *g = form->cxGridPendentesDBTV;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.order);
        EXPECT_NEAR(value(g, c.order, u"TOTAL_QTDE"_s).toDouble(), c.volume, 1e-9);
        EXPECT_NEAR(value(g, c.order, u"TOTAL_PESO"_s).toDouble(), c.weight, 1e-9);
        EXPECT_NEAR(value(g, c.order, u"VALOR_TOTAL"_s).toDouble(), c.value, 1e-9);
    }
    // A single item of 20/3 volumes.
    host->exec(u"DELETE FROM velka_ven.item_pedido WHERE sequencial_pedido = 3201 AND "
               u"sequencial_item_pedido = 2"_s);
    useExportFolder(1, exportDir.path());
    chooseCompany(1);
    showPage(form->tabPedidoPendente);
    for (int order : { 3201, 3202 })
        tick(g, order);
    script.answer(ui::Button::Yes);
    QTest::mouseClick(form->B_Gerar, Qt::LeftButton);
    const QString ped = exported().filter(u"PED"_s).value(0);
    EXPECT_EQ(readBytes(exportDir.filePath(ped)),
        QByteArray("            501           3201 000000020,000000000000006,666667\r\n"
                   "            501           3202 ")
            + cases[1].ped + "\r\n");
}

TEST_F(RoutePlanningForm, WindowFilterTypedOrSearched)
{
    EXPECT_FALSE(form->edtJanela->isEnabled());
    QTest::mouseClick(form->cbJanela, Qt::LeftButton);
    ASSERT_TRUE(form->edtJanela->isEnabled() && form->btnJanela->isEnabled());

    struct Case {
        const char *label;
        const char *typed;
        QString label_;
        QList<int> orders;
    };
    const Case cases[] = {
        { "an active window", "2", u"Tarde"_s, { 1010 } },
        { "a window nobody has", "1", u"Manhã"_s, {} },
        { "an inactive window still filters", "3",
            u"Janela de entrega não cadastrada ou inativa."_s, {} },
        { "a code that does not exist", "42", u"Janela de entrega não cadastrada ou inativa."_s,
            {} },
        { "zero lists every window", "0", u"<Todas>"_s, { 1001, 1005, 1006, 1010, 1014 } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        form->edtJanela->setFocus();
        form->edtJanela->selectAll();
        QTest::keyClicks(form->edtJanela, QString::fromLatin1(c.typed));
        QTest::keyClick(form->edtJanela, Qt::Key_Tab);
        EXPECT_EQ(form->lblJanela->text(), c.label_);
        showPage(form->tabPedidoPendente);
        EXPECT_EQ(shown(form->cxGridPendentesDBTV), c.orders);
    }

    // F3 opens the search; the "<Todas>" row and the active windows; choosing one sets it.
    QStringList rows;
    polls << whenModal<TF_PesquisaGlobal5>([&rows](TF_PesquisaGlobal5 *d) {
        db::DataSet *ds = d->DBGrid1->dataSet();
        for (ds->first(); !ds->eof(); ds->next())
            rows << ds->field(0).asString();
        ds->locate(u"Código"_s, 2);
        d->B_OK->click();
    });
    form->edtJanela->setFocus();
    QTest::keyClick(form->edtJanela, Qt::Key_F3);
    rows.sort();
    EXPECT_EQ(rows, (QStringList { u"<Todas>"_s, u"Manhã"_s, u"Tarde"_s }));
    EXPECT_EQ(form->edtJanela->value(), 2);
    EXPECT_EQ(form->lblJanela->text(), u"Tarde"_s);

    // Cancelling the search resets the filter.
    polls << whenModal<TF_PesquisaGlobal5>([](TF_PesquisaGlobal5 *d) { d->B_Cancela->click(); });
    QTest::mouseClick(form->btnJanela, Qt::LeftButton);
    EXPECT_EQ(form->edtJanela->value(), 0);
    EXPECT_EQ(form->lblJanela->text(), u"<Todas>"_s);

    // Unticking clears and disables the filter.
    form->edtJanela->setValue(2);
    QTest::mouseClick(form->cbJanela, Qt::LeftButton);
    EXPECT_FALSE(form->edtJanela->isEnabled());
    EXPECT_EQ(form->edtJanela->value(), 0);
    EXPECT_EQ(form->lblJanela->text(), u"<Todas>"_s);
}

// A wrong period is refused before anything is listed, naming the date at fault, which takes
// the focus.
TEST_F(RoutePlanningForm, BadPeriodsAreRefusedBeforeListing)
{
    struct Case {
        const char *label;
        QString from, to, message;
        bool startAtFault;
    };
    const Case cases[] = {
        { "empty start", u""_s, u"01/01/2026"_s, u"Informe a data inicial do período."_s, true },
        { "empty end", u"01/01/2026"_s, u""_s, u"Informe a data final do período."_s, false },
        { "impossible end", u"01/01/2026"_s, u"31/02/2026"_s,
            u"A data final do período (\"31/02/2026\") não é uma data válida. Digite a data no "
            "formato dd/mm/aaaa."_s,
            false },
        { "impossible start", u"00/13/2026"_s, u"31/01/2026"_s,
            u"A data inicial do período (\"00/13/2026\") não é uma data válida. Digite a data no "
            "formato dd/mm/aaaa."_s,
            true },
        { "inverted", u"02/01/2026"_s, u"01/01/2026"_s,
            u"A data inicial do período é posterior à data final. Corrija o período."_s, true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        script.messages.clear();
        for (auto [edit, text] : { std::pair { form->edtDataInicial, c.from },
                 std::pair { form->edtDataFinal, c.to } }) {
            edit->setFocus();
            edit->selectAll();
            QTest::keyClick(edit, Qt::Key_Delete);
            QTest::keyClicks(edit, QString(text).remove(u'/'));
        }
        QTest::mouseClick(form->B_Localizar, Qt::LeftButton);
        ASSERT_EQ(script.messages.size(), 1);
        EXPECT_EQ(script.messages[0].text, c.message);
        EXPECT_EQ(script.messages[0].kind, ui::MessageKind::Warning);
        EXPECT_EQ(QApplication::focusWidget(),
            c.startAtFault ? form->edtDataInicial : form->edtDataFinal);
        EXPECT_FALSE(form->Q_Pedidos->active());
    }
}

TEST_F(RoutePlanningForm, SelectionButtonsActOnTheShownRowsInDisplayOrder)
{
    showPage(form->tabPedidoPendente);
    ui::DataGrid *g = form->cxGridPendentesDBTV;
    // Sorted by the order number, descending (two clicks on its title).
    const int column = g->columnIndex(u"cxGridPendentesDBTVSEQUENCIAL_PEDIDO"_s);
    g->sortByColumn(column, Qt::DescendingOrder);
    ASSERT_EQ(shown(g), (QList<int> { 1014, 1010, 1006, 1005, 1001 }));
    auto ticked = [&] {
        QList<int> t;
        for (int order : shown(g))
            if (value(g, order, u"SELECIONADO"_s).toInt() == 1) t << order;
        return t;
    };
    tick(g, 1006);
    EXPECT_EQ(ticked(), (QList<int> { 1006 }));
    QTest::mouseClick(form->b_InverterSelecao, Qt::LeftButton);
    EXPECT_EQ(ticked(), (QList<int> { 1014, 1010, 1005, 1001 }));
    // The walk ends on the last row shown.
    EXPECT_EQ(g->focusedRow(), g->visibleRows().last());
    QTest::mouseClick(form->b_SelecionarTodos, Qt::LeftButton);
    EXPECT_EQ(ticked().size(), 5);
    QTest::mouseClick(form->b_DesmarcarTodos, Qt::LeftButton);
    EXPECT_TRUE(ticked().isEmpty());
    // Ticks live in memory only and go with the next listing.
    tick(g, 1001);
    EXPECT_EQ(form->carregaPedidosSelecionados(form->Q_Pedidos), 1);
    EXPECT_EQ(host->scalar(u"SELECT numero FROM velka.clausula_in WHERE chave = 1"_s), u"1001"_s);
    EXPECT_EQ(testdb::psql(u"SELECT count(*) FROM velka.clausula_in"_s), u"0"_s)
        << "another session sees the selection";
    showPage(form->tabPedidoPendente);
    EXPECT_TRUE(ticked().isEmpty());
}

// Coming back to the Pedidos tab shows Pendentes as it was left: not listed again, its ticks
// kept, the window filter as Pendentes allows it, from whichever page the user left.
// A list of a day's orders takes seconds, with nothing painted while its statement runs: from
// the click, or the change of page, the page's grid says what the form is doing, painted before
// the statement goes out, under the hourglass; both are gone once the rows are in.
TEST_F(RoutePlanningForm, ListingSaysSoBeforeTheListIsRead)
{
    struct Case {
        const char *label;
        QWidget *from; // the page shown before; the case's own page lists again by a click
        QWidget *page;
        ui::DataGrid *grid;
        db::Query *list;
    };
    const Case cases[] = {
        { "Pendentes, Localizar", form->tabPedidoPendente, form->tabPedidoPendente,
            form->cxGridPendentesDBTV, form->Q_Pedidos },
        { "Enviados, its page chosen", form->tabPedidoPendente, form->tabPedidoEnviado,
            form->cxGridEnviadosDBTV, form->Q_PedidosEnviados },
        { "Inconsistentes, its page chosen", form->tabPedidoEnviado, form->tabPedidosInconsistente,
            form->cxGridInsocnsistentesDBTV, form->Q_PedidosInconsistente },
    };
    chooseCompany(1);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        form->pgPedidos->setCurrentWidget(c.from);
        QCoreApplication::processEvents();
        const QString busyName = c.grid->objectName() + u"Busy"_s;
        struct Seen : QObject {
            QString name;
            int clock = 0, painted = 0, firstReset = 0, resets = 0;
            bool busyAtRows = false, shownAtRows = false;
            bool eventFilter(QObject *o, QEvent *e) override
            {
                if (e->type() == QEvent::Paint && !painted && o->objectName() == name)
                    painted = ++clock;
                return false;
            }
        } seen;
        seen.name = busyName;
        qApp->installEventFilter(&seen);
        const auto connection = QObject::connect(c.list, &db::DataSet::layoutReset, [&] {
            if (!seen.firstReset) seen.firstReset = ++seen.clock;
            ++seen.resets;
            // The busy pointer over the form (not over its boxes: no override cursor).
            const auto *pane = form->findChild<QWidget *>(u"stepHoldPane"_s);
            seen.busyAtRows = pane && pane->isVisible() && pane->cursor().shape() == Qt::WaitCursor
                && !QApplication::overrideCursor();
            const auto *label = c.grid->findChild<QWidget *>(seen.name);
            seen.shownAtRows = label && label->isVisible();
        });
        if (c.from == c.page)
            QTest::mouseClick(form->B_Localizar, Qt::LeftButton);
        else
            form->pgPedidos->setCurrentWidget(c.page);
        QObject::disconnect(connection);
        qApp->removeEventFilter(&seen);
        EXPECT_GT(c.list->recordCount(), 0);
        EXPECT_GT(seen.painted, 0) << "the grid's text was not painted";
        EXPECT_LT(seen.painted, seen.firstReset) << "painted after the list was read";
        EXPECT_TRUE(seen.busyAtRows && seen.shownAtRows);
        const auto *label = c.grid->findChild<QWidget *>(busyName);
        EXPECT_TRUE(label && !label->isVisible());
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
    EXPECT_TRUE(script.messages.isEmpty()) << texts().join(u'\n').toStdString();
}

TEST_F(RoutePlanningForm, ReturningToPedidosKeepsPendentesAsLeft)
{
    chooseCompany(2); // PathFind: the Carga Inicial and Roteirizados tabs are shown
    showPage(form->tabPedidoPendente);
    ui::DataGrid *g = form->cxGridPendentesDBTV;
    ASSERT_EQ(shown(g), (QList<int> { 2002, 2003 }));
    tick(g, 2003);
    for (QWidget *left :
        { form->tabPedidoPendente, form->tabPedidoEnviado, form->tabPedidoRoteirizado }) {
        SCOPED_TRACE(form->pgPedidos->tabText(form->pgPedidos->indexOf(left)).toStdString());
        form->pgPedidos->setCurrentWidget(left);
        // An order that a new listing would show.
        host->exec(u"UPDATE velka_ven.pedido SET codigo_empresa = 2 WHERE sequencial_pedido = "
                   u"1001"_s);
        form->pgPrincipal->setCurrentWidget(form->tbCargaInicial);
        form->pgPrincipal->setCurrentWidget(form->tabPedidos);
        host->exec(u"UPDATE velka_ven.pedido SET codigo_empresa = 1 WHERE sequencial_pedido = "
                   u"1001"_s);
        EXPECT_EQ(form->pgPedidos->currentWidget(), form->tabPedidoPendente);
        EXPECT_EQ(shown(g), (QList<int> { 2002, 2003 }));
        EXPECT_EQ(value(g, 2003, u"SELECIONADO"_s).toInt(), 1);
        EXPECT_EQ(value(g, 2002, u"SELECIONADO"_s).toInt(), 0);
        EXPECT_TRUE(form->cbJanela->isEnabled());
    }
    EXPECT_TRUE(script.messages.isEmpty()) << texts().join(u'\n').toStdString();
}

// Gerar at a day's orders spends seconds outside its files (the ticked orders put under the key,
// the bookkeeping, the list read again): the panel says each step as it begins, and each text is
// painted, so the user sees it, from Pendentes and from Enviados.
TEST_F(RoutePlanningForm, GerarSaysEachStepOnItsPanel)
{
    useExportFolder(1, exportDir.path());
    chooseCompany(1);
    struct Case {
        const char *label;
        QWidget *page;
        ui::DataGrid *grid;
        int order;
    };
    const Case cases[] = {
        { "Pendentes", form->tabPedidoPendente, form->cxGridPendentesDBTV, 1001 },
        { "Enviados", form->tabPedidoEnviado, form->cxGridEnviadosDBTV, 1001 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        showPage(c.page);
        tick(c.grid, c.order);
        struct Painted : QObject {
            QLabel *label = nullptr;
            QStringList texts;
            bool eventFilter(QObject *o, QEvent *e) override
            {
                if (o == label && e->type() == QEvent::Paint
                    && (texts.isEmpty() || texts.last() != label->text()))
                    texts << label->text();
                return false;
            }
        } painted;
        painted.label = form->cxLblProgressBar;
        form->cxLblProgressBar->installEventFilter(&painted);
        script.answer(ui::Button::Yes);
        QTest::mouseClick(form->B_Gerar, Qt::LeftButton);
        form->cxLblProgressBar->removeEventFilter(&painted);
        const QStringList steps { u"Preparando os pedidos marcados..."_s, u"Gerando Arquivo CLI"_s,
            u"Gerando Arquivo PED"_s, u"Registrando os pedidos enviados..."_s,
            u"Localizando os pedidos..."_s };
        qsizetype at = 0;
        for (const QString &text : std::as_const(painted.texts))
            if (at < steps.size() && text.startsWith(steps[at])) ++at;
        EXPECT_EQ(at, steps.size()) << painted.texts.join(u" | "_s).toStdString();
        EXPECT_TRUE(texts().contains(u"Arquivo gerado com sucesso!"_s))
            << texts().join(u'\n').toStdString();
        script.messages.clear();
    }
}

// Gerar's panel lies over the foot of the client area: its show and its hide lay nothing out
// again (in the column, each laid the whole form out and painted it again, over a third of a
// Gerar of 1,000 orders). Shown, it runs across the area's foot, on top of the page.
TEST_F(RoutePlanningForm, GerarsPanelLiesOverThePageAndLaysNothingOut)
{
    useExportFolder(1, exportDir.path());
    chooseCompany(1);
    showPage(form->tabPedidoPendente);
    tick(form->cxGridPendentesDBTV, 1001);
    struct Seen : QObject {
        QWidget *pages = nullptr, *panel = nullptr, *area = nullptr;
        int resized = 0;
        bool painted = false, across = false, onTop = false;
        bool eventFilter(QObject *o, QEvent *e) override
        {
            if (o == pages && e->type() == QEvent::Resize) ++resized;
            if (o == panel && e->type() == QEvent::Paint && !painted) {
                painted = true;
                const QRect r = panel->geometry();
                across = r.left() == 0 && r.width() == area->width()
                    && r.bottom() == area->rect().bottom() && r.height() < area->height() / 2;
                onTop = area->childAt(r.center()) != nullptr
                    && (area->childAt(r.center()) == panel
                        || panel->isAncestorOf(area->childAt(r.center())));
            }
            return false;
        }
    } seen;
    seen.pages = form->pgPrincipal;
    seen.panel = form->pnlProgressBar;
    seen.area = form->clientArea();
    form->pgPrincipal->installEventFilter(&seen);
    form->pnlProgressBar->installEventFilter(&seen);
    const QRect before = form->pgPrincipal->geometry();
    script.answer(ui::Button::Yes);
    QTest::mouseClick(form->B_Gerar, Qt::LeftButton);
    QCoreApplication::processEvents();
    form->pgPrincipal->removeEventFilter(&seen);
    form->pnlProgressBar->removeEventFilter(&seen);
    EXPECT_TRUE(texts().contains(u"Arquivo gerado com sucesso!"_s))
        << texts().join(u'\n').toStdString();
    EXPECT_TRUE(seen.painted) << "the panel was not painted";
    EXPECT_TRUE(seen.across) << "the panel is not across the foot of the client area";
    EXPECT_TRUE(seen.onTop) << "the panel is under the page";
    EXPECT_EQ(seen.resized, 0) << "the pages were laid out again";
    EXPECT_EQ(form->pgPrincipal->geometry(), before);
    EXPECT_FALSE(form->pnlProgressBar->isVisible());
}

TEST_F(RoutePlanningForm, GerarWritesTheGenericFilesAndMovesTheOrdersToEnviados)
{
    useExportFolder(1, exportDir.path());
    chooseCompany(1);
    showPage(form->tabPedidoPendente);
    ui::DataGrid *g = form->cxGridPendentesDBTV;
    // Two orders of customer 501 (the second by remittance, at its delivery place) and one of 502.
    for (int order : { 1014, 1001, 1010 })
        tick(g, order);
    script.answer(ui::Button::Yes);
    QTest::mouseClick(form->B_Gerar, Qt::LeftButton);

    EXPECT_EQ(texts(),
        (QStringList { u"Confirma a geração dos Arquivos de Roteirização de Remessa para os "
                       u"pedidos selecionados?"_s,
            u"Arquivo gerado com sucesso!"_s }));
    const QStringList files = exported();
    ASSERT_EQ(files.size(), 2) << files.join(u' ').toStdString();
    const QRegularExpression name(u"^(CLI|PED)\\d{8}(_\\d{6})?\\.txt$"_s);
    for (const QString &f : files)
        EXPECT_TRUE(name.match(f).hasMatch()) << f.toStdString();
    const QString cli = files[0], ped = files[1];
    ASSERT_TRUE(cli.startsWith(u"CLI"_s) && ped.startsWith(u"PED"_s));
    EXPECT_EQ(readBytes(exportDir.filePath(ped)),
        readBytes(QStringLiteral(FIXTURES_DIR "/generic-PED.txt")));
    EXPECT_EQ(readBytes(exportDir.filePath(cli)),
        readBytes(QStringLiteral(FIXTURES_DIR "/generic-CLI.txt")));

    EXPECT_EQ(host->scalar(u"SELECT string_agg(sequencial_pedido || ' ' || situacao_pedido || ' ' "
                           u"|| situacao_integracao || ' ' || nome_arquivo, ',' ORDER BY "
                           u"sequencial_pedido) FROM velka_ven.pedido_integracao WHERE "
                           u"id_pedido_integracao > 3"_s),
        u"1001 L E %1,1010 L E %1,1014 L E %1"_s.arg(ped));
    EXPECT_EQ(shown(g), (QList<int> { 1005, 1006 }));
    showPage(form->tabPedidoEnviado);
    EXPECT_EQ(shown(form->cxGridEnviadosDBTV), (QList<int> { 1001, 1007, 1010, 1014, 1015 }));

    // Sent again from Enviados: the rows take the new file's name, none is added.
    script.messages.clear();
    tick(form->cxGridEnviadosDBTV, 1007);
    script.answer(ui::Button::Yes);
    QTest::mouseClick(form->B_Gerar, Qt::LeftButton);
    EXPECT_EQ(texts().value(0),
        u"Confima a geração dos Arquivos de Remessa para os pedidos selecionados?"_s);
    EXPECT_EQ(host->scalar(u"SELECT count(*) FROM velka_ven.pedido_integracao"_s), u"6"_s);
    const QString again = host->scalar(
        u"SELECT nome_arquivo FROM velka_ven.pedido_integracao WHERE sequencial_pedido = 1007"_s);
    // Its own file, also within the same second: the first run's files stay as they were.
    EXPECT_TRUE(again != ped && again.startsWith(u"PED"_s)) << again.toStdString();
    EXPECT_EQ(readBytes(exportDir.filePath(ped)),
        readBytes(QStringLiteral(FIXTURES_DIR "/generic-PED.txt")));
    EXPECT_TRUE(readBytes(exportDir.filePath(again)).startsWith("            501           1007 "));
}

TEST_F(RoutePlanningForm, FailuresRecordNothing)
{
    struct Case {
        const char *label;
        QString folder;    // export folder of company 1
        const char *setup; // extra SQL
        QString expected;  // what the user is told (error dialog or box), a part of it
        bool box;          // a message box, not the error dialog
    };
    const Case cases[] = {
        { "a folder that cannot be written", u"/proc/nao-existe"_s, "",
            u"Não foi possível gravar o arquivo /proc/nao-existe/"_s, false },
        // What to do about it: the parameter that names the folder, and whom to ask.
        { "a folder that cannot be written says what to do", u"/proc/nao-existe"_s, "",
            u": a pasta /proc/nao-existe não existe. Confira a pasta em \"Caminho Arquivo "
            u"Exportação\" nos Parâmetros Venda, aba \"Roteirização\", ou peça ao administrador "
            u"do sistema permissão de gravação nela."_s,
            false },
        { "no folder configured", u" "_s, "",
            u"OPERAÇÃO NÃO PERMITIDA! É necessário configurar o \"Caminho Arquivo Exportação\""_s,
            true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        script.messages.clear();
        useExportFolder(1, c.folder);
        if (*c.setup) host->exec(QString::fromLatin1(c.setup));
        chooseCompany(1);
        showPage(form->tabPedidoPendente);
        tick(form->cxGridPendentesDBTV, 1001);
        QString error;
        closeErrorDialog(error);
        script.answer(ui::Button::Yes);
        QTest::mouseClick(form->B_Gerar, Qt::LeftButton);
        if (c.box)
            EXPECT_TRUE(texts().join(u'\n').contains(c.expected) && error.isEmpty())
                << error.toStdString() << texts().join(u'\n').toStdString();
        else
            EXPECT_TRUE(error.contains(c.expected)) << error.toStdString();
        EXPECT_FALSE(texts().contains(u"Arquivo gerado com sucesso!"_s));
        EXPECT_EQ(host->scalar(u"SELECT count(*) FROM velka_ven.pedido_integracao"_s), u"3"_s);
        EXPECT_TRUE(exported().isEmpty());
        EXPECT_FALSE(form->pnlProgressBar->isVisible());
        host->exec(
            u"UPDATE velka_ven.item_pedido SET quantidade = 10 WHERE sequencial_pedido = 1001 "
            u"AND sequencial_item_pedido = 1"_s);
    }
    // No order ticked.
    script.messages.clear();
    useExportFolder(1, exportDir.path());
    showPage(form->tabPedidoPendente);
    script.answer(ui::Button::Yes);
    QTest::mouseClick(form->B_Gerar, Qt::LeftButton);
    EXPECT_EQ(
        texts().value(1), u"É necessário selecionar ao menos um pedido. Por favor verifique."_s);
    EXPECT_TRUE(exported().isEmpty());
    // Answered No.
    script.messages.clear();
    tick(form->cxGridPendentesDBTV, 1001);
    script.answer(ui::Button::No);
    QTest::mouseClick(form->B_Gerar, Qt::LeftButton);
    EXPECT_EQ(script.messages.size(), 1);
    EXPECT_TRUE(exported().isEmpty());
}

// Another station sends the same orders while this one records them: the database refuses this
// run's row of an order (its unique key). The user is told who sent them and what to do, nothing
// is recorded or written, and the list is read again.
TEST_F(RoutePlanningForm, OrdersAnotherStationJustSentAreSaidSo)
{
    useExportFolder(1, exportDir.path());
    // The other station's row goes in just before this run's own.
    host->exec(u"CREATE FUNCTION velka_ven.outra_estacao() RETURNS trigger LANGUAGE plpgsql AS "
               u"$$ BEGIN IF pg_trigger_depth() = 1 THEN INSERT INTO velka_ven.pedido_integracao "
               u"(id_pedido_integracao, sequencial_pedido, situacao_pedido, situacao_integracao, "
               u"nome_arquivo) VALUES (NEW.id_pedido_integracao + 100000, NEW.sequencial_pedido, "
               u"NEW.situacao_pedido, 'E', 'PED-outra-estacao.txt'); END IF; RETURN NEW; END $$; "
               u"CREATE TRIGGER outra_estacao BEFORE INSERT ON velka_ven.pedido_integracao FOR "
               u"EACH ROW EXECUTE FUNCTION velka_ven.outra_estacao();"_s);
    chooseCompany(1);
    showPage(form->tabPedidoPendente);
    ui::DataGrid *g = form->cxGridPendentesDBTV;
    for (int order : { 1001, 1010 })
        tick(g, order);
    QString error;
    closeErrorDialog(error);
    script.answer(ui::Button::Yes);
    QTest::mouseClick(form->B_Gerar, Qt::LeftButton);
    host->exec(u"DROP TRIGGER outra_estacao ON velka_ven.pedido_integracao; "
               u"DROP FUNCTION velka_ven.outra_estacao();"_s);
    EXPECT_TRUE(error.startsWith(u"Registro já cadastrado. Outra estação acabou de enviar ao "
                                 u"roteirizador os mesmos pedidos (ou pedidos dos mesmos "
                                 u"clientes): este envio não foi registrado e nenhum arquivo foi "
                                 u"gravado. A lista foi atualizada: confira os pedidos pendentes "
                                 u"e gere os arquivos novamente se ainda faltar algum."_s))
        << error.toStdString();
    EXPECT_EQ(host->scalar(u"SELECT count(*) FROM velka_ven.pedido_integracao"_s), u"3"_s);
    EXPECT_TRUE(exported().isEmpty()) << exported().join(u' ').toStdString();
    for (int order : { 1001, 1010 })
        EXPECT_EQ(value(g, order, u"SELECIONADO"_s).toInt(), 0) << order;
    EXPECT_EQ(form->Q_Pedidos->recNo(), 1);
}

TEST_F(RoutePlanningForm, AFailingBookkeepingLeavesNoFileAndNoRecord)
{
    // The database refuses the second order's bookkeeping row.
    struct Case {
        const char *label;
        int company;
        QList<int> orders;
        int failing;
    };
    const Case cases[] = {
        { "generic", 1, { 1001, 1010, 1014 }, 1010 },
        { "PathFind", 2, { 2002, 2003 }, 2003 },
        { "Roadnet", 5, { 2901 }, 2901 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        script.messages.clear();
        useExportFolder(c.company, exportDir.path());
        host->exec(u"CREATE OR REPLACE FUNCTION velka_ven.falha_injetada() RETURNS trigger "
                   u"LANGUAGE plpgsql AS $$ BEGIN IF NEW.sequencial_pedido = %1 THEN RAISE "
                   u"EXCEPTION 'falha injetada'; END IF; RETURN NEW; END $$; "
                   u"CREATE TRIGGER falha_injetada BEFORE INSERT OR UPDATE ON "
                   u"velka_ven.pedido_integracao FOR EACH ROW EXECUTE FUNCTION "
                   u"velka_ven.falha_injetada();"_s.arg(c.failing));
        chooseCompany(c.company);
        showPage(form->tabPedidoPendente);
        for (int order : c.orders)
            tick(form->cxGridPendentesDBTV, order);
        QString error;
        closeErrorDialog(error);
        script.answer(ui::Button::Yes);
        QTest::mouseClick(form->B_Gerar, Qt::LeftButton);
        host->exec(u"DROP TRIGGER falha_injetada ON velka_ven.pedido_integracao; "
                   u"DROP FUNCTION velka_ven.falha_injetada();"_s);
        EXPECT_TRUE(error.contains(u"falha injetada"_s)) << error.toStdString();
        // No success before the commit, in either wording.
        for (const QString &success :
            { u"Arquivo gerado com sucesso!"_s, u"Arquivos gerados com sucesso!"_s })
            EXPECT_FALSE(texts().contains(success)) << texts().join(u'\n').toStdString();
        EXPECT_EQ(host->scalar(u"SELECT count(*) FROM velka_ven.pedido_integracao"_s), u"3"_s);
        EXPECT_TRUE(QDir(exportDir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty())
            << QDir(exportDir.path())
                   .entryList(QDir::Files | QDir::Hidden)
                   .join(u' ')
                   .toStdString();
        // The list is read again after the failed bookkeeping, as after one that went through:
        // the grid on its first row, the ticks gone, the orders still pending.
        ui::DataGrid *g = form->cxGridPendentesDBTV;
        for (int order : c.orders) {
            EXPECT_TRUE(shown(g).contains(order)) << order;
            EXPECT_EQ(value(g, order, u"SELECIONADO"_s).toInt(), 0) << order;
        }
        EXPECT_EQ(g->focusedRow(), g->visibleRows().value(0));
        EXPECT_EQ(form->Q_Pedidos->recNo(), 1);
    }

    // Without the failure the PathFind run records exactly the orders of its order file and
    // says so once, after the commit.
    script.messages.clear();
    chooseCompany(2);
    showPage(form->tabPedidoPendente);
    for (int order : { 2002, 2003 })
        tick(form->cxGridPendentesDBTV, order);
    script.answer(ui::Button::Yes);
    QTest::mouseClick(form->B_Gerar, Qt::LeftButton);
    EXPECT_EQ(texts(),
        (QStringList { u"Confirma a geração dos Arquivos de Roteirização de Remessa para os "
                       u"pedidos selecionados?"_s,
            u"Arquivos gerados com sucesso!"_s }));
    const QStringList files = QDir(exportDir.path()).entryList(QDir::Files | QDir::Hidden);
    ASSERT_EQ(files.size(), 3) << files.join(u' ').toStdString();
    const QString pedidos = files.filter(u"REMESSA_PEDIDO"_s).value(0);
    ASSERT_FALSE(pedidos.isEmpty());
    const QByteArray carried = readBytes(exportDir.filePath(pedidos));
    EXPECT_TRUE(carried.contains("2002") && carried.contains("2003"));
    EXPECT_EQ(host->scalar(u"SELECT string_agg(sequencial_pedido || ' ' || situacao_pedido || ' ' "
                           u"|| nome_arquivo, ',' ORDER BY sequencial_pedido) FROM "
                           u"velka_ven.pedido_integracao WHERE id_pedido_integracao > 3"_s),
        u"2002 L %1,2003 L %1"_s.arg(exportDir.filePath(pedidos).left(100)));
}

// Another program writes a file under the name Gerar drew, while the run writes its own: the
// run never replaces it. The orders are recorded (the commit came first) and the user is told
// where the run's file is; no success is said.
TEST_F(RoutePlanningForm, AFileAnotherWritesUnderTheDrawnNameIsKept)
{
    struct Case {
        const char *label;
        QStringList taken; // the prefixes of the files another program writes first
        QString advice;    // what the user is told to do
    };
    const Case cases[] = {
        { "the order file", { u"PED"_s }, u"Renomeie o arquivo ou gere os pedidos novamente"_s },
        { "both files", { u"PED"_s, u"CLI"_s },
            u"Renomeie esses arquivos ou gere os pedidos novamente"_s },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        useExportFolder(1, exportDir.path());
        chooseCompany(1);
        showPage(form->tabPedidoPendente);
        tick(form->cxGridPendentesDBTV, 1001);
        QTimer other;
        QObject::connect(&other, &QTimer::timeout, &other, [&] {
            for (const QString &prefix : c.taken)
                for (const QString &f :
                    QDir(exportDir.path()).entryList({ prefix + u"*.gerando"_s }, QDir::Files)) {
                    QFile file(exportDir.filePath(f.chopped(8)));
                    if (!file.exists() && file.open(QIODevice::WriteOnly))
                        file.write("da outra estação");
                }
        });
        other.start(0);
        QString error;
        closeErrorDialog(error);
        script.answer(ui::Button::Yes);
        QTest::mouseClick(form->B_Gerar, Qt::LeftButton);
        other.stop();

        const QString ped = host->scalar(u"SELECT nome_arquivo FROM velka_ven.pedido_integracao "
                                         u"WHERE sequencial_pedido = 1001"_s);
        ASSERT_TRUE(ped.startsWith(u"PED"_s)) << ped.toStdString();
        EXPECT_EQ(readBytes(exportDir.filePath(ped)), QByteArray("da outra estação"));
        EXPECT_TRUE(readBytes(exportDir.filePath(ped + u".gerando"_s)).contains("1001"));
        EXPECT_TRUE(error.contains(u"Os pedidos foram registrados como enviados"_s)
            && error.contains(
                u"o arquivo "_s + exportDir.filePath(ped) + u" não recebeu o seu nome"_s)
            && error.contains(exportDir.filePath(ped) + u".gerando"_s) && error.contains(c.advice))
            << error.toStdString();
        for (const QString &success :
            { u"Arquivo gerado com sucesso!"_s, u"Arquivos gerados com sucesso!"_s })
            EXPECT_FALSE(texts().contains(success));
        // The customer file took its name unless another took it first.
        EXPECT_EQ(QDir(exportDir.path()).entryList({ u"CLI*.gerando"_s }, QDir::Files).size(),
            c.taken.contains(u"CLI"_s) ? 1 : 0);
        script.messages.clear();
        host->exec(QString::fromUtf8(kReset));
        for (const QString &f :
            QDir(exportDir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System))
            QFile::remove(exportDir.filePath(f));
    }
}

TEST_F(RoutePlanningForm, AFailedCommitLeavesTheNextGerarRecording)
{
    // The database refuses the bookkeeping at COMMIT itself (a deferred constraint trigger), after
    // every statement went through; the next Gerar on the same connection must record for real.
    struct Case {
        const char *label;
        int company;
        QList<int> orders;
    };
    const Case cases[] = {
        { "generic", 1, { 1001, 1010 } },
        { "PathFind", 2, { 2002, 2003 } },
    };
    // Another session's view; a transaction left open on the form's connection holds its locks.
    const auto recorded = [] {
        return testdb::psql(u"SET lock_timeout = '5s'; SELECT "
                            u"coalesce(string_agg(sequencial_pedido::text, ',' ORDER BY "
                            u"sequencial_pedido), '') FROM velka_ven.pedido_integracao WHERE "
                            u"id_pedido_integracao > 3"_s);
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        useExportFolder(c.company, exportDir.path());
        chooseCompany(c.company);
        host->exec(u"CREATE FUNCTION velka_ven.falha_no_commit() RETURNS trigger LANGUAGE "
                   u"plpgsql AS $$ BEGIN RAISE EXCEPTION 'falha no commit'; END $$; "
                   u"CREATE CONSTRAINT TRIGGER falha_no_commit AFTER INSERT OR UPDATE ON "
                   u"velka_ven.pedido_integracao DEFERRABLE INITIALLY DEFERRED FOR EACH ROW "
                   u"EXECUTE FUNCTION velka_ven.falha_no_commit();"_s);
        for (bool failing : { true, false }) {
            SCOPED_TRACE(failing ? "refused at commit" : "the next run");
            script.messages.clear();
            showPage(form->tabPedidoPendente);
            for (int order : c.orders)
                tick(form->cxGridPendentesDBTV, order);
            QString error;
            if (failing) closeErrorDialog(error);
            script.answer(ui::Button::Yes);
            QTest::mouseClick(form->B_Gerar, Qt::LeftButton);
            if (failing) {
                host->exec(u"DROP TRIGGER falha_no_commit ON velka_ven.pedido_integracao; "
                           u"DROP FUNCTION velka_ven.falha_no_commit();"_s);
                EXPECT_TRUE(error.contains(u"falha no commit"_s)) << error.toStdString();
                for (const QString &success :
                    { u"Arquivo gerado com sucesso!"_s, u"Arquivos gerados com sucesso!"_s })
                    EXPECT_FALSE(texts().contains(success));
                EXPECT_EQ(recorded(), QString());
                EXPECT_TRUE(exported().isEmpty()) << exported().join(u' ').toStdString();
                continue;
            }
            QStringList carried;
            for (int order : c.orders)
                carried << QString::number(order);
            EXPECT_EQ(recorded(), carried.join(u',')) << texts().join(u'\n').toStdString();
            EXPECT_FALSE(exported().isEmpty());
        }
        host->exec(QString::fromUtf8(kReset));
        for (const QString &f : exported())
            QFile::remove(exportDir.filePath(f));
    }
}

// Each bookkeeping statement over the session's key rows keeps a plan that reads each table once
// or by the key, whatever the statistics say: run over the users' state (the tables filled by
// earlier days, purged by DELETE under another connection's older snapshot, analysed empty), over
// four thousand orders never sent and two thousand numbers of no order, and never scans the table
// it writes more than once (EXPLAIN ANALYZE, in a transaction rolled back).
TEST_F(RoutePlanningForm, TheBookkeepingsPlansDoNotRestOnTheStatistics)
{
    // A table's live rows, as the statement's transaction sees them: what sizes it for planFaults'
    // rule on estimates.
    const auto liveRows = [&](const QString &relation) {
        return host->scalar(u"SELECT count(*) FROM %1"_s.arg(relation)).toDouble();
    };
    db::Database *database = db::Database::find(u"Data_Base"_s);
    ASSERT_TRUE(database);
    PurgedUnderAnOldSnapshot purged(*host);
    // The sequential scans of `written` that ran more than once, as "node: loops".
    std::function<void(const QJsonObject &, const QString &, QStringList &)> repeated;
    repeated = [&](const QJsonObject &node, const QString &written, QStringList &found) {
        if (node.value(u"Node Type"_s).toString() == u"Seq Scan"_s
            && node.value(u"Relation Name"_s).toString() == written
            && node.value(u"Actual Loops"_s).toDouble() > 1)
            found << u"Seq Scan on %1: %2 loops"_s.arg(written).arg(
                node.value(u"Actual Loops"_s).toDouble());
        for (const QJsonValue &child : node.value(u"Plans"_s).toArray())
            repeated(child.toObject(), written, found);
    };
    struct Case {
        const char *label;
        QString sql;
        QString written;
        bool company; // binds :CODIGO_EMPRESA
        bool values;  // binds the situation and the file name
    };
    const routing::Bookkeeping orders = routing::orderBookkeeping(database->dialect(), false);
    const routing::Bookkeeping remessa = routing::orderBookkeeping(database->dialect(), true);
    const routing::Bookkeeping customers = routing::customerBookkeeping(database->dialect(), true);
    const Case cases[] = {
        { "the orders without a row", orders.novos, u"clausula_in"_s, false, false },
        { "the orders' update", orders.atualiza, u"pedido_integracao"_s, false, true },
        { "the orders' insert", orders.insere, u"pedido_integracao"_s, false, true },
        { "the remittance's orders without a row", remessa.novos, u"clausula_in"_s, true, false },
        { "the remittance's update", remessa.atualiza, u"pedido_integracao"_s, true, true },
        { "the customers without a row", customers.novos, u"clausula_in"_s, false, false },
        { "the customers' update", customers.atualiza, u"cliente_integracao"_s, false, true },
        { "the customers' insert", customers.insere, u"cliente_integracao"_s, false, true },
    };
    const QString work
        = u"velka_ven.pedido_integracao, velka_ven.cliente_integracao, velka_sessao.clausula_in"_s;
    for (bool columnStatistics : { true, false }) {
        SCOPED_TRACE(columnStatistics ? "statistics of the rows before the purge"
                                      : "no statistics of the columns");
        host->setAutocommit(false);
        host->exec(
            u"DELETE FROM velka_ven.pedido_integracao; DELETE FROM "
            u"velka_ven.cliente_integracao; DELETE FROM velka.clausula_in; ANALYZE %1"_s.arg(work));
        if (!columnStatistics) testdb::forgetColumnStatistics(*host, work);
        host->exec(u"INSERT INTO velka.clausula_in (chave, numero) SELECT 1, sequencial_pedido "
                   u"FROM velka_ven.pedido WHERE sequencial_pedido < %1 OR sequencial_pedido >= "
                   u"%1 + %2 / 2 UNION ALL SELECT 1, g FROM generate_series(100000, 102000) g"_s
                       .arg(PurgedUnderAnOldSnapshot::kFirst)
                       .arg(PurgedUnderAnOldSnapshot::kOrders));
        for (const Case &c : cases) {
            SCOPED_TRACE(c.label);
            db::Query q(*database);
            q.setSql(u"EXPLAIN (ANALYZE, VERBOSE, BUFFERS, FORMAT JSON) "_s + c.sql);
            if (c.company) q.param(u"CODIGO_EMPRESA"_s).setKey(1);
            if (c.values) {
                q.param(u"SITUACAO_INTEGRACAO"_s).setString(u"E"_s);
                q.param(u"NOME_ARQUIVO"_s).setString(u"PED.txt"_s);
            }
            // Each statement meets the state as Gerar's does: none sees another's rows.
            host->exec(u"SAVEPOINT plan"_s);
            const QJsonObject plan = explainedPlan(q);
            ASSERT_FALSE(plan.isEmpty()) << q.field(0).asString().toStdString();
            host->exec(u"ROLLBACK TO SAVEPOINT plan"_s);
            // The tables as the statement met them.
            QStringList found = planFaults(
                plan, [&](const QString &r) { return purged.held(r); }, liveRows);
            repeated(plan, c.written, found);
            EXPECT_TRUE(found.isEmpty()) << found.join(u", "_s).toStdString()
                                         << "; the plan: " << q.field(0).asString().toStdString();
        }
        EXPECT_TRUE(purged.held());
        host->rollback();
        host->setAutocommit(true);
    }
}

// Every statement over the session's key rows keeps a plan whose work grows with the rows it
// reads, whatever the statistics say, in each of the states a working day leaves (the shared
// table of states, testdb::planStates): fresh statistics; the work tables (the bookkeeping, the
// route rejections), the key rows or both emptied and analysed and then filled with no new
// ANALYZE, as after a purge or a nightly analysis; never analysed; and earlier days' rows purged
// by DELETE under another connection's older snapshot, which keeps them. The host's own tables
// carry the statistics of the night. The bookkeeping holds rows of half the orders (a re-send
// from Enviados updates them; a Gerar on Pendentes meets them believed none). Each statement
// runs under EXPLAIN ANALYZE, in a savepoint rolled back, and may touch at most ten times the
// rows of the tables it reads, and none of its plan's faults (planFaults) may show.
TEST_F(RoutePlanningForm, TheKeyRowStatementsPlansDoNotRestOnTheStatistics)
{
    // A table's live rows, as the statement's transaction sees them: what sizes it for planFaults'
    // rule on estimates.
    const auto liveRows = [&](const QString &relation) {
        return host->scalar(u"SELECT count(*) FROM %1"_s.arg(relation)).toDouble();
    };
    db::Database *database = db::Database::find(u"Data_Base"_s);
    ASSERT_TRUE(database);
    const db::Dialect &dialect = database->dialect();
    constexpr int kOrders = 3000, kFirst = 900001;
    const auto bindCompany = [](db::Query &q) { q.param(u"CODIGO_EMPRESA"_s).setKey(1); };
    const auto bindList = [](db::Query &q) {
        q.param(u"CODIGO_EMPRESA"_s).setKey(1);
        q.param(u"DATA_INICIAL"_s).setDate(text::today() - 40);
        q.param(u"DATA_FINAL"_s).setDate(text::today());
        q.param(u"ID_JANELA_ENTREGA"_s).setKey(0);
    };
    const auto bindValues = [](db::Query &q) {
        q.param(u"SITUACAO_INTEGRACAO"_s).setString(u"E"_s);
        q.param(u"NOME_ARQUIVO"_s).setString(u"PED.txt"_s);
    };
    const auto bindCompanyValues = [&](db::Query &q) {
        bindCompany(q);
        bindValues(q);
    };
    // The rejections read back by their ids, a list of them in one statement.
    const qsizetype rejections = 256;
    const auto bindRejections = [&](db::Query &q) {
        for (qsizetype i = 0; i < rejections; ++i)
            q.param(u"i"_s + QString::number(i)).setKey(double(kFirst + 7 * i));
    };
    struct Case {
        const char *label;
        QString sql;
        std::function<void(db::Query &)> bind;
    };
    const std::function<void(db::Query &)> none = [](db::Query &) {};
    const routing::Bookkeeping orders = routing::orderBookkeeping(dialect, false);
    const routing::Bookkeeping remessa = routing::orderBookkeeping(dialect, true);
    const routing::Bookkeeping customers = routing::customerBookkeeping(dialect, true);
    const routing::Bookkeeping resent = routing::customerBookkeeping(dialect, false);
    const Case cases[] = {
        { "the planner's customers", routing::remessaClienteSql(dialect), bindCompany },
        { "the planner's products", routing::remessaProdutoSql(), bindCompany },
        { "the planner's orders", routing::remessaPedidoSql(), bindCompany },
        { "the planner's order items", routing::remessaItensPedidoSql(), bindCompany },
        { "the planner's vehicles", routing::remessaVeiculoSql(), none },
        { "the initial load's products", routing::cargaInicialProdutoSql(), none },
        { "the route rejections read back", routing::visilogRejectionsSql(rejections),
            bindRejections },
        { "the pending orders", routing::orderListSql(routing::OrderList::Pendentes, dialect),
            bindList },
        { "the orders sent", routing::orderListSql(routing::OrderList::Enviados, dialect),
            bindList },
        { "the orders without a row", orders.novos, none },
        { "the orders' update", orders.atualiza, bindValues },
        { "the orders' insert", orders.insere, bindValues },
        { "the remittance's orders without a row", remessa.novos, bindCompany },
        { "the remittance's update", remessa.atualiza, bindCompanyValues },
        { "the customers without a row", customers.novos, none },
        { "the customers' update from Pendentes", customers.atualiza, bindValues },
        { "the customers' update from Enviados", resent.atualiza, bindValues },
        { "the customers' insert", customers.insere, bindValues },
        { "the mark: the rows inserted", routing::markStatements(false).inserted, none },
        { "the mark: the row renamed", routing::markStatements(false).changed,
            [](db::Query &q) { q.param(u"NOME_ARQUIVO"_s).setString(u"PED_1.txt"_s); } },
        { "the remittance's mark: the row renamed", routing::markStatements(true).changed,
            [&](db::Query &q) {
                bindCompany(q);
                q.param(u"NOME_ARQUIVO"_s).setString(u"PED_1.txt"_s);
            } },
        { "the mark read back", routing::markStatements(false).inRange,
            [](db::Query &q) {
                q.param(u"DE"_s).setKey(double(kFirst));
                q.param(u"ATE"_s).setKey(double(kFirst + kOrders));
                q.param(u"NOME_ARQUIVO"_s).setString(u"PED_1.txt"_s);
            } },
    };
    testdb::PlanFixture fixture;
    fixture.work = u"velka_ven.pedido_integracao, velka_ven.cliente_integracao, "
                   u"velka_ven.retorno_roteirizador_inconsis"_s;
    fixture.host = u"velka_fin.cliente, velka_ven.produto, velka_mat.material, "
                   u"velka_ven.pedido, velka_ven.item_pedido, velka_fro.equipamento"_s;
    fixture.fillHost = uR"(
INSERT INTO velka_fin.cliente (codigo_cliente, razao_social, nome_fantazia, endereco, numero,
    bairro, cidade, uf, cep)
  SELECT %1 + g, 'Cliente ' || g, 'C ' || g, 'Rua', g::text, 'Centro', 'Curitiba', 'PR', '80000-000'
    FROM generate_series(0, %2 / 2 - 1) g;
INSERT INTO velka_mat.material (codigo_material, descricao, codigo_familia, codigo_grupo)
  SELECT %1 + g, 'M ' || g, NULL, NULL FROM generate_series(0, 499) g;
INSERT INTO velka_ven.produto (codigo_produto, descricao, tipo_unidade_medida,
    codigo_unidade_medida, peso_liquido, peso_medio_estoque, codigo_material, situacao)
  SELECT %1 + g, 'Produto ' || g, 'U', 'KG', 2.5, 3, %1 + g, 0 FROM generate_series(0, 499) g;
INSERT INTO velka_ven.pedido (sequencial_pedido, codigo_empresa, codigo_cliente,
    sequencial_categoria_pedido, codigo_representante, data_emissao, fechado, situacao)
  SELECT %1 + g, 1, %1 + g % (%2 / 2), 1, 1, current_date - g % 20, 1, 'L'
    FROM generate_series(0, %2 - 1) g;
INSERT INTO velka_ven.item_pedido (sequencial_pedido, sequencial_item_pedido, codigo_produto,
    quantidade, valor_unitario)
  SELECT %1 + p, k, %1 + (p + k) % 500, 1 + k, 12.5
    FROM generate_series(0, %2 - 1) p, generate_series(1, 3) k;
INSERT INTO velka_fro.equipamento (codigo_equipamento, numero_placa, ativo_inativo)
  SELECT %1 + g, 'PLN' || lpad(g::text, 4, '0'), 'A' FROM generate_series(0, %2 / 2 - 1) g;)"_s
                           .arg(kFirst)
                           .arg(kOrders);
    fixture.fillWork = uR"(
INSERT INTO velka_ven.pedido_integracao (id_pedido_integracao, sequencial_pedido,
    situacao_pedido, situacao_integracao, nome_arquivo)
  SELECT %1 + g, %1 + g, 'L', 'E', 'PED.txt' FROM generate_series(0, %2 - 1, 2) g;
INSERT INTO velka_ven.cliente_integracao (id_cliente_integracao, codigo_cliente,
    situacao_integracao, nome_arquivo)
  SELECT %1 + g, %1 + g, 'E', 'CLI.txt' FROM generate_series(0, %2 / 2 - 1, 2) g;
INSERT INTO velka_ven.retorno_roteirizador_inconsis (id_inconsistencia, sequencial_pedido,
    descricao_inconsistencia, codigo_empresa)
  SELECT %1 + g, %1 + g, 'Pedido cancelado.', 1 FROM generate_series(0, %2 - 1) g;)"_s.arg(kFirst)
                           .arg(kOrders);
    // Keys 7 and 8: the orders and customers without a row, as Gerar stages them.
    fixture.fillKeys = uR"(
INSERT INTO velka.clausula_in (chave, numero) SELECT 1, %1 + g FROM generate_series(0, %2 - 1) g;
INSERT INTO velka.clausula_in (chave, numero) SELECT 2, %1 + g FROM generate_series(0, %2 / 2 - 1) g;
INSERT INTO velka.clausula_in (chave, caracter) SELECT 5, '/' FROM generate_series(1, 20) g;
INSERT INTO velka.clausula_in (chave, numero)
  SELECT 7, %1 + g FROM generate_series(1, %2 - 1, 2) g;
INSERT INTO velka.clausula_in (chave, numero)
  SELECT 8, %1 + g FROM generate_series(1, %2 / 2 - 1, 2) g;)"_s.arg(kFirst)
                           .arg(kOrders);
    testdb::inEveryPlanState(*host, fixture, [&](const testdb::PlanState &, const auto &held) {
        for (const Case &c : cases) {
            SCOPED_TRACE(c.label);
            db::Query q(*database);
            q.setSql(QString::fromUtf8(testdb::kExplainAnalyze) + c.sql);
            c.bind(q);
            // Each statement meets the state as Gerar's does: none sees another's rows.
            host->exec(u"SAVEPOINT plan"_s);
            const QJsonObject plan = explainedPlan(q);
            host->exec(u"ROLLBACK TO SAVEPOINT plan"_s);
            ASSERT_FALSE(plan.isEmpty()) << q.field(0).asString().toStdString();
            const QSet<QString> relations = testdb::relationsOf(plan);
            double read = 0;
            for (const QString &r : relations)
                read += held(r);
            EXPECT_LE(testdb::rowsTouched(plan), 10 * read + 1000)
                << "tables "
                << QStringList(relations.begin(), relations.end()).join(u", "_s).toStdString()
                << " hold " << read << " rows; the plan: " << q.field(0).asString().toStdString();
            const QStringList faults = planFaults(plan, held, liveRows);
            EXPECT_TRUE(faults.isEmpty()) << faults.join(u", "_s).toStdString()
                                          << "; the plan: " << q.field(0).asString().toStdString();
        }
    });
}

// The lists past ten thousand sent orders, in every state of the day's tables: no plan joins on
// a belief about the bookkeeping's rows. Sent, every order has a bookkeeping row; the sent list
// looks each one up beside its order, so a bookkeeping believed empty (analysed empty, never
// analysed, no statistics of its columns) decides nothing (it read the bookkeeping whole for the
// items' totals and, believing it held a row, ran every join of the list as a nested loop). Each
// list runs under EXPLAIN ANALYZE and none of its plan's faults (planFaults, its rule on
// estimates under a nested loop included) may show.
TEST_F(RoutePlanningForm, TheListsPlansPastTenThousandSentOrdersRestOnNoBelief)
{
    db::Database *database = db::Database::find(u"Data_Base"_s);
    ASSERT_TRUE(database);
    constexpr int kOrders = 12000, kFirst = 900001;
    const auto liveRows = [&](const QString &relation) {
        return host->scalar(u"SELECT count(*) FROM %1"_s.arg(relation)).toDouble();
    };
    const struct {
        const char *label;
        routing::OrderList list;
    } cases[] = { { "the orders sent", routing::OrderList::Enviados },
        { "the pending orders", routing::OrderList::Pendentes } };
    testdb::PlanFixture fixture;
    fixture.work = u"velka_ven.pedido_integracao"_s;
    fixture.host = u"velka_fin.cliente, velka_ven.pedido, velka_ven.item_pedido"_s;
    fixture.fillHost = uR"(
INSERT INTO velka_fin.cliente (codigo_cliente, razao_social, nome_fantazia, endereco, numero,
    bairro, cidade, uf, cep)
  SELECT %1 + g, 'Cliente ' || g, 'C ' || g, 'Rua', g::text, 'Centro', 'Curitiba', 'PR', '80000-000'
    FROM generate_series(0, 999) g;
INSERT INTO velka_ven.pedido (sequencial_pedido, codigo_empresa, codigo_cliente,
    sequencial_categoria_pedido, codigo_representante, data_emissao, fechado, situacao)
  SELECT %1 + g, 1, %1 + g % 1000, 1, 1, current_date - g % 20, 1, 'L'
    FROM generate_series(0, %2 - 1) g;
INSERT INTO velka_ven.item_pedido (sequencial_pedido, sequencial_item_pedido, codigo_produto,
    quantidade, valor_unitario)
  SELECT %1 + p, k, 1, 1 + k, 12.5 FROM generate_series(0, %2 - 1) p, generate_series(1, 2) k;)"_s
                           .arg(kFirst)
                           .arg(kOrders);
    fixture.fillWork = uR"(
INSERT INTO velka_ven.pedido_integracao (id_pedido_integracao, sequencial_pedido,
    situacao_pedido, situacao_integracao, nome_arquivo)
  SELECT %1 + g, %1 + g, 'L', 'E', 'PED.txt' FROM generate_series(0, %2 - 1) g;)"_s.arg(kFirst)
                           .arg(kOrders);
    fixture.fillKeys = u"SELECT 1"_s;
    testdb::inEveryPlanState(*host, fixture, [&](const testdb::PlanState &, const auto &held) {
        for (const auto &c : cases) {
            SCOPED_TRACE(c.label);
            db::Query q(*database);
            q.setSql(QString::fromUtf8(testdb::kExplainAnalyze)
                + routing::orderListSql(c.list, database->dialect()));
            q.param(u"CODIGO_EMPRESA"_s).setKey(1);
            q.param(u"DATA_INICIAL"_s).setDate(text::today() - 40);
            q.param(u"DATA_FINAL"_s).setDate(text::today());
            q.param(u"ID_JANELA_ENTREGA"_s).setKey(0);
            const QJsonObject plan = explainedPlan(q);
            ASSERT_FALSE(plan.isEmpty()) << q.field(0).asString().toStdString();
            const QStringList faults = planFaults(plan, held, liveRows);
            EXPECT_TRUE(faults.isEmpty()) << faults.join(u", "_s).toStdString()
                                          << "; the plan: " << q.field(0).asString().toStdString();
        }
    });
}

// The Visilog rows cut names and addresses to the planner's lengths (50, 30) at a character's
// boundary: an emoji across the cut goes whole, never half of it (a reader refuses the file).
TEST_F(RoutePlanningForm, VisilogRowsCutTextsBetweenCharacters)
{
    const QString smile = u"\U0001F600"_s;
    host->exec(u"UPDATE velka_fin.cliente SET razao_social = '%1', nome_fantazia = '%1', "
               "endereco = '%2', bairro = '%3', cidade = '%4' WHERE codigo_cliente = 501;"
               "INSERT INTO velka_ven.pedido (sequencial_pedido, codigo_empresa, codigo_cliente, "
               "sequencial_categoria_pedido, codigo_representante, data_emissao, fechado, "
               "situacao) VALUES (3201, 6, 501, 1, 1, current_date, 1, 'L');"
               "INSERT INTO velka_ven.item_pedido (sequencial_pedido, sequencial_item_pedido, "
               "codigo_produto, quantidade, valor_unitario) VALUES (3201, 1, 1, 10, 2.5)"_s.arg(
                   QString(49, u'M') + smile + u"fim"_s, QString(49, u'E') + smile,
                   QString(29, u'B') + smile, QString(29, u'C') + smile));
    useExportFolder(6, exportDir.path());
    for (const QString &f : exported())
        QFile::remove(exportDir.filePath(f));
    chooseCompany(6);
    showPage(form->tabPedidoPendente);
    tick(form->cxGridPendentesDBTV, 3201);
    script.answer(ui::Button::Yes);
    QTest::mouseClick(form->B_Gerar, Qt::LeftButton);
    const QString ped = exported().filter(u"PED"_s).value(0);
    ASSERT_FALSE(ped.isEmpty()) << texts().join(u'\n').toStdString();
    // The order workbook read back by xlrd, which refuses a lone half of a pair.
    QProcess p;
    p.start(u"/usr/bin/python3"_s, { QStringLiteral(VK_READ_VISILOG), exportDir.filePath(ped) });
    p.waitForFinished(60'000);
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    const QJsonArray row = QJsonDocument::fromJson(p.readAllStandardOutput())
                               .object()[u"rows"_s]
                               .toArray()[1]
                               .toArray();
    const auto cell = [&](int column) { return row[column].toArray()[1].toString(); };
    EXPECT_EQ(cell(2), QString(49, u'M'));  // Nome
    EXPECT_EQ(cell(11), QString(49, u'E')); // Endereco
    EXPECT_EQ(cell(13), QString(29, u'B')); // Bairro
    EXPECT_EQ(cell(14), QString(29, u'C')); // Cidade
    for (const QString &f : exported())
        QFile::remove(exportDir.filePath(f));
    host->exec(u"DELETE FROM velka_ven.cliente_integracao"_s);
}

TEST_F(RoutePlanningForm, VisilogGerarChecksCustomersAndRecordsThem)
{
    // Company 6 (Visilog): orders of a customer never sent (501) and of one to be sent again
    // (502, twice).
    host->exec(u"INSERT INTO velka_ven.pedido (sequencial_pedido, codigo_empresa, codigo_cliente, "
               u"sequencial_categoria_pedido, codigo_representante, data_emissao, data_entrega, "
               u"fechado, situacao) VALUES (3101, 6, 501, 1, 1, current_date, current_date, 1, "
               u"'L'), (3102, 6, 502, 1, 1, current_date, NULL, 1, 'L'), (3104, 6, 502, 1, 1, "
               u"current_date, NULL, 1, 'L'), (3105, 6, 501, 1, 1, current_date, NULL, 1, 'L');"
               u"INSERT INTO velka_ven.item_pedido (sequencial_pedido, sequencial_item_pedido, "
               u"codigo_produto, quantidade, valor_unitario) SELECT sequencial_pedido, 1, 1, 10, "
               u"2.5 FROM velka_ven.pedido WHERE sequencial_pedido BETWEEN 3101 AND 3105;"
               u"DELETE FROM velka_ven.cliente_integracao;"
               u"INSERT INTO velka_ven.cliente_integracao VALUES (1, 502, 'P', 'CLI_antigo.xls');"
               u"SELECT setval('velka_ven.sq_cliente_integracao', 10);"_s);
    useExportFolder(6, exportDir.path());
    // The customer workbook's CNPJ and ID_Entrada columns, read back by xlrd.
    auto entradasOf = [](const QString &path) {
        QProcess p;
        p.start(u"/usr/bin/python3"_s, { QStringLiteral(VK_READ_VISILOG), path });
        p.waitForFinished(60'000);
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        const QJsonArray rows
            = QJsonDocument::fromJson(p.readAllStandardOutput()).object()[u"rows"_s].toArray();
        QStringList entradas;
        for (qsizetype r = 1; r < rows.size(); ++r) {
            const QJsonArray cells = rows[r].toArray();
            entradas << cells[1].toArray()[1].toString() + u' ' + cells[0].toArray()[1].toString();
        }
        return entradas;
    };
    struct Case {
        const char *label;
        bool pendentes;
        QList<int> orders;
        QStringList entradas;
        QString clientes; // the customer rows afterwards ("new": this run's customer file)
    };
    const Case cases[] = {
        { "Pendentes: never sent I, to be sent again A", true, { 3101, 3102, 3104 },
            { u"501 I"_s, u"502 A"_s }, u"501 E 11 new,502 E 1 new"_s },
        { "Pendentes: a customer already sent gets no customer file", true, { 3105 }, {},
            u"501 E 11 old,502 E 1 old"_s },
        { "Enviados: every customer again with A", false, { 3101, 3102 },
            { u"501 A"_s, u"502 A"_s }, u"501 E 11 new,502 E 1 new"_s },
    };
    QString previous;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        script.messages.clear();
        for (const QString &f : exported())
            QFile::remove(exportDir.filePath(f));
        chooseCompany(6);
        showPage(c.pendentes ? form->tabPedidoPendente : form->tabPedidoEnviado);
        ui::DataGrid *grid = c.pendentes ? form->cxGridPendentesDBTV : form->cxGridEnviadosDBTV;
        for (int order : c.orders)
            tick(grid, order);
        script.answer(ui::Button::Yes);
        QTest::mouseClick(form->B_Gerar, Qt::LeftButton);
        EXPECT_EQ(texts().value(1), u"Arquivo gerado com sucesso!"_s)
            << texts().join(u'\n').toStdString();
        const QStringList files = exported();
        const QString cli = files.filter(u"CLI"_s).value(0), ped = files.filter(u"PED"_s).value(0);
        EXPECT_EQ(cli.isEmpty() ? QStringList {} : entradasOf(exportDir.filePath(cli)), c.entradas);
        EXPECT_EQ(files.size(), c.entradas.isEmpty() ? 1 : 2) << files.join(u' ').toStdString();
        EXPECT_TRUE(ped.endsWith(u".xls"_s));
        EXPECT_EQ(host->scalar(u"SELECT string_agg(codigo_cliente || ' ' || situacao_integracao || "
                               u"' ' || id_cliente_integracao || ' ' || CASE nome_arquivo WHEN "
                               u"'%1' THEN 'new' WHEN '%2' THEN 'old' ELSE nome_arquivo END, ',' "
                               u"ORDER BY codigo_cliente) FROM velka_ven.cliente_integracao"_s.arg(
                                   cli.isEmpty() ? u"-"_s : cli, previous)),
            c.clientes);
        QStringList recorded, keys;
        for (int o : c.orders) {
            recorded << QString::number(o) + u' ' + ped;
            keys << QString::number(o);
        }
        recorded.sort();
        EXPECT_EQ(host->scalar(u"SELECT string_agg(sequencial_pedido || ' ' || nome_arquivo, ',' "
                               u"ORDER BY sequencial_pedido) FROM velka_ven.pedido_integracao "
                               u"WHERE sequencial_pedido IN (%1)"_s.arg(keys.join(u','))),
            recorded.join(u','));
        if (!cli.isEmpty()) previous = cli;
    }
    host->exec(u"DELETE FROM velka_ven.cliente_integracao"_s);
}

TEST_F(RoutePlanningForm, ASecondGerarWhileOneRunsStartsNothing)
{
    useExportFolder(1, exportDir.path());
    chooseCompany(1); // the parameters are read when the company is chosen
    showPage(form->tabPedidoPendente);
    tick(form->cxGridPendentesDBTV, 1001);
    int checks = 0;
    routing::hooks().registryCheck = [&](TF_IntegracaoPedidosRoteirizacao &f) {
        ++checks;
        f.B_Gerar->click(); // while the first run goes on
    };
    script.answer(ui::Button::Yes);
    script.answer(ui::Button::Yes);
    QTest::mouseClick(form->B_Gerar, Qt::LeftButton);
    EXPECT_EQ(checks, 1);
    EXPECT_EQ(texts().count(u"Arquivo gerado com sucesso!"_s), 1);
    EXPECT_EQ(host->scalar(u"SELECT count(*) FROM velka_ven.pedido_integracao"_s), u"4"_s);
}

// The user turns to the form while Gerar's check window works (twm gives the focus to the window
// under the pointer): every action of the form is refused until the run ends, its list not read
// again, its page, company and window kept. Closing the check window, or LibExit (which stops
// the check first), ends the run with no file written and nothing recorded; LibExit frees the
// form only once Gerar has ended.
TEST_F(RoutePlanningForm, TheFormTakesNoActionDuringItsOwnGerar)
{
    const auto kBusy = u"Aguarde: a geração está em andamento."_s;
    QPointer<ui::Form> checkWindow;
    struct Case {
        const char *label;
        std::function<void()> act;
        bool stops; // the run ends without sending
    };
    const Case cases[] = {
        { "Localizar, by a click and by Alt+L",
            [&] {
                testsupport::click(form->B_Localizar);
                testsupport::key(form, Qt::Key_L, Qt::AltModifier);
                EXPECT_EQ(value(form->cxGridPendentesDBTV, 1001, u"SELECIONADO"_s).toInt(), 1);
                // Asked by code while the check window is up, Localizar says why on the form.
                form->B_LocalizarClick();
                EXPECT_EQ(form->refusedText(), kBusy);
            },
            false },
        { "another tab",
            [&] {
                QTabBar *tabs = form->pgPedidos->tabBar();
                testsupport::click(tabs, Qt::LeftButton, tabs->tabRect(1).center());
                EXPECT_EQ(form->pgPedidos->currentWidget(), form->tabPedidoPendente);
            },
            false },
        { "another company",
            [&] {
                testsupport::click(form->cmbEmpresa);
                testsupport::key(form, Qt::Key_Down);
                EXPECT_EQ(form->codigoEmpresa(), 1);
                EXPECT_FALSE(form->cmbEmpresa->view()->isVisible());
            },
            false },
        { "the form's Sair", [&] { testsupport::click(form->B_Sair); }, false },
        { "the form's Esc", [&] { testsupport::key(form, Qt::Key_Escape); }, false },
        { "the form's close button", [&] { EXPECT_FALSE(form->close()); }, false },
        { "the check window's close", [&] { EXPECT_FALSE(checkWindow->close()); }, true },
        { "LibExit", [&] { LibExitImpl(); }, true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        host->exec(QString::fromUtf8(kReset));
        useExportFolder(1, exportDir.path());
        const int recorded
            = host->scalar(u"SELECT count(*) FROM velka_ven.pedido_integracao"_s).toInt();
        for (const QString &f : exported())
            QFile::remove(QDir(exportDir.path()).filePath(f));
        script.messages.clear();
        chooseCompany(1);
        showPage(form->tabPedidoPendente);
        tick(form->cxGridPendentesDBTV, 1001);
        // Stands in for the check window: works in pieces with the event loop running, as the
        // registry check does, and stops before its next piece once its window is closed.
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
                // The user acts while the check lets the loop run, as a user would.
                for (int piece = 0; piece < 40 && !step.stopRequested(); ++piece) {
                    if (piece == 3) QTimer::singleShot(0, &window, [&] { c.act(); });
                    ui::processMessages();
                    QThread::msleep(2);
                }
                stopped = step.stopRequested();
            }
            if (stopped) ui::silentAbort();
        };
        if (!c.stops) script.answer(ui::Button::Yes);
        const QPointer<TF_IntegracaoPedidosRoteirizacao> alive = form;
        QTest::mouseClick(form->B_Gerar, Qt::LeftButton);
        QCoreApplication::processEvents();
        if (c.stops) {
            EXPECT_TRUE(exported().isEmpty());
            EXPECT_EQ(host->scalar(u"SELECT count(*) FROM velka_ven.pedido_integracao"_s).toInt(),
                recorded);
            EXPECT_FALSE(texts().contains(u"Arquivo gerado com sucesso!"_s));
        } else {
            EXPECT_EQ(texts().count(u"Arquivo gerado com sucesso!"_s), 1);
            EXPECT_EQ(host->scalar(u"SELECT count(*) FROM velka_ven.pedido_integracao"_s).toInt(),
                recorded + 1);
        }
        if (std::string_view(c.label) == "LibExit") {
            EXPECT_TRUE(alive.isNull()); // freed once Gerar had ended
            form = nullptr;
            break;
        }
        ASSERT_TRUE(alive);
        EXPECT_TRUE(form->isVisible());
        EXPECT_FALSE(form->stepRunning());
    }
    host->exec(u"DELETE FROM velka_ven.cliente_integracao"_s);
}

// A day's orders (100,000 pending): the text over the list says how many have been read, from the
// first block of rows the driver hands over, the count growing until the list shows whole. The
// first figure comes within the first tenth of the read: by then the server has made no more than
// a tenth of the list's rows (each row asks the entity's telephone, counted here), as psqlODBC's
// block reads hand them over; its default read all of them before the first.
TEST_F(RoutePlanningForm, LocalizarSaysHowManyOrdersItHasRead)
{
    host->exec(u"CREATE SEQUENCE velka_ven.telefones_pedidos"_s);
    host->exec(u"ALTER FUNCTION velka_ven.pkg_entidade__telefone_entidade(numeric, text) "
               u"RENAME TO telefone_entidade_contado"_s);
    host->exec(u"CREATE FUNCTION velka_ven.pkg_entidade__telefone_entidade(p_id numeric, p_tipo "
               u"text) RETURNS text LANGUAGE plpgsql VOLATILE AS $$ BEGIN PERFORM "
               u"nextval('velka_ven.telefones_pedidos'); RETURN "
               u"velka_ven.telefone_entidade_contado(p_id, p_tipo); END $$"_s);
    const auto restore = qScopeGuard([this] {
        host->exec(u"DROP FUNCTION velka_ven.pkg_entidade__telefone_entidade(numeric, text)"_s);
        host->exec(u"ALTER FUNCTION velka_ven.telefone_entidade_contado(numeric, text) "
                   u"RENAME TO pkg_entidade__telefone_entidade"_s);
        host->exec(u"DROP SEQUENCE velka_ven.telefones_pedidos"_s);
    });
    const auto made = [] {
        return testdb::psql(u"SELECT CASE WHEN is_called THEN last_value ELSE 0 END FROM "
                            u"velka_ven.telefones_pedidos"_s)
            .toLongLong();
    };
    addDaysPendingOrders();
    // A day's tables have their statistics; planned as empty ones, the list took minutes.
    host->exec(u"ANALYZE velka_ven.pedido"_s);
    host->exec(u"ANALYZE velka_ven.item_pedido"_s);
    struct Painted : QObject {
        std::function<qint64()> made;
        QStringList texts;
        qint64 madeAtFirstFigure = -1;
        bool eventFilter(QObject *o, QEvent *e) override
        {
            if (e->type() == QEvent::Paint && o->objectName() == u"cxGridPendentesDBTVBusy"_s) {
                const QString t = static_cast<QLabel *>(o)->text();
                if (texts.isEmpty() || texts.last() != t) texts << t;
                if (texts.size() == 2 && madeAtFirstFigure < 0) madeAtFirstFigure = made();
            }
            return false;
        }
    } painted;
    painted.made = made;
    chooseCompany(1);
    const qint64 before = made();
    qApp->installEventFilter(&painted);
    showPage(form->tabPedidoPendente);
    qApp->removeEventFilter(&painted);
    const qint64 read = made() - before;
    ASSERT_GT(read, 100000);
    EXPECT_LE(painted.madeAtFirstFigure - before, read / 10)
        << "of " << read << "; the first figure: " << painted.texts.value(1).toStdString();
    ASSERT_GE(painted.texts.size(), 2) << painted.texts.join(u'\n').toStdString();
    EXPECT_EQ(painted.texts[0], u"Localizando os pedidos..."_s);
    const QRegularExpression counted(u"^Localizando os pedidos\\.\\.\\. ([0-9.]+) lidos$"_s);
    qint64 last = 0;
    for (qsizetype i = 1; i < painted.texts.size(); ++i) {
        const QRegularExpressionMatch m = counted.match(painted.texts[i]);
        ASSERT_TRUE(m.hasMatch()) << painted.texts[i].toStdString();
        const qint64 read = m.captured(1).remove(u'.').toLongLong();
        EXPECT_GT(read, last);
        last = read;
    }
    // The first block is said at once, long before the whole list is in.
    EXPECT_TRUE(counted.match(painted.texts[1]).captured(1).remove(u'.').toLongLong() < 100005);
    EXPECT_EQ(shown(form->cxGridPendentesDBTV).size(), 100005);
}

// One step at a time, whatever the user touches and however many forms are open. Each step runs
// once with a day's volume (a slow peer for the exchanges); during its first pass of the event
// loop every action of the table is done, as a user (the window system's delivery) or as a timer
// or signal would do it, and each is checked at once: the company, the period and the pages are
// those of the start, no list of either form is read again, and the action said the running
// step's text where it was asked. Afterwards the step's files and bookkeeping are those of an
// undisturbed run, the peer was asked only the step's own requests, and the forms are as the
// step began.
TEST_F(RoutePlanningForm, NothingTheUserTouchesStartsWorkUnderAStep)
{
    using namespace testsupport;
    WS_CEP::initialization();
    addDaysPendingOrders();
    // The Roadnet company's orders of a 15,000-line return, 50 to a route.
    host->exec(u"INSERT INTO velka_ven.pedido (sequencial_pedido, codigo_empresa, codigo_cliente, "
               u"sequencial_categoria_pedido, codigo_representante, data_emissao, fechado, "
               u"situacao) SELECT n, 5, 501, 1, 1, current_date - 5, 1, 'L' "
               u"FROM generate_series(500001, 515000) n"_s);
    host->exec(u"ANALYZE velka_ven.pedido"_s);
    host->exec(u"ANALYZE velka_ven.item_pedido"_s);
    QTemporaryDir returns, cargaDir;
    const QString retorno = returns.filePath(u"rotas.txt"_s);
    {
        QFile f(retorno);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        const QString day = QDate::currentDate().toString(u"yyyy-MM-dd"_s);
        for (int n = 0; n < 15000; ++n)
            f.write(u"ABC-1234;12,5;%1;%2;%3;%4\r\n"_s.arg(n % 50 + 1)
                        .arg(day)
                        .arg(500001 + n)
                        .arg(n / 50 + 1)
                        .toLatin1());
    }
    useExportFolder(1, exportDir.path());
    useExportFolder(5, exportDir.path());
    useExportFolder(2, cargaDir.path());
    // A slow peer: the trip-monitoring provider (company 4's) and the postal-code service.
    fake::HttpPeer peer;
    peer.route("POST", "/login", [](const fake::RecordedRequest &) {
        QThread::msleep(400);
        return fake::Reply(
            200, { { "Content-Type", "application/json" } }, R"({"access_token":"tk-0123456789"})");
    });
    peer.route("GET", "/rotas",
        fake::Reply(
            200, { { "Content-Type", "application/json" } }, R"({"success":true,"data":[]})"));
    peer.route("POST", "/WS/ConsultaCepWS.dll/soap/IKXRCep", [](const fake::RecordedRequest &) {
        QThread::msleep(400);
        return fake::Reply(200, { { "Content-Type", "text/xml; charset=utf-8" } },
            "<?xml version=\"1.0\"?><SOAP-ENV:Envelope "
            "xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
            "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
            "xmlns:SOAP-ENC=\"http://schemas.xmlsoap.org/soap/encoding/\"><SOAP-ENV:Body "
            "SOAP-ENV:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\">"
            "<NS1:ConsultaCepResponse xmlns:NS1=\"urn:U_KXR-IKXRCep\" "
            "xmlns:NS2=\"urn:ActionWebService\"><return xsi:type=\"SOAP-ENC:Array\" "
            "SOAP-ENC:arrayType=\"NS2:CepStruct[0]\"></return></NS1:ConsultaCepResponse>"
            "</SOAP-ENV:Body></SOAP-ENV:Envelope>");
    });
    QString base = peer.url(u"/"_s).toString();
    base.chop(1);
    host->exec(u"INSERT INTO velka_mat.integracao_api (id_integracao_api, nome, dominio, usuario, "
               u"senha, url) VALUES (64, 'Ravex', ' OPR ', 'usuario', 's3nha', '%1/')"_s.arg(base));
    host->exec(u"INSERT INTO velka_mat.integracao_recurso (id_integracao_recurso, "
               u"id_integracao_api, nome_recurso, stored_procedure, ponteiro_integracao) VALUES "
               u"(6401, 64, 'Authenticate', 'login', NULL), "
               u"(6402, 64, 'obterRotas', 'rotas?', '01/12/2026 00:00:00')"_s);
    host->exec(u"UPDATE velka_ven.parametros SET layout_integracao = 'X', id_api_ravex = 64 "
               u"WHERE codigo_empresa = 4"_s);
    host->exec(
        u"UPDATE velka.config_velka SET url_ws_cep = '%1', token_ws_cep = 'tok'"_s.arg(base));
    const auto restore = qScopeGuard([this] {
        host->exec(u"UPDATE velka_ven.parametros SET layout_integracao = NULL, id_api_ravex = "
                   u"NULL WHERE codigo_empresa = 4"_s);
        host->exec(u"DELETE FROM velka_mat.integracao_log"_s);
        host->exec(u"DELETE FROM velka_mat.integracao_recurso WHERE id_integracao_api = 64"_s);
        host->exec(u"DELETE FROM velka_mat.integracao_api WHERE id_integracao_api = 64"_s);
        host->exec(u"UPDATE velka.config_velka SET url_ws_cep = NULL, token_ws_cep = NULL"_s);
    });
    // A second opening of the form, as the host's modeless call makes one each time, the
    // trip-monitoring form and the postal-code search.
    ExFIntegracaoPedidosRoteirizacaoImpl(false);
    TF_IntegracaoPedidosRoteirizacao *other = F_IntegracaoPedidosRoteirizacao;
    F_IntegracaoPedidosRoteirizacao = form;
    ASSERT_TRUE(other && other != form);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(other));
    auto monitor = std::make_unique<TF_IntegracaoMonitoramentoViagens>();
    monitor->vCodigoEmpresa = 4;
    monitor->tempoLimiteMs = 5000;
    monitor->show();
    TF_CEP cep;
    int cepResult = 0;

    struct Action {
        const char *label;
        std::function<void()> act;
    };
    const QString alt = u"LGPSMOJTDIXRAUVCNE"_s;
    int otherCompany = 0;
    const Action actions[] = {
        { "the wheel over Empresa", [&] { wheel(form->cmbEmpresa); } },
        { "the wheel over the order pages' tabs", [&] { wheel(form->pgPedidos->tabBar()); } },
        { "the wheel over the main tabs", [&] { wheel(form->pgPrincipal->tabBar()); } },
        { "the wheel over the initial loads' tabs",
            [&] { wheel(form->cargaInicial->pgCargaInicial->tabBar()); } },
        { "the wheel over the period", [&] { wheel(form->edtDataInicial); } },
        { "a middle click on Localizar", [&] { click(form->B_Localizar, Qt::MiddleButton); } },
        { "a file dropped on the period", [&] { drop(form->edtDataInicial, u"01/01/2020"_s); } },
        { "input-method text", [&] { inputMethodText(u"3"_s); } },
        { "every Alt letter",
            [&] {
                for (QChar c : alt)
                    key(form, Qt::Key(Qt::Key_A + (c.unicode() - u'A')), Qt::AltModifier);
            } },
        { "the second form's Localizar", [&] { other->B_LocalizarClick(); } },
        { "the second form's Gerar, clicked", [&] { click(other->B_Gerar); } },
        { "the second form's Gerar", [&] { other->B_GerarClick(); } },
        { "the second form's Processar Retorno", [&] { other->B_ProcessarRetornoClick(); } },
        { "the monitoring form's operation, clicked", [&] { click(monitor->btnProcessaRetorno); } },
        { "the monitoring form's operation", [&] { monitor->btnProcessaRetornoClick(); } },
        { "the postal-code search's Localiza", [&] { cep.B_LocalizaClick(); } },
        { "a timer choosing another company",
            [&] { form->cmbEmpresa->setCurrentIndex(form->cmbEmpresa->findData(otherCompany)); } },
        { "a timer changing the page",
            [&] { form->pgPedidos->setCurrentWidget(form->tabPedidoEnviado); } },
        { "a timer changing the period", [&] { form->edtDataInicial->setText(u"01/01/2020"_s); } },
    };
    // What the step left, checked against an undisturbed run's.
    struct Step {
        const char *label;
        int company;
        QWidget *page; // the page the step runs from
        QString busy;
        std::function<void()> run;
        std::function<void()> check;
        QList<QByteArray> asked; // the peer's requests, as "METHOD path"
    };
    QStringList filesBefore;
    const auto newFiles = [&] {
        QStringList now = exported();
        for (const QString &f : std::as_const(filesBefore))
            now.removeOne(f);
        return now;
    };
    const Step steps[] = {
        { "Localizar of 100,000 orders", 1, form->tabPedidoPendente,
            u"Aguarde: os pedidos estão sendo localizados."_s, [&] { click(form->B_Localizar); },
            [&] {
                EXPECT_EQ(shown(form->cxGridPendentesDBTV).size(), 100005);
                EXPECT_TRUE(newFiles().isEmpty());
            },
            {} },
        { "Gerar after \"Sim\" at 10,000", 1, form->tabPedidoPendente,
            u"Aguarde: a geração está em andamento."_s,
            [&] {
                // 10,000 of the day's orders ticked, in the order the list shows them.
                db::DataSet *ds = form->cxGridPendentesDBTV->dataSet();
                const int sel = ds->fieldByName(u"SELECIONADO"_s).index();
                const int key = ds->fieldByName(u"SEQUENCIAL_PEDIDO"_s).index();
                for (int row = 0; row < ds->recordCount(); ++row)
                    if (ds->valueAt(row, key).toInt() <= 310000) ds->setValueAt(row, sel, 1);
                script.answer(ui::Button::Yes);
                click(form->B_Gerar);
            },
            [&] {
                // Each of the 10,000 orders once, under a file that was written.
                const QStringList files = newFiles();
                ASSERT_FALSE(files.isEmpty()) << texts().join(u'\n').toStdString();
                EXPECT_EQ(host->scalar(u"SELECT count(DISTINCT sequencial_pedido) FROM "
                                       u"velka_ven.pedido_integracao WHERE sequencial_pedido "
                                       u"BETWEEN 300001 AND 310000"_s),
                    u"10000"_s);
                EXPECT_EQ(host->scalar(u"SELECT count(*) FROM velka_ven.pedido_integracao WHERE "
                                       u"sequencial_pedido BETWEEN 300001 AND 310000 AND "
                                       u"nome_arquivo NOT IN ('%1')"_s.arg(files.join(u"','"_s))),
                    u"0"_s);
                EXPECT_EQ(host->scalar(u"SELECT count(*) FROM velka_ven.pedido_integracao WHERE "
                                       u"sequencial_pedido > 310000"_s),
                    u"0"_s);
                EXPECT_EQ(texts().count(u"Arquivo gerado com sucesso!"_s), 1)
                    << texts().join(u'\n').toStdString();
            },
            {} },
        { "Processar Retorno of a 15,000-line return", 5, form->tabPedidoPendente,
            u"Aguarde: o retorno está sendo processado."_s,
            [&] {
                script.answer(ui::Button::Yes);
                script.answerFile(retorno);
                click(form->B_ProcessarRetorno);
            },
            [&] {
                // One return, every order in its route's load list, once.
                EXPECT_EQ(
                    host->scalar(u"SELECT count(*) FROM velka_ven.retorno_roteirizador"_s), u"1"_s);
                EXPECT_EQ(host->scalar(u"SELECT count(*) || ' ' || count(DISTINCT "
                                       u"sequencial_romaneio) FROM velka_ven.pedido WHERE "
                                       u"sequencial_pedido BETWEEN 500001 AND 515000 AND "
                                       u"sequencial_romaneio IS NOT NULL"_s),
                    u"15000 300"_s);
                EXPECT_EQ(host->scalar(u"SELECT count(*) FROM velka_ven.romaneio"_s), u"300"_s);
                EXPECT_TRUE(newFiles().isEmpty());
            },
            {} },
        { "a Carga Inicial step (the customers' load)", 2, form->tbCargaInicial,
            u"Aguarde: a carga inicial está em andamento."_s,
            [&] { click(form->cargaInicial->SpeedButton2); },
            [&] {
                // One file, as the same load run again undisturbed writes it.
                QDir folder(cargaDir.path());
                const QStringList files = folder.entryList(QDir::Files);
                ASSERT_EQ(files.size(), 1) << files.join(u' ').toStdString();
                EXPECT_EQ(texts().count(u"Arquivo gerado com sucesso!"_s), 1)
                    << texts().join(u'\n').toStdString();
                const QByteArray written = readBytes(folder.filePath(files[0]));
                EXPECT_FALSE(written.isEmpty());
                folder.remove(files[0]);
                form->cargaInicial->SpeedButton2Click();
                const QStringList again = folder.entryList(QDir::Files);
                ASSERT_EQ(again.size(), 1);
                EXPECT_EQ(readBytes(folder.filePath(again[0])), written);
            },
            {} },
        { "a monitoring operation against a slow peer", 2, form->tbCargaInicial,
            u"Aguarde: a operação \"Processa Retorno\" está em andamento."_s,
            [&] { monitor->btnProcessaRetornoClick(); },
            [&] {
                EXPECT_TRUE(monitor->memoRetorno->toPlainText().contains(
                    u"Nenhuma Roteirização Disponível..."_s))
                    << monitor->memoRetorno->toPlainText().toStdString();
            },
            { "POST /login", "GET /rotas" } },
        { "the postal-code search against a slow peer", 2, form->tbCargaInicial,
            u"Aguarde: o CEP está sendo consultado."_s,
            [&] { cepResult = cep.Consulta(u"13010-100"_s); }, [&] { EXPECT_EQ(cepResult, -1); },
            { "POST /WS/ConsultaCepWS.dll/soap/IKXRCep" } },
    };
    chooseCompany(1); // its parameters read again: the export folder
    for (const Step &step : steps) {
        SCOPED_TRACE(step.label);
        if (form->codigoEmpresa() != step.company) chooseCompany(step.company);
        if (step.page == form->tbCargaInicial) {
            form->pgPrincipal->setCurrentWidget(form->tbCargaInicial);
            form->cargaInicial->pgCargaInicial->setCurrentWidget(
                form->cargaInicial->tbCargaClientes);
        } else {
            form->pgPrincipal->setCurrentWidget(form->tabPedidos);
            if (form->pgPedidos->currentWidget() != step.page) showPage(step.page);
        }
        for (int i = 0; i < form->cmbEmpresa->count(); ++i)
            if (form->cmbEmpresa->itemData(i).toInt() != step.company)
                otherCompany = form->cmbEmpresa->itemData(i).toInt();
        filesBefore = exported();
        script.messages.clear();
        peer.clearRequests();
        const QString from = form->edtDataInicial->text(), to = form->edtDataFinal->text();
        QWidget *const pages[] = { form->pgPrincipal->currentWidget(),
            form->pgPedidos->currentWidget(), form->cargaInicial->pgCargaInicial->currentWidget() };
        const auto asStarted = [&] {
            EXPECT_EQ(form->codigoEmpresa(), step.company);
            EXPECT_EQ(form->pgPrincipal->currentWidget(), pages[0]);
            EXPECT_EQ(form->pgPedidos->currentWidget(), pages[1]);
            EXPECT_EQ(form->cargaInicial->pgCargaInicial->currentWidget(), pages[2]);
            EXPECT_EQ(form->edtDataInicial->text(), from);
            EXPECT_EQ(form->edtDataFinal->text(), to);
        };
        int reads = 0;
        QList<QMetaObject::Connection> links;
        for (db::DataSet *list : { static_cast<db::DataSet *>(form->Q_PedidosEnviados),
                 static_cast<db::DataSet *>(form->Q_PedidosInconsistente),
                 static_cast<db::DataSet *>(other->Q_Pedidos),
                 static_cast<db::DataSet *>(other->Q_PedidosEnviados) })
            links << QObject::connect(list, &db::DataSet::layoutReset, [&] { ++reads; });
        bool done = false;
        QTimer during;
        during.setInterval(0);
        QObject::connect(&during, &QTimer::timeout, [&] {
            if (done || !ui::Step::anyRunning()) return;
            done = true;
            during.stop();
            for (const Action &a : actions) {
                SCOPED_TRACE(a.label);
                for (ui::Form *f :
                    std::initializer_list<ui::Form *> { form, other, monitor.get(), &cep })
                    f->sayRefused({});
                a.act();
                asStarted();
                EXPECT_EQ(reads, 0);
                // A drop and input-method text find nothing that takes them: nothing to say.
                const std::string_view silent[]
                    = { "input-method text", "a file dropped on the period" };
                if (std::find(std::begin(silent), std::end(silent), a.label) == std::end(silent)) {
                    EXPECT_TRUE(form->refusedText() == step.busy
                        || other->refusedText() == step.busy || monitor->refusedText() == step.busy
                        || cep.refusedText() == step.busy)
                        << form->refusedText().toStdString();
                }
            }
        });
        during.start();
        step.run();
        EXPECT_TRUE(QTest::qWaitFor([] { return !ui::Step::anyRunning(); }));
        for (const auto &l : links)
            QObject::disconnect(l);
        EXPECT_TRUE(done);
        asStarted();
        step.check();
        QList<QByteArray> asked;
        for (const fake::RecordedRequest &r : peer.requests())
            asked << r.method + ' ' + r.path;
        EXPECT_EQ(asked, step.asked);
    }
    monitor.reset();
    other->close();
    host->exec(u"DELETE FROM velka_ven.cliente_integracao"_s);
}

// IT corrected the company's export folder; the user picks the same company again in the list
// and Gerar writes to the corrected folder.
TEST_F(RoutePlanningForm, ChoosingTheSameCompanyAgainReadsItsParameters)
{
    QTemporaryDir before;
    useExportFolder(1, before.path());
    chooseCompany(1);
    useExportFolder(1, exportDir.path());
    QComboBox *combo = form->cmbEmpresa;
    combo->setFocus();
    combo->showPopup();
    combo->view()->setCurrentIndex(combo->model()->index(combo->findData(1), 0));
    QTest::keyClick(combo->view(), Qt::Key_Return);
    EXPECT_FALSE(combo->view()->isVisible());
    EXPECT_EQ(form->codigoEmpresa(), 1);
    showPage(form->tabPedidoPendente);
    tick(form->cxGridPendentesDBTV, 1001);
    script.answer(ui::Button::Yes);
    QTest::mouseClick(form->B_Gerar, Qt::LeftButton);
    EXPECT_EQ(exported().size(), 2) << texts().join(u'\n').toStdString();
    EXPECT_TRUE(QDir(before.path()).entryList(QDir::Files).isEmpty());
}

// The list's work from the keyboard: Space ticks the order wherever the current cell is (and the
// orders picked with it), and the page's buttons answer their Alt letters.
TEST_F(RoutePlanningForm, TheKeyboardDoesTheListsWork)
{
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form));
    struct Page {
        QWidget *tab;
        ui::DataGrid *grid;
        QString column;
    };
    const Page pages[] = {
        { form->tabPedidoPendente, form->cxGridPendentesDBTV,
            u"cxGridPendentesDBTVRAZAO_SOCIAL"_s },
        { form->tabPedidoEnviado, form->cxGridEnviadosDBTV, u"cxGridEnviadosDBTVCIDADE"_s },
    };
    for (const Page &p : pages) {
        SCOPED_TRACE(p.grid->objectName().toStdString());
        showPage(p.tab);
        ui::DataGrid *g = p.grid;
        const QList<int> all = shown(g);
        ASSERT_GE(all.size(), 2);
        auto ticked = [&] {
            QList<int> t;
            for (int order : shown(g))
                if (value(g, order, u"SELECIONADO"_s).toInt() == 1) t << order;
            return t;
        };
        g->setFocus();
        g->setCurrentIndex(g->model()->index(0, g->columnIndex(p.column)));
        QTest::keyClick(g, Qt::Key_Space);
        EXPECT_EQ(ticked(), QList<int> { all[0] });
        QTest::keyClick(g, Qt::Key_Down, Qt::ShiftModifier);
        QTest::keyClick(g, Qt::Key_Space);
        EXPECT_EQ(ticked(), (QList<int> { all[0], all[1] }));
        QTest::keyClick(g, Qt::Key_Space);
        EXPECT_TRUE(ticked().isEmpty());
        // Selecionar Todos, Inverter Seleção, Desmarcar Todos by their letters.
        struct Key {
            Qt::Key key;
            qsizetype ticked;
        };
        for (const Key k : { Key { Qt::Key_T, all.size() }, Key { Qt::Key_I, 0 },
                 Key { Qt::Key_I, all.size() }, Key { Qt::Key_D, 0 } }) {
            QTest::keyClick(g, k.key, Qt::AltModifier);
            EXPECT_TRUE(QTest::qWaitFor([&] { return ticked().size() == k.ticked; }))
                << QKeySequence(Qt::ALT | k.key).toString().toStdString();
        }
    }
    EXPECT_TRUE(script.messages.isEmpty()) << texts().join(u'\n').toStdString();
}

// Every button shown has its accelerator (its caption's letter, or an Alt key of its own where
// it shows only a picture), and no two shown together share one: on every page of every
// layout, and in the route details.
void expectOwnAccelerators(QWidget *window, const std::string &where)
{
    QHash<QString, QString> taken;
    for (QAbstractButton *b : window->findChildren<QAbstractButton *>()) {
        // The tab bars' and grids' own buttons have no name; the window's search button is F3
        // in its field.
        if (b->window() != window || !b->isVisibleTo(window) || b->objectName().isEmpty()
            || b->objectName() == u"btnJanela"_s)
            continue;
        const QString keys = b->shortcut().toString();
        EXPECT_FALSE(keys.isEmpty()) << where << ": " << b->objectName().toStdString();
        if (keys.isEmpty()) continue;
        if (taken.contains(keys))
            ADD_FAILURE() << where << ": " << keys.toStdString() << " is both "
                          << taken[keys].toStdString() << " and " << b->objectName().toStdString();
        taken.insert(keys, b->objectName());
    }
}

// A keyboard user in the list reaches the company and the period by their Alt letters, and Tab
// leaves the grid for the next control instead of walking along its row.
TEST_F(RoutePlanningForm, TheKeyboardReachesTheFiltersFromTheList)
{
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form));
    const auto label
        = [&](const char *name) { return form->findChild<QLabel *>(QString::fromLatin1(name)); };
    ASSERT_TRUE(label("lblEmpresa") && label("lblPeriodo"));
    EXPECT_EQ(label("lblEmpresa")->buddy(), form->cmbEmpresa);
    EXPECT_EQ(label("lblPeriodo")->buddy(), form->edtDataInicial);
    struct Page {
        QWidget *tab;
        ui::DataGrid *grid;
    };
    const Page pages[] = { { form->tabPedidoPendente, form->cxGridPendentesDBTV },
        { form->tabPedidosInconsistente, form->cxGridInsocnsistentesDBTV },
        { form->tabPedidoEnviado, form->cxGridEnviadosDBTV } };
    for (const Page &p : pages) {
        SCOPED_TRACE(p.grid->objectName().toStdString());
        showPage(p.tab);
        ui::DataGrid *g = p.grid;
        ASSERT_GT(g->model()->rowCount(), 0);
        const auto inGrid = [g] {
            for (QWidget *w = QApplication::focusWidget(); w; w = w->parentWidget())
                if (w == g) return true;
            return false;
        };
        struct Key {
            const char *label;
            Qt::Key key;
            Qt::KeyboardModifiers modifiers;
            QWidget *to; // nullptr: any control but the grid
        };
        const Key keys[] = {
            { "Tab", Qt::Key_Tab, Qt::NoModifier, nullptr },
            { "Shift+Tab", Qt::Key_Backtab, Qt::ShiftModifier, nullptr },
            { "Alt+M, the company", Qt::Key_M, Qt::AltModifier, form->cmbEmpresa },
            { "Alt+O, the period", Qt::Key_O, Qt::AltModifier, form->edtDataInicial },
        };
        for (const Key &k : keys) {
            SCOPED_TRACE(k.label);
            g->setFocus();
            g->setCurrentIndex(g->model()->index(0, 2));
            ASSERT_TRUE(inGrid());
            QTest::keyClick(QGuiApplication::focusWindow(), k.key, k.modifiers);
            EXPECT_FALSE(inGrid());
            if (k.to) {
                EXPECT_EQ(QApplication::focusWidget(), k.to);
            }
            EXPECT_EQ(g->currentIndex().column(), 2);
        }
    }
}

// What each Alt letter of a window means, over all its pages, shown or not: a button's caption
// (its hint where it shows only a picture), a label's text for the control it names.
QHash<QString, QSet<QString>> altLetters(QWidget *window)
{
    QHash<QString, QSet<QString>> meanings;
    const auto plain = [](QString text) {
        return text.remove(QRegularExpression(u"\\s*\\(Alt\\+.\\)$"_s)).remove(u'&').trimmed();
    };
    for (QAbstractButton *b : window->findChildren<QAbstractButton *>()) {
        const QString keys = b->shortcut().toString();
        if (b->window() != window || !keys.startsWith(u"Alt+"_s)) continue;
        meanings[keys] << plain(b->text().isEmpty() ? b->toolTip() : b->text());
    }
    for (QLabel *l : window->findChildren<QLabel *>()) {
        const qsizetype amp = l->text().indexOf(u'&');
        if (l->window() != window || !l->buddy() || amp < 0 || amp + 1 >= l->text().size())
            continue;
        meanings[u"Alt+"_s + l->text().at(amp + 1).toUpper()] << plain(l->text());
    }
    return meanings;
}

TEST_F(RoutePlanningForm, EveryButtonHasItsOwnAccelerator)
{
    for (int company : { 1, 2, 4, 5 }) {
        chooseCompany(company);
        // One meaning per letter on the whole form: Alt+X is not Excel on one page and another
        // button's on the next.
        for (const auto &[keys, meanings] : altLetters(form).asKeyValueRange())
            EXPECT_EQ(meanings.size(), 1)
                << form->windowTitle().toStdString() << ": " << keys.toStdString() << " is "
                << QStringList(meanings.begin(), meanings.end()).join(u", "_s).toStdString();
        for (int top = 0; top < form->pgPrincipal->count(); ++top) {
            if (!form->pgPrincipal->isTabVisible(top)) continue;
            form->pgPrincipal->setCurrentIndex(top);
            QTabWidget *pages = top == 0 ? form->pgPedidos : form->cargaInicial->pgCargaInicial;
            for (int i = 0; i < pages->count(); ++i) {
                if (!pages->isTabVisible(i)) continue;
                pages->setCurrentIndex(i);
                expectOwnAccelerators(form,
                    form->windowTitle().toStdString() + " / " + pages->tabText(i).toStdString());
            }
        }
        form->pgPrincipal->setCurrentWidget(form->tabPedidos);
    }
    ASSERT_TRUE(F_RoteirizadosDetalhes);
    expectOwnAccelerators(F_RoteirizadosDetalhes, "Roteirizados Detalhes");
}

// The company already shown, picked again in its list (by the keyboard or the mouse), reads its
// parameters again and leaves the three lists as they are, their rows and ticks with them, until
// the next Localizar.
TEST_F(RoutePlanningForm, TheSameCompanyAgainKeepsTheListsAndTheirTicks)
{
    struct Way {
        const char *label;
        std::function<void(QComboBox *, int)> pick;
    };
    const Way ways[] = {
        { "Enter on its row of the open list",
            [](QComboBox *combo, int row) {
                combo->view()->setCurrentIndex(combo->model()->index(row, 0));
                QTest::keyClick(combo->view(), Qt::Key_Return);
            } },
        { "a click on its row of the open list",
            [](QComboBox *combo, int row) {
                QAbstractItemView *view = combo->view();
                const QModelIndex at = combo->model()->index(row, 0);
                view->setCurrentIndex(at);
                QTest::mouseClick(
                    view->viewport(), Qt::LeftButton, {}, view->visualRect(at).center());
            } },
    };
    for (const Way &w : ways) {
        SCOPED_TRACE(w.label);
        QTemporaryDir before;
        useExportFolder(1, before.path());
        chooseCompany(1);
        showPage(form->tabPedidoEnviado);
        tick(form->cxGridEnviadosDBTV, 1007);
        showPage(form->tabPedidosInconsistente);
        showPage(form->tabPedidoPendente);
        tick(form->cxGridPendentesDBTV, 1005);
        const QList<int> pendentes = shown(form->cxGridPendentesDBTV);
        const QList<int> inconsistentes = shown(form->cxGridInsocnsistentesDBTV);
        const QList<int> enviados = shown(form->cxGridEnviadosDBTV);
        ASSERT_FALSE(pendentes.isEmpty() || inconsistentes.isEmpty() || enviados.isEmpty());
        useExportFolder(1, exportDir.path());

        QComboBox *combo = form->cmbEmpresa;
        combo->setFocus();
        combo->showPopup();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(combo->view()->window()));
        w.pick(combo, combo->findData(1));
        EXPECT_TRUE(QTest::qWaitFor([&] { return !combo->view()->isVisible(); }));
        EXPECT_EQ(form->codigoEmpresa(), 1);
        EXPECT_EQ(shown(form->cxGridPendentesDBTV), pendentes);
        EXPECT_EQ(shown(form->cxGridInsocnsistentesDBTV), inconsistentes);
        EXPECT_EQ(shown(form->cxGridEnviadosDBTV), enviados);
        EXPECT_EQ(value(form->cxGridPendentesDBTV, 1005, u"SELECIONADO"_s).toInt(), 1);
        EXPECT_EQ(value(form->cxGridEnviadosDBTV, 1007, u"SELECIONADO"_s).toInt(), 1);
        // The ticks are sent to the folder read again.
        script.answer(ui::Button::Yes);
        QTest::mouseClick(form->B_Gerar, Qt::LeftButton);
        EXPECT_EQ(exported().size(), 2) << texts().join(u'\n').toStdString();
        EXPECT_TRUE(QDir(before.path()).entryList(QDir::Files).isEmpty());
        EXPECT_EQ(host->scalar(u"SELECT string_agg(sequencial_pedido::text, ' ' ORDER BY 1) "
                               u"FROM velka_ven.pedido_integracao WHERE nome_arquivo LIKE 'PED%' "
                               u"AND id_pedido_integracao > 3"_s),
            u"1005"_s);
        host->exec(QString::fromUtf8(kReset));
        for (const QString &f : exported())
            QFile::remove(QDir(exportDir.path()).filePath(f));
    }
}

// Esc closes what is open first: the company's list, the form's menu, then the form. The key
// comes as the window system gives it, to the window that has the focus.
TEST_F(RoutePlanningForm, EscClosesWhatIsOpenBeforeTheForm)
{
    struct Open {
        const char *label;
        std::function<QWidget *()> open; // the popup shown
    };
    const Open opened[] = {
        { "the company's list",
            [this] {
                form->cmbEmpresa->setFocus();
                form->cmbEmpresa->showPopup();
                return form->cmbEmpresa->view()->window();
            } },
        { "the form's menu",
            [this] {
                form->edtDataInicial->setFocus();
                form->PopupMenu3->popup(form->mapToGlobal(QPoint(40, 40)));
                return static_cast<QWidget *>(form->PopupMenu3);
            } },
    };
    for (const Open &o : opened) {
        SCOPED_TRACE(o.label);
        form->show();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form));
        QWidget *popup = o.open();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(popup));
        QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_Escape);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !popup->isVisible(); }));
        EXPECT_TRUE(form->isVisible());
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
        EXPECT_EQ(form->codigoEmpresa(), 1);
        popup->hide();
    }
    // Nothing open: the form closes.
    form->show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form));
    form->cmbEmpresa->setFocus();
    QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_Escape);
    EXPECT_FALSE(form->isVisible());
}

TEST_F(RoutePlanningForm, LayoutsSetCaptionsPagesAndDispatch)
{
    struct Case {
        const char *label;
        int company;
        QString caption, gerar;
        bool retorno, cargaInicial;
    };
    const Case cases[] = {
        { "generic", 1, u"Integração Pedidos Roteirizador"_s, u"&Gerar"_s, false, false },
        { "PathFind", 2, u"Integração Pedidos Pathfind"_s, u"&Gerar"_s, true, true },
        { "no parameters", 3, u"Integração Roteirização"_s, u"&Gerar"_s, false, false },
        { "Ravex", 4, u"Integração Pedidos Ravex 2.0"_s, u"&Enviar"_s, true, true },
        { "Roadnet", 5, u"Integração Pedidos Roadnet"_s, u"&Gerar"_s, true, true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        chooseCompany(c.company);
        EXPECT_EQ(form->windowTitle(), c.caption);
        EXPECT_EQ(form->B_Gerar->text(), c.gerar);
        EXPECT_EQ(form->B_ProcessarRetorno->isVisible(), c.retorno);
        EXPECT_EQ(
            form->pgPedidos->isTabVisible(form->pgPedidos->indexOf(form->tabPedidoRoteirizado)),
            c.retorno);
        EXPECT_EQ(form->pgPrincipal->isTabVisible(form->pgPrincipal->indexOf(form->tbCargaInicial)),
            c.cargaInicial);
    }

    // Each layout's row runs: the PathFind files record the ticked order, the Visilog import
    // asks its service (whose configuration this database lacks).
    struct Dispatch {
        const char *label;
        int company;
        bool gerar; // else Processar Retorno
        QString message;
        QString recorded;   // rows of velka_ven.pedido_integracao afterwards
        QString error = {}; // the start of the error dialog's text
    };
    useExportFolder(2, exportDir.path());
    const Dispatch dispatches[] = {
        { "PathFind files", 2, true, u"Arquivos gerados com sucesso!"_s, u"4"_s },
        { "Visilog return", 6, false, QString(), u"4"_s,
            u"A configuração do serviço Visilog está incompleta"_s },
        { "Roadnet without a folder", 5, true,
            u"OPERAÇÃO NÃO PERMITIDA! É necessário configurar o \"Caminho Arquivo Exportação\" "
            u"nos Parâmetros Venda aba \"Roteirização\". Por favor verifique."_s,
            u"4"_s },
    };
    for (const Dispatch &d : dispatches) {
        SCOPED_TRACE(d.label);
        script.messages.clear();
        chooseCompany(d.company);
        if (d.gerar) {
            showPage(form->tabPedidoPendente);
            if (!shown(form->cxGridPendentesDBTV).isEmpty())
                tick(form->cxGridPendentesDBTV, shown(form->cxGridPendentesDBTV).first());
        }
        script.answer(ui::Button::Yes);
        QString error;
        if (!d.error.isEmpty()) closeErrorDialog(error);
        QTest::mouseClick(d.gerar ? form->B_Gerar : form->B_ProcessarRetorno, Qt::LeftButton);
        EXPECT_EQ(texts().value(1), d.message) << texts().join(u'\n').toStdString();
        EXPECT_TRUE(error.startsWith(d.error)) << error.toStdString();
        EXPECT_EQ(host->scalar(u"SELECT count(*) FROM velka_ven.pedido_integracao"_s), d.recorded);
    }

    // Enviar (Ravex) without a tick warns and sends nothing.
    script.messages.clear();
    chooseCompany(4);
    QTest::mouseClick(form->B_Gerar, Qt::LeftButton);
    EXPECT_EQ(texts(),
        QStringList { u"É necessário selecionar ao menos um pedido. Por favor verifique."_s });
}

TEST_F(RoutePlanningForm, ProcessarRetornoImportsARoadnetFileIntoTheRoteirizadosPage)
{
    chooseCompany(5);
    // Cancelling the file dialog imports nothing.
    script.answer(ui::Button::Yes);
    script.answerFile(QString());
    QTest::mouseClick(form->B_ProcessarRetorno, Qt::LeftButton);
    EXPECT_EQ(host->scalar(u"SELECT count(*) FROM velka_ven.retorno_roteirizador"_s), u"0"_s);

    const QString file = exportDir.filePath(u"rotas.txt"_s);
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QDate::currentDate()
                    .toString(u"'ABC-1234;12,5;1;'yyyy-MM-dd';2901;1\r\n'"_s)
                    .toLatin1());
    }
    // The planner's file is offered as text first, and whatever its extension.
    EXPECT_EQ(
        script.files.value(0).filter, u"Arquivos de Texto (*.txt)|*.TXT|Todos os arquivos (*)|*"_s);
    script.messages.clear();
    script.answer(ui::Button::Yes);
    script.answerFile(file);
    // Shown only when the import found inconsistencies, which it must not here.
    QStringList inconsistencias;
    polls << whenModal<TF_ImportacaoRoadnetRotas>([&](TF_ImportacaoRoadnetRotas *f) {
        db::DataSet &list = f->qryInconsistencias;
        for (list.first(); !list.eof(); list.next())
            inconsistencias << list.fieldByName(u"DESCRICAO_INCONSISTENCIA"_s).asString();
        f->close();
    });
    QTest::mouseClick(form->B_ProcessarRetorno, Qt::LeftButton);
    EXPECT_TRUE(inconsistencias.isEmpty()) << inconsistencias.join(u'\n').toStdString();
    EXPECT_EQ(script.messages.size(), 2) << texts().join(u'\n').toStdString();
    EXPECT_EQ(host->scalar(u"SELECT count(*) FROM velka_ven.pedido WHERE sequencial_pedido = 2901 "
                           u"AND sequencial_romaneio IS NOT NULL"_s),
        u"1"_s);
    EXPECT_EQ(F_ImportacaoRoadnetRotas, nullptr) << "the import form is released";
    // The page lists the new return without another Localizar.
    EXPECT_EQ(form->roteirizados->qryRetorno.recordCount(), 1);
    EXPECT_EQ(
        form->roteirizados->qryRetorno.fieldByName(u"NOME_ARQUIVO"_s).asString(), u"rotas.txt"_s);
    showPage(form->tabPedidoRoteirizado);
    EXPECT_EQ(form->roteirizados->qryRetorno.recordCount(), 1);
}

TEST_F(RoutePlanningForm, RavexHandsOffToTheMonitoringForm)
{
    struct Case {
        const char *label;
        bool enviar; // else Processar Retorno
    };
    for (const Case c : { Case { "Enviar", true }, Case { "route return", false } }) {
        SCOPED_TRACE(c.label);
        chooseCompany(4);
        int empresa = -1;
        bool panelsHidden = false;
        polls << whenModal<TF_IntegracaoMonitoramentoViagens>(
            [&](TF_IntegracaoMonitoramentoViagens *m) {
                empresa = m->vCodigoEmpresa;
                panelsHidden = !m->pnlRomaneio->isVisible() && !m->pnlOperacoes->isVisible();
                m->close();
            });
        if (c.enviar) {
            showPage(form->tabPedidoPendente);
            host->exec(u"UPDATE velka_ven.pedido SET codigo_empresa = 4 WHERE sequencial_pedido "
                       u"= 1001"_s);
            QTest::mouseClick(form->B_Localizar, Qt::LeftButton);
            tick(form->cxGridPendentesDBTV, 1001);
            QTest::mouseClick(form->B_Gerar, Qt::LeftButton);
            host->exec(u"UPDATE velka_ven.pedido SET codigo_empresa = 1 WHERE sequencial_pedido "
                       u"= 1001"_s);
        } else {
            script.answer(ui::Button::Yes);
            QTest::mouseClick(form->B_ProcessarRetorno, Qt::LeftButton);
        }
        EXPECT_EQ(empresa, 4);
        EXPECT_TRUE(panelsHidden);
        EXPECT_EQ(F_IntegracaoMonitoramentoViagens, nullptr);
    }
}

// A second format that sends: the form reads its row alone. Gerar hands the row's function the
// orders ticked in Pendentes (under key 1), whatever page is shown, with the list's current order
// (its last row), records nothing and lists again.
TEST_F(RoutePlanningForm, ASendingFormatsRowTakesTheTickedOrders)
{
    const routingtest::WithSendingFormat sending;
    host->exec(u"UPDATE velka_ven.parametros SET layout_exportacao_dados = %1 WHERE "
               u"codigo_empresa = 4; UPDATE velka_ven.pedido SET codigo_empresa = 4 WHERE "
               u"sequencial_pedido IN (1001, 1005)"_s.arg(routingtest::kSendingLayout));
    const auto restore = qScopeGuard([this] {
        host->exec(u"UPDATE velka_ven.parametros SET layout_exportacao_dados = 4 WHERE "
                   u"codigo_empresa = 4; UPDATE velka_ven.pedido SET codigo_empresa = 1 WHERE "
                   u"sequencial_pedido IN (1001, 1005)"_s);
    });
    const QString recorded = host->scalar(u"SELECT count(*) FROM velka_ven.pedido_integracao"_s);
    chooseCompany(4);
    EXPECT_EQ(form->windowTitle(), u"Integração Pedidos Envio de Teste"_s);
    EXPECT_EQ(form->B_Gerar->text(), u"&Enviar"_s);
    EXPECT_FALSE(form->B_ProcessarRetorno->isVisible());
    EXPECT_TRUE(form->pgPrincipal->isTabVisible(form->pgPrincipal->indexOf(form->tbCargaInicial)));
    showPage(form->tabPedidoPendente);
    ASSERT_EQ(shown(form->cxGridPendentesDBTV).size(), 2);
    tick(form->cxGridPendentesDBTV, 1005);
    db::DataSet &list = *form->cxGridPendentesDBTV->dataSet();
    const double last
        = list.valueAt(list.recordCount() - 1, list.fieldByName(u"SEQUENCIAL_PEDIDO"_s).index())
              .toDouble();
    showPage(form->tabPedidoEnviado);
    QTest::mouseClick(form->B_Gerar, Qt::LeftButton);

    ASSERT_EQ(routingtest::envios().size(), 1u);
    const routingtest::Envio &e = routingtest::envios().front();
    EXPECT_TRUE(e.owner);
    EXPECT_EQ(e.company, 4);
    EXPECT_EQ(e.order, last);
    EXPECT_EQ(host->scalar(u"SELECT string_agg(CAST(numero AS text), ',') FROM velka.clausula_in "
                           u"WHERE chave = 1"_s),
        u"1005"_s);
    EXPECT_EQ(host->scalar(u"SELECT count(*) FROM velka_ven.pedido_integracao"_s), recorded);
    EXPECT_TRUE(script.messages.isEmpty()) << texts().join(u'\n').toStdString();
    // Listed again: the tick is gone.
    showPage(form->tabPedidoPendente);
    EXPECT_EQ(value(form->cxGridPendentesDBTV, 1005, u"SELECIONADO"_s).toInt(), 0);
}

TEST_F(RoutePlanningForm, TwoModelessFormsKeepTheirOwnLists)
{
    showPage(form->tabPedidoPendente);
    ExFIntegracaoPedidosRoteirizacaoImpl(false);
    TF_IntegracaoPedidosRoteirizacao *second = F_IntegracaoPedidosRoteirizacao;
    ASSERT_NE(second, form);
    second->cmbEmpresa->setCurrentIndex(second->cmbEmpresa->findData(2));
    QTest::mouseClick(second->B_Localizar, Qt::LeftButton);
    EXPECT_EQ(shown(second->cxGridPendentesDBTV), (QList<int> { 2002, 2003 }));
    EXPECT_EQ(shown(form->cxGridPendentesDBTV), (QList<int> { 1001, 1005, 1006, 1010, 1014 }));
    EXPECT_EQ(form->codigoEmpresa(), 1);
    EXPECT_EQ(form->Q_Empresa->fieldByName(u"CODIGO_EMPRESA"_s).asInteger(), 1);
    EXPECT_EQ(second->Q_Empresa->fieldByName(u"CODIGO_EMPRESA"_s).asInteger(), 2);
}

// The conference sheet of each page, read back by a spreadsheet reader: its sheet named after the
// page, every column with its title (the ticks too), the orders' days as dates (with their time
// where one has one: order 1005 is issued at 23:59), in both formats.
TEST_F(RoutePlanningForm, TheConferenceSheetReadsAsThePageShowsIt)
{
    struct Page {
        QWidget *tab;
        ui::SpeedButton *button;
        ui::DataGrid *grid;
        QString sheet;
        QString days; // the issue dates' format
    };
    const Page pages[] = {
        { form->tabPedidoPendente, form->btnExportaExcel, form->cxGridPendentesDBTV,
            u"Pedidos Pendentes"_s, u"dd/mm/yyyy hh:mm:ss"_s },
        { form->tabPedidoEnviado, form->SpeedButton1, form->cxGridEnviadosDBTV,
            u"Pedidos Enviados"_s, u"dd/mm/yyyy"_s },
    };
    for (const Page &p : pages) {
        showPage(p.tab);
        const QList<int> orders = shown(p.grid);
        ASSERT_FALSE(orders.isEmpty());
        tick(p.grid, orders.first());
        for (const QString &type : { u"xlsx"_s, u"xls"_s }) {
            SCOPED_TRACE((p.sheet + u' ' + type).toStdString());
            const QString path = exportDir.filePath(p.sheet + u'.' + type);
            script.answerFile(path);
            QTest::mouseClick(p.button, Qt::LeftButton);
            const testsupport::Workbook wb = testsupport::readWorkbook(path);
            ASSERT_TRUE(wb.ok()) << wb.error.toStdString();
            EXPECT_EQ(wb.sheet, p.sheet);
            const QJsonArray titles = wb.cells.at(0).toArray();
            QStringList names;
            for (const QJsonValue &t : titles) {
                EXPECT_FALSE(t.toString().trimmed().isEmpty()) << "a column without a title";
                names << t.toString();
            }
            ASSERT_EQ(wb.cells.size(), orders.size() + 1);
            const qsizetype pedido = names.indexOf(u"Pedido"_s);
            const qsizetype emissao = names.indexOf(u"Emissão"_s);
            const qsizetype tick = names.indexOf(u"Selecionado"_s);
            ASSERT_GE(pedido, 0);
            ASSERT_GE(emissao, 0);
            ASSERT_GE(tick, 0);
            for (qsizetype r = 0; r < orders.size(); ++r) {
                const QJsonArray row = wb.cells.at(r + 1).toArray();
                const int order = orders.at(r);
                EXPECT_EQ(row.at(pedido).toInt(), order);
                EXPECT_EQ(row.at(tick).toInt(), r == 0 ? 1 : 0);
                const QDateTime issued = value(p.grid, order, u"DATA_EMISSAO"_s).toDateTime();
                EXPECT_EQ(row.at(emissao).toObject().value(u"date"_s).toString(),
                    issued.toString(Qt::ISODate))
                    << "order " << order << ": " << QJsonDocument(row).toJson().toStdString();
                EXPECT_EQ(wb.formats.at(r + 1).toArray().at(emissao).toString(), p.days);
            }
        }
    }
}

TEST_F(RoutePlanningForm, ExportAndPrintout)
{
    showPage(form->tabPedidoPendente);
    const QString sheet = exportDir.filePath(u"pendentes.xlsx"_s);
    script.answerFile(sheet);
    QTest::mouseClick(form->btnExportaExcel, Qt::LeftButton);
    EXPECT_GT(QFile(sheet).size(), 0);
    // The dialog proposes the page's name and the server's day, in the company's export folder.
    const QString day = host->scalar(u"SELECT to_char(current_date, 'DD-MM-YYYY')"_s);
    ASSERT_EQ(script.files.size(), 1);
    EXPECT_EQ(script.files[0].name, u"Pedidos Pendentes %1.xlsx"_s.arg(day));
    EXPECT_EQ(script.files[0].folder, u"/nowhere"_s);
    showPage(form->tabPedidoEnviado);
    script.answerFile(QString());
    QTest::mouseClick(form->SpeedButton1, Qt::LeftButton);
    EXPECT_EQ(script.files.value(1).name, u"Pedidos Enviados %1.xlsx"_s.arg(day));

    // The printout: a message when the list is empty, else a preview that is not modal.
    QTest::mouseClick(form->SpeedButton3, Qt::LeftButton);
    EXPECT_EQ(
        texts().last(), u"ATENÇÃO! Não existem dados inconsistentes visíveis para a impressão"_s);
    EXPECT_EQ(script.messages.last().kind, ui::MessageKind::Plain);
    // Texts longer than their columns: every one is printed whole.
    const QStringList longTexts { u"FRIGORÍFICO E DISTRIBUIDORA DE CARNES SÃO JOÃO DA SERRA LTDA"_s,
        u"CASA DE CARNES BOI DOURADO DO VALE DO PARAÍBA"_s,
        u"JARDIM DAS PALMEIRAS IMPERIAIS DO NORTE"_s, u"SÃO JOSÉ DOS CAMPOS DO JORDÃO"_s };
    host->exec(u"UPDATE velka_fin.cliente SET razao_social = '%1', nome_fantazia = '%2', "
               "bairro = '%3', cidade = '%4' WHERE codigo_cliente = 501"_s.arg(
                   longTexts[0], longTexts[1], longTexts[2], longTexts[3]));
    showPage(form->tabPedidosInconsistente);
    QTest::mouseClick(form->SpeedButton3, Qt::LeftButton);
    auto *preview = form->findChild<QPrintPreviewDialog *>(u"PrintGridInconsistentes"_s);
    ASSERT_TRUE(preview);
    EXPECT_TRUE(preview->isVisible());
    EXPECT_FALSE(preview->isModal());
    EXPECT_EQ(preview->windowTitle(), u"Visualizar Impressão"_s);
    // Maximised where the window manager can; a window manager that cannot keeps a normal size of
    // the preview's own (a page whole at a readable zoom), never more than the screen.
    EXPECT_TRUE(preview->windowState() & Qt::WindowMaximized);
    const QSize normal = preview->normalGeometry().size();
    const QSize room = preview->screen()->availableGeometry().size();
    EXPECT_EQ(normal, QSize(1000, 700).boundedTo(room)) << normal.width() << "x" << normal.height();
    // The print dialog proposes the report's name as the file's.
    EXPECT_EQ(preview->printer()->docName(), u"Pedidos Inconsistentes"_s);

    // What the preview paints, into a PDF file, read back in the order it was drawn.
    QTemporaryDir out;
    QPrinter pdf(QPrinter::HighResolution);
    pdf.setOutputFormat(QPrinter::PdfFormat);
    pdf.setOutputFileName(out.filePath(u"inconsistentes.pdf"_s));
    pdf.setPageLayout(preview->printer()->pageLayout());
    emit preview->paintRequested(&pdf);
    preview->close();
    QProcess p;
    p.start(u"pdftotext"_s, { u"-raw"_s, pdf.outputFileName(), u"-"_s });
    ASSERT_TRUE(p.waitForFinished(30'000));
    const QString drawn = QString::fromUtf8(p.readAllStandardOutput()).simplified();
    for (const QString &whole : longTexts + QStringList { u"Bloqueado na SEFAZ"_s })
        EXPECT_TRUE(drawn.contains(whole)) << whole.toStdString() << "\n" << drawn.toStdString();
    EXPECT_FALSE(drawn.contains(u"…"_s));
}

// Every button shows its caption or a picture of the library's own, with a tooltip when it has
// only the picture: a desktop without an icon theme shows no empty strip.
void expectButtonsShowSomething(QWidget *top)
{
    for (QAbstractButton *b : top->findChildren<QAbstractButton *>()) {
        if (!b->isVisibleTo(top) || qobject_cast<QCheckBox *>(b)) continue;
        SCOPED_TRACE(b->objectName().toStdString());
        if (!b->text().isEmpty()) continue;
        ASSERT_FALSE(b->icon().isNull());
        EXPECT_FALSE(b->toolTip().isEmpty());
        if (auto *t = qobject_cast<QToolButton *>(b)) {
            EXPECT_NE(t->toolButtonStyle(), Qt::ToolButtonTextOnly);
        }
        // The picture is drawn, not an empty transparent square.
        const QImage image = b->icon().pixmap(20, 20).toImage();
        int inked = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                inked += qAlpha(image.pixel(x, y)) > 0;
        EXPECT_GT(inked, 20);
    }
}

TEST_F(RoutePlanningForm, EveryButtonShowsItsCaptionOrPicture)
{
    chooseCompany(2); // a layout with every page
    for (QTabWidget *tabs :
        { form->pgPrincipal, form->pgPedidos, form->cargaInicial->pgCargaInicial })
        for (int i = 0; i < tabs->count(); ++i) {
            if (!tabs->isTabVisible(i)) continue;
            tabs->setCurrentIndex(i);
            SCOPED_TRACE(tabs->tabText(i).toStdString());
            expectButtonsShowSomething(form);
        }
    ASSERT_TRUE(F_RoteirizadosDetalhes);
    expectButtonsShowSomething(F_RoteirizadosDetalhes);
}

// With no company the user may use, the form says so and why, before anything else is done.
TEST_F(RoutePlanningForm, NoCompanyIsSaidWithItsReasonFirst)
{
    struct Case {
        const char *label;
        QString setUp;
        QString placeholder, reason;
    };
    const Case cases[] = {
        { "a default company the user may not use", u"CALL velka.pkg_velka__set_empresa(99)"_s,
            u"<Escolha a empresa>"_s, u"a empresa padrão da sessão (99) não está entre"_s },
        { "no default company", u"CALL velka.pkg_velka__set_empresa(0)"_s, u"<Escolha a empresa>"_s,
            u"a sessão não tem empresa padrão"_s },
        // The login's only permission row names a company the host's list does not hold (a
        // state the host's own rules allow; here the foreign key is passed by for the test).
        { "no company permitted",
            u"SET session_replication_role = replica; INSERT INTO velka.usuario_empresa "
            u"(usuario, codigo_empresa) VALUES (session_user, 98765); SET "
            u"session_replication_role = DEFAULT"_s,
            u"<Nenhuma empresa disponível>"_s,
            u"não tem permissão de acesso a nenhuma empresa. Peça a permissão ao administrador do "
            u"sistema."_s },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        host->exec(c.setUp);
        ExFIntegracaoPedidosRoteirizacaoImpl(false);
        TF_IntegracaoPedidosRoteirizacao *other = F_IntegracaoPedidosRoteirizacao;
        host->exec(
            u"DELETE FROM velka.usuario_empresa WHERE codigo_empresa IN (999, 98765); CALL velka.pkg_velka__set_empresa(1)"_s);
        ASSERT_NE(other, form);
        EXPECT_EQ(other->cmbEmpresa->currentIndex(), -1);
        EXPECT_EQ(other->cmbEmpresa->placeholderText(), c.placeholder);
        EXPECT_TRUE(other->cmbEmpresa->toolTip().contains(c.reason));
        for (ui::SpeedButton *b : { other->B_Localizar, other->B_Gerar }) {
            SCOPED_TRACE(b->objectName().toStdString());
            const qsizetype before = script.messages.size();
            QTest::mouseClick(b, Qt::LeftButton);
            ASSERT_EQ(script.messages.size(), before + 1);
            EXPECT_EQ(script.messages.last().kind, ui::MessageKind::Warning);
            EXPECT_TRUE(script.messages.last().text.startsWith(u"Nenhuma empresa"_s));
            EXPECT_TRUE(script.messages.last().text.contains(c.reason));
        }
        EXPECT_FALSE(other->Q_Pedidos->active());
        other->close();
    }
}

// Inside a transaction the host holds, Gerar's orders are recorded only by the host's own
// commit, which the library does not see: the success says so. The files are written either
// way; the host's rollback leaves the orders pending, its commit records them.
TEST_F(RoutePlanningForm, InsideTheHostsTransactionTheSuccessSaysTheHostRecordsTheOrders)
{
    struct Case {
        const char *label;
        bool hostCommits;
    };
    const Case cases[] = {
        { "the host rolls back", false },
        { "the host commits", true },
    };
    useExportFolder(1, exportDir.path());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        script.messages.clear();
        chooseCompany(1);
        showPage(form->tabPedidoPendente);
        tick(form->cxGridPendentesDBTV, 1001);
        host->setAutocommit(false); // the host's own transaction
        script.answer(ui::Button::Yes);
        QTest::mouseClick(form->B_Gerar, Qt::LeftButton);
        EXPECT_EQ(texts().value(1),
            u"Arquivo gerado com sucesso!\rOs pedidos só ficam registrados como enviados quando o "
            u"sistema gravar a operação em andamento. Se ela for cancelada, eles voltam a ficar "
            u"pendentes, embora os arquivos já tenham sido gravados."_s);
        if (c.hostCommits)
            host->commit();
        else
            host->rollback();
        host->setAutocommit(true);
        EXPECT_EQ(exported().size(), 2) << exported().join(u' ').toStdString();
        EXPECT_EQ(host->scalar(u"SELECT count(*) FROM velka_ven.pedido_integracao WHERE "
                               u"sequencial_pedido = 1001"_s),
            c.hostCommits ? u"1"_s : u"0"_s);
        showPage(form->tabPedidoPendente);
        EXPECT_EQ(shown(form->cxGridPendentesDBTV).contains(1001), !c.hostCommits);
        for (const QString &f : exported())
            QFile::remove(exportDir.filePath(f));
    }
}

} // namespace
