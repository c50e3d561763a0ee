/*
 * Writes small and very large sheets with the XLS and XLSX writers, reads the files back through
 * readWorkbook and compares what came out with what went in. Tests that hold for both formats loop
 * over kFormats, so one body checks both writers; tests of limits that belong to the XLS format
 * call writeXls directly. Each test writes into a temporary folder of its own, so they share no
 * files and can run in any order. The last tests go the other way: they ask for a write that must
 * fail and check the error and its text.
 */
#include "office/Spreadsheet.h"
#include "tests/platform/office/WorkbookReader.h"
#include "tests/support/English.h"
#include "tests/support/FailingPaths.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using testsupport::readWorkbook;

namespace {

using Writer = void (*)(const QString &, const office::Sheet &);
// One output format under test. The writer is a plain function pointer, so a loop can call either
// one the same way. readWorkbook is given only the path, so the suffix has to match the writer.
struct Format {
    const char *label;
    const char *suffix;
    Writer write;
};
// The width test relies on this order: it takes entry 0 as XLS and entry 1 as XLSX.
const Format kFormats[] = {
    { "xls", ".xls", &office::writeXls },
    { "xlsx", ".xlsx", &office::writeXlsx },
};

// A sheet with every kind of cell, texts with accents, a character outside Latin-1 and texts
// long enough to run over several records of the XLS string table.
office::Sheet mixedSheet()
{
    // Column formats and alignments differ on purpose: the last column has no format, and the date
    // column leaves its alignment at the default.
    office::Sheet s;
    s.name = u"Pedidos"_s;
    s.columns = { { u"Empresa"_s, u"0"_s, office::Column::Align::Right },
        { u"Cliente"_s, {}, office::Column::Align::Left },
        { u"Valor"_s, u"#,##0.00"_s, office::Column::Align::Right },
        { u"Emissão"_s, u"dd/mm/yyyy"_s }, { u"Observação"_s, {} } };
    // The long texts pass the 8,224 bytes of one XLS record in both encodings: 9,000 'ç' do so
    // even at one byte each, and 5,000 '€', which need two bytes each, take 10,000. QVariant()
    // stands for a cell without a value, which must come back as null and not as an empty text or
    // zero.
    s.rows = {
        { 1, u"Açougue São João"_s, 1234.5, QDate(2024, 3, 1), u"Preço € 10"_s },
        { 2, u"Frigorífico d'Oeste"_s, -0.25, QDate(1999, 12, 31), QVariant() },
        { 10, u""_s, QVariant(), QVariant(), QString(9000, u'ç') },
        { 11, u"Mercado"_s, 0, QDate(2024, 2, 29), QString(5000, u'€') + u"fim"_s },
    };
    return s;
}

TEST(Spreadsheet, WritersGiveBackTheSameCells)
{
    QTemporaryDir dir;
    const office::Sheet sheet = mixedSheet();
    for (const Format &f : kFormats) {
        SCOPED_TRACE(f.label);
        const QString path = dir.filePath(u"pedidos"_s + QLatin1String(f.suffix));
        f.write(path, sheet);
        const auto wb = readWorkbook(path);
        ASSERT_TRUE(wb.ok()) << wb.error.toStdString();
        EXPECT_EQ(wb.sheet, u"Pedidos"_s);
        // The header and the four data rows. An ASSERT leaves the whole test, so a wrong count in
        // XLS also skips the XLSX round.
        ASSERT_EQ(wb.cells.size(), 5);

        const QJsonArray header = wb.cells.at(0).toArray();
        EXPECT_EQ(header.at(0).toString(), u"Empresa"_s);
        EXPECT_EQ(header.at(3).toString(), u"Emissão"_s);
        // Only the captions are bold: row 0 is the header and row 1 the first data row.
        EXPECT_TRUE(wb.bold.at(0).toArray().at(1).toBool());
        EXPECT_FALSE(wb.bold.at(1).toArray().at(1).toBool());

        const QJsonArray r1 = wb.cells.at(1).toArray();
        EXPECT_EQ(r1.at(0).toDouble(), 1);
        EXPECT_EQ(r1.at(1).toString(), u"Açougue São João"_s);
        EXPECT_EQ(r1.at(2).toDouble(), 1234.5);
        // The reader hands a date over as an object with an ISO text, at midnight when the cell
        // was given a QDate without a time.
        EXPECT_EQ(r1.at(3).toObject().value(u"date").toString(), u"2024-03-01T00:00:00"_s);
        EXPECT_EQ(r1.at(4).toString(), u"Preço € 10"_s);
        // The format belongs to the column in the sheet but is read per cell, so this shows that
        // it reached the data rows.
        EXPECT_EQ(wb.formats.at(1).toArray().at(2).toString(), u"#,##0.00"_s);
        EXPECT_EQ(wb.formats.at(1).toArray().at(3).toString(), u"dd/mm/yyyy"_s);

        const QJsonArray r2 = wb.cells.at(2).toArray();
        EXPECT_EQ(r2.at(1).toString(), u"Frigorífico d'Oeste"_s);
        EXPECT_EQ(r2.at(2).toDouble(), -0.25);
        EXPECT_EQ(r2.at(3).toObject().value(u"date").toString(), u"1999-12-31T00:00:00"_s);
        EXPECT_TRUE(r2.at(4).isNull());

        const QJsonArray r3 = wb.cells.at(3).toArray();
        EXPECT_TRUE(r3.at(2).isNull());
        EXPECT_EQ(r3.at(4).toString(), QString(9000, u'ç'));
        const QJsonArray r4 = wb.cells.at(4).toArray();
        EXPECT_EQ(r4.at(2).toDouble(), 0);
        EXPECT_EQ(r4.at(3).toObject().value(u"date").toString(), u"2024-02-29T00:00:00"_s);
        EXPECT_EQ(r4.at(4).toString(), QString(5000, u'€') + u"fim"_s);
    }
}

TEST(Spreadsheet, DatesWithoutColumnFormatStillReadAsDates)
{
    QTemporaryDir dir;
    office::Sheet s;
    // With no format code on the column, the writer has to pick a date format itself. Spreadsheets
    // store dates as numbers, so a cell without one would read back as a plain number and the
    // "date" value would be missing.
    s.columns = { { u"Quando"_s, {} } };
    s.rows = { { QDateTime(QDate(2023, 7, 14), QTime(18, 30)) } };
    for (const Format &f : kFormats) {
        SCOPED_TRACE(f.label);
        const QString path = dir.filePath(u"datas"_s + QLatin1String(f.suffix));
        f.write(path, s);
        const auto wb = readWorkbook(path);
        ASSERT_TRUE(wb.ok()) << wb.error.toStdString();
        EXPECT_EQ(wb.cells.at(1).toArray().at(0).toObject().value(u"date").toString(),
            u"2023-07-14T18:30:00"_s);
    }
}

// About 8 MB of distinct texts: the file needs more allocation sectors than the header lists.
TEST(Spreadsheet, LargeXlsStaysReadable)
{
    QTemporaryDir dir;
    office::Sheet s;
    s.columns = { { u"Texto"_s, {} }, { u"N"_s, u"0"_s } };
    // The row number at the start makes each text distinct, so a shared string table cannot fold
    // them into one entry.
    for (int r = 0; r < 8000; ++r)
        s.rows.append({ QString::number(r) + QString(1000, u'x'), r });
    const QString path = dir.filePath(u"grande.xls"_s);
    office::writeXls(path, s);
    // An XLS compound file's header has room for 109 allocation sectors, each listing 128 sectors
    // of 512 bytes: 7,143,424 bytes in all. A smaller file would pass without ever needing the
    // further list this test is about.
    EXPECT_GT(QFileInfo(path).size(), 109 * 128 * 512);
    const auto wb = readWorkbook(path);
    ASSERT_TRUE(wb.ok()) << wb.error.toStdString();
    ASSERT_EQ(wb.cells.size(), 8001);
    EXPECT_EQ(wb.cells.at(8000).toArray().at(0).toString(), u"7999"_s + QString(1000, u'x'));
    EXPECT_EQ(wb.cells.at(8000).toArray().at(1).toDouble(), 7999);
}

// The XLS string table goes on in CONTINUE records every 8,224 bytes; a text of two-byte
// characters is cut between them. A cut inside a surrogate pair leaves each record with half a
// character, and xlrd refuses the whole file. Texts placed around the first and the second cut
// (a caption and a text before them move the cut by a few units), and a pair that starts a text
// with room for one unit only before the cut.
TEST(Spreadsheet, XlsRecordBoundariesKeepEveryCharacterWhole)
{
    // One character but two UTF-16 units, and QString counts units, as do the numbers below.
    const QString smile = u"\U0001F600"_s;
    const auto euros = [](qsizetype n) { return QString(n, u'€'); };
    struct Case {
        const char *label;
        QStringList texts;
    };
    // The first record holds 8 bytes of counts, the caption "T" in 4 and the text's own 3-byte
    // head, which leaves room for 4,104 two-byte units. A CONTINUE record spends one byte on flags
    // and holds 4,111. So euros(4103) puts the first half of the pair in the last free place. In
    // the two-text case 12 + 3 + 8,204 + 3 = 8,222 bytes are used when the pair begins, leaving
    // one unit. In the last case the second cut falls after 8,215 units, an odd number, and so
    // inside a pair.
    const Case cases[] = {
        { "pair two units before the first cut", { euros(4101) + smile + u"fim"_s } },
        { "pair one unit before the first cut", { euros(4102) + smile + u"fim"_s } },
        { "pair across the first cut", { euros(4103) + smile + u"fim"_s } },
        { "pair just after the first cut", { euros(4104) + smile + u"fim"_s } },
        { "pair across the second cut", { euros(4103 + 4111) + smile + u"fim"_s } },
        { "pair one unit after the second cut", { euros(4104 + 4111) + smile + u"fim"_s } },
        { "pair starting a text one unit before the cut", { euros(4102), smile + u"x"_s } },
        { "pairs all along", { QStringList(6000, smile).join(QString()) } },
    };
    QTemporaryDir dir;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        office::Sheet s;
        s.columns = { { u"T"_s, {} } };
        for (const QString &t : c.texts)
            s.rows.append(QVariantList { t });
        // The cases share one file name, so each write also has to replace the file of the case
        // before.
        const QString path = dir.filePath(u"limite.xls"_s);
        office::writeXls(path, s);
        const auto wb = readWorkbook(path);
        EXPECT_TRUE(wb.ok()) << wb.error.right(300).toStdString();
        // Not an ASSERT, so that the remaining cases still run. A file the reader refused gives no
        // rows at all and ends here too.
        if (wb.cells.size() != c.texts.size() + 1) {
            ADD_FAILURE() << wb.cells.size() << " rows read";
            continue;
        }
        for (qsizetype i = 0; i < c.texts.size(); ++i)
            EXPECT_EQ(wb.cells.at(i + 1).toArray().at(0).toString(), c.texts[i]);
    }
}

// Both formats store a column's width with Excel's padding: a column of 10 characters shows 10
// characters whichever format the user picked.
TEST(Spreadsheet, XlsColumnsAreAsWideAsXlsxColumns)
{
    office::Sheet s;
    // Whole, fractional and below-one widths, and a last column without a width, which the writer
    // fits to its texts.
    s.columns = { { u"A"_s, {}, office::Column::Align::General, 8 },
        { u"B"_s, {}, office::Column::Align::General, 10 },
        { u"C"_s, {}, office::Column::Align::General, 12.5 },
        { u"D"_s, {}, office::Column::Align::General, 0.5 }, { u"Fitted to its texts"_s, {} } };
    s.rows = { { 1, 2, 3, 4, u"um texto que decide a largura"_s } };
    QTemporaryDir dir;
    QList<QJsonArray> widths;
    for (const Format &f : kFormats) {
        const QString path = dir.filePath(u"larguras"_s + QLatin1String(f.suffix));
        f.write(path, s);
        const auto wb = readWorkbook(path);
        ASSERT_TRUE(wb.ok()) << wb.error.toStdString();
        widths.append(wb.widths);
    }
    ASSERT_EQ(widths[0].size(), 5);
    ASSERT_EQ(widths[1].size(), 5);
    for (int c = 0; c < 5; ++c) {
        SCOPED_TRACE(c);
        // XLS keeps widths in steps of 1/256 of a character, so the two formats may differ by one
        // step.
        EXPECT_NEAR(widths[0].at(c).toDouble(), widths[1].at(c).toDouble(), 1 / 256.0);
    }
    // Excel adds 5 pixels to digits 7 pixels wide: 10 + 5/7 = 10.714.
    EXPECT_NEAR(widths[0].at(1).toDouble(), 10.71, 0.01); // 10 characters and the padding
}

TEST(Spreadsheet, XlsRefusesMoreRowsThanTheFormatHolds)
{
    QTemporaryDir dir;
    office::Sheet s;
    s.columns = { { u"N"_s, {} } };
    // The caption takes a row as well, so kXlsMaxRows data rows are one row too many.
    for (int r = 0; r < office::kXlsMaxRows; ++r)
        s.rows.append(QVariantList { r });
    const QString path = dir.filePath(u"demais.xls"_s);
    EXPECT_THROW(office::writeXls(path, s), office::Error);
    // The refusal must not leave an empty or partial file behind.
    EXPECT_FALSE(QFileInfo::exists(path));
}

TEST(Spreadsheet, WriteFailuresNameTheFileInPortuguese)
{
    QTemporaryDir dir;
    for (const Format &f : kFormats) {
        for (const auto &c :
            testsupport::failingPaths(dir.path(), u"x"_s + QLatin1String(f.suffix))) {
            SCOPED_TRACE(std::string(f.label) + ": " + c.label);
            try {
                f.write(c.path, mixedSheet());
                ADD_FAILURE() << "no error";
            } catch (const office::Error &e) {
                // arg() with both values at once fills the two places in one pass, so a "%2"
                // inside the path would not be replaced by the reason.
                EXPECT_EQ(QString::fromUtf8(e.what()),
                    u"Não foi possível gravar o arquivo %1: %2."_s.arg(c.path, c.reason));
                EXPECT_FALSE(testsupport::hasEnglish(QString::fromUtf8(e.what()))) << e.what();
            }
        }
    }
    // The system's own "device full", from a real failed write.
    try {
        // On Linux this device opens normally and fails on writing, so the error comes from the
        // write and not from opening the file.
        office::writeXlsx(u"/dev/full"_s, mixedSheet());
        ADD_FAILURE() << "no error";
    } catch (const office::Error &e) {
        EXPECT_EQ(QString::fromUtf8(e.what()),
            u"Não foi possível gravar o arquivo /dev/full: não há espaço livre no disco."_s);
    }
}

} // namespace
