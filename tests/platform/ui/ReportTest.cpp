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

// The inconsistent-orders printout with the widest values of the demo: A4 landscape, its columns
// fitted to the page. Dates and numbers come out whole; a text too long for its column ends in an
// ellipsis, never cut without a sign.
TEST(Report, FittedColumnsKeepDatesAndNumbersWholeAndElideTexts)
{
    ui::ensureApplication();
    const auto px = [](double pixels) { return pixels * 25.4 / 96.0; };
    ui::BandedReport r;
    r.title = u"Pedidos Inconsistentes"_s;
    r.landscape = true;
    r.marginsMm = { 12.7, 12.7, 12.7, 12.7 };
    r.fitToWidth = true;
    const QList<bool> whole { true, true, false, false, false, false, false, false, false, true,
        true, true, true, false };
    const QStringList titles { u"Pedido"_s, u"Romaneio"_s, u"Motivo"_s, u"Razão Social"_s,
        u"Nome Fantasia"_s, u"Bairro"_s, u"Cidade"_s, u"Vendedor"_s, u"Setor Entrega"_s,
        u"Emissão"_s, u"Entrega"_s, u"Peso"_s, u"Volumes"_s, u"Região Venda"_s };
    const QList<int> widths { 60, 62, 130, 170, 125, 100, 95, 80, 90, 112, 72, 78, 58, 120 };
    for (int c = 0; c < titles.size(); ++c)
        r.columns.append({ titles[c], px(widths[c]), whole[c] ? Qt::AlignRight : Qt::AlignLeft,
            false, whole[c] });
    const QStringList row { u"1234567890"_s, u"9876543210"_s, u"Bloqueado na SEFAZ"_s,
        u"FRIGORÍFICO E DISTRIBUIDORA DE CARNES SÃO JOÃO DO PARAÍSO LTDA"_s,
        u"CASA DE CARNES BOI DOURADO DO VALE"_s, u"JARDIM DAS PALMEIRAS IMPERIAIS"_s,
        u"SÃO JOSÉ DOS CAMPOS"_s, u"JOSÉ CARLOS DE OLIVEIRA"_s, u"ZONA LESTE EXPANDIDA"_s,
        u"01/12/2026 08:00:00"_s, u"01/12/2026"_s, u"1.234.567,89"_s, u"123.456"_s,
        u"GRANDE SÃO PAULO - REGIÃO METROPOLITANA"_s };
    r.rows = { row, row };
    QTemporaryDir dir;
    ui::PrintCapture capture(dir.path());
    ui::printReport(r, u"Inconsistentes"_s);
    const QString text = pdfText(capture.jobs.front().file);
    for (int c = 0; c < row.size(); ++c) {
        SCOPED_TRACE(row[c].toStdString());
        if (whole[c]) {
            EXPECT_TRUE(text.contains(row[c])) << text.toStdString();
            continue;
        }
        bool shown = text.contains(row[c]);
        for (qsizetype n = row[c].size() - 1; !shown && n > 0; --n)
            shown = text.contains(row[c].left(n) + u"…"_s);
        EXPECT_TRUE(shown) << text.toStdString();
    }
    EXPECT_TRUE(text.contains(u"…"_s));
}

} // namespace
