/*
 * Builds the initial-loads page, with tabs for products, vehicles and customers, and turns the
 * rows chosen there into a planner's master files or sends the vehicles to a provider. The owner
 * supplies the layout, company, folder, caption and progress through callbacks, and the layout
 * decides which tabs exist and what each button does. Opening a tab opens its list, the selection
 * buttons write the SELECIONADO column, and a load button gathers the ticked keys before it calls
 * the layout's writer. A ui::Step held by each of these actions keeps a second one from starting
 * while the first still runs.
 */
#include "routing/form/CargaInicialPage.h"

#include "routing/form/PeriodEdits.h"
#include "routing/plannerfiles/PlannerFileQueries.h"
#include "routing/plannerfiles/PlannerFormats.h"
#include "routing/plannerfiles/PlannerMasterFiles.h"

#include "framework/C_Global_Form5.h"
#include "framework/U_Funcoes.h"
#include "text/DateTime.h"
#include "ui/Application.h"
#include "ui/DataGrid.h"
#include "ui/Dialogs.h"
#include "ui/ErrorText.h"
#include "ui/Form.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>

#include <optional>

using namespace Qt::StringLiterals;

namespace {

const auto kNenhumRegistro = u"OPERAÇÃO NÃO PERMITIDA! É necessário selecionar ao menos um "
                             u"registro. Por favor verifique."_s;
const auto kNenhumVeiculo = u"OPERAÇÃO NÃO PERMITIDA! É necessário selecionar ao menos um "
                            u"veículo. Por favor verifique."_s;
// Said once the load's file has its name.
const auto kArquivoGerado = u"Arquivo gerado com sucesso!"_s;
// What the form says when the user acts on it during one of the page's steps.
const auto kAguardeCarga = u"Aguarde: a carga inicial está em andamento."_s;

ui::GridColumn tick()
{
    return ui::gridColumn("SELECIONADO", "", 28, { .check = true });
}

using routing::dateEdit;

// The side column of a page: its selection buttons (when any) and its load button.
QVBoxLayout *sideColumn(std::initializer_list<QWidget *> buttons)
{
    auto *side = new QVBoxLayout;
    for (QWidget *b : buttons)
        side->addWidget(b);
    // The stretch takes up the spare height, which keeps the buttons together at the top.
    side->addStretch(1);
    return side;
}

// Keeps a data set's current row across an operation, by the row's key.
class CurrentRow {
public:
    // The key values are read at once, while the row is still current. A closed or empty data set,
    // or one without a current row, leaves the list empty, and the destructor then does nothing.
    CurrentRow(db::DataSet &ds, QStringList keys)
        : m_ds(ds)
        , m_keys(std::move(keys))
    {
        if (m_ds.active() && !m_ds.isEmpty() && m_ds.currentRow() >= 0)
            for (const QString &k : m_keys)
                m_values << m_ds.fieldByName(k).value();
    }
    ~CurrentRow()
    {
        if (m_values.isEmpty() || !m_ds.active()) return;
        // Destructors are noexcept, so an exception leaving this one would end the program.
        // Failing to find the row again only costs the user the old position.
        try {
            m_ds.locate(m_keys.join(u';'), m_values);
        } catch (...) {
        }
    }

private:
    // Held by reference, so the data set has to outlive this object.
    db::DataSet &m_ds;
    QStringList m_keys;
    QVariantList m_values;
};

} // namespace

CargaInicialPage::CargaInicialPage(QWidget *parent)
    : QWidget(parent)
    , qryProdutos(db::Query::LateBound {}, u"Data_Base"_s)
    , qryVeiculos(db::Query::LateBound {}, u"Data_Base"_s)
    , Q_CargaIinicialCliente(db::Query::LateBound {}, u"Data_Base"_s)
    , qryCargaInicialProduto(db::Query::LateBound {}, u"Data_Base"_s)
    , qryRemessaVeiculo(db::Query::LateBound {}, u"Data_Base"_s)
{
    setObjectName(u"CargaInicialPage"_s);
    qryProdutos.setObjectName(u"qryProdutos"_s);
    qryVeiculos.setObjectName(u"qryVeiculos"_s);
    Q_CargaIinicialCliente.setObjectName(u"Q_CargaIinicialCliente"_s);
    qryCargaInicialProduto.setObjectName(u"qryCargaInicialProduto"_s);
    qryRemessaVeiculo.setObjectName(u"qryRemessaVeiculo"_s);
    // Only the statements are set here; nothing is opened until a tab is shown or a load is run.
    qryProdutos.setSql(routing::cargaProdutosSql());
    qryVeiculos.setSql(routing::cargaVeiculosSql());
    qryCargaInicialProduto.setSql(routing::cargaInicialProdutoSql());
    qryRemessaVeiculo.setSql(routing::remessaVeiculoSql());
    // The customer statement depends on the connection's dialect: set when first opened.

    pgCargaInicial = new QTabWidget(this);
    pgCargaInicial->setObjectName(u"pgCargaInicial"_s);
    tbProdutos = new QWidget(pgCargaInicial);
    tbProdutos->setObjectName(u"tbProdutos"_s);
    tbVeiculos = new QWidget(pgCargaInicial);
    tbVeiculos->setObjectName(u"tbVeiculos"_s);
    tbCargaClientes = new QWidget(pgCargaInicial);
    tbCargaClientes->setObjectName(u"tbCargaClientes"_s);
    pgCargaInicial->addTab(tbProdutos, u"Produtos"_s);
    pgCargaInicial->addTab(tbVeiculos, u"Veículos"_s);
    pgCargaInicial->addTab(tbCargaClientes, u"Clientes"_s);

    // A tab of ticked rows: its grid, its three selection buttons and Gerar Carga beside it, the
    // buttons named after the tab ("btnSelecionarTodos" + "Produtos").
    auto selectionTab = [](QWidget *tab, ui::DataGrid *grid, const QString &suffix,
                            ui::SpeedButton *&all, ui::SpeedButton *&none, ui::SpeedButton *&invert,
                            ui::SpeedButton *&load) {
        auto selection = [&](const QString &name, const QString &hint, ui::Glyph icon, char key) {
            ui::SpeedButton *b = toolButton(name + suffix, QString(), tab, hint);
            b->setGlyph(icon);
            b->setAltKey(key);
            return b;
        };
        // The four buttons go back through the reference parameters into the page's members, which
        // must be filled before the connections at the end of the constructor use them.
        all = selection(u"btnSelecionarTodos"_s, u"Selecionar Todos"_s, ui::Glyph::SelectAll, 'T');
        none = selection(u"btnDesmarcarTodos"_s, u"Desmarcar Todos"_s, ui::Glyph::DeselectAll, 'D');
        invert = selection(
            u"btnInverterSelecao"_s, u"Inverter Seleção"_s, ui::Glyph::InvertSelection, 'I');
        load = toolButton(u"btnCarga"_s + suffix, u"Gerar &Carga"_s, tab);
        auto *l = new QHBoxLayout(tab);
        l->addWidget(grid, 1);
        l->addLayout(sideColumn({ all, none, invert, load }));
    };

    // Products: the active groups with their families.
    cxGridCargaProduto = new ui::DataGrid(u"cxGridCargaProduto"_s, tbProdutos);
    // A second name for the same grid, not another object; the selection handlers pass this one.
    cxGridDBTableView2 = cxGridCargaProduto;
    cxGridCargaProduto->setColumns(
        { tick(), ui::gridColumn("FAMILIA", "Família", 260), ui::gridColumn("GRUPO", "Grupo", 260),
            ui::gridColumn("CODIGO_FAMILIA", "CODIGO_FAMILIA", 0, { .visible = false }),
            ui::gridColumn("CODIGO_GRUPO", "CODIGO_GRUPO", 0, { .visible = false }) });
    cxGridCargaProduto->setDataSet(&qryProdutos);
    selectionTab(tbProdutos, cxGridCargaProduto, u"Produtos"_s, btnSelecionarTodosProdutos,
        btnDesmarcarTodosProdutos, btnInverterSelecaoProdutos, btnCargaProdutos);

    // Vehicles: the active equipment.
    cxGridCargaVeiculo = new ui::DataGrid(u"cxGridCargaVeiculo"_s, tbVeiculos);
    cxGridDBTableView1 = cxGridCargaVeiculo;
    // The provider's id starts hidden; applyLayout shows it for the layouts that send vehicles.
    cxGridCargaVeiculo->setColumns({ tick(), ui::gridColumn("CODIGO", "Código", 70),
        ui::gridColumn("ID_INTEGRACAO_RAVEX", "ID Ravex", 90, { .visible = false }),
        ui::gridColumn("DENOMINACAO", "Descrição", 180),
        ui::gridColumn("NUMERO_PLACA", "Placa", 90), ui::gridColumn("UF_PLACA", "UF", 40),
        ui::gridColumn("MODELO", "Modelo", 180),
        ui::gridColumn("PROPRIETARIO", "Proprietário", 220) });
    cxGridCargaVeiculo->setDataSet(&qryVeiculos);
    selectionTab(tbVeiculos, cxGridCargaVeiculo, u"Veiculos"_s, btnSelecionarTodosVeiculos,
        btnDesmarcarTodosVeiculos, btnInverterSelecaoVeiculos, btnCargaVeiculos);

    // Customers who bought in a period.
    cxGrid1 = new ui::DataGrid(u"cxGrid1"_s, tbCargaClientes);
    cxGridDBTableView3 = cxGrid1;
    cxGrid1->setColumns({ ui::gridColumn("CODIGO_CLIENTE", "Código", 70),
        ui::gridColumn("RAZAO_SOCIAL", "Razão Social", 240),
        ui::gridColumn("ENDERECO", "Endereço", 300), ui::gridColumn("CEP", "CEP", 80),
        ui::gridColumn("MUNICIPIO", "Cidade", 160), ui::gridColumn("ESTADO", "UF", 40) });
    cxGrid1->setDataSet(&Q_CargaIinicialCliente);
    cxDtInicialCargaDados = dateEdit(tbCargaClientes, u"cxDtInicialCargaDados"_s);
    cxDtFinalCargaDados = dateEdit(tbCargaClientes, u"cxDtFinalCargaDados"_s);
    SpeedButton2 = toolButton(u"SpeedButton2"_s, u"Gerar &Carga"_s, tbCargaClientes);
    {
        auto *top = new QHBoxLayout;
        auto *de = new QLabel(u"Clientes com Fatramento entre"_s, tbCargaClientes);
        de->setObjectName(u"lblClientesFaturamento"_s);
        auto *e = new QLabel(u"e"_s, tbCargaClientes);
        e->setObjectName(u"lblClientesFaturamentoE"_s);
        top->addWidget(de);
        top->addWidget(cxDtInicialCargaDados);
        top->addWidget(e);
        top->addWidget(cxDtFinalCargaDados);
        top->addStretch(1);
        auto *body = new QHBoxLayout;
        body->addWidget(cxGrid1, 1);
        body->addLayout(sideColumn({ SpeedButton2 }));
        auto *l = new QVBoxLayout(tbCargaClientes);
        l->addLayout(top);
        l->addLayout(body, 1);
    }

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(pgCargaInicial);

    // The buttons are connected only now, when the tabs have been built and every pointer used
    // here has its object.
    ui::on(btnSelecionarTodosProdutos, &QToolButton::clicked, this,
        [this] { btnSelecionarTodosProdutosClick(); });
    ui::on(btnDesmarcarTodosProdutos, &QToolButton::clicked, this,
        [this] { btnDesmarcarTodosProdutosClick(); });
    ui::on(btnInverterSelecaoProdutos, &QToolButton::clicked, this,
        [this] { btnInverterSelecaoProdutosClick(); });
    ui::on(btnSelecionarTodosVeiculos, &QToolButton::clicked, this,
        [this] { btnSelecionarTodosVeiculosClick(); });
    ui::on(btnDesmarcarTodosVeiculos, &QToolButton::clicked, this,
        [this] { btnDesmarcarTodosVeiculosClick(); });
    ui::on(btnInverterSelecaoVeiculos, &QToolButton::clicked, this,
        [this] { btnInverterSelecaoVeiculosClick(); });
    ui::on(btnCargaProdutos, &QToolButton::clicked, this, [this] { btnCargaProdutosClick(); });
    ui::on(btnCargaVeiculos, &QToolButton::clicked, this, [this] { btnCargaVeiculosClick(); });
    ui::on(SpeedButton2, &QToolButton::clicked, this, [this] { SpeedButton2Click(); });
    // Connected after the tabs were added, because the first addTab already changes the current
    // tab; connected earlier, it would open the products query while the page is being built.
    ui::on(pgCargaInicial, &QTabWidget::currentChanged, this, [this] { pgCargaInicialChange(); });
}

CargaInicialPage::~CargaInicialPage() = default;

namespace {

// The page's files of the layout: its row's; none for a layout without initial loads.
const routing::InitialLoads &loadsOf(int layout)
{
    // Static, because the function returns a reference that has to stay valid after it ends.
    // Callers can thus test the members without first asking whether the layout was found.
    static const routing::InitialLoads kNone {};
    const routing::PlannerFormat *f = routing::findPlannerFormat(layout);
    return f && f->initialLoads ? *f->initialLoads : kNone;
}

} // namespace

void CargaInicialPage::applyLayout(int l)
{
    // Each tab is shown only when the layout has a load for it; the vehicles tab serves two kinds,
    // a written file or a direct sending, and either is enough.
    const routing::InitialLoads &loads = loadsOf(l);
    pgCargaInicial->setTabVisible(pgCargaInicial->indexOf(tbProdutos), loads.products);
    pgCargaInicial->setTabVisible(pgCargaInicial->indexOf(tbCargaClientes), loads.customers);
    pgCargaInicial->setTabVisible(
        pgCargaInicial->indexOf(tbVeiculos), loads.vehicles || loads.sendVehicles);
    // Vehicles sent to a provider show the ids it gave them.
    btnCargaVeiculos->setText(loads.sendVehicles ? u"E&nviar"_s : u"Gerar &Carga"_s);
    cxGridCargaVeiculo->setColumnVisible(
        cxGridCargaVeiculo->columnIndex(u"ID_INTEGRACAO_RAVEX"_s), loads.sendVehicles);
    // A hidden tab cannot stay the open one.
    if (!pgCargaInicial->isTabVisible(pgCargaInicial->currentIndex()))
        for (int i = 0; i < pgCargaInicial->count(); ++i)
            if (pgCargaInicial->isTabVisible(i)) {
                // The first visible tab is taken: if only the customers remain while Produtos is
                // open, the loop passes over 0 and 1 and stops at 2. With no tab visible the index
                // stays as it is.
                pgCargaInicial->setCurrentIndex(i);
                break;
            }
}

void CargaInicialPage::pgPrincipalChange()
{
    applyLayout(layout ? layout() : 0);
    // Called directly, since the signal comes only when the current tab changes. Without this the
    // list of a tab that was already current would stay closed.
    pgCargaInicialChange();
}

void CargaInicialPage::pgCargaInicialChange()
{
    // Its lists stay as a running step reads them.
    if (ui::Step::refuses(this)) {
        // Going back to the previous tab would itself send currentChanged and enter this method
        // again, so the signals are held back until the return. pagina_ is the last tab accepted
        // outside a running step.
        const QSignalBlocker quiet(pgCargaInicial);
        pgCargaInicial->setCurrentWidget(pagina_);
        return;
    }
    pagina_ = pgCargaInicial->currentWidget();
    QWidget *page = pgCargaInicial->currentWidget();
    // Opened the first time its tab is shown and then left open, so switching between tabs does
    // not read the list again and keeps its ticks.
    if (page == tbProdutos && !qryProdutos.active()) qryProdutos.open();
    if (page == tbVeiculos && !qryVeiculos.active()) qryVeiculos.open();
}

bool CargaInicialPage::bindPeriodo()
{
    const auto period = routing::typedPeriod(cxDtInicialCargaDados, cxDtFinalCargaDados);
    // Without a valid period nothing has been touched yet: the customer query keeps its rows and
    // its old parameters.
    if (!period) return false;
    const auto [from, to] = *period;
    // The statement is set once, on first use, when the connection and so its dialect can be asked
    // for.
    if (Q_CargaIinicialCliente.sql().isEmpty())
        Q_CargaIinicialCliente.setSql(
            routing::cargaInicialClienteSql(Q_CargaIinicialCliente.database().dialect()));
    // Leaves the query closed with new parameters; the caller opens it, either for the grid or
    // through the file writer.
    Q_CargaIinicialCliente.close();
    Q_CargaIinicialCliente.param(u"CODIGO_EMPRESA"_s).setKey(empresa ? empresa() : 0);
    Q_CargaIinicialCliente.param(u"DATA_FATURAMENTO_INICIAL"_s).setDate(from);
    Q_CargaIinicialCliente.param(u"DATA_FATURAMENTO_FINAL"_s).setDate(to);
    return true;
}

void CargaInicialPage::abreCargaInicialClientes()
{
    if (!bindPeriodo()) return;
    Q_CargaIinicialCliente.open();
}

int CargaInicialPage::carregaVeiculosSelecionados()
{
    // Cleared before the early return below, so a call with no list open cannot leave the keys of
    // an earlier load behind.
    LimpaClausulaIn(routing::kChaveVeiculos);
    if (!qryVeiculos.active() || qryVeiculos.isEmpty()) return 0;
    const int selecionado = qryVeiculos.fieldByName(u"SELECIONADO"_s).index();
    const int codigo = qryVeiculos.fieldByName(u"CODIGO"_s).index();
    int n = 0;
    for (int row = 0; row < qryVeiculos.recordCount(); ++row) {
        // A null tick converts to 0 and counts as not ticked.
        if (qryVeiculos.valueAt(row, selecionado).toInt() != 1) continue;
        InsereClausulaIn(routing::kChaveVeiculos, qryVeiculos.valueAt(row, codigo).toInt());
        ++n;
    }
    return n;
}

int CargaInicialPage::carregaFamiliasGruposSelecionados(db::DataSet *DataSet)
{
    // The three lists belong to one selection and are cleared together, also when the data set
    // turns out to be null, closed or empty.
    LimpaClausulaIn(routing::kChaveFamilias);
    LimpaClausulaIn(routing::kChaveGrupos);
    LimpaClausulaIn(routing::kChaveFamiliaGrupo);
    if (!DataSet || !DataSet->active() || DataSet->isEmpty()) return 0;
    const int selecionado = DataSet->fieldByName(u"SELECIONADO"_s).index();
    const int familia = DataSet->fieldByName(u"CODIGO_FAMILIA"_s).index();
    const int grupo = DataSet->fieldByName(u"CODIGO_GRUPO"_s).index();
    int n = 0;
    for (int row = 0; row < DataSet->recordCount(); ++row) {
        if (DataSet->valueAt(row, selecionado).toInt() != 1) continue;
        const int f = DataSet->valueAt(row, familia).toInt();
        const int g = DataSet->valueAt(row, grupo).toInt();
        // With 1/10 and 2/20 ticked, the families are 1, 2 and the groups 10, 20. Those two lists
        // alone would also let 1/20 and 2/10 through; the third list holds just the two ticked
        // pairs.
        InsereClausulaIn(routing::kChaveFamilias, f);
        InsereClausulaIn(routing::kChaveGrupos, g);
        // The pair itself: the products of this family and group, not of its cross pairs.
        InsereClausulaIn(routing::kChaveFamiliaGrupo, u"%1/%2"_s.arg(f).arg(g));
        ++n;
    }
    return n;
}

void CargaInicialPage::marcaSelecaoCargaInicial(
    ui::DataGrid *View, int Value, int Kind, db::DataSet *DataSet)
{
    // The step lasts until the method returns. When another step is already running it tests
    // false, and the ticks that step may be reading stay unchanged.
    const ui::Step step(this, kAguardeCarga);
    if (!step) return;
    Q_UNUSED(Kind) // the rows are the grid's own: no look-up by key is needed
    const QString label = Value == 0 ? u"Desmarcando registros..."_s
        : Value == 1                 ? u"Selecionando registros..."_s
                                     : u"Invertendo seleção de registros..."_s;
    try {
        if (!DataSet || !DataSet->active()) return;
        // Only the rows the grid shows are changed; a row filtered out of view keeps its tick.
        const QList<int> rows = View->visibleRows();
        // Positions count from 0, so the end is one less than the number of rows: 40 rows run from
        // 0 to 39.
        if (progress.show) progress.show(0, int(rows.size()) - 1, label);
        const int column = DataSet->fieldByName(u"SELECIONADO"_s).index();
        qint64 shown = QDateTime::currentMSecsSinceEpoch();
        for (int i = 0; i < rows.size(); ++i) {
            const QVariant old = DataSet->valueAt(rows[i], column);
            // Value is the new tick itself when 0 or 1, and 2 means invert: a row at 1 becomes 0,
            // and any other content, null included, becomes 1.
            const int now = Value == 2 ? (old.toInt() == 1 ? 0 : 1) : Value;
            DataSet->setValueAt(rows[i], column, now);
            // The bar is redrawn at most every 50 ms, so that a long list does not spend its time
            // on the display. The ticking itself goes on for every row.
            if (progress.show && QDateTime::currentMSecsSinceEpoch() - shown >= 50) {
                progress.show(i, -1, QString());
                shown = QDateTime::currentMSecsSinceEpoch();
            }
        }
        hideProgress();
    } catch (const ui::Abort &) {
        // An Abort has to reach the caller, so it is passed on without a box once the bar is gone.
        // Other failures end here in an error box, and rows changed before them keep their new
        // ticks.
        hideProgress();
        throw;
    } catch (const std::exception &e) {
        hideProgress();
        const ui::ErrorText error = ui::errorText(e);
        ui::Dialogs::error(u"Ocorreu o seguinte erro: "_s + error.text, {}, error.detail);
    }
}

void CargaInicialPage::btnSelecionarTodosProdutosClick()
{
    // The value 1 ticks, 0 clears and 2 inverts, here and in the five handlers below; the number
    // after it is not used by the method.
    marcaSelecaoCargaInicial(cxGridDBTableView2, 1, 1, &qryProdutos);
}
void CargaInicialPage::btnDesmarcarTodosProdutosClick()
{
    marcaSelecaoCargaInicial(cxGridDBTableView2, 0, 1, &qryProdutos);
}
void CargaInicialPage::btnInverterSelecaoProdutosClick()
{
    marcaSelecaoCargaInicial(cxGridDBTableView2, 2, 1, &qryProdutos);
}
void CargaInicialPage::btnSelecionarTodosVeiculosClick()
{
    // Same values as for the products, on the vehicle grid and its query, which have to be passed
    // as a pair because the row numbers come from one and are applied to the other.
    marcaSelecaoCargaInicial(cxGridDBTableView1, 1, 2, &qryVeiculos);
}
void CargaInicialPage::btnDesmarcarTodosVeiculosClick()
{
    marcaSelecaoCargaInicial(cxGridDBTableView1, 0, 2, &qryVeiculos);
}
void CargaInicialPage::btnInverterSelecaoVeiculosClick()
{
    marcaSelecaoCargaInicial(cxGridDBTableView1, 2, 2, &qryVeiculos);
}

bool CargaInicialPage::ask(const QString &text)
{
    // Only an explicit Yes counts as consent; any other result makes the caller stop before it has
    // changed anything.
    return ui::Dialogs::message(ui::MessageKind::Confirmation, text,
               { ui::Button::Yes, ui::Button::No }, caption ? caption() : QString())
        == ui::Button::Yes;
}

void CargaInicialPage::showProgress()
{
    if (progress.show) progress.show(0, -1, QString(u""_s));
}

void CargaInicialPage::hideProgress()
{
    // Both callbacks are optional and tested one by one, so the page also works for an owner that
    // shows no progress.
    if (progress.show) progress.show(-1, -1, QString(u""_s));
    if (progress.hide) progress.hide();
}

void CargaInicialPage::btnCargaProdutosClick()
{
    const ui::Step step(this, kAguardeCarga);
    if (!step) return;
    if (!ask(u"Deseja gerar a carga inicial dos produtos selecionados?"_s)) return;
    // Created after the question and destroyed on every way out, exceptions included, so the
    // user's row is current again however the load ends.
    const CurrentRow keep(qryProdutos, { u"CODIGO_GRUPO"_s, u"CODIGO_FAMILIA"_s });
    showProgress();
    // Does two things: it fills the key lists with the ticked families, groups and pairs, and
    // returns how many rows were ticked. A result of 0 covers a closed or empty list as well as
    // one without ticks.
    if (carregaFamiliasGruposSelecionados(&qryProdutos) < 1) {
        ui::Dialogs::error(kNenhumRegistro);
        hideProgress();
        ui::silentAbort();
    }
    // The layout is asked for at each click, so the file follows the company's present setting and
    // not the one in force when the page was opened.
    const routing::InitialLoads &loads = loadsOf(layout ? layout() : 0);
    if (!loads.products) return;
    routing::writeMasterFile(*loads.products, pasta ? pasta() : QString(), empresa ? empresa() : 0,
        true, qryCargaInicialProduto, progress);
    ui::Dialogs::information(kArquivoGerado);
}

void CargaInicialPage::btnCargaVeiculosClick()
{
    const ui::Step step(this, kAguardeCarga);
    if (!step) return;
    if (!ask(u"Deseja gerar a carga inicial dos veículos selecionados?"_s)) return;
    // Declared before the list is closed and opened again further down, so its destructor runs
    // after that and looks the vehicle up by CODIGO in the fresh rows.
    const CurrentRow keep(qryVeiculos, { u"CODIGO"_s });
    showProgress();
    // The ticked codes go into the key list here; the direct sending further down collects them a
    // second time, as numbers in list order.
    if (carregaVeiculosSelecionados() == 0) {
        ui::Dialogs::error(kNenhumVeiculo);
        hideProgress();
        ui::silentAbort();
    }
    const int company = empresa ? empresa() : 0;
    const routing::InitialLoads &loads = loadsOf(layout ? layout() : 0);
    // Either the layout writes a vehicle file and the handler ends here, or the vehicles are sent
    // to the provider below. When a layout has both, the sending wins.
    if (!loads.sendVehicles) {
        if (!loads.vehicles) return;
        loads.vehicles(pasta ? pasta() : QString(), company, qryRemessaVeiculo, progress);
        ui::Dialogs::information(kArquivoGerado);
        return;
    }
    // Sent: every ticked vehicle in list order; the list is read again for the provider ids it
    // wrote.
    std::vector<double> codigos;
    // The codes are copied out of the query before the sending starts, so the vector does not
    // depend on the list, which is closed and read again afterwards.
    const int selecionado = qryVeiculos.fieldByName(u"SELECIONADO"_s).index();
    const int codigo = qryVeiculos.fieldByName(u"CODIGO"_s).index();
    for (int row = 0; row < qryVeiculos.recordCount(); ++row)
        if (qryVeiculos.valueAt(row, selecionado).toInt() == 1)
            codigos.push_back(qryVeiculos.valueAt(row, codigo).toDouble());
    try {
        loads.sendVehicles({ window(), company, codigos });
    } catch (...) {
        // A sending that fails may already have stored ids for some vehicles, so the list is read
        // again here too before the exception goes on to the caller.
        hideProgress();
        qryVeiculos.close();
        qryVeiculos.open();
        throw;
    }
    hideProgress();
    qryVeiculos.close();
    qryVeiculos.open();
}

void CargaInicialPage::SpeedButton2Click()
{
    const ui::Step step(this, kAguardeCarga);
    if (!step) return;
    // The customers of the period on screen, whatever the last listing bound.
    if (!bindPeriodo()) return;
    const routing::InitialLoads &loads = loadsOf(layout ? layout() : 0);
    if (!loads.customers) return;
    routing::writeMasterFile(*loads.customers, pasta ? pasta() : QString(), empresa ? empresa() : 0,
        true, Q_CargaIinicialCliente, progress);
    ui::Dialogs::information(kArquivoGerado);
    // The query was closed and used for the file, so it is bound and opened once more and the grid
    // shows the customers of the same period.
    abreCargaInicialClientes();
}
