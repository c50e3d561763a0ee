#include "ui/Report.h"
#include "ui/Application.h"

#include <QApplication>
#include <QImage>
#include <QPrintPreviewDialog>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <iostream>

using namespace Qt::StringLiterals;

namespace {

QString pdfText(const QString &path, const QString &mode = u"-layout"_s)
{
    QProcess p;
    p.start(u"pdftotext"_s, { mode, path, u"-"_s });
    p.waitForFinished(30'000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The text in the order it was drawn, one blank between what stood on separate lines: a cell
// that wrapped reads whole again.
QString drawnText(const QString &path)
{
    return pdfText(path, u"-raw"_s).simplified();
}

ui::BandedReport inconsistencies(int rows)
{
    ui::BandedReport r;
    r.title = u"Relação Inconsistências Contabilização"_s;
    r.headerFields = { { u"Empresa:"_s, u"FRIGORÍFICO MODELO"_s },
        { u"Período:"_s, u"01/03/2024 a 01/03/2024"_s } };
    r.columns = { { u"Empresa"_s, 18, Qt::AlignRight }, { u"Data"_s, 22 },
        { u"Chave"_s, 20, Qt::AlignRight }, { u"Espécie"_s, 18 }, { u"Documento"_s, 25 },
        { u"Descrição"_s } };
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
// fitted to the page. Dates and numbers stand on one line; the texts wrap within their columns,
// so every cell is printed whole.
TEST(Report, FittedColumnsPrintEveryTextWhole)
{
    ui::ensureApplication();
    const auto px = [](double pixels) { return pixels * 25.4 / 96.0; };
    ui::BandedReport r;
    r.title = u"Pedidos Inconsistentes"_s;
    r.landscape = true;
    r.marginsMm = { 12.7, 12.7, 12.7, 12.7 };
    r.headerMm = 6.35;
    r.footerMm = 6.35;
    r.greyShading = true;
    r.fitToWidth = true;
    const QList<bool> whole { true, true, false, false, false, false, false, false, false, true,
        true, true, true, false };
    const QStringList titles { u"Pedido"_s, u"Romaneio"_s, u"Motivo"_s, u"Razão Social"_s,
        u"Nome Fantasia"_s, u"Bairro"_s, u"Cidade"_s, u"Vendedor"_s, u"Setor Entrega"_s,
        u"Emissão"_s, u"Entrega"_s, u"Peso"_s, u"Volumes"_s, u"Região Venda"_s };
    const QList<int> widths { 60, 62, 60, 170, 125, 100, 95, 80, 90, 112, 72, 78, 58, 120 };
    for (int c = 0; c < titles.size(); ++c)
        r.columns.append(
            { titles[c], px(widths[c]), whole[c] ? Qt::AlignRight : Qt::AlignLeft, whole[c] });
    const QStringList row { u"1234567890"_s, u"9876543210"_s,
        u"Bloqueado na SEFAZ: inscrição estadual suspensa desde 01/12/2026"_s,
        u"FRIGORÍFICO E DISTRIBUIDORA DE CARNES SÃO JOÃO DO PARAÍSO LTDA"_s,
        u"CASA DE CARNES BOI DOURADO DO VALE"_s, u"JARDIM DAS PALMEIRAS IMPERIAIS"_s,
        u"SÃO JOSÉ DOS CAMPOS"_s, u"JOSÉ CARLOS DE OLIVEIRA"_s, u"ZONA LESTE EXPANDIDA"_s,
        u"01/12/2026 08:00:00"_s, u"01/12/2026"_s, u"1.234.567,89"_s, u"123.456"_s,
        u"GRANDE SÃO PAULO - REGIÃO METROPOLITANA"_s };
    // Enough rows for a second page, and one cell far taller than a page.
    for (int i = 0; i < 30; ++i)
        r.rows.append(row);
    QStringList tall = row;
    tall[2] = QStringList(300, u"Bloqueado"_s).join(u' ') + u" FIM"_s;
    r.rows.append(tall);
    QTemporaryDir dir;
    ui::PrintCapture capture(dir.path());
    ui::printReport(r, u"Inconsistentes"_s);
    const QString text = drawnText(capture.jobs.front().file);
    for (qsizetype c = 0; c < row.size(); ++c) {
        SCOPED_TRACE(row[c].toStdString());
        EXPECT_GE(text.count(row[c]), 30); // "01/12/2026" stands in three columns
    }
    EXPECT_FALSE(text.contains(u"…"_s));
    EXPECT_EQ(text.count(u"Bloqueado "_s), 30 + 300);
    EXPECT_TRUE(text.contains(u"FIM"_s));
    if (HasFailure()) std::cerr << text.left(3000).toStdString() << "\n";
    // The tall row starts on a page of its own and goes on over the next.
    const QString pages = pdfText(capture.jobs.front().file);
    const int count = int(pages.count(u"Pag.:"_s));
    EXPECT_GE(count, 4) << pages.toStdString();
    EXPECT_EQ(pages.count(u"Pedidos Inconsistentes"_s), count);
}

// The header's title and the footer stand in the margins, 6.35 mm from the paper's edge; the
// rows between the 12.7 mm margins. The grey shading prints the titles' band and every other row.
TEST(Report, HeaderAndFooterInTheMarginsAndGreyShading)
{
    ui::ensureApplication();
    ui::BandedReport r = inconsistencies(6);
    r.landscape = true;
    r.marginsMm = { 12.7, 12.7, 12.7, 12.7 };
    r.headerMm = 6.35;
    r.footerMm = 6.35;
    r.greyShading = true;
    QTemporaryDir dir;
    ui::PrintCapture capture(dir.path());
    ui::printReport(r, u"Inconsistentes"_s);
    const QString pdf = capture.jobs.front().file;
    // Where each word stands, in points from the top of the page (A4 landscape: 595 high).
    QProcess p;
    p.start(u"pdftotext"_s, { u"-bbox"_s, pdf, u"-"_s });
    p.waitForFinished(30'000);
    const QString boxes = QString::fromUtf8(p.readAllStandardOutput());
    const auto top = [&](const QString &word) {
        const QRegularExpression re(u"yMin=\"([0-9.]+)\" xMax=\"[0-9.]+\" yMax=\"([0-9.]+)\">"_s
            + QRegularExpression::escape(word) + u"</word>"_s);
        const auto m = re.match(boxes);
        return m.hasMatch() ? std::pair { m.captured(1).toDouble(), m.captured(2).toDouble() }
                            : std::pair { -1.0, -1.0 };
    };
    const double mm = 72 / 25.4;
    const auto [titleTop, titleBottom] = top(u"Relação"_s);
    EXPECT_NEAR(titleTop, 6.35 * mm, 2.5) << boxes.toStdString();
    EXPECT_LT(titleBottom, 12.7 * mm + 1);
    EXPECT_GE(top(u"Empresa:"_s).first, 12.7 * mm - 0.5);
    const auto [footerTop, footerBottom] = top(u"Pag.:"_s);
    EXPECT_NEAR(footerBottom, 595 - 6.35 * mm, 2.5);
    EXPECT_GT(footerTop, 595 - 12.7 * mm);
    EXPECT_LT(top(u"DOC5"_s).second, 595 - 12.7 * mm);

    // The page in pixels: a grey band behind the titles and grey rows between white ones.
    p.start(u"pdftoppm"_s,
        { u"-r"_s, u"50"_s, u"-png"_s, u"-singlefile"_s, pdf, dir.filePath(u"page"_s) });
    p.waitForFinished(30'000);
    const QImage page(dir.filePath(u"page.png"_s));
    ASSERT_FALSE(page.isNull());
    int greys = 0, colours = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) {
            const QColor c = page.pixelColor(x, y);
            greys
                += c.red() == c.green() && c.green() == c.blue() && c.red() > 180 && c.red() < 250;
            colours += c.red() != c.green() || c.green() != c.blue();
        }
    EXPECT_GT(greys, page.width() * 10);
    EXPECT_EQ(colours, 0);
}

// Every preview opens maximised where the window manager can, and at a normal size of its own
// (a page whole at a readable zoom, never more than the screen) where it cannot: the modal one as
// the modeless one. Qt's own size was 692x512 at 38.5 %.
TEST(Report, EveryPreviewOpensAtANormalSizeOfItsOwn)
{
    ui::ensureApplication();
    struct Seen {
        bool shown = false;
        Qt::WindowStates state;
        QSize normal, room;
    };
    const auto look = [](QPrintPreviewDialog &d, Seen &seen) {
        seen.shown = true;
        seen.state = d.windowState();
        seen.normal = d.normalGeometry().size();
        seen.room = d.screen()->availableGeometry().size();
    };
    struct Case {
        const char *label;
        std::function<Seen()> open;
    };
    const Case cases[] = {
        { "modal",
            [&] {
                Seen seen;
                QTimer::singleShot(0, [&] {
                    if (auto *d
                        = qobject_cast<QPrintPreviewDialog *>(QApplication::activeModalWidget())) {
                        look(*d, seen);
                        d->reject();
                    }
                });
                ui::previewReport(inconsistencies(3), nullptr);
                return seen;
            } },
        { "modeless",
            [&] {
                Seen seen;
                QWidget owner;
                ui::previewReportModeless(inconsistencies(3), &owner, u"Preview"_s);
                if (auto *d = owner.findChild<QPrintPreviewDialog *>(u"Preview"_s)) look(*d, seen);
                return seen;
            } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        const Seen seen = c.open();
        ASSERT_TRUE(seen.shown);
        EXPECT_TRUE(seen.state & Qt::WindowMaximized);
        EXPECT_EQ(seen.normal, QSize(1000, 700).boundedTo(seen.room));
    }
}

} // namespace
