/*
 * Exports small grids through ExportaGridExcel and reads the files back to check headings, values,
 * messages and what is left on disk. No real dialog opens: a DialogScript supplies the file name
 * and the button, so each answer must be queued before the export that uses it, and afterwards the
 * script holds the requests and messages to inspect. Files go to a temporary directory that
 * belongs to the test.
 */
#include "framework/C_ExportacaoGrid.h"

#include "db/DataSet.h"
#include "tests/platform/office/WorkbookReader.h"
#include "tests/support/UsersLocale.h"
#include "ui/Application.h"
#include "ui/DataGrid.h"
#include "ui/Dialogs.h"

#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <iterator>

using namespace Qt::StringLiterals;

namespace {

class Export : public ::testing::Test {
protected:
    void SetUp() override
    {
        ui::ensureApplication();
        orders.createDataSet({ { u"PEDIDO"_s, db::FieldType::Integer },
            { u"CLIENTE"_s, db::FieldType::String }, { u"VALOR"_s, db::FieldType::Float } });
        // Accents and an apostrophe in the names, and a whole number next to a fraction, so that
        // the text encoding and the number cells are both put to use.
        for (auto [n, c, v] : { std::tuple { 7, u"Açougue São João"_s, 10.5 },
                 std::tuple { 3, u"Mercado d'Oeste"_s, 1234.0 } }) {
            orders.append();
            orders.field(0).setValue(n);
            orders.field(1).setValue(c);
            orders.field(2).setValue(v);
            orders.post();
        }
        grid = std::make_unique<ui::DataGrid>(u"cxGridPendentes"_s, nullptr);
        grid->setDataSet(&orders);
        // Columns have to exist before a caption can be set. The caption "Cliente" differs from
        // the field name CLIENTE, which lets a test see that headings come from the grid.
        grid->createColumnsFromFields();
        grid->setColumnCaption(1, u"Cliente"_s);
    }
    // Declared before `grid`, which points to it, so the grid is destroyed first.
    db::DataSet orders;
    std::unique_ptr<ui::DataGrid> grid;
    QTemporaryDir dir;
    ui::DialogScript script;
};

TEST_F(Export, BothFormatsByExtensionInAnyCase)
{
    for (const QString &name : { u"pedidos.XlSx"_s, u"pedidos.xls"_s }) {
        SCOPED_TRACE(name.toStdString());
        script.answerFile(dir.filePath(name));
        ExportaGridExcel(grid.get());
        const auto wb = testsupport::readWorkbook(dir.filePath(name));
        ASSERT_TRUE(wb.ok()) << wb.error.toStdString();
        // Row 0 holds the headings and the records start at row 1, so cell (2, 2) is VALOR of the
        // second record, 1234.
        EXPECT_EQ(wb.cells.at(0).toArray().at(1).toString(), u"Cliente"_s);
        EXPECT_EQ(wb.cells.at(1).toArray().at(1).toString(), u"Açougue São João"_s);
        EXPECT_EQ(wb.cells.at(2).toArray().at(2).toDouble(), 1234.0);
        EXPECT_EQ(script.messages.last().text, u"Exportação do grid concluída."_s);
    }
    EXPECT_EQ(script.files[0].title, u"Exportar dados do grid"_s);
    EXPECT_EQ(script.files[0].filter, u"Excel XLSX (*.xlsx)|*.XLSX|Excel XLS (*.xls)|*.XLS"_s);
}

// On a Brazilian desktop the C library's decimal point is a comma: the files still hold numbers
// that a spreadsheet program reads ("1265,34" in an XLSX cell is not one), and column widths.
TEST_F(Export, NumbersReadBackOnABrazilianDesktop)
{
    // Keeps the Brazilian locale in force until the test ends, over both writing and reading back.
    testsupport::UsersLocale desktop;
    ASSERT_TRUE(desktop.ok()) << "pt_BR.UTF-8 is not installed: ./dev generates it";
    // Includes a negative, a small fraction and values that may be written with an exponent, such
    // as 1e20 and 2.5e-7.
    const double values[] = { 1265.34, -0.5, 0.001, 1234567.891, 1e20, 2.5e-7, 7.0 };
    db::DataSet numbers;
    numbers.createDataSet({ { u"VALOR"_s, db::FieldType::Float } });
    for (double v : values) {
        numbers.append();
        numbers.field(0).setValue(v);
        numbers.post();
    }
    ui::DataGrid sheet(u"cxGridPendentes"_s, nullptr);
    sheet.setDataSet(&numbers);
    sheet.createColumnsFromFields();
    for (const QString &name : { u"valores.xlsx"_s, u"valores.xls"_s }) {
        SCOPED_TRACE(name.toStdString());
        script.answerFile(dir.filePath(name));
        ExportaGridExcel(&sheet);
        const auto wb = testsupport::readWorkbook(dir.filePath(name));
        ASSERT_TRUE(wb.ok()) << wb.error.toStdString();
        // Seven values plus the heading row make eight rows.
        ASSERT_EQ(wb.cells.size(), qsizetype(std::size(values)) + 1);
        for (size_t r = 0; r < std::size(values); ++r) {
            const QJsonValue cell = wb.cells.at(qsizetype(r) + 1).toArray().at(0);
            EXPECT_TRUE(cell.isDouble()) << r;
            // Exact equality on purpose: the file must keep enough digits to give back the same
            // double.
            EXPECT_EQ(cell.toDouble(), values[r]) << r;
        }
        EXPECT_GT(wb.widths.at(0).toDouble(), 0);
    }
}

TEST_F(Export, OtherExtensionFailsAndWritesNothing)
{
    script.answerFile(dir.filePath(u"pedidos.csv"_s));
    try {
        ExportaGridExcel(grid.get());
        // Reached only when the export returns normally; without it a missing exception would pass
        // unnoticed.
        ADD_FAILURE() << "no error";
    } catch (const std::exception &e) {
        EXPECT_STREQ(e.what(), "Extensão de arquivo não suportada!");
    }
    EXPECT_FALSE(QFile::exists(dir.filePath(u"pedidos.csv"_s)));
}

TEST_F(Export, ExistingFileAsksAndNoOrCancelExportNothing)
{
    const QString path = dir.filePath(u"velho.xlsx"_s);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Content that is no workbook, so the file shows at the end whether it was left alone or
    // replaced.
    f.write("old");
    f.close();
    script.answerFile(path);
    script.answer(ui::Button::No);
    ExportaGridExcel(grid.get());
    // An empty name stands for a cancelled file dialog.
    script.answerFile(QString()); // cancelled
    ExportaGridExcel(grid.get());
    // Two exports but one message: answering No ends the first without a further notice, and the
    // cancelled one asks nothing.
    ASSERT_EQ(script.messages.size(), 1);
    EXPECT_EQ(script.messages[0].text, u"Arquivo já existe. Deseja substituí-lo?"_s);
    EXPECT_EQ(script.messages[0].kind, ui::MessageKind::Confirmation);
    QFile again(path);
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_EQ(again.readAll(), QByteArray("old"));

    script.answerFile(path);
    script.answer(ui::Button::Yes);
    ExportaGridExcel(grid.get());
    // "old" could not be read as a workbook, so success here means that Yes replaced the content.
    EXPECT_TRUE(testsupport::readWorkbook(path).ok());
}

} // namespace
