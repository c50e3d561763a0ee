/*
 * Exercises ui::DataGrid over in-memory db::DataSet tables: formatting, column fitting, footer
 * totals, ticks, sorting, row notices, suspended display, busy text and memo cells. A fixture
 * binds a grid to three orders, and the checks change the data or the grid and read the effect on
 * the other side. Two row numberings run through the tests: view rows follow the sort, dataset
 * rows follow the order of appending. Footer labels and clicks on a memo settle in the event loop,
 * so the tests that read them let it run first.
 */
#include "ui/DataGrid.h"
#include "ui/Application.h"

#include "db/DataSet.h"

#include <QApplication>
#include <QFont>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScreen>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <cmath>

using namespace Qt::StringLiterals;
using ui::GridColumn;

namespace {

// Three orders in an in-memory table.
class GridFixture : public ::testing::Test {
protected:
    // Fields and grid columns are declared in the same order, so one index serves both: 0 tick, 1
    // sequence, 2 customer, 3 value, 4 delivery date, 5 active flag. The orders go in as 30, 10,
    // 20, which is neither ascending nor descending, so a sort in either direction is visible in
    // the results.
    void SetUp() override
    {
        ui::ensureApplication();
        orders.createDataSet({ { u"SELECIONADO"_s, db::FieldType::Integer },
            { u"SEQUENCIAL_PEDIDO"_s, db::FieldType::Integer },
            { u"CLIENTE"_s, db::FieldType::String, 60 }, { u"VALOR_TOTAL"_s, db::FieldType::Float },
            { u"DATA_ENTREGA"_s, db::FieldType::Date }, { u"ATIVO"_s, db::FieldType::String, 1 } });
        add(0, 30, u"Mercado Bom Preço"_s, 1234.5, QDate(2024, 3, 2), u"1"_s);
        add(0, 10, u"Açougue Central"_s, 99.999, QDate(2024, 3, 1), u"0"_s);
        add(0, 20, u"Frigorífico Sul"_s, QVariant(), QDate(2024, 2, 28), u"1"_s);
        orders.first();

        grid = new ui::DataGrid(u"cxGridPendentesDBTV"_s, nullptr);
        GridColumn sel;
        sel.name = u"SELECIONADO"_s;
        sel.fieldName = u"SELECIONADO"_s;
        sel.check = true;
        GridColumn seq;
        seq.name = u"SEQUENCIAL_PEDIDO"_s;
        seq.fieldName = u"SEQUENCIAL_PEDIDO"_s;
        seq.caption = u"Pedido"_s;
        seq.align = Qt::AlignRight;
        seq.summary = GridColumn::Summary::Count;
        seq.summaryFormat = u"Total:,0"_s;
        GridColumn cli;
        cli.name = u"CLIENTE"_s;
        cli.fieldName = u"CLIENTE"_s;
        cli.caption = u"Cliente"_s;
        GridColumn val;
        val.name = u"VALOR_TOTAL"_s;
        val.fieldName = u"VALOR_TOTAL"_s;
        val.caption = u"Valor"_s;
        val.displayFormat = u"##,##0.00"_s;
        val.summary = GridColumn::Summary::Sum;
        val.summaryFormat = u",0.00"_s;
        GridColumn ent;
        ent.name = u"DATA_ENTREGA"_s;
        ent.fieldName = u"DATA_ENTREGA"_s;
        ent.caption = u"Entrega"_s;
        GridColumn ativo;
        ativo.name = u"grdAtivo"_s;
        ativo.fieldName = u"ATIVO"_s;
        // A hidden column still holds its index, so a column added later gets index 6 and column 5
        // can be shown by number.
        ativo.visible = false;
        grid->setColumns({ sel, seq, cli, val, ent, ativo });
        grid->setDataSet(&orders);
        grid->setShowFooter(true);
        grid->resize(600, 300);
    }
    // The grid has no parent to delete it. It goes here, before the member dataset it is bound to
    // is destroyed.
    void TearDown() override { delete grid; }

    // Appends one posted record, which leaves the dataset's cursor on it; a test that needs
    // another current row moves there afterwards. An invalid QVariant for valor stands for a null
    // value.
    void add(int sel, int seq, const QString &cli, const QVariant &valor, QDate entrega,
        const QString &ativo)
    {
        orders.append();
        orders.fieldByName(u"SELECIONADO"_s).setValue(sel);
        orders.fieldByName(u"SEQUENCIAL_PEDIDO"_s).setValue(seq);
        orders.fieldByName(u"CLIENTE"_s).setValue(cli);
        orders.fieldByName(u"VALOR_TOTAL"_s).setValue(valor.isValid() ? valor : db::null());
        // A QDateTime built from a valid date and an invalid QTime starts at midnight.
        orders.fieldByName(u"DATA_ENTREGA"_s).setValue(QDateTime(entrega, QTime()));
        orders.fieldByName(u"ATIVO"_s).setValue(ativo);
        orders.post();
    }

    // Takes a view row, so after a sort it reads what is displayed at that position, not the
    // dataset record of the same number.
    QString cell(int viewRow, int column) const
    {
        return grid->model()->index(viewRow, column).data().toString();
    }
    // Takes a zero-based dataset row, which the grid's sort does not affect; field 1 is the
    // order's sequence.
    int seqAt(int datasetRow) { return orders.valueAt(datasetRow, 1).toInt(); }
    // visibleRows gives dataset rows in display order. Turning them into sequence numbers lets a
    // test compare the order on screen with a plain list such as 10, 20, 30.
    QList<int> shownOrders()
    {
        QList<int> out;
        for (int r : grid->visibleRows())
            out.append(seqAt(r));
        return out;
    }

    db::DataSet orders;
    ui::DataGrid *grid = nullptr;
};

TEST_F(GridFixture, ShowsFormattedValuesAndHidesHiddenColumns)
{
    EXPECT_EQ(cell(0, 3), u"1.234,50"_s);
    // 99.999 is rounded for display. The same happens to the total: 1234.5 + 99.999 = 1334.499,
    // shown as 1.334,50, with the null value of the third order adding nothing.
    EXPECT_EQ(cell(1, 3), u"100,00"_s);
    EXPECT_EQ(cell(2, 3), u""_s);
    // The date column sets no display format, so this is the grid's default for a date field.
    EXPECT_EQ(cell(1, 4), u"01/03/2024"_s);
    EXPECT_TRUE(grid->isColumnHidden(5));
    EXPECT_EQ(grid->model()->headerData(1, Qt::Horizontal).toString(), u"Pedido"_s);
    EXPECT_EQ(grid->footerText(1), u"Total:3"_s);
    EXPECT_EQ(grid->footerText(3), u"1.334,50"_s);
}

// Columns fitted to their contents: the fit lays each distinct text out once, and every column
// comes out as wide as measuring each row on its own makes it, the widest text far down too (or
// its total, when that is wider).
TEST_F(GridFixture, FittedColumnsAreAsWideAsTheirWidestCell)
{
    const QStringList names { u"Açougue Central"_s, u"Mercado Bom Preço"_s, u"Frigorífico Sul"_s };
    // The longest name sits at i = 450, which is dataset row 453 after the three orders of SetUp,
    // far below what a grid 300 pixels high displays. A fit that measured the rows in view would
    // miss it. The day 1 + i % 28 stays within 1 to 28, so each date is valid.
    for (int i = 0; i < 600; ++i)
        add(i % 2, 100 + i,
            i == 450 ? u"Supermercado e Distribuidora de Carnes do Vale Ltda"_s : names.at(i % 3),
            i * 1.5, QDate(2024, 3, 1 + i % 28), u"1"_s);
    orders.setRecNo(5);
    grid->show();
    grid->setAutoWidth(false); // fits the columns
    const int narrow = grid->fontMetrics().horizontalAdvance(u"Mercado Bom Preço"_s);
    EXPECT_GT(grid->columnWidth(2),
        grid->fontMetrics().horizontalAdvance(u"Supermercado e Distribuidora"_s) + narrow / 2);
    // sizeHintForColumn is public in QAbstractItemView but protected in QTableView, so the call
    // has to go through the base class.
    QAbstractItemView &view = *grid;
    for (int c = 0; c < grid->columnCount(); ++c) {
        if (grid->isColumnHidden(c)) continue;
        SCOPED_TRACE(c);
        // Or as wide as its total, with the footer label's margins.
        const QString total = grid->footerText(c);
        // The expected width is the largest of three: the cells, the header, and the footer text
        // rounded up to a whole pixel plus 6. Columns without a total contribute 0 for the third.
        EXPECT_EQ(grid->columnWidth(c),
            std::max({ view.sizeHintForColumn(c), grid->horizontalHeader()->sectionSizeHint(c),
                total.isEmpty()
                    ? 0
                    : int(std::ceil(QFontMetricsF(grid->font()).horizontalAdvance(total))) + 6 }));
    }
}

// A column hidden while the others were fitted is fitted when it is shown, as wide as its
// widest cell; hidden again and shown, it keeps the width it has.
TEST_F(GridFixture, AHiddenColumnIsFittedWhenShown)
{
    // The widest text is in the hidden column at i = 200, so the width asked for later can't come
    // from the rows at the top.
    for (int i = 0; i < 300; ++i)
        add(0, 100 + i, u"Açougue Central"_s, i * 1.5, QDate(2024, 3, 1),
            i == 200 ? u"Ativo e liberado para a roteirização"_s : u"1"_s);
    grid->show();
    grid->setAutoWidth(false);
    ASSERT_TRUE(grid->isColumnHidden(5));
    grid->setColumnVisible(5, true);
    QAbstractItemView &view = *grid;
    // Measured after the column is shown, from the cells and the header; this column has no
    // summary, so no total enters into it.
    const int fitted
        = std::max(view.sizeHintForColumn(5), grid->horizontalHeader()->sectionSizeHint(5));
    EXPECT_EQ(grid->columnWidth(5), fitted);
    EXPECT_GT(fitted, grid->fontMetrics().horizontalAdvance(u"Ativo e liberado"_s));
    // 40 pixels is narrower than the fitted width, so a second fit on showing the column again
    // would be noticed.
    grid->setColumnWidth(5, 40);
    grid->setColumnVisible(5, false);
    grid->setColumnVisible(5, true);
    EXPECT_EQ(grid->columnWidth(5), 40);
}

// The footer's labels: the totals of the rows once the edits of a turn of the event loop are in.
TEST_F(GridFixture, FooterLabelsFollowTheData)
{
    grid->show();
    QCoreApplication::processEvents();
    // Gathers the texts of the footer labels that would be visible with the grid, leaving out the
    // empty ones of columns without a summary. The result is compared as a list, so the count has
    // to come before the sum.
    auto shown = [&] {
        QStringList texts;
        for (auto *l :
            grid->findChild<QWidget *>(u"cxGridPendentesDBTVFooter"_s)->findChildren<QLabel *>())
            if (l->isVisibleTo(grid) && !l->text().isEmpty()) texts << l->text();
        return texts;
    };
    EXPECT_EQ(shown(), QStringList({ u"Total:3"_s, u"1.334,50"_s }));
    // Overwrites the three values, the null one included, so the sum becomes 3 x 10 = 30,00. The
    // record appended next has no value and leaves that sum alone.
    for (int r = 0; r < 3; ++r)
        orders.setValueAt(r, 3, 10.0);
    orders.append(); // a fourth order without a sequence: counted by neither
    orders.post();
    QCoreApplication::processEvents();
    EXPECT_EQ(shown(), QStringList({ u"Total:3"_s, u"30,00"_s }));
}

// A day's totals in the order lists' own columns (Peso 78 pixels, Volumes 58): a total wider than
// its column grows the column and shows whole; one the user narrows below it is cut with a mark
// that says so, never a number with its first digits gone.
TEST(GridFooter, ATotalIsShownWholeOrVisiblyCut)
{
    ui::ensureApplication();
    // One grid to build: a value repeated in 4,600 rows, the width of the total's column and the
    // footer text expected from them. A stretched case gives width 0, since its columns share the
    // grid's width.
    struct Case {
        const char *label;
        double value; // of each of the 4,600 rows
        int width;
        QString format;
        bool stretched; // the columns share the grid's width
        QString total;
        qreal points = 0; // the grid's font size; 0: the application's
    };
    // The lists' own font (Verdana 8, the data module's style sheet) measures in fractions of a
    // pixel.
    const Case cases[] = {
        { "a weight that fits", 1.5, 78, u"##,##0.00"_s, false, u"6.900,00"_s },
        { "a day's weight", 2620.12, 78, u"##,##0.00"_s, false, u"12.052.552,00"_s },
        { "a day's volumes", 292.787, 58, u"##,##0"_s, false, u"1.346.820"_s },
        { "a day's weight in the lists' font", 67946.41, 78, u"##,##0.00"_s, false,
            u"312.553.486,00"_s, 8 },
        { "a day's volumes in the lists' font", 8044.0, 58, u"##,##0"_s, false, u"37.002.400"_s,
            8 },
        { "a day's weight in a shared width", 2620.12, 0, u"##,##0.00"_s, true,
            u"12.052.552,00"_s },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        db::DataSet rows;
        rows.createDataSet(
            { { u"NOME"_s, db::FieldType::String, 40 }, { u"TOTAL"_s, db::FieldType::Float } });
        for (int r = 0; r < 4600; ++r) {
            rows.append();
            rows.field(0).setValue(u"Pedido"_s);
            rows.field(1).setValue(c.value);
            rows.post();
        }
        ui::DataGrid grid(u"cxGridPendentesDBTV"_s, nullptr);
        if (c.points > 0) grid.setFont(QFont(u"Verdana"_s, int(c.points)));
        grid.setAutoWidth(c.stretched);
        grid.setColumns({ ui::gridColumn("NOME", "Cliente", c.stretched ? 0 : 300),
            ui::gridColumn("TOTAL", "Total", c.width,
                { .displayFormat = c.format,
                    .align = Qt::AlignRight,
                    .summary = GridColumn::Summary::Sum,
                    .summaryFormat = c.format }) });
        grid.setDataSet(&rows);
        grid.setShowFooter(true);
        // 160 pixels shared by two columns leaves little room for a total of 13 characters.
        grid.resize(c.stretched ? 160 : 600, 300);
        grid.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
        // The labels are brought up to date in the event loop, so it runs once before they are
        // read.
        QCoreApplication::processEvents();
        ASSERT_EQ(grid.footerText(1), c.total);
        const auto labels
            = grid.findChild<QWidget *>(u"cxGridPendentesDBTVFooter"_s)->findChildren<QLabel *>();
        // The label is found by position: the one whose left edge is where column 1 starts in the
        // viewport. This relies on footer labels being aligned with their columns; if none
        // matches, the assertion below stops the test.
        QLabel *footer = nullptr;
        for (QLabel *l : labels)
            if (l->isVisibleTo(&grid) && l->geometry().left() == grid.columnViewportPosition(1))
                footer = l;
        ASSERT_TRUE(footer);
        // Equal text is not enough, because a label clips what does not fit. The text must also
        // measure no wider than the area inside the label's margins.
        const auto shownWhole = [&] {
            return footer->text() == c.total
                && footer->fontMetrics().horizontalAdvance(footer->text())
                <= footer->contentsRect().width();
        };
        // A cut total has to keep its leading digits: without the mark the text must be a prefix
        // of the total, as "12.05…" is of 12.052.552,00. It must also fit the label, and the tool
        // tip must hold the full number.
        const auto cutVisibly = [&] {
            return footer->text().endsWith(u'…') && c.total.startsWith(footer->text().chopped(1))
                && footer->fontMetrics().horizontalAdvance(footer->text())
                <= footer->contentsRect().width()
                && footer->toolTip() == c.total;
        };
        // Whether the total fits the shared width depends on the font's metrics, so either outcome
        // passes. The checks on a column width of its own do not apply here.
        if (c.stretched) {
            EXPECT_TRUE(shownWhole() || cutVisibly()) << footer->text().toStdString();
            continue;
        }
        EXPECT_TRUE(shownWhole()) << footer->text().toStdString() << " in "
                                  << footer->contentsRect().width();
        EXPECT_GE(grid.columnWidth(1), c.width);
        // The user narrows the column: the total is cut, with the mark.
        grid.setColumnWidth(1, footer->fontMetrics().horizontalAdvance(c.total) / 2);
        QCoreApplication::processEvents();
        EXPECT_TRUE(cutVisibly()) << footer->text().toStdString();
        // The grid must not grow the column back to fit the total: a width set by hand wins.
        EXPECT_EQ(grid.columnWidth(1), footer->fontMetrics().horizontalAdvance(c.total) / 2);
    }
}

TEST_F(GridFixture, TickColumnPostsOneAndZeroAtOnce)
{
    grid->show();
    grid->setFocus();
    grid->focusRow(1);
    grid->setCurrentIndex(grid->model()->index(1, 0));
    QTest::keyClick(grid, Qt::Key_Space);
    EXPECT_EQ(orders.valueAt(1, 0), QVariant(1));
    // Browse means the tick was posted at once and no edit is left pending on the record.
    EXPECT_EQ(orders.state(), db::DataSet::State::Browse);
    QTest::keyClick(grid, Qt::Key_Space);
    EXPECT_EQ(orders.valueAt(1, 0), QVariant(0));
}

// Space ticks the row wherever the current cell is; the rows selected with it take the current
// row's new state, each told by tickChanged.
TEST_F(GridFixture, SpaceOnAnyCellTicksTheRowAndTheSelectedRows)
{
    grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    grid->show();
    grid->setFocus();
    QSignalSpy told(grid, &ui::DataGrid::tickChanged);
    // Reads the tick field in dataset order, so the lists in the steps run over orders 30, 10 and
    // 20.
    const auto ticks = [&] {
        QList<int> t;
        for (int row = 0; row < orders.recordCount(); ++row)
            t << orders.valueAt(row, 0).toInt();
        return t;
    };
    // A key press and the ticks expected after it. A row of -1 leaves the current cell and the
    // selection as the step before left them.
    struct Step {
        const char *label;
        int row, column;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        QList<int> ticks;
    };
    // The steps build on one another. After Shift+Down rows 0 and 1 are selected and row 1 is
    // current; its tick is 0, so its new state is 1 and row 0, already 1, stays 1 instead of being
    // toggled to 0.
    const Step steps[] = {
        { "on the customer's cell", 1, 2, Qt::Key_Space, Qt::NoModifier, { 0, 1, 0 } },
        { "again: cleared", 1, 2, Qt::Key_Space, Qt::NoModifier, { 0, 0, 0 } },
        { "on the value's cell", 0, 3, Qt::Key_Space, Qt::NoModifier, { 1, 0, 0 } },
        { "shift and down picks the next row too", 0, 3, Qt::Key_Down, Qt::ShiftModifier,
            { 1, 0, 0 } },
        { "both take the current row's new state", -1, -1, Qt::Key_Space, Qt::NoModifier,
            { 1, 1, 0 } },
        { "and are cleared together", -1, -1, Qt::Key_Space, Qt::NoModifier, { 0, 0, 0 } },
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.label);
        // Setting the current index also replaces the selection with that cell, which is why the
        // steps that act on two rows must skip it.
        if (s.row >= 0) grid->setCurrentIndex(grid->model()->index(s.row, s.column));
        QTest::keyClick(grid, s.key, s.modifiers);
        EXPECT_EQ(ticks(), s.ticks);
    }
    // One notice per ticked row and press: 1 + 1 + 1 + 0 + 2 + 2 = 7. Row 0 is told in the fifth
    // step although its value stays 1.
    EXPECT_EQ(told.count(), 7);
    EXPECT_EQ(orders.state(), db::DataSet::State::Browse);
}

// The stored value takes the field's type: here the text "1", where the Integer tick field of the
// other tests gets the number 1. Row 1 starts with the text "0", which reads as unchecked.
TEST_F(GridFixture, TickOnATextFieldStoresTextOneAndZero)
{
    GridColumn c;
    c.name = u"chk"_s;
    c.fieldName = u"ATIVO"_s;
    c.check = true;
    const int col = grid->addColumn(c);
    const QModelIndex at = grid->model()->index(1, col);
    EXPECT_EQ(at.data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
    // Goes through the model's check state, the same role a view uses for a tick box, so no focus
    // or key press is needed.
    grid->model()->setData(at, Qt::Checked, Qt::CheckStateRole);
    EXPECT_EQ(orders.valueAt(1, 5), QVariant(u"1"_s));
}

TEST_F(GridFixture, TitleClicksSortAndTheWalkFollowsTheDisplay)
{
    grid->show();
    EXPECT_EQ(shownOrders(), (QList<int> { 30, 10, 20 }));
    // 20 pixels into the section keeps the click away from its edge, where the header would take
    // it as the start of a resize.
    const int x = grid->horizontalHeader()->sectionViewportPosition(1) + 20;
    QTest::mouseClick(grid->horizontalHeader()->viewport(), Qt::LeftButton, {}, QPoint(x, 5));
    // The first click on a title sorts ascending and the next one on the same title descending.
    EXPECT_EQ(shownOrders(), (QList<int> { 10, 20, 30 }));
    QTest::mouseClick(grid->horizontalHeader()->viewport(), Qt::LeftButton, {}, QPoint(x, 5));
    EXPECT_EQ(shownOrders(), (QList<int> { 30, 20, 10 }));

    // The sheet takes its rows in the order displayed, now 30, 20, 10. Row 1 is therefore the
    // order with the null value, and row 2 holds 99.999 unrounded, because the cells carry stored
    // values and leave the rounding to the number format.
    const office::Sheet sheet = grid->toSheet();
    ASSERT_EQ(sheet.columns.size(), 5); // the hidden column stays out
    EXPECT_EQ(sheet.columns[3].numberFormat, u"##,##0.00"_s);
    EXPECT_EQ(sheet.columns[4].numberFormat, u"dd/mm/yyyy"_s);
    EXPECT_EQ(sheet.rows[0][1].toInt(), 30);
    EXPECT_EQ(sheet.rows[1][3], QVariant()); // null stays empty
    EXPECT_EQ(sheet.rows[2][3].toDouble(), 99.999);
}

TEST_F(GridFixture, FollowsTheDataSetAndMovesItWhenTheUserPicksARow)
{
    ASSERT_TRUE(orders.locate(u"SEQUENCIAL_PEDIDO"_s, 20));
    // focusedRow counts from 0 and recNo from 1. Order 20 is the third record, so row 2; picking
    // row 1 below moves the dataset to record 2.
    EXPECT_EQ(grid->focusedRow(), 2);
    grid->setCurrentIndex(grid->model()->index(1, 2));
    EXPECT_EQ(orders.recNo(), 2);
}

TEST_F(GridFixture, CellColoursComeFromTheCallback)
{
    // The callback receives a cell's colours and may replace them. It uses p.row as a dataset row
    // to look up the active flag, and row 1 is the one order where that is "0".
    grid->onCustomDrawCell = [this](ui::CellPaint &p) {
        if (orders.valueAt(p.row, 5).toString() != u"1"_s) p.text = Qt::red;
        if (p.focused) p.background = QColor(0x0A, 0x24, 0x6A);
    };
    orders.first();
    // Asking the model for a colour role is enough to run the callback; nothing has to be painted.
    auto colour = [this](int row, int role) {
        return grid->model()->index(row, 2).data(role).value<QColor>();
    };
    EXPECT_EQ(colour(1, Qt::ForegroundRole), QColor(Qt::red));
    EXPECT_NE(colour(0, Qt::ForegroundRole), QColor(Qt::red));
    EXPECT_EQ(colour(0, Qt::BackgroundRole), QColor(0x0A, 0x24, 0x6A));
}

TEST_F(GridFixture, AppendsAndDeletesAreRowNoticesNotResets)
{
    grid->sortByColumn(1, Qt::DescendingOrder);
    // The spies sit on the model beneath the sorting proxy, so they count what the grid itself
    // reports, not what the proxy makes of it. The cast relies on the grid's model being a
    // QSortFilterProxyModel.
    QAbstractItemModel *source = static_cast<QSortFilterProxyModel *>(grid->model())->sourceModel();
    QSignalSpy resets(source, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(source, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(source, &QAbstractItemModel::rowsRemoved);
    for (int i = 0; i < 500; ++i)
        add(0, 100 + i, u"Cliente %1"_s.arg(i), i, QDate(2024, 3, 3), u"1"_s);
    // Record 1 is order 30, the first appended, wherever the sort displays it. That leaves 3 + 500
    // - 1 = 502 rows, with 100 + 499 = 599 as the highest sequence.
    orders.setRecNo(1);
    orders.deleteRecord();
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(inserted.count(), 500);
    EXPECT_EQ(removed.count(), 1);
    EXPECT_EQ(grid->model()->rowCount(), 502);
    EXPECT_TRUE(shownOrders().contains(599));
    EXPECT_FALSE(shownOrders().contains(30)) << "the deleted row is gone";
    // A refill is one reset.
    orders.close();
    EXPECT_EQ(resets.count(), 1);
}

TEST_F(GridFixture, ASuspendedDisplayTakesTheChangesOnceWhenItResumes)
{
    grid->show();
    QAbstractItemModel *source = static_cast<QSortFilterProxyModel *>(grid->model())->sourceModel();
    QSignalSpy resets(source, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(source, &QAbstractItemModel::rowsInserted);
    QSignalSpy changed(source, &QAbstractItemModel::dataChanged);
    {
        // Both suspensions last as long as their scope. The display resumes when the outer one
        // ends; the end of the inner one must change nothing.
        const ui::DisplaySuspended outer(grid);
        {
            const ui::DisplaySuspended inner(grid); // suspensions nest
            EXPECT_FALSE(grid->updatesEnabled());
            for (int i = 0; i < 200; ++i)
                add(0, 100 + i, u"Cliente %1"_s.arg(i), i, QDate(2024, 3, 3), u"1"_s);
            // An edit and a close follow the 200 appends, so inserts, a data change and a reset
            // are all waiting when the display resumes.
            orders.setValueAt(0, 0, 1);
            orders.close();
        }
        EXPECT_TRUE(grid->displaySuspended());
        EXPECT_EQ(resets.count() + inserted.count() + changed.count(), 0)
            << "nothing is told while the display is suspended";
        EXPECT_EQ(grid->model()->rowCount(), 3) << "the grid shows the rows of before";
    }
    EXPECT_FALSE(grid->displaySuspended());
    EXPECT_TRUE(grid->updatesEnabled());
    // The pending changes collapse into a single reset to the dataset's present state, without
    // replaying the 200 inserts.
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(inserted.count(), 0);
    EXPECT_EQ(grid->model()->rowCount(), 0) << "the list was closed meanwhile";
}

TEST_F(GridFixture, ASuspendedGridAskedForItsRowsTakesTheChangesFirst)
{
    grid->sortByColumn(1, Qt::DescendingOrder);
    const ui::DisplaySuspended still(grid);
    add(0, 40, u"Mercado Novo"_s, 10.0, QDate(2024, 3, 3), u"1"_s);
    // Moves the cursor off the new record, so that record 4 below can be the result of focusRow
    // alone.
    orders.setRecNo(1);
    // Asking for the visible rows makes the grid catch up although it is still suspended, and the
    // new order appears in its sorted place.
    EXPECT_EQ(shownOrders(), (QList<int> { 40, 30, 20, 10 })) << "in the order shown";
    // focusRow takes a dataset row: 3 is order 40, the fourth record, though it is displayed
    // first. View row 3 would be order 10, which is record 2.
    grid->focusRow(3);
    EXPECT_EQ(grid->focusedRow(), 3);
    EXPECT_EQ(orders.recNo(), 4);
    EXPECT_EQ(grid->footerText(1), u"Total:4"_s);
}

// The text over a filled grid while its list is read, as the screen shows it (the window's
// backing store, with no pass of the event loop between): after a longer and then a shorter text
// nothing is left of the first, neither under the second nor where the first stood alone, and
// no row shows through the label. The picture equals that of the grid given the second text
// alone.
TEST_F(GridFixture, TheBusyTextIsPaintedWholeEachTime)
{
    // Grabs the window's pixels as they stand, without running the event loop, so setBusyText has
    // to have painted by the time it returns. The common format lets two pictures be compared
    // pixel by pixel.
    const auto shot = [this] {
        QWidget *w = grid->window();
        return w->screen()->grabWindow(w->winId()).toImage().convertToFormat(QImage::Format_RGB32);
    };
    for (int i = 0; i < 30; ++i)
        add(0, 100 + i, u"Distribuidora de Carnes Nº %1"_s.arg(i), 10.0 * i, QDate(2024, 3, 1),
            u"1"_s);
    grid->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(grid));
    QTest::qWait(20);
    grid->setBusyText(u"Localizando os pedidos... 123.456 lidos, os mais antigos primeiro"_s);
    grid->setBusyText(u"Localizando os pedidos... 9 lidos"_s);
    const QImage twoTexts = shot();
    // An empty text takes the label away, and the wait lets the rows be repainted, so the second
    // picture starts from a grid without traces of the first.
    grid->setBusyText({});
    QTest::qWait(20);
    grid->setBusyText(u"Localizando os pedidos... 9 lidos"_s);
    const QImage oneText = shot();
    ASSERT_FALSE(twoTexts.isNull());
    EXPECT_TRUE(twoTexts == oneText);
    // And the label's box is its own colour all round its text: no row line crosses it.
    const QLabel *label = grid->findChild<QLabel *>(u"cxGridPendentesDBTVBusy"_s);
    ASSERT_TRUE(label);
    // The label's rectangle in window coordinates, drawn in by 2 pixels on each side to stay off
    // its border. The loop below compares the top line of this box with its first pixel.
    const QRect box(label->mapTo(grid->window(), QPoint(2, 2)), label->size() - QSize(4, 4));
    const QRgb fill = twoTexts.pixel(box.topLeft());
    for (int x = box.left(); x <= box.right(); ++x)
        ASSERT_EQ(twoTexts.pixel(x, box.top()), fill) << x;
    grid->hide();
}

TEST_F(GridFixture, AnEmptyGridAsksForItsNoDataText)
{
    QString asked;
    // The grid asks for its texts by id, so the wording comes from the caller. The test keeps the
    // id to see which text was wanted.
    grid->texts = [&asked](const QString &id, const QString &) {
        asked = id;
        return u"<Nenhum dado para exibir>"_s;
    };
    orders.close();
    grid->show();
    // Rendering the grid is what makes it ask for the text, as closing the dataset left it without
    // rows.
    grid->grab();
    EXPECT_EQ(asked, u"scxGridNoDataInfoText"_s);
}

TEST(PlainGrid, ReportsTitleClicksAndWrapsColumnsOnEnter)
{
    ui::ensureApplication();
    db::DataSet ds;
    ds.createDataSet({ { u"A"_s }, { u"B"_s }, { u"C"_s } });
    ds.append();
    ds.post();
    ui::DataGrid grid(u"DBGrid1"_s, nullptr, ui::DataGrid::Kind::Plain);
    grid.setDataSet(&ds);
    // The columns are made from the dataset's fields, so the dataset has to be set first.
    grid.createColumnsFromFields();
    grid.setColumnVisible(1, false);
    grid.show();
    QSignalSpy clicked(&grid, &ui::DataGrid::titleClicked);
    QTest::mouseClick(grid.horizontalHeader()->viewport(), Qt::LeftButton, {},
        QPoint(grid.horizontalHeader()->sectionViewportPosition(2) + 20, 5));
    ASSERT_EQ(clicked.size(), 1);
    // The signal carries the column's own index, 2, although with column 1 hidden it is the second
    // title on screen.
    EXPECT_EQ(clicked.at(0).at(0).toInt(), 2);
    grid.setCurrentIndex(grid.model()->index(0, 0));
    grid.moveToNextColumnWrapping();
    EXPECT_EQ(grid.currentIndex().column(), 2); // the hidden column is skipped
    // From the last column the move wraps round to the first.
    grid.moveToNextColumnWrapping();
    EXPECT_EQ(grid.currentIndex().column(), 0);
}

// The route list's "Inconsistências": a read-only memo. The cell shows the text on one line;
// a click on the current row's cell or F2 opens all of it, line by line, with both scroll bars,
// and nothing typed there reaches the data. A double click stays the grid's own.
TEST(MemoColumn, OpensTheWholeTextReadOnlyWithBothScrollBars)
{
    ui::ensureApplication();
    db::DataSet routes;
    routes.createDataSet(
        { { u"ID"_s, db::FieldType::Integer }, { u"INCONSISTENCIAS"_s, db::FieldType::Memo } });
    QStringList lines;
    for (int i = 1; i <= 40; ++i)
        lines << u"Pedido %1: veículo ABC-1234 não cadastrado para a rota importada do dia"_s.arg(
            i);
    const QString text = lines.join(u'\n');
    for (int id : { 1, 2 }) {
        routes.append();
        routes.fieldByName(u"ID"_s).setValue(id);
        routes.fieldByName(u"INCONSISTENCIAS"_s).setValue(text);
        routes.post();
    }
    routes.first();
    ui::DataGrid grid(u"cxGridRota"_s, nullptr);
    GridColumn id;
    id.name = u"ID"_s;
    id.fieldName = u"ID"_s;
    GridColumn memo;
    memo.name = u"INCONSISTENCIAS"_s;
    memo.fieldName = u"INCONSISTENCIAS"_s;
    memo.caption = u"Inconsistências"_s;
    memo.memo = true;
    memo.width = 300;
    grid.setAutoWidth(false);
    grid.setColumns({ id, memo });
    grid.setDataSet(&routes);
    grid.resize(500, 300);
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    // The line breaks become spaces in the cell; the stored text keeps them.
    EXPECT_EQ(grid.model()->index(0, 1).data().toString(), lines.join(u' '));

    int doubleClicks = 0;
    QObject::connect(&grid, &QAbstractItemView::doubleClicked, [&] { ++doubleClicks; });
    // The first record is current, so this cell belongs to a row that is not: the first click on
    // it merely selects the row.
    const QRect second = grid.visualRect(grid.model()->index(1, 1));
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, second.center());
    QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, second.center());
    // Waits past the double-click interval, so an opening that was merely delayed would have
    // happened by now. None may follow, because the second press made it a double click.
    QTest::qWait(QApplication::doubleClickInterval() + 100);
    EXPECT_EQ(doubleClicks, 1);
    EXPECT_FALSE(grid.findChild<QPlainTextEdit *>(u"memo"_s));

    // A click on the memo of the current row opens it.
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, second.center());
    // A single click opens the memo once a double click can be ruled out, so the test has to wait
    // out the interval before looking for the editor.
    QTest::qWait(QApplication::doubleClickInterval() + 100);
    auto *editor = grid.findChild<QPlainTextEdit *>(u"memo"_s);
    ASSERT_TRUE(editor);
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(editor->toPlainText(), text);
    EXPECT_TRUE(editor->isReadOnly());
    EXPECT_EQ(editor->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(editor->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_GT(editor->height(), second.height() * 3);
    // Keys sent straight to the editor, with Tab among them, must leave the field of the second
    // record as it was.
    QTest::keyClicks(editor, u"xyz"_s);
    QTest::keyClick(editor, Qt::Key_Tab);
    QCoreApplication::processEvents();
    EXPECT_EQ(routes.valueAt(1, 1).toString(), text);

    // F2 on the first row.
    grid.setFocus();
    grid.setCurrentIndex(grid.model()->index(0, 1));
    // F2 opens the memo at once: a key has no double click to wait for.
    QTest::keyClick(&grid, Qt::Key_F2);
    editor = grid.findChild<QPlainTextEdit *>(u"memo"_s);
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->toPlainText(), text);
}

} // namespace
