/*
 * Lets the user filter a caller's SELECT by one field, an operator and a text, and hands back one
 * field of the chosen row. Open wraps the statement, opens it and builds the grid columns before
 * it sets up the search line and runs the dialog. A search applies the condition, reopens the
 * query and builds the columns again.
 */
#include "framework/C_PesquisaGlobal2.h"

#include "db/Query.h"
#include "ui/Application.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>

TF_PesquisaGlobal2 *F_PesquisaGlobal2 = nullptr;

namespace {

TPesquisaDialog::Layout dialogLayout()
{
    return { QStringLiteral("F_PesquisaGlobal2"),
        { QStringLiteral("Contendo"), QStringLiteral("Iniciado"), QStringLiteral("Finalizado"),
            QStringLiteral("="), QStringLiteral("<"), QStringLiteral("<="), QStringLiteral(">"),
            QStringLiteral(">="), QStringLiteral("<>") },
        QSize(705, 440), QStringLiteral("B_Pesquisa"), QStringLiteral("&Pesquisar"), QString(),
        false, QStringLiteral("&Pesquisar"), QStringLiteral("&Localizar"),
        QStringLiteral("DBGrid1"), ui::DataGrid::Kind::Plain };
}

} // namespace

TF_PesquisaGlobal2::TF_PesquisaGlobal2(QWidget *parent)
    : TPesquisaDialog(dialogLayout(), parent)
    , B_Pesquisa(searchButton_)
    , DBGrid1(grid_)
{
    setCentred(true);
    DBGrid1->setAutoWidth(false);
    // The search line's own menu.
    Word_Search->setContextMenuPolicy(Qt::DefaultContextMenu);
    Panel1->setContextMenuPolicy(Qt::CustomContextMenu);
    ui::on(Panel1, &QWidget::customContextMenuRequested, this,
        [this](const QPoint &at) { PopupMenu2->popup(Panel1->mapToGlobal(at)); });
}

QVariant TF_PesquisaGlobal2::Open(
    const QString &SQL, int ResultField, int DefaultField, int DefaultOperator, pgStyle Style)
{
    openStatement(pesquisa::wrap(QStringLiteral("SELECT * FROM ("), SQL));
    DBGrid1->createColumnsFromFields();
    showSearchLine(Style, DefaultField, DefaultOperator);
    return showAndTake(ResultField);
}

void TF_PesquisaGlobal2::FormShow()
{
    // isVisibleTo leaves the dialog's own state out of the test, so the line counts as visible
    // while the dialog is still being shown. A hidden or disabled line could not take the focus.
    if (Word_Search->isVisibleTo(this) && Word_Search->isEnabled()) Word_Search->setFocus();
}

void TF_PesquisaGlobal2::B_PesquisaClick()
{
    ui::HourglassCursor busy;
    applySearch();
    reopen();
    DBGrid1->createColumnsFromFields();
}
