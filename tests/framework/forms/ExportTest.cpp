#include "framework/C_ExportacaoGrid.h"

#include "db/DataSet.h"
#include "tests/platform/office/WorkbookReader.h"
#include "ui/Application.h"
#include "ui/DataGrid.h"
#include "ui/Dialogs.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

class Export : public ::testing::Test {
protected:
    void SetUp() override
    {
        ui::ensureApplication();
        orders.createDataSet({ { u"PEDIDO"_s, db::FieldType::Integer },
            { u"CLIENTE"_s, db::FieldType::String }, { u"VALOR"_s, db::FieldType::Float } });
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
        grid->createColumnsFromFields();
        grid->setColumnCaption(1, u"Cliente"_s);
    }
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
        EXPECT_EQ(wb.cells.at(0).toArray().at(1).toString(), u"Cliente"_s);
        EXPECT_EQ(wb.cells.at(1).toArray().at(1).toString(), u"Açougue São João"_s);
        EXPECT_EQ(wb.cells.at(2).toArray().at(2).toDouble(), 1234.0);
        EXPECT_EQ(script.messages.last().text, u"Exportação do grid concluída."_s);
    }
    EXPECT_EQ(script.files[0].title, u"Exportar dados do grid"_s);
    EXPECT_EQ(script.files[0].filter, u"Excel XLSX (*.xlsx)|*.XLSX|Excel XLS (*.xls)|*.XLS"_s);
}

TEST_F(Export, OtherExtensionFailsAndWritesNothing)
{
    script.answerFile(dir.filePath(u"pedidos.csv"_s));
    try {
        ExportaGridExcel(grid.get());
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
    f.write("old");
    f.close();
    script.answerFile(path);
    script.answer(ui::Button::No);
    ExportaGridExcel(grid.get());
    script.answerFile(QString()); // cancelled
    ExportaGridExcel(grid.get());
    ASSERT_EQ(script.messages.size(), 1);
    EXPECT_EQ(script.messages[0].text, u"Arquivo já existe. Deseja substituí-lo?"_s);
    EXPECT_EQ(script.messages[0].kind, ui::MessageKind::Confirmation);
    QFile again(path);
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_EQ(again.readAll(), QByteArray("old"));

    script.answerFile(path);
    script.answer(ui::Button::Yes);
    ExportaGridExcel(grid.get());
    EXPECT_TRUE(testsupport::readWorkbook(path).ok());
}

} // namespace
