/*
 * Runs a search dialog over a query whose statement has its own WordSearch parameter, and sorts
 * grids by rewriting the SQL of their query. Here the search changes only the bound value, never
 * the text, while a title click changes only the text and sets the bound values again; so sort and
 * search survive each other. FormShow binds and opens the query, Open copies the chosen row before
 * closing it, and GetResults hands out that copy afterwards.
 */
#include "framework/C_PesquisaGlobal.h"

#include "db/Query.h"
#include "ui/Application.h"
#include "ui/DataGrid.h"
#include "ui/Dialogs.h"

#include <QAction>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>

// Starts as null, and the constructor does not fill it.
TF_PesquisaGlobal *F_PesquisaGlobal = nullptr;

namespace {

QString withoutFinalBreak(QString s)
{
    while (s.endsWith(u'\n') || s.endsWith(u'\r'))
        s.chop(1);
    return s;
}

} // namespace

// Cuts the statement into head, condition and order, then joins them with the clicked field as the
// new order. In "select * from T where A = 1 order by B" where is at 16 and order by at 28, so the
// condition is the 6 characters from 22, "A = 1 ". A grid whose data set is not a db::Query is
// left alone.
void OrdenaGridColuna(ui::DataGrid *grid, int column)
{
    auto *q = qobject_cast<db::Query *>(grid->dataSet());
    if (!q) return;
    ui::HourglassCursor busy;
    const QString old = q->sql();
    struct Saved {
        QString name;
        QVariant value;
    };
    // The values have to be saved before the text is replaced; apply sets them again by name.
    // Parameters that were never bound are left out.
    QList<Saved> params;
    for (int i = 0; i < q->paramCount(); ++i)
        if (q->paramAt(i).isBound()) params.append({ q->paramAt(i).name(), q->paramAt(i).value() });

    // The lowercase copy only serves to find positions. The pieces are cut from old, so names and
    // quoted texts keep their case. The first match of each word is taken, so the split suits
    // statements whose first where and order by are the outer ones.
    const QString lower = old.toLower();
    const qsizetype where = lower.indexOf(QLatin1String("where"));
    const qsizetype order = lower.indexOf(QLatin1String("order by"));
    qsizetype headEnd = old.size();
    if (where >= 0) headEnd = where;
    if (order >= 0 && order < headEnd) headEnd = order;
    const QString head = old.left(headEnd);
    QString condition;
    if (where >= 0) {
        const qsizetype from = where + 6;
        condition = order > where ? old.mid(from, order - from) : withoutFinalBreak(old.mid(from));
    }
    const QString oldOrder = order >= 0 ? withoutFinalBreak(old.mid(order + 9)) : QString();

    QString text = head;
    if (!condition.trimmed().isEmpty()) text += QStringLiteral(" where ") + condition.trimmed();
    const QString field = pesquisa::quoted(grid->column(column).fieldName);
    const QString ascending = QStringLiteral(" ASC /* ORDER ASC */");
    const QString direction = old.contains(QStringLiteral(" order by ") + field + ascending)
        ? QStringLiteral(" DESC /* ORDER DESC */")
        : ascending;
    if (oldOrder != field) text += QStringLiteral(" order by ") + field + direction;

    auto apply = [&](const QString &sql) {
        q->close();
        q->setSql(sql);
        for (const Saved &p : params)
            q->param(p.name).setValue(p.value);
        q->open();
    };
    try {
        apply(text);
    } catch (const std::exception &) {
        ui::Dialogs::error(QStringLiteral("Erro no filtro!"));
        // Reopens the old statement with its values before silentAbort, so a failed sort leaves
        // the grid showing what it did before.
        apply(old);
        ui::silentAbort();
    }
}

namespace {

// Filled by position. The false keeps the search button off the tool bar, and the true lets Enter
// search from anywhere in the search line, radio buttons included.
TPesquisaBase::Shell dialogShell()
{
    return { QStringLiteral("F_PesquisaGlobal"), QSize(426, 336), QStringLiteral("B_Pesquisa"),
        QStringLiteral("&Pesquisar"), QString(), false, QStringLiteral("&Pesquisar"),
        QStringLiteral("Pesquisar2"), QStringLiteral("&Localizar"), true, QStringLiteral("DBGrid1"),
        ui::DataGrid::Kind::Plain };
}

} // namespace

TF_PesquisaGlobal::TF_PesquisaGlobal(QWidget *parent)
    : TPesquisaBase(dialogShell(), parent)
    , B_Pesquisa(searchButton_)
    , DBGrid1(grid_)
    , Pesquisar2(lineItem_)
{
    setCentred(true);
    Word_Search->setText(QStringLiteral("%"));
    Label1 = new QLabel(QStringLiteral("Modo de Pesquisa:"), Panel1);
    Label1->setObjectName(QStringLiteral("Label1"));
    RadioButton1 = new QRadioButton(QStringLiteral("Conteúdo"), Panel1);
    RadioButton1->setObjectName(QStringLiteral("RadioButton1"));
    RadioButton1->setToolTip(
        QStringLiteral("Considera o conteúdo do campo para executar a pesquisa"));
    RadioButton1->setChecked(true);
    RadioButton2 = new QRadioButton(QStringLiteral("Iniciado por"), Panel1);
    RadioButton2->setObjectName(QStringLiteral("RadioButton2"));
    RadioButton2->setToolTip(
        QStringLiteral("Considera o início do campo para executar a pesquisa"));
    RadioButton3 = new QRadioButton(QStringLiteral("Finalizado por"), Panel1);
    RadioButton3->setObjectName(QStringLiteral("RadioButton3"));
    RadioButton3->setToolTip(QStringLiteral("Considera o final do campo para executar a pesquisa"));
    searchLine_->addWidget(Word_Search, 0, 0, 1, 3);
    searchLine_->addWidget(B_Pesquisa, 0, 3);
    searchLine_->addWidget(Label1, 1, 0);
    auto *modes = new QHBoxLayout;
    for (auto *r : { RadioButton1, RadioButton2, RadioButton3 })
        modes->addWidget(r);
    modes->addStretch(1);
    searchLine_->addLayout(modes, 1, 1, 1, 3);
    DBGrid1->setAutoWidth(false);

    // The search line's own menu.
    Panel1->setContextMenuPolicy(Qt::CustomContextMenu);
    ui::on(Panel1, &QWidget::customContextMenuRequested, this,
        [this](const QPoint &at) { PopupMenu2->popup(Panel1->mapToGlobal(at)); });
}

// Results takes the whole row while the query is still open, so GetResults works after the close.
// It is rewritten only when OK is given on a row; the returned value is null otherwise, or when
// ResultField is out of range.
QVariant TF_PesquisaGlobal::Open()
{
    QVariant result;
    if (showModal() == ui::mrOk && Query->active() && !Query->isEmpty()) {
        Results.clear();
        for (int f = 0; f < Query->fieldCount(); ++f)
            Results.append(Query->field(f).value());
        if (ResultField >= 1 && ResultField <= Query->fieldCount())
            result = Results.at(ResultField - 1);
    }
    Query->close();
    return result;
}

QVariant TF_PesquisaGlobal::GetResults(int index) const
{
    return index >= 1 && index <= Results.size() ? Results.at(index - 1) : QVariant();
}

// For " ana " the three modes bind %ANA%, ANA% and %ANA. The statement must have a parameter named
// WordSearch.
void TF_PesquisaGlobal::bindSearchValue()
{
    QString v = pesquisa::upperAZ(Word_Search->text()).trimmed();
    if (RadioButton1->isChecked())
        v = u'%' + v + u'%';
    else if (RadioButton2->isChecked())
        v = v + u'%';
    else
        v = u'%' + v;
    Query->param(QStringLiteral("WordSearch")).setString(v);
}

// The text is cleared before it is bound, so the first opening searches with percent signs alone.
// Without WordSearch nothing is bound and the panel stays hidden. The grid's columns come last, as
// they are made from the opened query's fields.
void TF_PesquisaGlobal::FormShow()
{
    Pesquisar1->setEnabled(WordSearch);
    Word_Search->clear();
    Panel1->setVisible(WordSearch);
    if (WordSearch) {
        Word_Search->setFocus();
        bindSearchValue();
    }
    Query->close();
    Query->open();
    DBGrid1->createColumnsFromFields();
}

// The statement's text is untouched, so an order set by a title click still holds for the new
// search.
void TF_PesquisaGlobal::B_PesquisaClick()
{
    bindSearchValue();
    Query->close();
    Query->open();
}

void TF_PesquisaGlobal::DBGrid1DblClick()
{
    B_OK->click();
}

void TF_PesquisaGlobal::DBGrid1TitleClick(int column)
{
    OrdenaGridColuna(DBGrid1, column);
}
