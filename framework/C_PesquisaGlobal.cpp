#include "framework/C_PesquisaGlobal.h"

#include "framework/C_PesquisaComum.h"

#include "db/Query.h"
#include "ui/Application.h"
#include "ui/DataGrid.h"
#include "ui/Dialogs.h"

#include <QAction>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QVBoxLayout>

TF_PesquisaGlobal *F_PesquisaGlobal = nullptr;

namespace {

QString withoutFinalBreak(QString s)
{
    while (s.endsWith(u'\n') || s.endsWith(u'\r'))
        s.chop(1);
    return s;
}

} // namespace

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
    QList<Saved> params;
    for (int i = 0; i < q->paramCount(); ++i)
        if (q->paramAt(i).isBound()) params.append({ q->paramAt(i).name(), q->paramAt(i).value() });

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
        apply(old);
        ui::silentAbort();
    }
}

TF_PesquisaGlobal::TF_PesquisaGlobal(QWidget *parent)
    : ui::Form(parent)
{
    setObjectName(QStringLiteral("F_PesquisaGlobal"));
    setWindowTitle(QStringLiteral("Pesquisa "));
    setFont(formFont());
    resize(426, 336);
    setCentred(true);
    setKeyPreview(true); // the popup menus' Enter shortcuts, see previewKeyPress

    QVBoxLayout *column = stripOnTop(this, strip_, QSize(70, 26));
    B_OK = toolButton(QStringLiteral("B_OK"), QStringLiteral("&OK"), this);
    B_Cancela = toolButton(QStringLiteral("B_Cancela"), QStringLiteral("&Cancela"), this);
    B_Tabela = toolButton(QStringLiteral("B_Tabela"), QStringLiteral("&Tabela"), this);
    strip_.addButton(B_OK);
    strip_.addButton(B_Cancela);
    strip_.addDivider();
    strip_.addButton(B_Tabela);
    B_Tabela->hide();

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    B_Pesquisa = toolButton(QStringLiteral("B_Pesquisa"), QStringLiteral("&Pesquisar"), Panel1);
    Label1 = new QLabel(QStringLiteral("Modo de Pesquisa:"), Panel1);
    Label1->setObjectName(QStringLiteral("Label1"));
    Word_Search = new QLineEdit(QStringLiteral("%"), Panel1);
    Word_Search->setObjectName(QStringLiteral("Word_Search"));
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
    auto *g = new QGridLayout(Panel1);
    g->setContentsMargins(6, 4, 6, 4);
    g->addWidget(Word_Search, 0, 0, 1, 3);
    g->addWidget(B_Pesquisa, 0, 3);
    g->addWidget(Label1, 1, 0);
    auto *modes = new QHBoxLayout;
    for (auto *r : { RadioButton1, RadioButton2, RadioButton3 })
        modes->addWidget(r);
    modes->addStretch(1);
    g->addLayout(modes, 1, 1, 1, 3);
    column->addWidget(Panel1);

    Query = new db::Query(db::Query::LateBound {}, QStringLiteral("Data_Base"), this);
    Query->setObjectName(QStringLiteral("Query"));
    DBGrid1 = new ui::DataGrid(QStringLiteral("DBGrid1"), this, ui::DataGrid::Kind::Plain);
    DBGrid1->setDataSet(Query);
    DBGrid1->setAutoWidth(false);
    column->addWidget(DBGrid1, 1);

    SearchMenu::build(this, QStringLiteral("&Pesquisar")).assignTo(*this);
    Pesquisar2 = PopupMenu2->addAction(QStringLiteral("&Localizar"));
    Pesquisar2->setObjectName(QStringLiteral("Pesquisar2"));
    Panel1->setContextMenuPolicy(Qt::CustomContextMenu);
    ui::on(Panel1, &QWidget::customContextMenuRequested, this,
        [this](const QPoint &at) { PopupMenu2->popup(Panel1->mapToGlobal(at)); });
    setContextMenuPolicy(Qt::CustomContextMenu);
    ui::on(this, &QWidget::customContextMenuRequested, this,
        [this](const QPoint &at) { PopupMenu1->popup(mapToGlobal(at)); });

    ui::on(B_OK, &QToolButton::clicked, this, [this] { B_OKClick(); });
    ui::on(B_Cancela, &QToolButton::clicked, this, [this] { B_CancelaClick(); });
    ui::on(B_Pesquisa, &QToolButton::clicked, this, [this] { B_PesquisaClick(); });
    ui::on(DBGrid1, &QAbstractItemView::doubleClicked, this, [this] { DBGrid1DblClick(); });
    ui::on(DBGrid1, &ui::DataGrid::titleClicked, this, [this](int c) { DBGrid1TitleClick(c); });
    ui::on(Pesquisar1, &QAction::triggered, this, [this] { B_Pesquisa->click(); });
    ui::on(OK1, &QAction::triggered, this, [this] { B_OK->click(); });
    ui::on(Cancela1, &QAction::triggered, this, [this] { B_Cancela->click(); });
    ui::on(Pesquisar2, &QAction::triggered, this, [this] { B_PesquisaClick(); });
}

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

void TF_PesquisaGlobal::B_OKClick()
{
    setModalResult(ui::mrOk);
}

void TF_PesquisaGlobal::B_CancelaClick()
{
    setModalResult(ui::mrCancel);
}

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

void TF_PesquisaGlobal::previewKeyPress(QWidget *focused, QChar &key, QKeyEvent *)
{
    if (key != QChar(ui::kKeyEnter)) return;
    key = QChar();
    if (focused && Panel1->isAncestorOf(focused))
        Pesquisar2->trigger();
    else
        OK1->trigger();
}
