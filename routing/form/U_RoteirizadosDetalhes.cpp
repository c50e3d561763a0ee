/*
 * Shows the load lists of one returned route with their orders beneath, and switches cross docking
 * on or off per load list. On show, the route id from dsrRetorno is bound to both queries, and the
 * company's parameters decide which columns and buttons appear. A tick in the grid or a selection
 * button leads to aplicaCrossDocking or desfazCrossDocking, which write the load list's flag and
 * its orders' ORDEM_CARREGAMENTO in one unit of work and then reread the orders. The load lists
 * are not reread, so their ticks are kept in step by hand. dsrRetorno and parametros have to be in
 * place before the form is shown.
 */
#include "routing/form/U_RoteirizadosDetalhes.h"

#include "routing/plannerfiles/PlannerFormats.h"

#include "ui/Application.h"
#include "ui/DataGrid.h"
#include "ui/Dialogs.h"
#include "ui/MasterDetailGrid.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QVBoxLayout>

TF_RoteirizadosDetalhes *F_RoteirizadosDetalhes = nullptr;

namespace {

// clang-format off
// Every load list holding an order of the route, with its vehicle; CARREGAMENTO_INICIADO counts
// the lots picked for the items of its orders.
constexpr auto kRomaneios = R"(
    SELECT R.SEQUENCIAL_ROMANEIO, COALESCE(R.CROSS_DOCKING, 0) AS CROSS_DOCKING,
           R.ID_INTEGRACAO_RAVEX, R.DATA_SAIDA, R.HORA_SAIDA, E.NUMERO_PLACA,
           M.DESCRICAO AS MODELO, PR.DESCRICAO AS PROPRIETARIO,
           (SELECT COUNT(*) FROM VELKA_VEN.PEDIDO P2
              JOIN VELKA_VEN.ITEM_PEDIDO_LOTE L ON L.SEQUENCIAL_PEDIDO = P2.SEQUENCIAL_PEDIDO
             WHERE P2.SEQUENCIAL_ROMANEIO = R.SEQUENCIAL_ROMANEIO) AS CARREGAMENTO_INICIADO
      FROM VELKA_VEN.ROMANEIO R
      LEFT JOIN VELKA_FRO.EQUIPAMENTO E ON E.CODIGO_EQUIPAMENTO = R.CODIGO_VEICULO
      LEFT JOIN VELKA_FRO.PROPRIETARIO PR ON PR.CODIGO_PROPRIETARIO = E.CODIGO_PROPRIETARIO
      LEFT JOIN VELKA_FRO.MODELO M ON M.CODIGO_MODELO = E.CODIGO_MODELO
     WHERE R.SEQUENCIAL_ROMANEIO IN (
           SELECT P.SEQUENCIAL_ROMANEIO
             FROM VELKA_VEN.RETORNO_ROTEIRIZADOR_PEDIDO RP
             JOIN VELKA_VEN.PEDIDO P ON P.SEQUENCIAL_PEDIDO = RP.SEQUENCIAL_PEDIDO
            WHERE RP.ID_RETORNO_ROTEIRIZADOR = :id_retorno_roteirizador)
     ORDER BY R.SEQUENCIAL_ROMANEIO)";

// The route's orders; the value is the sum of quantity times unit price of the items.
constexpr auto kPedidos = R"(
    SELECT P.SEQUENCIAL_PEDIDO, P.ID_INTEGRACAO_RAVEX, P.DATA_EMISSAO, C.RAZAO_SOCIAL,
           (SELECT ROUND(SUM(COALESCE(I.QUANTIDADE, 0) * COALESCE(I.VALOR_UNITARIO, 0)), 2)
              FROM VELKA_VEN.ITEM_PEDIDO I WHERE I.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO) AS VALOR,
           P.ORDEM_CARREGAMENTO, P.SEQUENCIAL_ROMANEIO
      FROM VELKA_VEN.RETORNO_ROTEIRIZADOR_PEDIDO RP
      JOIN VELKA_VEN.PEDIDO P ON P.SEQUENCIAL_PEDIDO = RP.SEQUENCIAL_PEDIDO
      LEFT JOIN VELKA_FIN.CLIENTE C ON C.CODIGO_CLIENTE = P.CODIGO_CLIENTE
     WHERE RP.ID_RETORNO_ROTEIRIZADOR = :id_retorno_roteirizador
     ORDER BY P.SEQUENCIAL_ROMANEIO, P.ORDEM_CARREGAMENTO, P.SEQUENCIAL_PEDIDO)";

// Turning cross docking on takes this statement and the next, which run together. Neither keeps a
// copy of the previous loading order, which is why undoing has to work out a new one.
constexpr auto kAplicaRomaneio = R"(
    UPDATE VELKA_VEN.ROMANEIO SET CROSS_DOCKING = 1 WHERE SEQUENCIAL_ROMANEIO = :sequencial_romaneio)";
// Orders load in the sequence they are delivered: ORDEM_ENTREGA 1 gives ORDEM_CARREGAMENTO 1. An
// order with a null ORDEM_ENTREGA ends with a null loading order, and kPedidosDoRomaneio then
// reads it first.
constexpr auto kAplicaPedidos = R"(
    UPDATE VELKA_VEN.PEDIDO SET ORDEM_CARREGAMENTO = ORDEM_ENTREGA
     WHERE SEQUENCIAL_ROMANEIO = :sequencial_romaneio)";

// Last loaded first; orders without a loading order come first, as Oracle sorts nulls in a
// descending order.
constexpr auto kPedidosDoRomaneio = R"(
    SELECT SEQUENCIAL_PEDIDO FROM VELKA_VEN.PEDIDO
     WHERE SEQUENCIAL_ROMANEIO = :sequencial_romaneio
     ORDER BY ORDEM_CARREGAMENTO DESC NULLS FIRST, SEQUENCIAL_PEDIDO)";
// Runs once per order with a number above 10000, so a new number cannot equal an old one, up to
// 10000, that an order further down the list still holds.
constexpr auto kReordena = R"(
    UPDATE VELKA_VEN.PEDIDO SET ORDEM_CARREGAMENTO = :reordenacao
     WHERE SEQUENCIAL_PEDIDO = :sequencial_pedido)";
// Second half of the renumbering: 10001 becomes 1, 10002 becomes 2. It must follow the last
// kReordena, and its condition leaves numbers of 10000 or less as they are.
constexpr auto kTiraDezMil = R"(
    UPDATE VELKA_VEN.PEDIDO SET ORDEM_CARREGAMENTO = ORDEM_CARREGAMENTO - 10000
     WHERE SEQUENCIAL_ROMANEIO = :sequencial_romaneio AND ORDEM_CARREGAMENTO > 10000)";
constexpr auto kDesfazRomaneio = R"(
    UPDATE VELKA_VEN.ROMANEIO SET CROSS_DOCKING = 0 WHERE SEQUENCIAL_ROMANEIO = :sequencial_romaneio)";
// clang-format on

const QString kCarregamentoIniciado
    = QStringLiteral("Não é possível selecionar um Romaneio com o carregamento já iniciado!");

// Runs the statements as one unit of work: all of them or none, and a transaction the host
// holds stays the host's to end.
template<typename F> void commitBlock(db::Database &db, F &&work)
{
    // An exception in the work skips the commit, so a failed statement also takes back those
    // before it in the same block.
    db::UnitOfWork unit(db);
    work();
    unit.commit();
}

} // namespace

// Builds the controls and gives the queries their text but opens neither: the route id is not
// known until FormShow.
TF_RoteirizadosDetalhes::TF_RoteirizadosDetalhes(QWidget *parent)
    : TF_Single_Form5(parent)
    , qryRomaneios(db::Query::LateBound {}, QStringLiteral("Data_Base"))
    , qryPedidos(db::Query::LateBound {}, QStringLiteral("Data_Base"))
{
    setObjectName(QStringLiteral("F_RoteirizadosDetalhes"));
    setWindowTitle(QStringLiteral("Pedidos Detalhes"));
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    setWindowState(Qt::WindowMaximized);
    resize(1000, 640);

    // The text is set once here; later openings only bind the route id again.
    qryRomaneios.setObjectName(QStringLiteral("qryRomaneios"));
    qryRomaneios.setSql(QString::fromLatin1(kRomaneios));
    qryPedidos.setObjectName(QStringLiteral("qryPedidos"));
    qryPedidos.setSql(QString::fromLatin1(kPedidos));

    pnlTop = new QWidget(clientArea());
    pnlTop->setObjectName(QStringLiteral("pnlTop"));
    lblRetorno = new QLabel(QStringLiteral("Retorno: "), pnlTop);
    lblRetorno->setObjectName(QStringLiteral("lblRetorno"));
    dbtRetorno = new QLabel(pnlTop);
    dbtRetorno->setObjectName(QStringLiteral("dbtRetorno"));
    QFont bold = dbtRetorno->font();
    bold.setBold(true);
    dbtRetorno->setFont(bold);
    auto *top = new QHBoxLayout(pnlTop);
    top->setContentsMargins(6, 4, 6, 4);
    top->addWidget(lblRetorno);
    top->addWidget(dbtRetorno);
    top->addStretch(1);

    cxGridPedidos = new ui::MasterDetailGrid(QStringLiteral("cxGridPedidos"),
        QStringLiteral("cxGridPedidosDBTableView"), QStringLiteral("cxGridPedidosDBTableView2"),
        clientArea());
    cxGridPedidosDBTableView = cxGridPedidos->master();
    cxGridPedidosDBTableView2 = cxGridPedidos->detail();
    cxGridPedidosDBTableView->setAutoWidth(false);
    cxGridPedidosDBTableView->setColumns({
        ui::gridColumn("SEQUENCIAL_ROMANEIO", "Romaneio", 90, { .align = Qt::AlignRight }),
        ui::gridColumn(
            "CROSS_DOCKING", "Cross Docking", 90, { .check = true, .align = Qt::AlignHCenter }),
        ui::gridColumn("ID_INTEGRACAO_RAVEX", "ID Ravex", 110),
        ui::gridColumn("DATA_SAIDA", "Data Saída", 130),
        ui::gridColumn("HORA_SAIDA", "Hora Saída", 80),
        ui::gridColumn("NUMERO_PLACA", "Placa", 90),
        ui::gridColumn("MODELO", "Modelo", 160),
        ui::gridColumn("PROPRIETARIO", "Proprietário", 220),
        ui::gridColumn("CARREGAMENTO_INICIADO", "CARREGAMENTO_INICIADO", 0,
            { .visible = false, .align = Qt::AlignRight }),
    });
    // The order list has no sorting by column: its order is the loading order.
    cxGridPedidosDBTableView2->setSortingEnabled(false);
    cxGridPedidosDBTableView2->setAutoWidth(false);
    // VALOR and ORDEM_CARREGAMENTO come from the query as it was last opened, so a change to the
    // loading order shows only after reopenPedidos.
    cxGridPedidosDBTableView2->setColumns({
        ui::gridColumn("SEQUENCIAL_PEDIDO", "Pedido", 80, { .align = Qt::AlignRight }),
        ui::gridColumn("ID_INTEGRACAO_RAVEX", "ID Ravex", 110),
        ui::gridColumn("DATA_EMISSAO", "Emissão", 90),
        ui::gridColumn("RAZAO_SOCIAL", "Cliente", 320),
        ui::gridColumn("VALOR", "Valor", 100,
            { .displayFormat = QStringLiteral("#,##0.00"), .align = Qt::AlignRight }),
        ui::gridColumn("ORDEM_CARREGAMENTO", "Ordem", 60, { .align = Qt::AlignRight }),
        ui::gridColumn("SEQUENCIAL_ROMANEIO", "SEQUENCIAL_ROMANEIO", 0,
            { .visible = false, .align = Qt::AlignRight }),
    });
    cxGridPedidosDBTableView->setDataSet(&qryRomaneios);
    cxGridPedidosDBTableView2->setDataSet(&qryPedidos);
    // qryPedidos holds the orders of the whole route in one data set, and this link shares them
    // out among the load lists. Both queries must therefore keep selecting SEQUENCIAL_ROMANEIO,
    // although the order grid hides it.
    cxGridPedidos->setLink(
        QStringLiteral("SEQUENCIAL_ROMANEIO"), QStringLiteral("SEQUENCIAL_ROMANEIO"));

    pnlBotoesSelecao = new QWidget(clientArea());
    pnlBotoesSelecao->setObjectName(QStringLiteral("pnlBotoesSelecao"));
    b_SelecionarTodos = new ui::SpeedButton(QStringLiteral("b_SelecionarTodos"), QString(),
        pnlBotoesSelecao, QStringLiteral("Selecionar Todos"));
    b_SelecionarTodos->setGlyph(ui::Glyph::SelectAll);
    b_SelecionarTodos->setAltKey('T');
    b_DesmarcarTodos = new ui::SpeedButton(QStringLiteral("b_DesmarcarTodos"), QString(),
        pnlBotoesSelecao, QStringLiteral("Desmarcar Todos"));
    b_DesmarcarTodos->setGlyph(ui::Glyph::DeselectAll);
    b_DesmarcarTodos->setAltKey('D');
    b_InverterSelecao = new ui::SpeedButton(QStringLiteral("b_InverterSelecao"), QString(),
        pnlBotoesSelecao, QStringLiteral("Inverter Seleção"));
    b_InverterSelecao->setGlyph(ui::Glyph::InvertSelection);
    b_InverterSelecao->setAltKey('I');
    auto *buttons = new QVBoxLayout(pnlBotoesSelecao);
    buttons->setContentsMargins(2, 2, 2, 2);
    buttons->addWidget(b_SelecionarTodos);
    buttons->addWidget(b_DesmarcarTodos);
    buttons->addWidget(b_InverterSelecao);
    buttons->addStretch(1);

    auto *middle = new QHBoxLayout;
    middle->addWidget(cxGridPedidos, 1);
    middle->addWidget(pnlBotoesSelecao);
    auto *layout = new QVBoxLayout(clientArea());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(pnlTop);
    layout->addLayout(middle, 1);

    ui::on(b_SelecionarTodos, &QToolButton::clicked, this, [this] { b_SelecionarTodosClick(); });
    ui::on(b_DesmarcarTodos, &QToolButton::clicked, this, [this] { b_DesmarcarTodosClick(); });
    ui::on(b_InverterSelecao, &QToolButton::clicked, this, [this] { b_InverterSelecaoClick(); });
    ui::on(cxGridPedidosDBTableView, &ui::DataGrid::tickChanged, this, [this](int row, int column) {
        if (cxGridPedidosDBTableView->column(column).fieldName != u"CROSS_DOCKING") return;
        // Grid rows count from 0 and record numbers from 1, so a tick on row 4 moves to record 5.
        // The handler called next reads the current record and would otherwise act on whichever
        // load list was current before.
        qryRomaneios.setRecNo(row + 1);
        cxGridPedidosDBTableViewCross_DockingPropertiesEditValueChanged();
    });
}

// Several route-planning forms can each have a details dialog, so the global pointer is cleared
// only when it points to this one; closing one dialog leaves a pointer to another intact.
TF_RoteirizadosDetalhes::~TF_RoteirizadosDetalhes()
{
    if (F_RoteirizadosDetalhes == this) F_RoteirizadosDetalhes = nullptr;
}

// Id of the route on the current row of dsrRetorno, read afresh at each call. It is 0 when there
// is no data set, or it is closed or empty, and FormShow then leaves the caption blank.
double TF_RoteirizadosDetalhes::idRetorno() const
{
    if (!dsrRetorno || !dsrRetorno->active() || dsrRetorno->isEmpty()) return 0;
    return dsrRetorno->fieldByName(QStringLiteral("ID_RETORNO_ROTEIRIZADOR")).asFloat();
}

void TF_RoteirizadosDetalhes::qryPedidosBeforeOpen()
{
    qryPedidos.param(QStringLiteral("id_retorno_roteirizador")).setKey(idRetorno());
}

void TF_RoteirizadosDetalhes::qryRomaneiosBeforeOpen()
{
    qryRomaneios.param(QStringLiteral("id_retorno_roteirizador")).setKey(idRetorno());
}

// The close comes first so that open runs the statement again with the id just bound. Both cross
// docking routines call this after their commit to bring the new loading order into the grid.
void TF_RoteirizadosDetalhes::reopenPedidos()
{
    qryPedidos.close();
    qryPedidosBeforeOpen();
    qryPedidos.open();
}

void TF_RoteirizadosDetalhes::FormShow()
{
    TF_Single_Form5::FormShow();
    // Format 'f' with no decimals keeps long ids readable: the default number format would show
    // 1234567 as 1.23457e+06.
    dbtRetorno->setText(idRetorno() > 0 ? QString::number(idRetorno(), 'f', 0) : QString());
    reopenPedidos();
    qryRomaneios.close();
    qryRomaneiosBeforeOpen();
    qryRomaneios.open();

    // Without a parameter row both stay 0, which hides the cross docking column and the selection
    // buttons.
    int layout = 0, crossDocking = 0;
    if (parametros && parametros->active() && !parametros->isEmpty()) {
        layout = parametros->fieldByName(QStringLiteral("LAYOUT_EXPORTACAO_DADOS")).asInteger();
        crossDocking
            = parametros->fieldByName(QStringLiteral("ROTEIRIZACAO_CROSSDOCKING")).asInteger();
    }
    // The provider's id of the orders, for a layout that sends them.
    const routing::PlannerFormat *format = routing::findPlannerFormat(layout);
    // findPlannerFormat can return null for a layout it has no row for; the id columns are then
    // hidden as for a layout that does not send.
    const bool sent = format && format->send;
    auto show = [](ui::DataGrid *g, const char *name, bool on) {
        g->setColumnVisible(g->columnIndex(QString::fromLatin1(name)), on);
    };
    show(cxGridPedidosDBTableView, "ID_INTEGRACAO_RAVEX", sent);
    show(cxGridPedidosDBTableView2, "ID_INTEGRACAO_RAVEX", sent);
    show(cxGridPedidosDBTableView, "CROSS_DOCKING", crossDocking == 1);
    pnlBotoesSelecao->setVisible(crossDocking == 1);
}

// Position of a column in qryRomaneios, for valueAt and setValueAt, which reach a row without
// moving the current record. The cast is there because fieldByName is not const; nothing is
// changed through it.
int TF_RoteirizadosDetalhes::field(const char *name) const
{
    return const_cast<db::Query &>(qryRomaneios).fieldByName(QString::fromLatin1(name)).index();
}

// Runs after the tick has changed, so CROSS_DOCKING already holds the new value: 1 means apply,
// anything else undo. It works on the current record, which the tickChanged handler has to set
// first.
void TF_RoteirizadosDetalhes::cxGridPedidosDBTableViewCross_DockingPropertiesEditValueChanged()
{
    if (qryRomaneios.fieldByName(QStringLiteral("CARREGAMENTO_INICIADO")).asFloat() > 0) {
        qryRomaneios.fieldByName(QStringLiteral("CROSS_DOCKING")).setInteger(0);
        ui::Dialogs::warning(kCarregamentoIniciado);
        // The abort has to leave the handler here. CROSS_DOCKING is 0 by now, so carrying on would
        // take the undo branch and renumber the orders of a load list whose loading has started.
        ui::silentAbort();
    }
    const double romaneio
        = qryRomaneios.fieldByName(QStringLiteral("SEQUENCIAL_ROMANEIO")).asFloat();
    if (qryRomaneios.fieldByName(QStringLiteral("CROSS_DOCKING")).asInteger() == 1)
        aplicaCrossDocking(romaneio);
    else
        desfazCrossDocking(romaneio);
}

// Only writes to the database and rereads the orders; the caller has already set the tick on the
// load list. Repeating it for the same load list copies the same ORDEM_ENTREGA values again.
void TF_RoteirizadosDetalhes::aplicaCrossDocking(double SequencialRomaneio)
{
    db::Database &db = qryPedidos.database();
    commitBlock(db, [&] {
        for (const char *sql : { kAplicaRomaneio, kAplicaPedidos }) {
            db::Query q(db);
            q.setSql(QString::fromLatin1(sql));
            q.param(QStringLiteral("sequencial_romaneio")).setKey(SequencialRomaneio);
            q.execSql();
        }
    });
    reopenPedidos();
}

// Reverses the current loading order instead of restoring an earlier one. Orders A, B, C loading
// as 1, 2, 3 are read as C, B, A, become 10001, 10002, 10003 and end as C 1, B 2, A 3. Running it
// twice would turn the order round again, so callers must use it only on a load list being
// switched off.
void TF_RoteirizadosDetalhes::desfazCrossDocking(double SequencialRomaneio)
{
    db::Database &db = qryPedidos.database();
    commitBlock(db, [&] {
        db::Query orders(db);
        orders.setSql(QString::fromLatin1(kPedidosDoRomaneio));
        orders.param(QStringLiteral("sequencial_romaneio")).setKey(SequencialRomaneio);
        orders.open();
        // One query serves the whole loop, with only its two parameters changing for each order.
        db::Query set(db);
        set.setSql(QString::fromLatin1(kReordena));
        int position = 0;
        for (orders.first(); !orders.eof(); orders.next()) {
            // The increment comes before the addition, so the first order gets 10001 and, once
            // 10000 is taken off, loading starts at 1 with no gaps. Orders that had no loading
            // order receive a number too.
            set.param(QStringLiteral("reordenacao")).setInteger(++position + 10000);
            set.param(QStringLiteral("sequencial_pedido")).setKey(orders.field(0).asFloat());
            set.execSql();
        }
        // The offset comes off only after the loop has numbered every order, and the flag is
        // cleared in the same unit, so a load list cannot be left unflagged with its old order.
        for (const char *sql : { kTiraDezMil, kDesfazRomaneio }) {
            db::Query q(db);
            q.setSql(QString::fromLatin1(sql));
            q.param(QStringLiteral("sequencial_romaneio")).setKey(SequencialRomaneio);
            q.execSql();
        }
    });
    reopenPedidos();
}

// Value is 1 to apply and 0 to undo. Each load list is its own unit of work, so an error part way
// stops the loop but, unless an outer transaction is open, leaves those already done in place.
void TF_RoteirizadosDetalhes::marcaCrossDockingTodos(int Value)
{
    if (!qryRomaneios.active()) return;
    const int started = field("CARREGAMENTO_INICIADO");
    const int cross = field("CROSS_DOCKING");
    const int key = field("SEQUENCIAL_ROMANEIO");
    // Row numbers stay valid throughout the loop because the routines called reopen qryPedidos,
    // never qryRomaneios.
    for (int row : cxGridPedidosDBTableView->visibleRows()) {
        // Load lists with loading started are passed over without the warning a single tick gives,
        // so one of them does not stop the rest.
        if (qryRomaneios.valueAt(row, started).toDouble() > 0) continue;
        // Undoing reverses the loading order: only a load list with cross docking has one to undo.
        if (Value == 0 && qryRomaneios.valueAt(row, cross).toDouble() == 0) continue;
        cxGridPedidosDBTableView->focusRow(row);
        qryRomaneios.setValueAt(row, cross, Value);
        const double romaneio = qryRomaneios.valueAt(row, key).toDouble();
        if (Value == 1)
            aplicaCrossDocking(romaneio);
        else
            desfazCrossDocking(romaneio);
    }
}

// Each load list goes to the opposite of its own state, so rows at 1, 0, 1 end at 0, 1, 0. Those
// with loading started keep their state.
void TF_RoteirizadosDetalhes::inverteCrossDocking()
{
    if (!qryRomaneios.active()) return;
    const int started = field("CARREGAMENTO_INICIADO");
    const int cross = field("CROSS_DOCKING");
    const int key = field("SEQUENCIAL_ROMANEIO");
    for (int row : cxGridPedidosDBTableView->visibleRows()) {
        cxGridPedidosDBTableView->focusRow(row);
        if (qryRomaneios.valueAt(row, started).toDouble() > 0) continue;
        const double romaneio = qryRomaneios.valueAt(row, key).toDouble();
        // The query turns a null flag into 0, so a load list never marked before counts as off and
        // is switched on. Undo is reached only from a nonzero flag, which keeps the reversal from
        // running on a list without cross docking.
        if (qryRomaneios.valueAt(row, cross).toDouble() != 0) {
            qryRomaneios.setValueAt(row, cross, 0);
            desfazCrossDocking(romaneio);
        } else {
            qryRomaneios.setValueAt(row, cross, 1);
            aplicaCrossDocking(romaneio);
        }
    }
}

void TF_RoteirizadosDetalhes::b_SelecionarTodosClick()
{
    marcaCrossDockingTodos(1);
}

void TF_RoteirizadosDetalhes::b_DesmarcarTodosClick()
{
    marcaCrossDockingTodos(0);
}

void TF_RoteirizadosDetalhes::b_InverterSelecaoClick()
{
    inverteCrossDocking();
}
