// The Visilog workbooks read back with xlrd: sheet names, headers, widths, cell types and the
// date format; the overwrite question and a workbook that cannot be saved.
#include "routing/plannerfiles/PlannerSheetsVisilog.h"

#include "text/DateTime.h"
#include "ui/Application.h"
#include "ui/Dialogs.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// The workbooks' sheets of a generation's lists, as the writer makes them.
std::function<office::Sheet()> pedidos(const PlannerLists &lists)
{
    // The lambda captures the lists by reference and builds the sheet only when it is called, so
    // the PlannerLists passed in must outlive the returned function. The fixture's member does; a
    // temporary would leave a dangling reference.
    return [&lists] { return routing::visilogPedidosSheet(lists.pedidosRastreador); };
}
std::function<office::Sheet()> clientes(const PlannerLists &lists)
{
    return [&lists] { return routing::visilogClientesSheet(lists.clientesRastreador); };
}

// Runs the reading script on the workbook and parses the JSON it prints to standard output. If the
// script fails, the check on its exit code is recorded with its error text, but the test goes on
// with an empty object: the helpers below then give empty lists and strings, so more failures
// follow from the same cause.
QJsonObject readBack(const QString &path)
{
    QProcess p;
    p.start(u"/usr/bin/python3"_s, { QStringLiteral(VK_READ_VISILOG), path });
    p.waitForFinished(60'000);
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

// Each cell arrives as an array of type, value and number format, in that order. The header texts
// are therefore element 1 of each cell of row 0.
QStringList headers(const QJsonObject &book)
{
    QStringList h;
    for (const QJsonValue &c : book[u"rows"_s].toArray().at(0).toArray())
        h << c.toArray().at(1).toString();
    return h;
}

// The widths as the file stores them, back in characters as the planner's layout gives them:
// Excel adds 5 pixels of padding to a column of characters of 7 pixels, in 1/256 of a character.
QList<double> widths(const QJsonObject &book)
{
    QList<double> w;
    for (const QJsonValue &v : book[u"widths"_s].toArray()) {
        // Stored widths are whole multiples of 1/256, so the result is only nearly whole. For 12
        // characters, (12 * 7 + 5) / 7 = 12.714; stored as 3254/256 = 12.711 it comes back as
        // 11.997, within the 1/256 allowed, and rounds to 12.
        const double characters = (v.toDouble() * 7 - 5) / 7;
        EXPECT_NEAR(characters, std::round(characters), 1 / 256.0) << v.toDouble();
        w << std::round(characters);
    }
    return w;
}

// Cell (row, column) of the sheet (row 0 is the header) as "type:value".
QString cell(const QJsonObject &book, int row, int column)
{
    const QJsonArray c = book[u"rows"_s].toArray().at(row).toArray().at(column).toArray();
    const QJsonValue v = c.at(1);
    // Fifteen significant digits without trailing zeros, so 20.5 reads "20.5" and 0 reads "0".
    // Anything that is neither a number nor a string gives an empty value, as in "empty:".
    const QString value = v.isDouble() ? QString::number(v.toDouble(), 'g', 15) : v.toString();
    return c.at(0).toString() + u":"_s + value;
}

QString format(const QJsonObject &book, int row, int column)
{
    return book[u"rows"_s].toArray().at(row).toArray().at(column).toArray().at(2).toString();
}

// Gives each test two orders, one customer, an empty folder and scripted dialog answers. The
// orders become rows 1 and 2 of the order sheet; they differ only in number and date. Fields not
// set here, such as the window start and the longitude, are expected as 0 or as empty cells.
class VisilogSheets : public ::testing::Test {
protected:
    void SetUp() override
    {
        ui::ensureApplication();
        TPedidoRastreador a;
        a.Documento = u"1001"_s;
        a.CNPJCliente = u"501"_s;
        a.Nome = u"Açougue Bom Preço"_s;
        a.DTPrevistaOperacao = text::encodeDate(2026, 12, 20);
        a.Peso = 20.5;
        a.Volume = 11;
        a.Valor = 365;
        a.TempoServico = 20;
        a.Endereco = u"Rua São João, 120"_s;
        a.Numero = u"120"_s;
        a.Bairro = u"Centro"_s;
        a.Cidade = u"São Paulo"_s;
        a.EstadoUF = u"SP"_s;
        // The leading zero would be lost if the writer made this a number cell.
        a.CEP = u"01310100"_s;
        TPedidoRastreador b = a;
        b.Documento = u"1002"_s;
        // A date of 0 means no date: row 2 must show an empty cell, not the day that a zero serial
        // would display.
        b.DTPrevistaOperacao = 0;
        lists.pedidosRastreador = { a, b };
        TClienteRastreador c;
        c.IDEntrada = u"I"_s;
        c.CNPJ = u"501"_s;
        c.Nome = a.Nome;
        c.CodRegiao = u"3"_s;
        c.DescRegiao = u"Norte do Paraná"_s;
        lists.clientesRastreador = { c };
    }
    QTemporaryDir dir;
    PlannerLists lists;
    ui::DialogScript script;
};

TEST_F(VisilogSheets, OrderWorkbook)
{
    const QString name = routing::gravarPlanilhaVisilog(pedidos(lists), dir.path(), u"PED1.xls"_s);
    EXPECT_EQ(name, u"PED1.xls"_s);
    const QJsonObject book = readBack(dir.filePath(name));
    EXPECT_EQ(book[u"sheet"_s].toString(), u"Pedidos_xls"_s);
    EXPECT_FALSE(book[u"bold"_s].toBool());
    EXPECT_EQ(headers(book),
        (QStringList { u"Documento"_s, u"CNPJ Cliente"_s, u"Nome"_s, u"Dt. Registro"_s,
            u"Dt Prevista de Operacao"_s, u"Peso"_s, u"Volume"_s, u"Valor"_s, u"Tempo Servico"_s,
            u"Inicio Janela"_s, u"Fim Janela"_s, u"Endereco"_s, u"Numero"_s, u"Bairro"_s,
            u"Cidade"_s, u"Estado (UF)"_s, u"CEP"_s, u"Complemento"_s, u"Referencia"_s,
            u"Longitude"_s, u"Latitude"_s, u"Obs."_s, u"Tipo Trans (D,I)"_s, u"Tipo Operacao"_s }));
    // Each width is the header's length plus 3: "Documento" has 9 characters and gets 12, "CEP"
    // has 3 and gets 6. A changed header text therefore changes its width here too.
    EXPECT_EQ(widths(book),
        (QList<double> { 12, 15, 7, 15, 26, 7, 9, 8, 16, 16, 13, 11, 9, 9, 9, 14, 6, 14, 13, 12, 11,
            7, 19, 16 }));
    struct Case {
        const char *label;
        int row, column;
        QString expected;
    };
    const Case cases[] = {
        { "order number as text", 1, 0, u"text:1001"_s },
        { "customer code as text", 1, 1, u"text:501"_s },
        { "name", 1, 2, u"text:Açougue Bom Preço"_s },
        { "empty text is an empty cell", 1, 3, u"empty:"_s },
        { "date", 1, 4, u"date:2026-12-20"_s },
        { "no date: empty", 2, 4, u"empty:"_s },
        { "weight", 1, 5, u"number:20.5"_s },
        { "window start 0", 1, 9, u"number:0"_s },
        { "postal code as text", 1, 16, u"text:01310100"_s },
        { "longitude 0", 1, 19, u"number:0"_s },
        { "last column", 1, 23, u"empty:"_s },
    };
    for (const Case &c : cases)
        EXPECT_EQ(cell(book, c.row, c.column), c.expected) << c.label;
    // The date is a number to Excel, and only this format makes it show as a day; the weight next
    // to it keeps the default format.
    EXPECT_EQ(format(book, 1, 4), u"dd/mm/yyyy"_s);
    EXPECT_EQ(format(book, 1, 5), u"General"_s);
    // The header and the two orders, with no trailing row.
    EXPECT_EQ(book[u"rows"_s].toArray().size(), 3);
}

TEST_F(VisilogSheets, CustomerWorkbook)
{
    routing::gravarPlanilhaVisilog(clientes(lists), dir.path(), u"CLI1.xls"_s);
    const QJsonObject book = readBack(dir.filePath(u"CLI1.xls"_s));
    EXPECT_EQ(book[u"sheet"_s].toString(), u"Clientes_xls"_s);
    const QStringList h = headers(book);
    // Fatal on a mismatch, because the fixed positions read below would be out of range in a
    // shorter list.
    ASSERT_EQ(h.size(), 36);
    EXPECT_EQ(h.first(), u"ID_Entrada"_s);
    EXPECT_EQ(h.at(14), u"Tipo Transp (D,I)"_s);
    EXPECT_EQ(h.at(23), u"Cod Regiao"_s);
    EXPECT_EQ(h.last(), u"Longitude Transp"_s);
    // The same rule as in the order sheet: "ID_Entrada" has 10 characters and gets 13.
    EXPECT_EQ(widths(book),
        (QList<double> { 13, 7, 7, 11, 9, 13, 9, 9, 14, 6, 12, 14, 11, 12, 20, 15, 16, 13, 16, 13,
            15, 16, 18, 13, 16, 7, 17, 14, 13, 16, 16, 21, 21, 14, 18, 19 }));
    EXPECT_EQ(cell(book, 1, 0), u"text:I"_s);
    EXPECT_EQ(cell(book, 1, 1), u"text:501"_s);
    EXPECT_EQ(cell(book, 1, 12), u"number:0"_s);
    EXPECT_EQ(cell(book, 1, 23), u"text:3"_s);
    EXPECT_EQ(cell(book, 1, 24), u"text:Norte do Paraná"_s);
    EXPECT_EQ(cell(book, 1, 35), u"number:0"_s);
}

TEST_F(VisilogSheets, NoToTheOverwriteQuestionWritesAndRecordsNothing)
{
    const QString path = dir.filePath(u"PED1.xls"_s);
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    // Not a workbook on purpose: if these bytes are still there afterwards, nothing was written.
    old.write("old");
    old.close();
    script.answer(ui::Button::No);
    EXPECT_TRUE(
        routing::gravarPlanilhaVisilog(pedidos(lists), dir.path(), u"PED1.xls"_s).isEmpty());
    // The question comes first, then the notice that the file was not saved. Fatal because both
    // are indexed below.
    ASSERT_EQ(script.messages.size(), 2);
    EXPECT_EQ(script.messages[0].text,
        u"O Arquivo informado já existe. \r\nDeseja sobrescrever o arquivo existente?"_s);
    EXPECT_TRUE(script.messages[1].text.contains(u"não foi gravado"_s));
    QFile kept(path);
    kept.open(QIODevice::ReadOnly);
    EXPECT_EQ(kept.readAll(), QByteArray("old"));

    // The same call on the same path, now answered Yes, returns the name and replaces the old
    // bytes with a workbook that can be read.
    script.answer(ui::Button::Yes);
    EXPECT_EQ(
        routing::gravarPlanilhaVisilog(pedidos(lists), dir.path(), u"PED1.xls"_s), u"PED1.xls"_s);
    EXPECT_EQ(readBack(path)[u"sheet"_s].toString(), u"Pedidos_xls"_s);
}

TEST_F(VisilogSheets, AWorkbookThatCannotBeSavedEndsTheRun)
{
    // A plain file takes the folder's name, so neither the folder nor a workbook inside it can be
    // created, whatever rights the user running the test has.
    QFile blocker(dir.filePath(u"pasta"_s));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly)); // a file where the folder should be
    blocker.close();
    const QString folder = dir.filePath(u"pasta"_s);
    // A failed save throws, unlike a No to the overwrite question, which returns an empty name.
    EXPECT_THROW(routing::gravarPlanilhaVisilog(pedidos(lists), folder, u"PED1.xls"_s), ui::Abort);
    ASSERT_EQ(script.messages.size(), 1);
    // Only the start is compared, up to the full path; any text after it is left open.
    EXPECT_TRUE(script.messages[0].text.startsWith(
        u"Erro ao Salvar o arquivo no caminho "_s + QDir(folder).filePath(u"PED1.xls"_s)));
}

} // namespace
