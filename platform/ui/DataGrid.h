#pragma once
// The data grid: a table view over a cached dataset of platform/db. Columns are bound to fields
// by name and may be hidden; a tick column stores 1/0 in its field and posts at once (the
// dataset keeps the edit in memory); display formats and a footer summary per column; cell
// colours by a callback; the rows as the user sees them (after a sort by a column title) can be
// walked, exported to XLS/XLSX and printed.
//
// The grid does not own its dataset. It follows the dataset's current record and moves it when
// the user picks a row.

#include "office/Spreadsheet.h"
#include "ui/Report.h"

#include <QColor>
#include <QPointer>
#include <QSet>
#include <QTableView>

#include <functional>

class QLabel;
class QSortFilterProxyModel;

namespace db {
class DataSet;
}

namespace ui {

class DataSetModel;

struct GridColumn {
    QString name {};      // the column's component name
    QString fieldName {}; // empty: an unbound column, shown empty
    QString caption {};
    bool visible = true;
    bool check = false; // a tick box: stores 1 (ticked) or 0 and posts at once
    // A read-only memo: the cell shows the text on one line; a click on the current row's cell
    // (or F2) opens the whole text, its lines as they are, with both scroll bars. Nothing is
    // written back.
    bool memo = false;
    // Number mask of the host ("##,##0.00"); dates show with the short date format.
    QString displayFormat {};
    Qt::Alignment align = Qt::AlignLeft;
    Qt::Alignment headerAlign = Qt::AlignLeft;
    int width = 0; // pixels; 0: fitted to the contents
    enum class Summary { None, Count, Sum };
    Summary summary = Summary::None;
    QString summaryFormat {}; // number mask of the footer value ("Total:,0")
};

// A column bound to the field it is named after, with its caption and width (0: fitted to the
// contents); `rest` gives the other members, designated:
// gridColumn("VALOR", "Valor", 100, { .align = Qt::AlignRight }).
GridColumn gridColumn(const char *field, const char *caption, int width = 0, GridColumn rest = {});

// How one cell is drawn; the callback may change the colours.
struct CellPaint {
    int row;      // dataset row
    int column;   // grid column
    bool focused; // the row is the current one
    QColor text;
    QColor background;
};

class DataGrid : public QTableView {
    Q_OBJECT
public:
    // A grid of the toolkit sorts by a click on a column title; a plain grid reports the click
    // (titleClicked) and leaves sorting to its owner.
    enum class Kind { Toolkit, Plain };

    DataGrid(const QString &name, QWidget *parent, Kind kind = Kind::Toolkit);
    ~DataGrid() override;

    Kind kind() const { return kind_; }

    void setDataSet(db::DataSet *dataSet);
    db::DataSet *dataSet() const;

    // Columns. Changing them rebuilds the view.
    int addColumn(const GridColumn &column);
    void setColumns(const QList<GridColumn> &columns);
    int columnCount() const;
    const GridColumn &column(int index) const;
    int columnIndex(const QString &name) const; // -1 when none has that name
    void setColumnVisible(int index, bool visible);
    void setColumnCaption(int index, const QString &caption);
    // Column i shows field fieldNames[i] (empty: none); the columns past the list keep theirs.
    // One refresh for all of them.
    void bindColumns(const QStringList &fieldNames);
    // One column per field of the dataset, in field order, captioned by the field names.
    void createColumnsFromFields();

    // On: the columns share the view's width. Off: each column fits its contents (a hidden one
    // when it is shown).
    void setAutoWidth(bool on);
    void fitColumnsToContents();

    // The footer's totals follow the data once per turn of the event loop, however many values
    // change in it; footerText computes one at once.
    void setShowFooter(bool on);
    QString footerText(int column) const;

    std::function<void(CellPaint &)> onCustomDrawCell;

    // Only the dataset rows that the filter accepts are shown (all when there is none); refilter()
    // applies a condition that changed. A detail grid shows its master row's rows this way.
    void setRowFilter(std::function<bool(int dataSetRow)> accepts);
    void refilter();
    // The grid's own texts by the grid toolkit's text ids, for a translation source; unset, the
    // fallback is shown. The only one today: "scxGridNoDataInfoText", shown over an empty grid.
    std::function<QString(const QString &id, const QString &fallback)> texts;

    // While a form walks or refills the dataset: nothing of the grid is painted and the
    // dataset's changes are taken once, when the last suspension ends (one reset of the rows,
    // the footer's totals and the current row once). Asked for its rows meanwhile, the grid
    // takes the changes first. DisplaySuspended pairs the two calls.
    void suspendDisplay();
    void resumeDisplay();
    bool displaySuspended() const;

    // Said over the rows, and painted at once, while the grid's list is read (a day's orders
    // take seconds, and nothing is painted meanwhile): nothing is laid out again for it. An
    // empty text takes it away.
    void setBusyText(const QString &text);

    // Dataset rows in the order the grid shows them.
    QList<int> visibleRows() const;
    // Makes a dataset row the current one and scrolls to it.
    void focusRow(int dataSetRow);
    int focusedRow() const; // dataset row, -1 when none

    // The visible columns and rows as a sheet of values (numbers and dates as such, with the
    // columns' formats; days without a time as days), named `name` (the grid's own name when
    // empty), and as a report with the given title.
    office::Sheet toSheet(const QString &name = {}) const;
    BandedReport toReport(const QString &title) const;

    // A plain grid's Enter: the current column moves one to the right, back to the first after
    // the last visible one.
    void moveToNextColumnWrapping();

    // Space on any cell of a row toggles its tick box (the current cell's, else the row's first
    // shown), and the selected rows take the current row's new state; false when the grid has
    // no tick box shown or no current row.
    bool toggleTicks();

signals:
    void titleClicked(int column);
    // The user ticked or cleared a tick box; the value is already in the dataset's row.
    void tickChanged(int dataSetRow, int column);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void updateGeometries() override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void rebuild();
    void fit(const QList<int> &columns); // each as wide as its widest cell
    void updateFooter();                 // totals and places
    void placeFooter();       // places only: the columns moved, the totals did not change
    void footerDataChanged(); // totals again at the next turn of the event loop
    void syncFromDataSet();

    Kind kind_;
    DataSetModel *model_;
    QSortFilterProxyModel *proxy_;
    QWidget *footer_;
    QAbstractItemDelegate *memoDelegate_;
    QList<QLabel *> footerLabels_;
    QStringList footerTexts_; // the totals whole, per column
    QSet<int> unfitted_;      // hidden at the last fit: fitted when shown
    QLabel *busy_ = nullptr;
    bool showFooter_ = false;
    bool footerPending_ = false;
    bool autoWidth_ = true;
    bool syncing_ = false;
    bool syncOwed_ = false; // the current row moved while the display was suspended
    QMetaObject::Connection currentLink_;
};

// Suspends a grid's display for a scope (no grid: nothing).
class DisplaySuspended {
public:
    explicit DisplaySuspended(DataGrid *grid)
        : grid_(grid)
    {
        if (grid_) grid_->suspendDisplay();
    }
    ~DisplaySuspended()
    {
        if (grid_) grid_->resumeDisplay();
    }
    DisplaySuspended(const DisplaySuspended &) = delete;
    DisplaySuspended &operator=(const DisplaySuspended &) = delete;

private:
    QPointer<DataGrid> grid_;
};

// The grid's cell text for a value: the mask for numbers, the short date (and the time when not
// midnight) for dates, empty for null.
QString displayText(const QVariant &value, const QString &displayFormat);

} // namespace ui
