/*
 * Runs a modal search over the SELECT in parametrosPesquisa and returns the chosen values as
 * texts. The caller fills the settings and calls Open, which opens the query, fits a fixed set of
 * grid columns to its fields and shows the dialog. A search builds the statement afresh, adds the
 * typed condition and the active flag's, and reopens the query. activePos_ and selPos_ hold the
 * places of the flag and tick fields, or -1, and steer drawing, ticking and the result. The
 * settings serve one call, since Open resets them at its end.
 */
#include "framework/C_PesquisaGlobal5Report.h"

#include "db/Query.h"
#include "ui/Application.h"
#include "ui/Dialogs.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QStyle>
#include <QVBoxLayout>

TF_PesquisaGlobal5Report *F_PesquisaGlobal5Report = nullptr;

namespace {

TPesquisaDialog::Layout dialogLayout()
{
    return { QStringLiteral("F_PesquisaGlobal5Report"), pesquisa::operadoresIniciado(),
        QSize(526, 380), QStringLiteral("B_Localiza"), QStringLiteral("&Localizar"),
        QStringLiteral("Localiza um registro"), true, QStringLiteral("&Localizar"),
        QStringLiteral("Localizar"), QStringLiteral("cxGrid1"), ui::DataGrid::Kind::Toolkit };
}

// Gives the field's index from 0, or -1 for an empty or unknown name.
int fieldPosition(db::Query *q, const QString &name)
{
    if (name.isEmpty()) return -1;
    db::Field *f = q->findField(name);
    return f ? f->index() : -1;
}

} // namespace

TF_PesquisaGlobal5Report::TF_PesquisaGlobal5Report(QWidget *parent)
    : TPesquisaDialog(dialogLayout(), parent)
    , B_Localiza(searchButton_)
    , cxGrid1(grid_)
{
    setCentred(true);

    pnlAtivo = new QWidget(this);
    pnlAtivo->setObjectName(QStringLiteral("pnlAtivo"));
    chkAtivos = new QCheckBox(QStringLiteral("Ativos"), pnlAtivo);
    chkAtivos->setObjectName(QStringLiteral("chkAtivos"));
    chkAtivos->setChecked(true);
    chkInativos = new QCheckBox(QStringLiteral("Inativos"), pnlAtivo);
    chkInativos->setObjectName(QStringLiteral("chkInativos"));
    auto *a = new QHBoxLayout(pnlAtivo);
    a->setContentsMargins(6, 0, 6, 2);
    a->addWidget(chkAtivos);
    a->addWidget(chkInativos);
    a->addStretch(1);
    column_->insertWidget(2, pnlAtivo);

    pnlMultiplasSelecao = new QWidget(this);
    pnlMultiplasSelecao->setObjectName(QStringLiteral("pnlMultiplasSelecao"));
    auto *m = new QHBoxLayout(pnlMultiplasSelecao);
    m->setContentsMargins(4, 2, 4, 2);
    b_SelecionarTodos = new ui::SpeedButton(QStringLiteral("b_SelecionarTodos"), {},
        pnlMultiplasSelecao, QStringLiteral("Selecionar Todos"));
    b_SelecionarTodos->setGlyph(ui::Glyph::SelectAll);
    b_DesmarcarTodos = new ui::SpeedButton(QStringLiteral("b_DesmarcarTodos"), {},
        pnlMultiplasSelecao, QStringLiteral("Desmarcar Todos"));
    b_DesmarcarTodos->setGlyph(ui::Glyph::DeselectAll);
    b_InverterSelecao = new ui::SpeedButton(QStringLiteral("b_InverterSelecao"), {},
        pnlMultiplasSelecao, QStringLiteral("Inverter Seleção"));
    b_InverterSelecao->setGlyph(ui::Glyph::InvertSelection);
    for (auto *b : { b_SelecionarTodos, b_DesmarcarTodos, b_InverterSelecao })
        m->addWidget(b);
    m->addStretch(1);
    column_->addWidget(pnlMultiplasSelecao);

    // Eleven columns: the tick column, nine data columns, the hidden active flag.
    QList<ui::GridColumn> cols;
    ui::GridColumn sel;
    sel.name = QStringLiteral("grdColunSelecionado");
    sel.check = true;
    sel.width = 41;
    cols.append(sel);
    for (int i = 1; i <= kDataColumns; ++i) {
        ui::GridColumn c;
        c.name = QStringLiteral("cxGrid1DBTableView1Column%1").arg(i);
        cols.append(c);
    }
    ui::GridColumn ativo;
    ativo.name = QStringLiteral("grdAtivo");
    ativo.visible = false;
    cols.append(ativo);
    cxGrid1->setColumns(cols);
    cxGrid1->onCustomDrawCell = [this](ui::CellPaint &p) { cxGrid1DBTableView1CustomDrawCell(p); };

    // clicked, unlike toggled, is not sent by setChecked, so FormShow can set both boxes without
    // starting a search for each.
    ui::on(chkAtivos, &QCheckBox::clicked, this, [this] { chkAtivosClick(); });
    ui::on(chkInativos, &QCheckBox::clicked, this, [this] { chkInativosClick(); });
    ui::on(b_SelecionarTodos, &QToolButton::clicked, this, [this] { b_SelecionarTodosClick(); });
    ui::on(b_DesmarcarTodos, &QToolButton::clicked, this, [this] { b_DesmarcarTodosClick(); });
    ui::on(b_InverterSelecao, &QToolButton::clicked, this, [this] { b_InverterSelecaoClick(); });
}

void TF_PesquisaGlobal5Report::FormCreate()
{
    ReiniciaParametros();
}

void TF_PesquisaGlobal5Report::ReiniciaParametros()
{
    parametrosPesquisa = TParametrosPesquisa {};
    // Open reads ResultField as an index from 0 for ticked rows, so with SEL as field 0 the
    // default 1 is the first field after it.
    parametrosPesquisa.ResultField = 1;
    parametrosPesquisa.DefaultField = 2;
    parametrosPesquisa.DefaultOperator = 3;
}

// Starts again from the caller's SQL and drops the last search value, so conditions of earlier
// searches do not pile up.
void TF_PesquisaGlobal5Report::buildStatement()
{
    lines_ = pesquisa::wrap(QStringLiteral("SELECT T.*  FROM ("), parametrosPesquisa.Sql);
    value_ = QVariant();
}

void TF_PesquisaGlobal5Report::MontaConsulta()
{
    Query->close();
    buildStatement();
    reopen();
}

bool TF_PesquisaGlobal5Report::activeFilterShown() const
{
    return !activeField_.isEmpty();
}

std::optional<QStringList> TF_PesquisaGlobal5Report::Open()
{
    std::optional<QStringList> result;
    try {
        const TParametrosPesquisa &p = parametrosPesquisa;
        const bool multi = p.utilizaMultiplasSelecao;
        pnlMultiplasSelecao->setVisible(multi);
        cxGrid1->setColumnVisible(grdColunSelecionado, multi);

        activeField_ = p.nomeCampoAtivo;
        // With no field named, the word ATIVO anywhere in the SQL text turns the filter on.
        // Whether the result has such a field is known only once the query is open, through
        // activePos_.
        if (activeField_.isEmpty() && pesquisa::upperAZ(p.Sql).contains(QLatin1String("ATIVO")))
            activeField_ = QStringLiteral("ATIVO");
        pnlAtivo->setVisible(activeFilterShown());
        chkAtivos->setVisible(!p.EscondeCheckAtivoInativo);
        chkInativos->setVisible(!p.EscondeCheckAtivoInativo);

        MontaConsulta();
        B_Localiza->setVisible(true);
        Panel1->setVisible(true);
        Pesquisar1->setEnabled(true);
        fillFieldList();

        // Column i shows field i with multiple selection (field 0 is SEL, in the tick column),
        // column i + 1 without.
        const int shift = multi ? 0 : 1;
        // Needs the open query. Later searches wrap the same SQL, so both places hold until the
        // next Open.
        activePos_ = fieldPosition(Query, activeField_);
        selPos_ = fieldPosition(Query, QStringLiteral("SEL"));
        QStringList fields;
        for (int c = 0; c <= kDataColumns; ++c) {
            // Without multiple selection column 1 takes field 0, column 9 takes field 8, and
            // column 0 gets f = -1 and so an empty name. Columns beyond the last field get an
            // empty name too.
            const int f = c - shift;
            fields << (f >= 0 && f < Query->fieldCount() ? Query->field(f).fieldName() : QString());
        }
        fields << (activePos_ >= 0 ? Query->field(activePos_).fieldName() : QString()); // grdAtivo
        static_assert(grdAtivo == kDataColumns + 1);
        cxGrid1->bindColumns(fields);
        for (int c = 1; c <= kDataColumns; ++c)
            cxGrid1->setColumnCaption(c, cxGrid1->column(c).fieldName);

        if (activePos_ >= 0)
            ComboBox1->removeItem(ComboBox1->findText(Query->field(activePos_).fieldName()));
        // The list has lost the active flag by now but still holds SEL. With fields SEL, A, B, C,
        // ATIVO and multiple selection it counts 4, so columns 1 to 3 show; with A, B, C, ATIVO
        // and no ticking it counts 3, plus shift 1, which again shows columns 1 to 3. This relies
        // on the list naming every field and on the flag being the last one.
        const int firstEmpty = int(ComboBox1->count()) + shift;
        for (int c = 1; c <= kDataColumns; ++c)
            cxGrid1->setColumnVisible(c, c < firstEmpty);
        if (multi) cxGrid1->setColumnCaption(grdColunSelecionado, QString());

        cxGrid1->setAutoWidth(Query->fieldCount() <= 3);

        // SEL may leave the list only now: removed earlier, it would make firstEmpty one too small
        // and hide the last data column.
        if (selPos_ >= 0)
            ComboBox1->removeItem(ComboBox1->findText(Query->field(selPos_).fieldName()));
        // Both settings count from 1, so the defaults 2 and 3 pick indexes 1 and 2. The field
        // number counts the entries left once the flag and SEL are gone.
        ComboBox1->setCurrentIndex(p.DefaultField.toInt() - 1);
        ComboBox2->setCurrentIndex(p.DefaultOperator.toInt() - 1);
        Tag = 1;

        // With multiple selection a single row gives all its fields, ticked or not, and several
        // rows give ResultField of the ticked ones; otherwise the current row gives all its
        // fields. With no tick or no current row the list is empty but present, unlike after a
        // cancel.
        if (showModal() == ui::mrOk) {
            QStringList list;
            auto textAt = [this](int row, int field) {
                return ui::displayText(Query->valueAt(row, field), QString());
            };
            const int resultField = parametrosPesquisa.ResultField.toInt();
            if (multi && Query->recordCount() == 1) {
                for (int f = 0; f < Query->fieldCount(); ++f)
                    list.append(textAt(0, f));
            } else if (multi) {
                for (int row = 0; row < Query->recordCount(); ++row)
                    if (selPos_ >= 0 && textAt(row, selPos_) == QLatin1String("1"))
                        list.append(textAt(row, resultField));
            } else if (Query->currentRow() >= 0) {
                for (int f = 0; f < Query->fieldCount(); ++f)
                    list.append(textAt(Query->currentRow(), f));
            }
            result = list;
        }
        // Must come after the last use of p, which refers to the settings themselves.
        ReiniciaParametros();
    } catch (...) {
        ReiniciaParametros();
        result.reset();
    }
    Query->close();
    return result;
}

// Begins with the active rows only and searches at once, so a single match confirms the dialog
// without a click.
void TF_PesquisaGlobal5Report::FormShow()
{
    Word_Search->setFocus();
    Word_Search->selectAll();
    chkAtivos->setChecked(true);
    chkInativos->setChecked(false);
    B_LocalizaClick();
}

void TF_PesquisaGlobal5Report::closeEvent(QCloseEvent *event)
{
    TPesquisaDialog::closeEvent(event);
    // A cancelled dialog drops its settings here; after OK they must stay, as Open still reads
    // ResultField from them.
    if (modalResult() != ui::mrOk) ReiniciaParametros();
}

void TF_PesquisaGlobal5Report::B_LocalizaClick()
{
    // The check comes before the query is closed, so the rows shown so far stay in the grid.
    if (activeFilterShown() && !chkAtivos->isChecked() && !chkInativos->isChecked()) {
        ui::Dialogs::information(
            QStringLiteral("Informe uma das situações, \"Ativo\" ou \"Inativo\" !"));
        return;
    }
    {
        ui::HourglassCursor busy;
        Query->close();
        buildStatement();
        applySearch();
        // Both boxes ticked need no condition; one alone adds = 1 or = 0. The line begins with
        // AND, so the statement before it must already end in a condition.
        if (activeFilterShown() && chkAtivos->isChecked() != chkInativos->isChecked())
            lines_.append(QStringLiteral(" AND ") + activeField_
                + (chkAtivos->isChecked() ? QStringLiteral(" = 1 ") : QStringLiteral(" = 0 ")));
        reopen();
    }
    if (Query->recordCount() == 1) B_OK->click();
}

void TF_PesquisaGlobal5Report::chkAtivosClick()
{
    B_LocalizaClick();
}

void TF_PesquisaGlobal5Report::chkInativosClick()
{
    B_LocalizaClick();
}

// Ticks the current row before OK, because with several rows Open collects the ticked ones and not
// the current one. Rows ticked earlier stay chosen as well.
void TF_PesquisaGlobal5Report::cxGrid1DBTableView1DblClick()
{
    if (parametrosPesquisa.utilizaMultiplasSelecao && selPos_ >= 0 && Query->currentRow() >= 0) {
        cxGrid1->model()->setData(
            cxGrid1->model()->index(cxGrid1->currentIndex().row(), grdColunSelecionado),
            Qt::Checked, Qt::CheckStateRole);
    }
    B_OK->click();
}

// Writes the ticks through the grid's model and then puts the focus back on the row that was
// current before. Does nothing without rows or without a SEL field. mark receives the present
// tick, which lets the inversion share this loop.
void TF_PesquisaGlobal5Report::markRows(const std::function<bool(bool)> &mark)
{
    if (Query->isEmpty() || selPos_ < 0) return;
    const int remembered = Query->currentRow();
    QAbstractItemModel *m = cxGrid1->model();
    for (int r = 0; r < m->rowCount(); ++r) {
        const QModelIndex at = m->index(r, grdColunSelecionado);
        const bool ticked = at.data(Qt::CheckStateRole).toInt() == Qt::Checked;
        m->setData(at, mark(ticked) ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
    }
    cxGrid1->focusRow(remembered);
}

void TF_PesquisaGlobal5Report::b_SelecionarTodosClick()
{
    markRows([](bool) { return true; });
}

void TF_PesquisaGlobal5Report::b_DesmarcarTodosClick()
{
    markRows([](bool) { return false; });
}

void TF_PesquisaGlobal5Report::b_InverterSelecaoClick()
{
    markRows([](bool ticked) { return !ticked; });
}

void TF_PesquisaGlobal5Report::cxGrid1DBTableView1CustomDrawCell(ui::CellPaint &p)
{
    // The focused cell's colours win over the red of inactive rows. A flag text other than 1, an
    // empty one included, gives red; with no flag field in the result the text stays black.
    if (p.focused) {
        p.text = Qt::white;
        p.background = QColor(0x0A, 0x24, 0x6A);
    } else if (activeFilterShown() && activePos_ >= 0
        && ui::displayText(Query->valueAt(p.row, activePos_), QString()) != QLatin1String("1")) {
        p.text = Qt::red;
    } else {
        p.text = Qt::black;
    }
}
