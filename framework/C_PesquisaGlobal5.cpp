/*
 * Shows the rows of a caller's SELECT, filters them by field, operator and text, and returns one
 * field of the chosen row. Open and the search both call QueryAfterOpen once the query is open, so
 * the grid's columns follow the new result. Open also records in Tag whether the search line is in
 * use, and FormShow reads it to place the focus.
 */
#include "framework/C_PesquisaGlobal5.h"

#include "db/Query.h"
#include "ui/Application.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>

TF_PesquisaGlobal5 *F_PesquisaGlobal5 = nullptr;

namespace {

TPesquisaDialog::Layout dialogLayout()
{
    return { QStringLiteral("F_PesquisaGlobal5"), pesquisa::operadoresIniciado(), QSize(540, 438),
        QStringLiteral("B_Localiza"), QStringLiteral("&Localizar"),
        QStringLiteral("Localiza um registro"), true, QStringLiteral("&Localizar"),
        QStringLiteral("Localizar"), QStringLiteral("DBGrid1"), ui::DataGrid::Kind::Plain };
}

} // namespace

TF_PesquisaGlobal5::TF_PesquisaGlobal5(QWidget *parent)
    : TPesquisaDialog(dialogLayout(), parent)
    , B_Localiza(searchButton_)
    , DBGrid1(grid_)
{
    B_Localiza->setEnabled(false);
    DBGrid1->setAutoWidth(false);
    ui::on(Word_Search, &QLineEdit::textChanged, this, [this] { Word_SearchChange(); });
}

QVariant TF_PesquisaGlobal5::Open(const QString &SQL, int ResultField, int DefaultField,
    int DefaultOperator, pgStyle Style, const QString &OrderField)
{
    QStringList lines = pesquisa::wrap(QStringLiteral("SELECT * FROM ("), SQL);
    // ORDER BY goes in as the last line, behind the wrapped statement; a blank OrderField adds
    // none.
    if (!OrderField.trimmed().isEmpty())
        lines.append(QStringLiteral("ORDER BY ") + pesquisa::quoted(OrderField.trimmed()));
    openStatement(std::move(lines));
    QueryAfterOpen();

    if (showSearchLine(Style, DefaultField, DefaultOperator)) {
        // Counts down because removeItem moves the later entries up one place.
        for (int i = ComboBox1->count() - 1; i >= 0; --i)
            if (pesquisa::upperAZ(ComboBox1->itemText(i)) == QLatin1String("ROWID"))
                ComboBox1->removeItem(i);
        Tag = 1;
    } else {
        Tag = 0;
    }

    return showAndTake(ResultField);
}

// Has to run after each opening: the columns are built from the fields again, so ROWID must be
// hidden again.
void TF_PesquisaGlobal5::QueryAfterOpen()
{
    DBGrid1->createColumnsFromFields();
    for (int c = 0; c < DBGrid1->columnCount(); ++c)
        if (pesquisa::upperAZ(DBGrid1->column(c).fieldName) == QLatin1String("ROWID"))
            DBGrid1->setColumnVisible(c, false);
}

void TF_PesquisaGlobal5::FormShow()
{
    if (Tag == 1) {
        Word_Search->setFocus();
        Word_Search->selectAll();
    } else {
        DBGrid1->setFocus();
    }
}

void TF_PesquisaGlobal5::B_LocalizaClick()
{
    {
        ui::HourglassCursor busy;
        applySearch();
        reopen();
        QueryAfterOpen();
    }
    // The hourglass ends with the block above, before OK is clicked. Several rows put the cursor
    // on the first; no rows leave the dialog open.
    if (Query->recordCount() == 1)
        B_OK->click();
    else if (Query->recordCount() > 1)
        Query->first();
}

void TF_PesquisaGlobal5::Word_SearchChange()
{
    B_Localiza->setEnabled(!Word_Search->text().isEmpty());
}
