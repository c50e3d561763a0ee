#include "ui/Report.h"

#include "ui/Application.h"

#include "text/DateTime.h"

#include <QDir>
#include <QFontMetricsF>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>

#include <memory>
#include <stdexcept>

namespace ui {
namespace {

PrintCapture *gCapture = nullptr;
// Qt's own title is English whatever translation is loaded.
const QString kPreviewTitle = QStringLiteral("Visualizar Impressão");

void setUp(QPrinter &printer, const BandedReport &r)
{
    printer.setPageSize(QPageSize(r.pageSize));
    printer.setPageOrientation(r.landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    printer.setPageMargins(r.marginsMm, QPageLayout::Millimeter);
}

struct Layout {
    double dpmm;          // device pixels per millimetre
    QRectF page;          // the printable area inside the margins
    QList<double> widths; // of the columns, in pixels
    QFont title, label, text;
};

Layout layoutFor(const BandedReport &r, QPrinter &printer)
{
    Layout l;
    l.dpmm = printer.resolution() / 25.4;
    const QRect paint = printer.pageLayout().paintRectPixels(printer.resolution());
    l.page = QRectF(0, 0, paint.width(), paint.height());
    l.title = QFont(QStringLiteral("Arial"), 12, QFont::Bold);
    l.label = QFont(QStringLiteral("Arial"), 8, QFont::Bold);
    l.text = QFont(QStringLiteral("Arial"), 8);
    const QFontMetricsF valueMetrics(l.text, &printer);
    const QFontMetricsF titleMetrics(l.label, &printer);
    const double padding = 2 * l.dpmm;

    // A whole column is as wide as its widest value and the longest word of its title.
    QList<double> wholeWidth(r.columns.size(), 0.0);
    for (int c = 0; c < r.columns.size(); ++c) {
        if (!r.columns[c].whole) continue;
        double w = 0;
        for (const QString &word : r.columns[c].title.split(u' ', Qt::SkipEmptyParts))
            w = std::max(w, titleMetrics.horizontalAdvance(word));
        for (const QStringList &row : r.rows)
            if (c < row.size()) w = std::max(w, valueMetrics.horizontalAdvance(row[c]));
        wholeWidth[c] = w + padding + 1;
    }

    double whole = 0, asked = 0;
    int shared = 0;
    for (int c = 0; c < r.columns.size(); ++c) {
        if (r.columns[c].whole)
            whole += wholeWidth[c];
        else {
            asked += r.columns[c].widthMm * l.dpmm;
            shared += r.columns[c].widthMm <= 0;
        }
    }
    const double room = std::max(0.0, l.page.width() - whole);
    // The other columns are narrowed in proportion when they do not fit, widened when asked to
    // fill the page; those without a width share what is left.
    double scale = 1.0;
    if (asked > room || (r.fitToWidth && shared == 0 && asked > 0)) scale = room / asked;
    const double left = std::max(0.0, room - asked * scale);
    for (int c = 0; c < r.columns.size(); ++c) {
        const ReportColumn &col = r.columns[c];
        l.widths.append(col.whole ? wholeWidth[c]
                : col.widthMm > 0 ? col.widthMm * l.dpmm * scale
                                  : (shared ? left / shared : 0));
    }
    return l;
}

class Renderer {
public:
    Renderer(const BandedReport &r, QPrinter &printer)
        : r_(r)
        , printer_(printer)
        , l_(layoutFor(r, printer))
        , printedAt_(r.printedAt.isNull() ? QDateTime::currentDateTime() : r.printedAt)
    {
    }

    int run()
    {
        if (!p_.begin(&printer_)) throw std::runtime_error("Não foi possível iniciar a impressão.");
        startPage();
        for (const QStringList &row : r_.rows) {
            const double h = rowHeight(row);
            if (y_ + h > bodyBottom() && y_ > bodyTop_) {
                endPage();
                printer_.newPage();
                startPage();
            }
            drawRow(row, h);
        }
        endPage();
        p_.end();
        return page_;
    }

private:
    double mm(double v) const { return v * l_.dpmm; }
    double bodyBottom() const { return l_.page.bottom() - footerHeight(); }
    double footerHeight() const { return QFontMetricsF(l_.text, &printer_).height() + mm(3); }

    void startPage()
    {
        ++page_;
        y_ = 0;
        p_.setFont(l_.title);
        const double th = QFontMetricsF(l_.title, &printer_).height();
        p_.drawText(
            QRectF(0, y_, l_.page.width(), th), Qt::AlignHCenter | Qt::AlignVCenter, r_.title);
        y_ += th + mm(2);
        const double lh = QFontMetricsF(l_.text, &printer_).height();
        for (const auto &[label, value] : r_.headerFields) {
            p_.setFont(l_.label);
            const double lw = QFontMetricsF(l_.label, &printer_).horizontalAdvance(label) + mm(2);
            p_.drawText(QRectF(0, y_, lw, lh), Qt::AlignLeft | Qt::AlignVCenter, label);
            p_.setFont(l_.text);
            p_.drawText(
                QRectF(lw, y_, l_.page.width() - lw, lh), Qt::AlignLeft | Qt::AlignVCenter, value);
            y_ += lh;
        }
        y_ += mm(2);
        p_.setFont(l_.label);
        double x = 0;
        // Titles wrap at their words; a word too long for its column ends in an ellipsis.
        const QFontMetricsF fm(l_.label, &printer_);
        double titles = lh;
        QStringList shown;
        for (int c = 0; c < r_.columns.size(); ++c) {
            const double w = l_.widths[c] - mm(2);
            QStringList words;
            for (const QString &word : r_.columns[c].title.split(u' ', Qt::SkipEmptyParts))
                words.append(fm.elidedText(word, Qt::ElideRight, w));
            shown.append(words.join(u' '));
            titles = std::max(titles,
                fm.boundingRect(QRectF(0, 0, w, 1e9), Qt::TextWordWrap, shown.last()).height());
        }
        for (int c = 0; c < r_.columns.size(); ++c) {
            p_.drawText(QRectF(x + mm(1), y_, l_.widths[c] - mm(2), titles),
                r_.columns[c].align | Qt::AlignBottom | Qt::TextWordWrap, shown[c]);
            x += l_.widths[c];
        }
        y_ += titles + mm(0.5);
        p_.drawLine(QPointF(0, y_), QPointF(l_.page.width(), y_));
        y_ += mm(1);
        bodyTop_ = y_;
    }

    double rowHeight(const QStringList &row) const
    {
        const QFontMetricsF fm(l_.text, &printer_);
        double h = fm.height();
        for (int c = 0; c < r_.columns.size() && c < row.size(); ++c) {
            if (!r_.columns[c].memo) continue;
            const QRectF box = fm.boundingRect(
                QRectF(0, 0, l_.widths[c] - mm(2), 1e9), Qt::TextWordWrap, row[c]);
            h = std::max(h, box.height());
        }
        // A row never grows past one page; what does not fit is cut.
        return std::min(h + mm(0.8), bodyBottom() - bodyTop_);
    }

    void drawRow(const QStringList &row, double h)
    {
        p_.setFont(l_.text);
        double x = 0;
        for (int c = 0; c < r_.columns.size(); ++c) {
            const ReportColumn &col = r_.columns[c];
            const QRectF cell(x + mm(1), y_, l_.widths[c] - mm(2), h);
            QString text = c < row.size() ? row[c] : QString();
            if (!col.memo && !col.whole)
                text = QFontMetricsF(l_.text, &printer_)
                           .elidedText(text, Qt::ElideRight, cell.width());
            const int flags = col.align | Qt::AlignTop | (col.memo ? Qt::TextWordWrap : 0);
            p_.save();
            p_.setClipRect(cell);
            p_.drawText(cell, flags, text);
            p_.restore();
            x += l_.widths[c];
        }
        y_ += h;
    }

    void endPage()
    {
        const double fh = QFontMetricsF(l_.text, &printer_).height();
        const double top = l_.page.bottom() - fh;
        p_.drawLine(QPointF(0, top - mm(1)), QPointF(l_.page.width(), top - mm(1)));
        p_.setFont(l_.text);
        const QRectF band(0, top, l_.page.width(), fh);
        p_.drawText(band, Qt::AlignLeft | Qt::AlignVCenter, r_.footerText);
        const QString when = r_.printedAtLabel + u' '
            + text::formatDateTime(
                QStringLiteral("dd/mm/yyyy hh:nn:ss"), text::fromDateTime(printedAt_));
        p_.drawText(band, Qt::AlignHCenter | Qt::AlignVCenter, when);
        p_.drawText(
            band, Qt::AlignRight | Qt::AlignVCenter, r_.pageLabel + u' ' + QString::number(page_));
    }

    const BandedReport &r_;
    QPrinter &printer_;
    Layout l_;
    QDateTime printedAt_;
    QPainter p_;
    int page_ = 0;
    double y_ = 0;
    double bodyTop_ = 0;
};

} // namespace

int renderReport(const BandedReport &report, QPrinter &printer)
{
    return Renderer(report, printer).run();
}

void printReport(const BandedReport &report, const QString &jobName)
{
    ensureApplication();
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(jobName);
    if (gCapture) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(gCapture->addJob(defaultPrinter(), 1));
    } else if (QPrinterInfo::availablePrinters().isEmpty()) {
        throw std::runtime_error("Nenhuma impressora instalada.");
    }
    setUp(printer, report);
    renderReport(report, printer);
}

void previewReport(const BandedReport &report, QWidget *parent)
{
    ensureApplication();
    QPrinter printer(QPrinter::HighResolution);
    setUp(printer, report);
    QPrintPreviewDialog preview(&printer, parent);
    preview.setWindowTitle(kPreviewTitle);
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview,
        [&report](QPrinter *p) { guard(nullptr, [&] { renderReport(report, *p); }); });
    preview.exec();
}

void previewReportModeless(const BandedReport &report, QWidget *parent, const QString &name)
{
    ensureApplication();
    auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
    setUp(*printer, report);
    auto *preview = new QPrintPreviewDialog(printer.get(), parent);
    preview->setWindowTitle(kPreviewTitle);
    preview->setObjectName(name);
    preview->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(preview, &QPrintPreviewDialog::paintRequested, preview,
        [report, printer](QPrinter *p) { guard(nullptr, [&] { renderReport(report, *p); }); });
    preview->setWindowState(Qt::WindowMaximized);
    preview->show();
}

QStringList installedPrinters()
{
    if (gCapture) return gCapture->printers;
    return QPrinterInfo::availablePrinterNames();
}

QString defaultPrinter()
{
    if (gCapture) return gCapture->printers.value(0);
    return QPrinterInfo::defaultPrinterName();
}

PrintCapture::PrintCapture(const QString &folder, const QStringList &printers)
    : printers(printers)
    , folder_(folder)
    , previous_(gCapture)
{
    gCapture = this;
}

PrintCapture::~PrintCapture()
{
    gCapture = previous_;
}

PrintCapture *PrintCapture::current()
{
    return gCapture;
}

QString PrintCapture::addJob(const QString &printer, int copies)
{
    const QString file = QDir(folder_).filePath(QStringLiteral("job-%1.pdf").arg(jobs.size() + 1));
    jobs.push_back({ printer, file, copies });
    return file;
}

} // namespace ui
