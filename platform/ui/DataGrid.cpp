/*
 * Shows the rows of a db::DataSet in a QTableView. DataSetModel turns rows and fields into cells,
 * RowFilterProxy sorts and filters on top of it, and DataGrid adds the footer, tick boxes, memo
 * editor and exports. Row numbers come in two kinds, the dataset's (shared by the model) and the
 * proxy's (what the view shows), so each crossing goes through mapToSource or mapFromSource. The
 * current row travels both ways between view and dataset, with syncing_ breaking the loop. While
 * the display is suspended, the dataset's signals only leave debts (owed, syncOwed_) that the
 * outermost resumeDisplay() pays.
 */
#include "ui/DataGrid.h"

#include "ui/DataSetModel_p.h"

#include "ui/Application.h"

#include "db/DataSet.h"
#include "text/DateTime.h"
#include "text/Numbers.h"

#include <QAbstractProxyModel>
#include <QDateTime>
#include <QFontMetricsF>
#include <QHash>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSortFilterProxyModel>
#include <QStyledItemDelegate>

#include <array>
#include <cmath>

namespace ui {

// Name, field, caption and width overwrite whatever `rest` holds for them; its other members pass
// through unchanged. The field name is read as Latin-1 and the caption as UTF-8, so accented
// letters belong in the caption only.
GridColumn gridColumn(const char *field, const char *caption, int width, GridColumn rest)
{
    rest.name = QString::fromLatin1(field);
    rest.fieldName = rest.name;
    rest.caption = QString::fromUtf8(caption);
    rest.width = width;
    return rest;
}

namespace {

// An invalid QVariant, which rawValue() returns for a column without a field, counts as null just
// like a null the dataset delivers.
bool isNullValue(const QVariant &v)
{
    return !v.isValid() || db::isNull(v);
}

// Tests single bits, so vertical flags combined with the alignment do not matter. Anything with
// neither the right nor the centre bit becomes Left.
office::Column::Align officeAlign(Qt::Alignment a)
{
    if (a & Qt::AlignRight) return office::Column::Align::Right;
    if (a & Qt::AlignHCenter) return office::Column::Align::Center;
    return office::Column::Align::Left;
}

// Cells' size hints, remembered while the columns are fitted to their contents. A fit measures
// every row (up to the header's precision): the first list of a thousand orders, whose columns
// are fitted, took a quarter of a second more than the next, in laying the texts out and in
// the colour roles' custom drawing that Qt asks for with them. Rows repeat their customers,
// places and dates, and a hint is the same for the same text in the same option, so each is
// laid out once per fit.
class FittingDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // From here until endFit() the hints are cached. The two calls must come in pairs, which the
    // Fit object in DataGrid::fit() ensures.
    void beginFit() { fitting_ = true; }
    void endFit()
    {
        fitting_ = false;
        hints_.clear();
    }

    // During a fit, builds a key from all that sizes the cell and lays the text out only when that
    // key is new. Outside a fit it asks the base class directly, so no stale hint can be served
    // after a font or style change.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        if (!fitting_) return QStyledItemDelegate::sizeHint(option, index);
        // The roles that size an item, read once from the model under the sorting proxy, with
        // the view's option; the colours' roles (the custom drawing's, costly) do not size it.
        QModelIndex source = index;
        // Goes down through any number of stacked proxies, mapping the index at each level, until
        // it reaches the model that holds the data.
        while (const auto *proxy = qobject_cast<const QAbstractProxyModel *>(source.model()))
            source = proxy->mapToSource(source);
        // The order matters: the code below picks the answers by position, 0 to 3 for the key and
        // 4 and 5 for the icon and the model's own hint.
        QModelRoleData roles[] { QModelRoleData(Qt::DisplayRole), QModelRoleData(Qt::FontRole),
            QModelRoleData(Qt::TextAlignmentRole), QModelRoleData(Qt::CheckStateRole),
            QModelRoleData(Qt::DecorationRole), QModelRoleData(Qt::SizeHintRole) };
        source.model()->multiData(source, roles);
        // An icon or a hint of the model's own is sized as it comes.
        if (roles[4].data().isValid() || roles[5].data().isValid())
            return QStyledItemDelegate::sizeHint(option, index);
        // The values follow the order in which Key declares its members; several neighbours are
        // plain ints, so a swapped pair would still compile.
        Key key { roles[0].data(), roles[1].data(), roles[2].data(), roles[3].data(), option.font,
            int(option.features), int(option.state), int(option.viewItemPosition),
            option.decorationSize, int(option.textElideMode), option.rect.width() };
        if (const auto found = hints_.constFind(key); found != hints_.constEnd()) return *found;
        const QSize hint = QStyledItemDelegate::sizeHint(option, index);
        hints_.insert(std::move(key), hint);
        return hint;
    }

private:
    // Whatever can change a hint has to be a member here. A property left out would let two cells
    // of different size share one hint.
    struct Key {
        QVariant text, font, alignment, check;
        QFont viewFont;
        int features, state, position;
        QSize decoration;
        int elide, width;
        bool operator==(const Key &) const = default;
    };
    // Fonts, decoration size and elide mode are left out of the hash. That keeps it valid, since
    // equal keys still hash alike, and keys differing only in those are told apart by operator==.
    friend size_t qHash(const Key &k, size_t seed = 0)
    {
        return qHashMulti(seed, k.text.toString(), k.alignment.toInt(), k.check.toInt(), k.features,
            k.state, k.position, k.width);
    }
    bool fitting_ = false;
    // Mutable because Qt's sizeHint() is const, yet has to fill the cache.
    mutable QHash<Key, QSize> hints_;
};

// The editor of a memo column: the whole text, read-only, with both scroll bars, a few lines
// high over the rows below its cell.
class MemoDelegate : public FittingDelegate {
public:
    using FittingDelegate::FittingDelegate;

    QWidget *createEditor(
        QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        auto *memo = new QPlainTextEdit(parent);
        memo->setObjectName(QStringLiteral("memo"));
        memo->setReadOnly(true);
        memo->setLineWrapMode(QPlainTextEdit::NoWrap);
        memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        return memo;
    }
    // Asks for EditRole, where the model gives a memo with its line breaks; DisplayRole would give
    // the lines joined. The cast holds because createEditor() makes nothing but a QPlainTextEdit.
    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        static_cast<QPlainTextEdit *>(editor)->setPlainText(index.data(Qt::EditRole).toString());
    }
    // Deliberately does nothing: closing the editor must not write the text back into the dataset.
    void setModelData(QWidget *, QAbstractItemModel *, const QModelIndex &) const override { }
    // Makes the editor at least six text lines plus 24 pixels high, then moves it into the
    // viewport. With a line spacing of 15 that is 114 pixels: over a cell starting at 280 in a
    // viewport 300 high, it moves up to start at 187.
    void updateEditorGeometry(
        QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        const QWidget *viewport = editor->parentWidget();
        QRect r = option.rect;
        r.setHeight(std::max(r.height(), editor->fontMetrics().lineSpacing() * 6 + 24));
        // Kept inside the grid: it opens upwards from a cell near the bottom.
        if (viewport && r.bottom() > viewport->height())
            r.moveBottom(std::max(viewport->height(), option.rect.bottom()));
        // Comes after the upward move, which can push the top out of a viewport lower than the
        // editor; the first lines stay visible then.
        if (viewport && r.top() < 0) r.moveTop(0);
        editor->setGeometry(r);
    }
};

} // namespace

// The one conversion from a value to the text the user sees, shared by the cells and the printed
// report. Null gives an empty text. The display format applies to numbers only; dates ignore it.
QString displayText(const QVariant &value, const QString &displayFormat)
{
    if (isNullValue(value)) return {};
    if (value.typeId() == QMetaType::QDateTime || value.typeId() == QMetaType::QDate) {
        const text::DayCount d = value.typeId() == QMetaType::QDate
            ? text::fromDate(value.toDate())
            : text::fromDateTime(value.toDateTime());
        return text::dateTimeToStr(d);
    }
    // With a mask, 1234.5 and "0.00" give "1234,50" where the decimal separator is a comma.
    // Without one, floating-point values go through floatToStr() for the same separator, as
    // QVariant's own conversion would write a point.
    if (db::isNumber(value)) {
        if (!displayFormat.isEmpty()) return text::formatFloat(displayFormat, value.toDouble());
        if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float)
            return text::floatToStr(value.toDouble());
        return value.toString();
    }
    return value.toString();
}

// ---- model ----------------------------------------------------------------------------------

DataSetModel::DataSetModel(DataGrid *grid)
    : QAbstractTableModel(grid)
    , grid_(grid)
{
}

// Swaps the dataset inside one model reset, so the views never see the old rows with the new
// fields. The old links are cut first; otherwise the former dataset would go on driving this
// model.
void DataSetModel::setDataSet(db::DataSet *ds)
{
    beginResetModel();
    for (const auto &c : links_)
        disconnect(c);
    links_.clear();
    ds_ = ds;
    if (ds) {
        links_ << connect(ds, &db::DataSet::layoutReset, this,
            [this] {
                if (suspended)
                    owed = true;
                else
                    reset();
            })
               // One row more or less is told as such: a reset per appended row makes filling
               // a long list quadratic in the view. The dataset tells after the change, which
               // the views and the sort proxy take as well as a notice before it.
               << connect(ds, &db::DataSet::rowInserted, this,
                      [this](int row) {
                          // No row notice is sent while suspended. A single full reset on resuming
                          // replaces however many inserts, removals and changes came in between.
                          if (suspended) {
                              owed = true;
                              return;
                          }
                          // The row is already in the dataset, so rowCount() has the new value
                          // even before beginInsertRows().
                          beginInsertRows({}, row, row);
                          endInsertRows();
                      })
               << connect(ds, &db::DataSet::rowRemoved, this,
                      [this](int row) {
                          if (suspended) {
                              owed = true;
                              return;
                          }
                          beginRemoveRows({}, row, row);
                          endRemoveRows();
                      })
               << connect(ds, &db::DataSet::rowChanged, this,
                      [this](int row) {
                          if (suspended) {
                              owed = true;
                              return;
                          }
                          // A row outside the present range is ignored; with a closed dataset
                          // rowCount() is 0, so nothing is announced.
                          if (row >= 0 && row < rowCount())
                              emit dataChanged(index(row, 0), index(row, columnCount() - 1));
                      })
               << connect(ds, &db::DataSet::destroyed, this, [this] { reset(); });
    }
    // Must run before endResetModel(), because the views start reading cells then and rawValue()
    // relies on these indices.
    resolveFields();
    endResetModel();
}

// Keeps fieldIndex parallel to columns, one entry per column. The entry is -1 when the dataset is
// missing or closed, the column names no field, or the field is not found; such a column shows
// empty cells.
void DataSetModel::resolveFields()
{
    fieldIndex.clear();
    for (const GridColumn &c : columns) {
        int f = -1;
        if (ds_ && ds_->active() && !c.fieldName.isEmpty())
            if (db::Field *field = ds_->findField(c.fieldName)) f = field->index();
        fieldIndex.append(f);
    }
}

// Needed after any change to the columns, their field names or the dataset's layout, since the
// cached field indices are good only for the layout they were read from.
void DataSetModel::reset()
{
    owed = false;
    beginResetModel();
    resolveFields();
    endResetModel();
}

// A table has no child rows, hence 0 for a valid parent. A closed dataset also counts 0.
int DataSetModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid() || !ds_ || !ds_->active()) return 0;
    return ds_->recordCount();
}

int DataSetModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(columns.size());
}

// The column is checked but the row is passed on as it comes, so callers must keep it below the
// record count. An unbound column gives an invalid QVariant.
QVariant DataSetModel::rawValue(int row, int column) const
{
    if (!ds_ || column < 0 || column >= fieldIndex.size() || fieldIndex[column] < 0) return {};
    return ds_->valueAt(row, fieldIndex[column]);
}

// Numbers tick only at exactly 1 and texts only as "1" once trimmed: " 1 " is ticked, while 2,
// "01" and null are not. setData() writes values that fit this test.
bool DataSetModel::isTicked(int row, int column) const
{
    const QVariant v = rawValue(row, column);
    if (isNullValue(v)) return false;
    if (db::isNumber(v)) return v.toDouble() == 1;
    return v.toString().trimmed() == QLatin1String("1");
}

QVariant DataSetModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.column() >= columns.size()) return {};
    const GridColumn &c = columns.at(index.column());
    switch (role) {
    case Qt::DisplayRole: {
        // A tick column has no text of its own; the box drawn from CheckStateRole is all it shows.
        if (c.check) return {};
        QString shown = displayText(rawValue(index.row(), index.column()), c.displayFormat);
        // A memo's lines side by side; its editor shows them as they are.
        if (c.memo)
            shown.replace(
                QRegularExpression(QStringLiteral("\\s*[\\r\\n]+\\s*")), QStringLiteral(" "));
        return shown;
    }
    // Answers for memos alone, with the line breaks that DisplayRole replaces: a text "a", line
    // break, "b" is shown as "a b" but edited as two lines.
    case Qt::EditRole:
        return c.memo
            ? QVariant(displayText(rawValue(index.row(), index.column()), c.displayFormat))
            : QVariant();
    case Qt::CheckStateRole:
        if (!c.check) return {};
        return isTicked(index.row(), index.column()) ? Qt::Checked : Qt::Unchecked;
    case Qt::TextAlignmentRole:
        return int(c.align | Qt::AlignVCenter);
    // The raw value instead of the shown text, so 9 sorts before 10 and dates sort by time. Nulls
    // of all kinds come out as the same invalid QVariant.
    case SortRole: {
        const QVariant v = rawValue(index.row(), index.column());
        return isNullValue(v) ? QVariant() : v;
    }
    // The callback runs once for each of the two roles, so painting one cell can call it twice. It
    // has to give the same answer both times and should stay cheap.
    case Qt::ForegroundRole:
    case Qt::BackgroundRole: {
        if (!grid_->onCustomDrawCell) return {};
        // Only a colour the callback changed is told: the rest keeps the view's own (the
        // style sheet's alternating rows, the selection).
        const QColor text = grid_->palette().color(QPalette::Text);
        const QColor base = grid_->palette().color(QPalette::Base);
        // The row handed to the callback is the dataset's row, not the position on the screen, and
        // the third value tells whether it is the dataset's current one.
        CellPaint paint { index.row(), index.column(), ds_ && ds_->currentRow() == index.row(),
            text, base };
        grid_->onCustomDrawCell(paint);
        if (role == Qt::ForegroundRole)
            return paint.text != text ? QVariant(paint.text) : QVariant();
        return paint.background != base ? QVariant(paint.background) : QVariant();
    }
    default:
        return {};
    }
}

// Accepts nothing but the tick of a check column bound to a field; other edits are refused with
// false.
bool DataSetModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::CheckStateRole || !index.isValid() || !columns.at(index.column()).check)
        return false;
    const int f = fieldIndex.value(index.column(), -1);
    if (!ds_ || f < 0) return false;
    const bool ticked = value.toInt() == Qt::Checked;
    // Text fields store "1" or "0" and the others the numbers 1 or 0, so that isTicked() reads
    // back what was written in either case.
    const db::FieldType type = ds_->field(f).dataType();
    const bool textual = type == db::FieldType::String || type == db::FieldType::Memo;
    // Posted at once: the dataset holds the edit in memory. Its rowChanged repaints the row.
    ds_->setValueAt(index.row(), f,
        textual ? QVariant(QString(ticked ? u'1' : u'0')) : QVariant(ticked ? 1 : 0));
    // Sent after the value is stored, so a listener already reads the new state. The row is the
    // dataset's.
    emit grid_->tickChanged(index.row(), index.column());
    return true;
}

Qt::ItemFlags DataSetModel::flags(const QModelIndex &index) const
{
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (columns.at(index.column()).check) f |= Qt::ItemIsUserCheckable;
    // Qt opens an editor only on editable cells; MemoDelegate then keeps the text from being
    // changed.
    if (columns.at(index.column()).memo) f |= Qt::ItemIsEditable; // opened read-only
    return f;
}

QVariant DataSetModel::headerData(int section, Qt::Orientation o, int role) const
{
    if (o != Qt::Horizontal || section < 0 || section >= columns.size())
        return QAbstractTableModel::headerData(section, o, role);
    if (role == Qt::DisplayRole) return columns.at(section).caption;
    if (role == Qt::TextAlignmentRole)
        return int(columns.at(section).headerAlign | Qt::AlignVCenter);
    return {};
}

// ---- grid -----------------------------------------------------------------------------------

DataGrid::DataGrid(const QString &name, QWidget *parent, Kind kind)
    : QTableView(parent)
    , kind_(kind)
    , model_(new DataSetModel(this))
    , proxy_(new RowFilterProxy(this))
    , footer_(new QWidget(this))
    , memoDelegate_(new MemoDelegate(this))
{
    setObjectName(name);
    // fit() casts the view's delegate to FittingDelegate, so any replacement must derive from it.
    setItemDelegate(new FittingDelegate(this));
    proxy_->setSourceModel(model_);
    proxy_->setSortRole(DataSetModel::SortRole);
    // With this off Qt does not sort or filter again as values change, so a row keeps its place
    // when its box is ticked. Callers use refilter() when the filter's answer changes.
    proxy_->setDynamicSortFilter(false);
    // Has to come before the connection to selectionModel() below, because setting a model gives
    // the view a new selection model.
    setModel(proxy_);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab goes on to the next control, as in every other control: the arrows move in the grid.
    setTabKeyNavigation(false);
    verticalHeader()->setVisible(false);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    horizontalHeader()->setHighlightSections(false);
    // The classic highlight, which the forms' own row colours repeat.
    QPalette p = palette();
    p.setColor(QPalette::Highlight, QColor(0x0A, 0x24, 0x6A));
    p.setColor(QPalette::HighlightedText, Qt::white);
    setPalette(p);

    // Enabling sorting sorts at once by the header's indicator, so the indicator is first set to
    // no column and the rows start in the dataset's order. The other kind does not sort: it only
    // reports the clicked title through titleClicked.
    if (kind_ == Kind::Toolkit) {
        horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
        setSortingEnabled(true);
    } else {
        horizontalHeader()->setSectionsClickable(true);
        connect(horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int section) { emit titleClicked(section); });
    }
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
        [this](const QModelIndex &current) {
            // syncing_ is set while syncFromDataSet() moves the current cell; without the test
            // that move would come back to the dataset as if the user had made it.
            if (syncing_ || !current.isValid() || !dataSet()) return;
            const int row = proxy_->mapToSource(current).row();
            // Record numbers start at 1 and rows at 0, so row 0 is record 1.
            if (row != dataSet()->currentRow()) dataSet()->setRecNo(row + 1);
            // The whole viewport, since the colour callback is told which row is current and may
            // paint both the old and the new one differently.
            viewport()->update();
        });
    // A reset makes the view forget its current cell, so it is taken again from the dataset.
    connect(model_, &QAbstractItemModel::modelReset, this, [this] {
        footerDataChanged();
        syncFromDataSet();
    });
    connect(model_, &QAbstractItemModel::dataChanged, this, [this] { footerDataChanged(); });
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this] { placeFooter(); });
    connect(horizontalHeader(), &QHeaderView::sectionMoved, this, [this] { placeFooter(); });
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { placeFooter(); });
    footer_->setObjectName(name + QStringLiteral("Footer"));
    footer_->setAutoFillBackground(true);
    footer_->hide();
}

DataGrid::~DataGrid() = default;

// The model takes the dataset first, so the current row is later looked up among the new rows.
// rebuild() then sizes the columns for the new contents.
void DataGrid::setDataSet(db::DataSet *ds)
{
    model_->setDataSet(ds);
    disconnect(currentLink_);
    if (ds)
        currentLink_ = connect(ds, &db::DataSet::currentChanged, this, [this](int) {
            if (model_->suspended)
                syncOwed_ = true; // the rows shown may not be the dataset's yet
            else
                syncFromDataSet();
        });
    rebuild();
}

// Calls nest: only the first turns painting off, and each needs its own resumeDisplay().
void DataGrid::suspendDisplay()
{
    if (model_->suspended++ == 0) setUpdatesEnabled(false);
}

bool DataGrid::displaySuspended() const
{
    return model_->suspended > 0;
}

// A call too many is ignored, and inner calls only lower the count. The last one settles the debts
// before painting is turned on again, so the user sees just the final state.
void DataGrid::resumeDisplay()
{
    if (model_->suspended == 0 || --model_->suspended > 0) return;
    // The count is already 0 here, so the signals this reset raises are handled normally again.
    if (model_->owed)
        model_->reset(); // the footer and the current row follow the reset
    else if (syncOwed_)
        syncFromDataSet();
    syncOwed_ = false;
    setUpdatesEnabled(true);
}

db::DataSet *DataGrid::dataSet() const
{
    return model_->dataSet();
}

// Goes through setColumns(), so each call resets the model and fits the columns anew; for several
// columns one setColumns() call costs far less. Returns the new column's index.
int DataGrid::addColumn(const GridColumn &column)
{
    auto cols = model_->columns;
    cols.append(column);
    setColumns(cols);
    return int(cols.size()) - 1;
}

void DataGrid::setColumns(const QList<GridColumn> &columns)
{
    // Sorting by a column that may go away would point at another one.
    horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    proxy_->sort(-1);
    model_->columns = columns;
    // The reset tells the header how many sections there are; rebuild() hides and sizes them and
    // so has to follow it.
    model_->reset();
    rebuild();
}

int DataGrid::columnCount() const
{
    return int(model_->columns.size());
}

// The reference points into the model's list and must not be kept across a change of columns. The
// index has to be in range.
const GridColumn &DataGrid::column(int index) const
{
    return model_->columns.at(index);
}

// Searches by the column's name, which bindColumns() leaves alone, and not by its field. Case is
// ignored, the first match wins, and -1 means no such column.
int DataGrid::columnIndex(const QString &name) const
{
    for (int i = 0; i < model_->columns.size(); ++i)
        if (model_->columns.at(i).name.compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

void DataGrid::setColumnVisible(int index, bool visible)
{
    model_->columns[index].visible = visible;
    setColumnHidden(index, !visible);
    // remove() is true only for a column that the last fit skipped, so its contents are measured
    // once, at its first showing.
    if (visible && unfitted_.remove(index)) fit({ index });
    // updateFooter() skips hidden columns, so the total of one just shown has to be worked out
    // now.
    updateFooter();
}

void DataGrid::setColumnCaption(int index, const QString &caption)
{
    model_->columns[index].caption = caption;
    emit model_->headerDataChanged(Qt::Horizontal, index, index);
}

// Pairs fields with columns by position. Surplus names are ignored, and columns beyond the list
// keep their field. The reset is what looks the new fields up.
void DataGrid::bindColumns(const QStringList &fieldNames)
{
    for (int i = 0; i < fieldNames.size() && i < model_->columns.size(); ++i)
        model_->columns[i].fieldName = fieldNames.at(i);
    model_->reset();
}

// The field's name serves for all three texts of its column. Without a dataset the grid ends up
// with no columns.
void DataGrid::createColumnsFromFields()
{
    QList<GridColumn> cols;
    if (db::DataSet *ds = dataSet())
        for (int i = 0; i < ds->fieldCount(); ++i) {
            const QString n = ds->field(i).fieldName();
            cols.append({ n, n, n });
        }
    setColumns(cols);
}

void DataGrid::setAutoWidth(bool on)
{
    autoWidth_ = on;
    rebuild();
}

// A hidden column is fitted when it is shown: measuring them all took the first list of a
// thousand orders, with some eighty fields no column shows, 238 million instructions of its 361.
void DataGrid::fitColumnsToContents()
{
    QList<int> columns;
    unfitted_.clear();
    for (int c = 0; c < model_->columns.size(); ++c) {
        // A width set by the caller is final; only columns without one are measured.
        if (model_->columns.at(c).width > 0) continue;
        if (model_->columns.at(c).visible)
            columns << c;
        else
            unfitted_.insert(c);
    }
    fit(columns);
}

// Measures the given columns with the hint cache on. Both delegates take part, since memo columns
// are sized by their own.
void DataGrid::fit(const QList<int> &columns)
{
    // Hints are remembered for this fit only: fonts and styles may change before the next.
    struct Fit {
        std::array<FittingDelegate *, 2> delegates;
        explicit Fit(std::array<FittingDelegate *, 2> d)
            : delegates(d)
        {
            for (FittingDelegate *f : delegates)
                f->beginFit();
        }
        // Ending the fit in a destructor clears the cache even when measuring is left through an
        // exception.
        ~Fit()
        {
            for (FittingDelegate *f : delegates)
                f->endFit();
        }
    } fitting({ static_cast<FittingDelegate *>(itemDelegate()),
        static_cast<FittingDelegate *>(memoDelegate_) });
    for (int c : columns)
        resizeColumnToContents(c);
}

// Applies the column list to the view again: visibility, delegate, resize mode and width, then the
// footer. The model must already have been reset, as the header needs a section for each column.
void DataGrid::rebuild()
{
    QHeaderView *h = horizontalHeader();
    bool memos = false;
    for (int c = 0; c < model_->columns.size(); ++c) {
        const GridColumn &col = model_->columns.at(c);
        setColumnHidden(c, !col.visible);
        // A null pointer hands the column back to the grid's common delegate, which matters when a
        // memo column is replaced by a plain one.
        setItemDelegateForColumn(c, col.memo ? memoDelegate_ : nullptr);
        memos = memos || col.memo;
        if (autoWidth_) {
            h->setSectionResizeMode(c, QHeaderView::Stretch);
        } else {
            h->setSectionResizeMode(c, QHeaderView::Interactive);
            if (col.width > 0) setColumnWidth(c, col.width);
        }
    }
    // Old entries could refer to columns that are gone. Under automatic width the set stays empty,
    // so showing a column does not measure it.
    unfitted_.clear();
    if (autoWidth_) {
        // Tick columns keep their width; the others share the rest.
        for (int c = 0; c < model_->columns.size(); ++c)
            if (model_->columns.at(c).check || model_->columns.at(c).width > 0) {
                // A column with a width of its own leaves the sharing as well; a tick column
                // without one gets 41 pixels.
                h->setSectionResizeMode(c, QHeaderView::Interactive);
                setColumnWidth(
                    c, model_->columns.at(c).width > 0 ? model_->columns.at(c).width : 41);
            }
    } else {
        fitColumnsToContents();
    }
    // Only memos open an editor; a double click stays the grid's own.
    setEditTriggers(memos ? QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed
                          : QAbstractItemView::NoEditTriggers);
    updateFooter();
}

void DataGrid::setShowFooter(bool on)
{
    showFooter_ = on;
    footer_->setVisible(on);
    // Reserves or gives back the strip under the rows before the labels are filled and placed.
    updateGeometries();
    updateFooter();
}

// Runs over the model's rows, so rows hidden by the filter are included. Nulls are skipped: for
// 10, null and 5 a sum gives 15 and a count gives 2.
QString DataGrid::footerText(int column) const
{
    const GridColumn &c = model_->columns.at(column);
    if (c.summary == GridColumn::Summary::None) return {};
    double total = 0;
    const int rows = model_->rowCount();
    for (int r = 0; r < rows; ++r) {
        const QVariant v = model_->rawValue(r, column);
        if (isNullValue(v)) continue;
        total += c.summary == GridColumn::Summary::Count ? 1 : v.toDouble();
    }
    return text::formatFloat(c.summaryFormat, total);
}

// Qt lays out the headers and their margins first, then the footer's strip is added at the bottom.
// The margin is set only when it differs, because setting it lays out the viewport again.
void DataGrid::updateGeometries()
{
    QTableView::updateGeometries();
    const int h = showFooter_ ? fontMetrics().height() + 8 : 0;
    QMargins m = viewportMargins();
    if (m.bottom() != h) {
        m.setBottom(h);
        setViewportMargins(m);
    }
    const QRect vp = viewport()->geometry();
    // QRect's bottom is the last pixel row inside the rectangle, so the footer starts one below
    // it.
    footer_->setGeometry(vp.left(), vp.bottom() + 1, vp.width(), h);
    placeFooter();
}

void DataGrid::resizeEvent(QResizeEvent *event)
{
    QTableView::resizeEvent(event);
    placeFooter();
}

// Gathers a burst of changes into one recalculation: a thousand ticks set in a loop queue a single
// updateFooter(), run when the event loop gets control. The queued call is dropped if the grid is
// destroyed first.
void DataGrid::footerDataChanged()
{
    if (!showFooter_ || footerPending_) return;
    footerPending_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the update, so a change that arrives during it can queue another.
            footerPending_ = false;
            updateFooter();
        },
        Qt::QueuedConnection);
}

void DataGrid::updateFooter()
{
    if (!showFooter_) return;
    // Called first because it creates the labels that the loop below reads fonts and margins from;
    // the call at the end puts the new texts into them.
    placeFooter();
    footerTexts_.resize(model_->columns.size());
    QHeaderView *h = horizontalHeader();
    for (int c = 0; c < model_->columns.size(); ++c) {
        if (isColumnHidden(c)) continue;
        footerTexts_[c] = footerText(c);
        // A total wider than its column widens it: cut on the left by its label, 12.052.556,40
        // would read 2.052.556,40.
        // Measured in fractions of a pixel, as the label lays it out.
        const QLabel *l = footerLabels_[c];
        const QMargins m = l->contentsMargins();
        // Rounded up, then the label's margins are added: a text of 60.2 pixels with 3 on either
        // side needs 67.
        const int needed
            = int(std::ceil(QFontMetricsF(l->font()).horizontalAdvance(footerTexts_[c]))) + m.left()
            + m.right();
        // Only columns with a free width grow. A stretched one gets its share of the grid, and
        // placeFooter() shortens its total instead.
        if (needed > columnWidth(c) && h->sectionResizeMode(c) == QHeaderView::Interactive)
            setColumnWidth(c, needed);
    }
    placeFooter();
}

// Puts each total under its column. Labels are only ever added; those beyond the present columns
// are hidden and serve again when columns return.
void DataGrid::placeFooter()
{
    if (!showFooter_) return;
    while (footerLabels_.size() < model_->columns.size()) {
        auto *l = new QLabel(footer_);
        l->setContentsMargins(3, 0, 3, 0);
        footerLabels_.append(l);
    }
    for (int c = 0; c < footerLabels_.size(); ++c) {
        QLabel *l = footerLabels_[c];
        if (c >= model_->columns.size() || isColumnHidden(c)) {
            l->hide();
            continue;
        }
        // Takes scrolling and moved columns into account, and is negative for a column scrolled
        // out on the left.
        const int x = horizontalHeader()->sectionViewportPosition(c);
        l->setGeometry(x, 0, columnWidth(c), footer_->height());
        l->setAlignment(model_->columns.at(c).align | Qt::AlignVCenter);
        // A total the column cannot hold (narrowed by the user, or sharing the grid's width) is
        // cut with a mark and whole in the tooltip.
        const QString total = footerTexts_.value(c);
        const QString shown = l->fontMetrics().elidedText(
            total, Qt::ElideRight, std::max(0, l->contentsRect().width()));
        l->setText(shown);
        l->setToolTip(shown == total ? QString() : total);
        l->show();
    }
}

// The predicate receives the dataset's row numbers, whatever the sorting on the screen.
void DataGrid::setRowFilter(std::function<bool(int dataSetRow)> accepts)
{
    static_cast<RowFilterProxy *>(proxy_)->accepts = std::move(accepts);
    refilter();
}

// To be called when the answers of the row filter change without a new filter being set. The sync
// follows because the current row may have moved on the screen.
void DataGrid::refilter()
{
    static_cast<RowFilterProxy *>(proxy_)->refilter();
    syncFromDataSet();
}

// Gives the dataset's row numbers in the order the user sees, filtered and sorted. Both exports
// take their rows from here.
QList<int> DataGrid::visibleRows() const
{
    model_->settle();
    QList<int> rows;
    const int n = proxy_->rowCount();
    rows.reserve(n);
    for (int r = 0; r < n; ++r)
        rows.append(proxy_->mapToSource(proxy_->index(r, 0)).row());
    return rows;
}

void DataGrid::syncFromDataSet()
{
    model_->settle();
    db::DataSet *ds = dataSet();
    if (!ds || !ds->active() || ds->currentRow() < 0 || model_->columns.isEmpty()) {
        viewport()->update();
        return;
    }
    const QModelIndex src = model_->index(ds->currentRow(), 0);
    const QModelIndex at = proxy_->mapFromSource(src);
    // The filter hides the dataset's current row: the view keeps the current cell it has.
    if (!at.isValid()) return;
    syncing_ = true;
    // Keeps the column the user was in, so that moving through the records does not throw the cell
    // back to the first column.
    const int column = currentIndex().isValid() ? currentIndex().column() : 0;
    setCurrentIndex(proxy_->index(at.row(), column));
    syncing_ = false;
    viewport()->update();
}

// Takes a dataset row. The sync is done here so that the current cell is already the new one when
// scrollTo() reads it.
void DataGrid::focusRow(int dataSetRow)
{
    model_->settle();
    if (db::DataSet *ds = dataSet()) {
        ds->setRecNo(dataSetRow + 1);
        syncFromDataSet();
        scrollTo(currentIndex());
    }
}

// Gives the dataset's row of the current cell, or -1 when no cell is current.
int DataGrid::focusedRow() const
{
    model_->settle();
    const QModelIndex at = currentIndex();
    return at.isValid() ? proxy_->mapToSource(at).row() : -1;
}

// Walks the shown columns in their order on the screen, not in the model's, and stays in the row.
// With columns shown as 2, 0, 3 it goes from 0 to 3 and from 3 back to 2.
void DataGrid::moveToNextColumnWrapping()
{
    QList<int> shown;
    for (int v = 0; v < horizontalHeader()->count(); ++v) {
        const int logical = horizontalHeader()->logicalIndex(v);
        if (!isColumnHidden(logical)) shown.append(logical);
    }
    if (shown.isEmpty()) return;
    const QModelIndex at = currentIndex();
    const qsizetype pos = at.isValid() ? shown.indexOf(at.column()) : -1;
    const int next = pos < 0 || pos + 1 >= shown.size() ? shown.first() : shown.at(pos + 1);
    // Without a current cell it starts in the first row, at the first shown column.
    setCurrentIndex(proxy_->index(at.isValid() ? at.row() : 0, next));
}

// An empty text hides the label; any other shows it over the rows. The label is made at first use
// and kept for later calls.
void DataGrid::setBusyText(const QString &text)
{
    if (text.isEmpty()) {
        if (busy_) busy_->hide();
        return;
    }
    if (!busy_) {
        busy_ = new QLabel(viewport());
        busy_->setObjectName(objectName() + QStringLiteral("Busy"));
        busy_->setAlignment(Qt::AlignCenter);
        busy_->setFrameShape(QFrame::StyledPanel);
        busy_->setMargin(8);
        // Its whole box is painted each time: no text over the last one, no row showing through.
        busy_->setAutoFillBackground(true);
        QFont f = busy_->font();
        f.setBold(true);
        busy_->setFont(f);
    }
    // Remembers the area the label covers so far, so that the rows beneath it are painted again
    // when the new text needs less room.
    const QRect before = busy_->isVisible() ? busy_->geometry() : QRect();
    busy_->setText(text);
    busy_->adjustSize();
    // Centred across, with a third of the free height above: a label 30 high in a viewport of 300
    // sits at 90. Never above the top edge.
    busy_->move((viewport()->width() - busy_->width()) / 2,
        std::max(0, (viewport()->height() - busy_->height()) / 3));
    busy_->show();
    busy_->raise();
    // Painted at once, with the rows a shorter text uncovers.
    viewport()->repaint(before.united(busy_->geometry()));
    // repaint() draws immediately, whereas update() would wait for an event loop that a long task
    // on this thread does not let run.
    busy_->repaint();
}

void DataGrid::paintEvent(QPaintEvent *event)
{
    QTableView::paintEvent(event);
    // Asks the model and not the proxy, so a grid whose rows are all filtered out stays blank
    // without this message.
    if (model_->rowCount() > 0 || model_->columns.isEmpty()) return;
    const QString fallback = QStringLiteral("<Nenhum dado para exibir>");
    // The texts callback, when set, may replace the message by its key; it is handed the fallback
    // too.
    const QString text
        = texts ? texts(QStringLiteral("scxGridNoDataInfoText"), fallback) : fallback;
    QPainter painter(viewport());
    painter.setPen(palette().color(QPalette::PlaceholderText));
    painter.drawText(
        viewport()->rect().adjusted(0, 8, 0, 0), Qt::AlignHCenter | Qt::AlignTop, text);
}

void DataGrid::keyPressEvent(QKeyEvent *event)
{
    // An event handler called by Qt, so exceptions from tick listeners must end in the guard.
    guard(this, [&] {
        // Space with the keypad flag alone still counts as plain; with Shift, Ctrl or Alt the key
        // goes to the view, as it does when there is nothing to tick.
        if (event->key() == Qt::Key_Space && (event->modifiers() & ~Qt::KeypadModifier) == 0
            && toggleTicks()) {
            event->accept();
            return;
        }
        QTableView::keyPressEvent(event);
    });
}

// Returns false when no cell is current or no tick column is shown, which lets the key press go on
// to the view.
bool DataGrid::toggleTicks()
{
    const QModelIndex current = currentIndex();
    if (!current.isValid()) return false;
    // The current cell's tick box, else the row's first one shown.
    int column = current.column();
    if (!model_->columns.at(column).check || isColumnHidden(column)) {
        column = -1;
        for (int v = 0; v < horizontalHeader()->count() && column < 0; ++v) {
            const int logical = horizontalHeader()->logicalIndex(v);
            if (!isColumnHidden(logical) && model_->columns.at(logical).check) column = logical;
        }
    }
    if (column < 0) return false;
    // These are the proxy's row numbers. They hold through the loop below because storing a tick
    // does not by itself sort or filter again.
    QList<int> rows;
    for (const QModelIndex &selected : selectionModel()->selectedRows())
        rows.append(selected.row());
    // The current row need not be selected, yet it takes part; the test keeps it from being listed
    // twice.
    if (!rows.contains(current.row())) rows.append(current.row());
    // Every row takes the current row's new state, so a mixed selection ends all alike.
    const bool tick
        = proxy_->index(current.row(), column).data(Qt::CheckStateRole).toInt() != Qt::Checked;
    for (int row : rows)
        proxy_->setData(proxy_->index(row, column), int(tick ? Qt::Checked : Qt::Unchecked),
            Qt::CheckStateRole);
    return true;
}

// Exports what is on the screen: shown columns in their visible order, and filtered rows as
// sorted. Cells carry raw values with a number format, so the sheet can go on calculating with
// them.
office::Sheet DataGrid::toSheet(const QString &name) const
{
    office::Sheet sheet;
    sheet.name = name.isEmpty() ? objectName() : name;
    QList<int> cols;
    for (int v = 0; v < horizontalHeader()->count(); ++v) {
        const int logical = horizontalHeader()->logicalIndex(v);
        if (!isColumnHidden(logical)) cols.append(logical);
    }
    db::DataSet *ds = dataSet();
    const QList<int> rows = visibleRows();
    for (int c : cols) {
        const GridColumn &gc = model_->columns.at(c);
        // A tick column shows no title in the grid; the sheet says what its 1 and 0 are.
        const QString caption = gc.check && gc.caption.trimmed().isEmpty()
            ? QStringLiteral("Selecionado")
            : gc.caption;
        office::Column oc { caption, gc.displayFormat, officeAlign(gc.align) };
        // Columns without a field keep the display format and get empty cells.
        const int f = model_->fieldIndex.value(c, -1);
        if (ds && f >= 0) {
            const db::FieldType t = ds->field(f).dataType();
            // Days are shown as days, as the grid shows them: a time only where one has one.
            const auto anyTime = [&] {
                // Stops at the first value with a time other than midnight. It runs only for
                // DateTime fields, as a Date field settles the condition below before it is
                // called.
                for (int r : rows) {
                    const QVariant v = model_->rawValue(r, c);
                    if (!isNullValue(v) && v.toDateTime().time() != QTime(0, 0)) return true;
                }
                return false;
            };
            if (t == db::FieldType::Date || (t == db::FieldType::DateTime && !anyTime()))
                oc.numberFormat = QStringLiteral("dd/mm/yyyy");
            else if (t == db::FieldType::DateTime)
                oc.numberFormat = QStringLiteral("dd/mm/yyyy hh:mm:ss");
        }
        sheet.columns.append(oc);
    }
    for (int r : rows) {
        QVariantList row;
        row.reserve(cols.size());
        for (int c : cols) {
            QVariant v = model_->rawValue(r, c);
            // All nulls become an empty cell, and booleans become 1 or 0 to match the other tick
            // values.
            if (isNullValue(v))
                v = QVariant();
            else if (v.typeId() == QMetaType::Bool)
                v = v.toBool() ? 1 : 0;
            row.append(v);
        }
        sheet.rows.append(row);
    }
    return sheet;
}

// Unlike toSheet(), hands over finished texts, the same as the grid shows. Column widths follow
// the screen in millimetres, so 120 pixels print as 31.75.
BandedReport DataGrid::toReport(const QString &title) const
{
    BandedReport r;
    r.title = title;
    QList<int> cols;
    for (int v = 0; v < horizontalHeader()->count(); ++v) {
        const int logical = horizontalHeader()->logicalIndex(v);
        if (!isColumnHidden(logical)) cols.append(logical);
    }
    const QList<int> rows = visibleRows();
    for (int c : cols) {
        const GridColumn &gc = model_->columns.at(c);
        // Dates, times and numbers are printed whole; a column's kind is that of its values.
        bool whole = gc.check;
        // The first value that is not null decides for the whole column, hence the break. A column
        // of nulls only stays as it is, whole just when it is a tick column.
        for (int row : rows) {
            const QVariant v = model_->rawValue(row, c);
            if (v.isNull()) continue;
            const int type = v.metaType().id();
            whole = whole || type == QMetaType::QDate || type == QMetaType::QDateTime
                || type == QMetaType::QTime || type == QMetaType::Int || type == QMetaType::LongLong
                || type == QMetaType::Double || type == QMetaType::UInt
                || type == QMetaType::ULongLong;
            break;
        }
        // Screen pixels at 96 per inch.
        r.columns.append({ gc.caption, columnWidth(c) * 25.4 / 96.0, gc.align, whole });
    }
    for (int row : rows) {
        QStringList cells;
        for (int c : cols) {
            const GridColumn &gc = model_->columns.at(c);
            // A tick is printed as an X and its absence as an empty cell, since there is no box to
            // draw.
            cells.append(gc.check ? (model_->isTicked(row, c) ? QStringLiteral("X") : QString())
                                  : displayText(model_->rawValue(row, c), gc.displayFormat));
        }
        r.rows.append(cells);
    }
    return r;
}

} // namespace ui
