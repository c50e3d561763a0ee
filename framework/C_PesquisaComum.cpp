/*
 * Builds the search dialogs and edits the SQL text they run. A dialog keeps its wrapped statement
 * as the list lines_ and the value to bind as value_; a search replaces the lines after the WHERE
 * marker, a title click those after the ORDER BY marker, and reopen joins the lines, binds the
 * value and opens the query. TPesquisaBase makes the widgets and routes clicks, shortcuts and
 * Enter to virtual handlers, some of which TPesquisaDialog fills in. openStatement has to come
 * first, because the field list and the field types are read from the opened query.
 */
#include "framework/C_PesquisaComum.h"

#include "db/Query.h"
#include "ui/Application.h"

#include "text/DateTime.h"
#include "text/Numbers.h"

#include <QAction>
#include <QComboBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QVBoxLayout>

namespace pesquisa {

// Gives five entries, with each marker in an entry of its own, so that setWhere and setOrder can
// later cut and insert whole lines. Both markers stand after the alias, so conditions and sorts
// see the result columns of the caller's statement and not its inner tables.
QStringList wrap(const QString &head, const QString &sql)
{
    return { head, sql, QStringLiteral(") T"), QString::fromLatin1(kWhereMarker),
        QString::fromLatin1(kOrderMarker) };
}

QString quoted(const QString &field)
{
    QString q = field;
    // A quotation mark inside the name is doubled, or it would end the identifier early: a"b
    // becomes "a""b".
    q.replace(u'"', QLatin1String("\"\""));
    return u'"' + q + u'"';
}

QString upperAZ(const QString &s)
{
    QString out = s;
    for (QChar &ch : out)
        if (ch >= u'a' && ch <= u'z') ch = QChar(ch.unicode() - 32);
    return out;
}

QString lowerAZ(const QString &s)
{
    QString out = s;
    for (QChar &ch : out)
        if (ch >= u'A' && ch <= u'Z') ch = QChar(ch.unicode() + 32);
    return out;
}

// The operator becomes part of the SQL text, as a parameter can stand only for a value; the
// percent signs go into the value instead. For " ana " Contendo gives %ana%, Iniciado ana% and
// Finalizado %ana. An operator that is not known, an empty one included, is taken as "=".
Predicate Predicado(const QString &op, const QString &value)
{
    const QString v = value.trimmed();
    const QString param = u':' + QString::fromLatin1(kValueParam);
    if (op == QLatin1String("Contendo"))
        return { QStringLiteral("LIKE ") + param, u'%' + v + u'%' };
    if (op == QLatin1String("Iniciado")) return { QStringLiteral("LIKE ") + param, v + u'%' };
    if (op == QLatin1String("Finalizado")) return { QStringLiteral("LIKE ") + param, u'%' + v };
    static const QStringList comparisons = { QStringLiteral("="), QStringLiteral("<"),
        QStringLiteral("<="), QStringLiteral(">"), QStringLiteral(">="), QStringLiteral("<>") };
    // Only the dialog's own operators reach the statement.
    const QString cmp = comparisons.contains(op) ? op : QStringLiteral("=");
    return { cmp + u' ' + param, v };
}

// Column and value must get the same treatment, or they would not match. For a number field ID and
// the text 12, Contendo in capitals gives WHERE Upper(CAST("ID" AS VARCHAR(4000))) LIKE
// :VALOR_PESQUISA with %12% bound, while "=" with Exact gives WHERE "ID" = :VALOR_PESQUISA with
// the number 12 bound.
Condition condition(
    const QString &field, db::FieldType type, const QString &op, const QString &typed, Case c)
{
    // A field of unknown type counts as text, so it is neither cast nor has its value converted.
    const bool textual = type == db::FieldType::String || type == db::FieldType::Memo
        || type == db::FieldType::Unknown;
    QString value = typed;
    if (c == Case::Upper)
        value = upperAZ(typed);
    else if (c == Case::Lower)
        value = lowerAZ(typed);
    const Predicate p = Predicado(op, value);
    const bool like = p.sql.startsWith(QLatin1String("LIKE"));

    QString column = quoted(field);
    // The cast has to be applied before Upper or Lower, which work on text.
    if (!textual && (like || c != Case::Exact))
        column = QStringLiteral("CAST(%1 AS VARCHAR(4000))").arg(column);
    if (c == Case::Upper)
        column = QStringLiteral("Upper(%1)").arg(column);
    else if (c == Case::Lower)
        column = QStringLiteral("Lower(%1)").arg(column);

    QVariant bound = p.value;
    // Nothing typed: Oracle takes an empty text for NULL, and a comparison with it finds no row;
    // bound as NULL, the search finds the same on every database (PostgreSQL would compare with
    // '', or refuse it beside a number).
    if (!like && p.value.isEmpty()) return { QStringLiteral("WHERE ") + column + u' ' + p.sql, {} };
    // Only a column that was not cast takes a typed value. If the text does not read as a date or
    // number, bound keeps the trimmed text, and Boolean and Blob fields keep it in any case.
    if (!textual && !like && c == Case::Exact) {
        if (type == db::FieldType::Date || type == db::FieldType::DateTime) {
            if (auto d = text::tryStrToDateTime(p.value)) bound = text::toDateTime(*d);
        } else if (type != db::FieldType::Boolean && type != db::FieldType::Blob) {
            if (auto n = text::tryStrToFloat(p.value)) bound = *n;
        }
    }
    return { QStringLiteral("WHERE ") + column + u' ' + p.sql, bound };
}

namespace {

// Searches from the end because the caller's statement comes before the wrapper's markers: should
// it contain the same marker text, the wrapper's own is still the one found. Gives -1 when no line
// has it.
qsizetype lastLineWith(const QStringList &lines, const char *marker)
{
    for (qsizetype i = lines.size() - 1; i >= 0; --i)
        if (lines.at(i).contains(QLatin1String(marker))) return i;
    return -1;
}

} // namespace

void setWhere(QStringList &lines, const QString &whereLine)
{
    const qsizetype where = lastLineWith(lines, kWhereMarker);
    const qsizetype order = lastLineWith(lines, kOrderMarker);
    if (where < 0) return;
    const qsizetype end = order > where ? order : lines.size();
    lines.erase(lines.begin() + where, lines.begin() + end);
    QStringList insert = { QString::fromLatin1(kWhereMarker) };
    if (!whereLine.isEmpty()) insert.append(whereLine);
    for (qsizetype i = 0; i < insert.size(); ++i)
        lines.insert(where + i, insert.at(i));
}

// The sort is the tail of the statement, so cutting to the end loses nothing else, and each call
// leaves a single sort field. A list without the marker gets one appended.
void setOrder(QStringList &lines, const QString &field)
{
    const qsizetype order = lastLineWith(lines, kOrderMarker);
    if (order >= 0) lines.erase(lines.begin() + order, lines.end());
    lines.append(QString::fromLatin1(kOrderMarker));
    lines.append(QStringLiteral("ORDER BY ") + quoted(field));
}

// The texts must match those Predicado compares with, or the search falls back to "=". Their order
// matters too: default operators are given by position from 1, so 1 is Iniciado and 4 is "=".
QStringList operadoresIniciado()
{
    return { QStringLiteral("Iniciado"), QStringLiteral("Finalizado"), QStringLiteral("Contendo"),
        QStringLiteral("="), QStringLiteral("<"), QStringLiteral("<="), QStringLiteral(">"),
        QStringLiteral(">="), QStringLiteral("<>") };
}

} // namespace pesquisa

SearchMenu SearchMenu::build(QWidget *form, const QString &pesquisarCaption)
{
    SearchMenu m;
    m.PopupMenu1 = new QMenu(form);
    m.PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    m.Pesquisar1 = m.PopupMenu1->addAction(pesquisarCaption);
    m.Pesquisar1->setObjectName(QStringLiteral("Pesquisar1"));
    m.Pesquisar1->setShortcut(QKeySequence(Qt::Key_F3));
    m.PopupMenu1->addSeparator();
    m.OK1 = m.PopupMenu1->addAction(QStringLiteral("OK"));
    m.OK1->setObjectName(QStringLiteral("OK1"));
    m.Cancela1 = m.PopupMenu1->addAction(QStringLiteral("Cancela"));
    m.Cancela1->setObjectName(QStringLiteral("Cancela1"));
    m.Cancela1->setShortcut(QKeySequence(Qt::Key_Escape));
    // An action that sits only in a closed popup menu does not react to its shortcut, so both are
    // added to the form as well. OK1 has no shortcut here, since previewKeyPress decides what
    // Enter does.
    for (QAction *a : { m.Pesquisar1, m.Cancela1 }) {
        a->setShortcutContext(Qt::WindowShortcut);
        form->addAction(a);
    }
    m.PopupMenu2 = new QMenu(form);
    m.PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
    return m;
}

// The order of the steps counts: stripOnTop creates column_ before the panel and the grid are
// added to it, and the menus must exist before lineItem_ goes into PopupMenu2. Word_Search, and
// the search button when it is not on the tool bar, are left without a place in searchLine_ for
// the derived constructor to put them there.
TPesquisaBase::TPesquisaBase(const Shell &l, QWidget *parent)
    : ui::Form(parent)
    , enterInWholeLine_(l.enterInWholeLine)
{
    setObjectName(l.name);
    setWindowTitle(QStringLiteral("Pesquisa "));
    setFont(formFont());
    resize(l.size);
    setKeyPreview(true); // the popup menus' Enter shortcuts, see previewKeyPress
    Query = new db::Query(db::Query::LateBound {}, QStringLiteral("Data_Base"), this);
    Query->setObjectName(QStringLiteral("Query"));

    column_ = stripOnTop(this, strip_, QSize(70, 26));
    B_OK = toolButton(QStringLiteral("B_OK"), QStringLiteral("&OK"), this);
    B_Cancela = toolButton(QStringLiteral("B_Cancela"), QStringLiteral("&Cancela"), this);
    B_Tabela = toolButton(QStringLiteral("B_Tabela"), QStringLiteral("&Tabela"), this);
    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    searchButton_ = toolButton(
        l.searchButton, l.searchCaption, l.searchOnToolbar ? this : Panel1, l.searchHint);
    strip_.addButton(B_OK);
    strip_.addButton(B_Cancela);
    strip_.addDivider();
    if (l.searchOnToolbar) strip_.addButton(searchButton_);
    strip_.addButton(B_Tabela);
    B_Tabela->hide();

    Word_Search = new QLineEdit(Panel1);
    Word_Search->setObjectName(QStringLiteral("Word_Search"));
    searchLine_ = new QGridLayout(Panel1);
    searchLine_->setContentsMargins(6, 4, 6, 4);
    column_->addWidget(Panel1);

    grid_ = new ui::DataGrid(l.gridName, this, l.gridKind);
    grid_->setDataSet(Query);
    column_->addWidget(grid_, 1);

    SearchMenu::build(this, l.pesquisarCaption).assignTo(*this);
    lineItem_ = PopupMenu2->addAction(l.lineItemCaption);
    lineItem_->setObjectName(l.lineItemName);
    for (QWidget *w : { static_cast<QWidget *>(this), static_cast<QWidget *>(grid_) }) {
        w->setContextMenuPolicy(Qt::CustomContextMenu);
        ui::on(w, &QWidget::customContextMenuRequested, this,
            [this, w](const QPoint &at) { PopupMenu1->popup(w->mapToGlobal(at)); });
    }

    // The handlers are reached through lambdas, so the virtual ones are looked up when the signal
    // comes, by which time the derived object is complete. Calling runSearch directly in this
    // constructor would hit a pure virtual method.
    ui::on(B_OK, &QToolButton::clicked, this, [this] { B_OKClick(); });
    ui::on(B_Cancela, &QToolButton::clicked, this, [this] { B_CancelaClick(); });
    ui::on(searchButton_, &QToolButton::clicked, this, [this] { runSearch(); });
    ui::on(grid_, &QAbstractItemView::doubleClicked, this, [this] { gridDoubleClick(); });
    ui::on(grid_, &ui::DataGrid::titleClicked, this, [this](int c) { gridTitleClick(c); });
    ui::on(Pesquisar1, &QAction::triggered, this, [this] { Pesquisar1Click(); });
    ui::on(OK1, &QAction::triggered, this, [this] { OK1Click(); });
    ui::on(Cancela1, &QAction::triggered, this, [this] { Cancela1Click(); });
    ui::on(lineItem_, &QAction::triggered, this, [this] { lineItemClick(); });
}

void TPesquisaBase::B_OKClick()
{
    setModalResult(ui::mrOk);
}

void TPesquisaBase::B_CancelaClick()
{
    setModalResult(ui::mrCancel);
}

void TPesquisaBase::Pesquisar1Click()
{
    // Goes through the button, so the menu item, F3 and the mouse share one path, and a disabled
    // button blocks them all.
    searchButton_->click();
}

void TPesquisaBase::OK1Click()
{
    B_OK->click();
}

void TPesquisaBase::Cancela1Click()
{
    B_Cancela->click();
}

void TPesquisaBase::gridDoubleClick()
{
    B_OK->click();
}

// Enter depends on the focus: in the search text, or anywhere within Panel1 when enterInWholeLine_
// is set, it runs the search line's item; elsewhere it runs OK1, which clicks B_OK and ends the
// dialog with mrOk. The key is cleared through the reference before either action runs.
void TPesquisaBase::previewKeyPress(QWidget *focused, QChar &key, QKeyEvent *)
{
    if (key != QChar(ui::kKeyEnter)) return;
    key = QChar();
    const bool inLine = focused
        && (focused == Word_Search || (enterInWholeLine_ && Panel1->isAncestorOf(focused)));
    if (inLine)
        lineItem_->trigger();
    else
        OK1->trigger();
}

namespace {

// Shell is filled by position, and several neighbours are strings, so a swapped pair would still
// compile. The false is enterInWholeLine: in these dialogs Enter in a combo box means OK.
TPesquisaBase::Shell shellOf(const TPesquisaDialog::Layout &l)
{
    return { l.name, l.size, l.searchButton, l.searchCaption, l.searchHint, l.searchOnToolbar,
        l.pesquisarCaption, QStringLiteral("Localizar1"), l.localizarCaption, false, l.gridName,
        l.gridKind };
}

} // namespace

// Localizar1 is the base's lineItem_ under another name, which the base constructor has already
// created. The three radio buttons exclude one another because they share the parent Panel1.
TPesquisaDialog::TPesquisaDialog(const Layout &l, QWidget *parent)
    : TPesquisaBase(shellOf(l), parent)
    , Localizar1(lineItem_)
{
    ComboBox1 = new QComboBox(Panel1);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox2 = new QComboBox(Panel1);
    ComboBox2->setObjectName(QStringLiteral("ComboBox2"));
    ComboBox2->addItems(l.operators);
    RadioMaiuscula = new QRadioButton(QStringLiteral("&Maiúsculas"), Panel1);
    RadioMaiuscula->setObjectName(QStringLiteral("RadioMaiuscula"));
    RadioMaiuscula->setChecked(true);
    RadioMinuscula = new QRadioButton(QStringLiteral("Mi&núsculas"), Panel1);
    RadioMinuscula->setObjectName(QStringLiteral("RadioMinuscula"));
    RadioIdentico = new QRadioButton(QStringLiteral("&Idêntico"), Panel1);
    RadioIdentico->setObjectName(QStringLiteral("RadioIdentico"));
    searchLine_->addWidget(ComboBox1, 0, 0);
    searchLine_->addWidget(ComboBox2, 0, 1);
    searchLine_->addWidget(Word_Search, 0, 2);
    if (!l.searchOnToolbar) searchLine_->addWidget(searchButton_, 0, 3);
    auto *cases = new QHBoxLayout;
    cases->addWidget(RadioMaiuscula);
    cases->addWidget(RadioMinuscula);
    cases->addWidget(RadioIdentico);
    cases->addStretch(1);
    searchLine_->addLayout(cases, 1, 0, 1, 4);
    // Only the search text's column takes up extra width.
    searchLine_->setColumnStretch(2, 1);

    QFont bold = grid_->horizontalHeader()->font();
    bold.setBold(true);
    grid_->horizontalHeader()->setFont(bold);
    Word_Search->setContextMenuPolicy(Qt::CustomContextMenu);
    ui::on(Word_Search, &QWidget::customContextMenuRequested, this,
        [this](const QPoint &at) { PopupMenu2->popup(Word_Search->mapToGlobal(at)); });
}

// Moving the focus to the grid also changes what Enter does: the first Enter in the search text
// searches, the next one, now in the grid, accepts the row.
void TPesquisaDialog::Localizar1Click()
{
    runSearch();
    if (isVisible() && inModalRun()) grid_->setFocus();
}

// Only the sort lines change; the condition in lines_ and its value_ stay, so the sorted result is
// still the searched one.
void TPesquisaDialog::gridTitleClick(int column)
{
    ui::HourglassCursor busy;
    pesquisa::setOrder(lines_, grid_->column(column).fieldName);
    reopen();
}

db::FieldType TPesquisaDialog::fieldType(const QString &name) const
{
    if (db::Field *f = Query->findField(name)) return f->dataType();
    return db::FieldType::Unknown;
}

pesquisa::Condition TPesquisaDialog::currentCondition() const
{
    const QString field = ComboBox1->currentText();
    // An empty condition makes applySearch remove the WHERE line and clear the value, so all rows
    // come back.
    if (field.isEmpty()) return {};
    const pesquisa::Case c = RadioMaiuscula->isChecked() ? pesquisa::Case::Upper
        : RadioMinuscula->isChecked()                    ? pesquisa::Case::Lower
                                                         : pesquisa::Case::Exact;
    return pesquisa::condition(
        field, fieldType(field), ComboBox2->currentText(), Word_Search->text(), c);
}

void TPesquisaDialog::fillFieldList()
{
    ComboBox1->clear();
    for (int i = 0; i < Query->fieldCount(); ++i)
        ComboBox1->addItem(Query->field(i).fieldName());
}

bool TPesquisaDialog::showSearchLine(pgStyle Style, int DefaultField, int DefaultOperator)
{
    const bool words = Style == pgWordSearch;
    searchButton_->setVisible(words);
    Panel1->setVisible(words);
    Pesquisar1->setEnabled(words);
    if (words) {
        fillFieldList();
        // The defaults count from 1 and the combo box from 0. A default of 0 gives index -1, which
        // selects no field, and currentCondition is then empty.
        ComboBox1->setCurrentIndex(DefaultField - 1);
        ComboBox2->setCurrentIndex(DefaultOperator - 1);
    }
    return words;
}

QVariant TPesquisaDialog::showAndTake(int ResultField)
{
    QVariant result;
    // The value is read before the query closes, while its current row is still there. ResultField
    // 2 reads field(1); a number outside the field count gives a null QVariant.
    if (showModal() == ui::mrOk && !Query->isEmpty() && ResultField >= 1
        && ResultField <= Query->fieldCount())
        result = Query->field(ResultField - 1).value();
    Query->close();
    return result;
}

// Changes text and value together but does not open anything; the new condition takes effect with
// the next reopen.
void TPesquisaDialog::applySearch()
{
    const pesquisa::Condition c = currentCondition();
    pesquisa::setWhere(lines_, c.sql);
    value_ = c.value;
}

void TPesquisaDialog::openStatement(QStringList lines)
{
    lines_ = std::move(lines);
    // Drops the last call's search value, so it cannot be bound to the new statement.
    value_ = QVariant();
    reopen();
}

void TPesquisaDialog::reopen()
{
    Query->close();
    const QString sql = lines_.join(u'\n');
    Query->setSql(sql);
    const QString param = u':' + QString::fromLatin1(pesquisa::kValueParam);
    // The parameter exists only while a condition stands in the text, so it is looked up only
    // then. A condition with nothing typed still names it and gets the null value_.
    if (sql.contains(param))
        Query->param(QString::fromLatin1(pesquisa::kValueParam)).setValue(value_);
    Query->open();
}
