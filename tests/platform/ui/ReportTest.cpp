#include "ui/Report.h"
#include "ui/Application.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

QString pdfText(const QString &path)
{
    QProcess p;
    p.start(u"pdftotext"_s, { u"-layout"_s, path, u"-"_s });
    p.waitForFinished(30'000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

ui::BandedReport inconsistencies(int rows)
{
    ui::BandedReport r;
    r.title = u"Relação Inconsistências Contabilização"_s;
    r.headerFields = { { u"Empresa:"_s, u"FRIGORÍFICO MODELO"_s },
        { u"Período:"_s, u"01/03/2024 a 01/03/2024"_s } };
    r.columns = { { u"Empresa"_s, 18, Qt::AlignRight }, { u"Data"_s, 22 },
        { u"Chave"_s, 20, Qt::AlignRight }, { u"Espécie"_s, 18 }, { u"Documento"_s, 25 },
        { u"Descrição"_s, 0, Qt::AlignLeft, true } };
    for (int i = 0; i < rows; ++i)
        r.rows.append({ QString::number(i + 1), u"01/03/2024"_s, QString::number(1000 + i), u"NF"_s,
            u"DOC%1"_s.arg(i),
            u"Conta contábil não encontrada para o produto %1; verifique o plano de "
            "contas e o cadastro fiscal do item antes de contabilizar novamente"_s.arg(i) });
    r.footerText = u"Velka - Sistemas Corporativos - RB"_s;
    r.printedAt = QDateTime(QDate(2024, 3, 1), QTime(14, 5, 9));
    return r;
}

TEST(Report, PrintsBandsOnEveryPageToPdf)
{
    ui::ensureApplication();
    QTemporaryDir dir;
    ui::PrintCapture capture(dir.path());
    ui::printReport(inconsistencies(80), u"Inconsistências"_s);
    ASSERT_EQ(capture.jobs.size(), 1u);
    const QString text = pdfText(capture.jobs.front().file);
    EXPECT_TRUE(text.contains(u"Relação Inconsistências Contabilização"_s)) << text.toStdString();
    EXPECT_TRUE(text.contains(u"FRIGORÍFICO MODELO"_s));
    EXPECT_TRUE(text.contains(u"Documento"_s));
    EXPECT_TRUE(text.contains(u"DOC79"_s));
    // The memo wraps: its end stands on a line of its own.
    EXPECT_TRUE(text.contains(u"contabilizar novamente"_s));
    EXPECT_TRUE(text.contains(u"Emissão: 01/03/2024 14:05:09"_s));
    EXPECT_TRUE(text.contains(u"Pag.: 1"_s));
    EXPECT_TRUE(text.contains(u"Pag.: 2"_s));
    EXPECT_EQ(text.count(u"Velka - Sistemas Corporativos - RB"_s), text.count(u"Pag.:"_s));
    EXPECT_EQ(text.count(u"Relação Inconsistências Contabilização"_s), text.count(u"Pag.:"_s));
}

TEST(Report, EmptyReportStillHasItsBands)
{
    ui::ensureApplication();
    QTemporaryDir dir;
    ui::PrintCapture capture(dir.path());
    ui::printReport(inconsistencies(0), u"vazio"_s);
    const QString text = pdfText(capture.jobs.front().file);
    EXPECT_TRUE(text.contains(u"Pag.: 1"_s));
    EXPECT_FALSE(text.contains(u"Pag.: 2"_s));
}

} // namespace
