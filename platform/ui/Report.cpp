/*
 * Lays a banded report out in device pixels and paints it on a QPrinter, whether that leads to a
 * printer, a preview or a PDF file. The entry points first call setUp for paper and margins, then
 * renderReport, where layoutFor fixes the column widths and Renderer paints page after page.
 * Renderer moves a vertical position down the page and breaks to a new one when a row does not
 * fit. While a PrintCapture exists, a global pointer to it redirects printReport and the printer
 * queries.
 */
#include "ui/Report.h"

#include "ui/Application.h"

#include "text/DateTime.h"

#include <QDir>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QScreen>
#include <QStyle>
#include <QTextLayout>

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace ui {
namespace {

// Points to the innermost living PrintCapture, or is null outside one; the pointer does not own
// it.
PrintCapture *gCapture = nullptr;
// Qt's own title is English whatever translation is loaded.
const QString kPreviewTitle = QStringLiteral("Visualizar Impressão");

// The preview's size when it is not maximised: a page of A4 whole at a readable zoom, never more
// than the screen, in the middle of it.
const QSize kPreviewSize(1000, 700);

void placeAtNormalSize(QWidget &preview)
{
    QSize size = kPreviewSize;
    const QScreen *screen = preview.parentWidget() ? preview.parentWidget()->screen()
                                                   : QGuiApplication::primaryScreen();
    if (screen) {
        const QRect room = screen->availableGeometry();
        // Each dimension is limited separately: on a free area of 1280 x 600 the window becomes
        // 1000 x 600.
        size = size.boundedTo(room.size());
        preview.setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size, room));
    } else {
        preview.resize(size);
    }
}

void setUp(QPrinter &printer, const BandedReport &r)
{
    printer.setPageSize(QPageSize(r.pageSize));
    printer.setPageOrientation(r.landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    // The header and footer bands stand in the margins, at their distance from the edge.
    QMarginsF m = r.marginsMm;
    // The printer's margin shrinks to the band's distance, and layoutFor adds the difference back
    // above the body. With a top margin of 20 and a header at 8, the title starts at 8 mm and the
    // header fields no higher than 20 mm. A distance larger than the margin changes nothing.
    if (r.headerMm > 0) m.setTop(std::min(m.top(), r.headerMm));
    if (r.footerMm > 0) m.setBottom(std::min(m.bottom(), r.footerMm));
    printer.setPageMargins(m, QPageLayout::Millimeter);
    if (r.greyShading) printer.setColorMode(QPrinter::GrayScale);
    // Keeps a name given earlier, such as the job name from printReport; the previews set none and
    // get the report's title.
    if (printer.docName().isEmpty()) printer.setDocName(r.title);
}

// Measurements for one report on one printer. They depend on its resolution and fonts, so they
// cannot be reused for another device. The origin is the corner of the printable area, not of the
// paper.
struct Layout {
    double dpmm;           // device pixels per millimetre
    QRectF page;           // the printable area inside the printer's margins
    double bodyTop = 0;    // where the header's fields start: below the page header's band
    double bodyBottom = 0; // where the rows end: above the footer band
    QList<double> widths;  // of the columns, in pixels
    QFont title, label, text;
};

// The lines `text` takes in `width`: wrapped at its words, and inside a word longer than the
// width; explicit line breaks kept.
QStringList wrappedLines(QString text, const QFont &font, double width, QPaintDevice *device)
{
    // QTextLayout breaks at a line separator but not at a newline, hence the replacement. Dropping
    // carriage returns first makes "a\r\nb" two lines. The text is changed before the layout is
    // built, so the line offsets below index the same string.
    text.remove(u'\r');
    text.replace(u'\n', QChar::LineSeparator);
    QTextLayout layout(text, font, device);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(std::max(width, 1.0));
        QString piece = text.mid(line.textStart(), line.textLength());
        // The separator that ended a line and the spaces at a wrap belong to the line's text; left
        // in, they would shift right-aligned and centred cells.
        while (!piece.isEmpty() && (piece.back().isSpace() || piece.back() == QChar::LineSeparator))
            piece.chop(1);
        lines.append(piece);
    }
    layout.endLayout();
    // Callers count on at least one line, even for an empty cell.
    if (lines.isEmpty()) lines.append(QString());
    return lines;
}

Layout layoutFor(const BandedReport &r, QPrinter &printer)
{
    Layout l;
    l.dpmm = printer.resolution() / 25.4;
    const QRect paint = printer.pageLayout().paintRectPixels(printer.resolution());
    l.page = QRectF(0, 0, paint.width(), paint.height());
    const QMarginsF printerMargins = printer.pageLayout().margins(QPageLayout::Millimeter);
    // The part of the report's margin that setUp took away from the printer's margin, zero when no
    // header distance is set.
    l.bodyTop = std::max(0.0, r.marginsMm.top() - printerMargins.top()) * l.dpmm;
    l.title = QFont(QStringLiteral("Arial"), 12, QFont::Bold);
    l.label = QFont(QStringLiteral("Arial"), 8, QFont::Bold);
    l.text = QFont(QStringLiteral("Arial"), 8);
    const QFontMetricsF valueMetrics(l.text, &printer);
    const QFontMetricsF titleMetrics(l.label, &printer);
    // Room for the footer's text line plus 3 mm: endPage draws its rule 1 mm above the text, which
    // leaves 2 mm between the rule and the last row.
    const double footer = valueMetrics.height() + 3 * l.dpmm;
    l.bodyBottom = l.page.bottom()
        - std::max(footer, (r.marginsMm.bottom() - printerMargins.bottom()) * l.dpmm);
    // Matches the 2 mm that cellWidth takes off again, 1 mm on each side of the text. The two must
    // change together.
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

    // The columns that are not whole fall into two groups: those with a width add to the sum asked
    // for, and those without one are counted to share the remainder.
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
    // With 100 mm of room and 120 asked, the scale is 0.83 and a 30 mm column becomes 25. With 80
    // asked and fitToWidth it is 1.25, but only if no column shares the remainder, as that one
    // would fill the page anyway. Both conditions imply a positive sum, so the division is never
    // by zero.
    if (asked > room || (r.fitToWidth && shared == 0 && asked > 0)) scale = room / asked;
    const double left = std::max(0.0, room - asked * scale);
    for (int c = 0; c < r.columns.size(); ++c) {
        const ReportColumn &col = r.columns[c];
        l.widths.append(col.whole ? wholeWidth[c]
                : col.widthMm > 0 ? col.widthMm * l.dpmm * scale
                                  : (shared ? left / shared : 0));
    }

    // A text column gets at least the width of its longest word where the other text columns
    // can spare it, so that words break only when the page has no room for them.
    double need = 0, spare = 0;
    QList<double> longest(r.columns.size(), 0.0);
    for (int c = 0; c < r.columns.size(); ++c) {
        if (r.columns[c].whole) continue;
        double w = 0;
        for (const QString &word : r.columns[c].title.split(u' ', Qt::SkipEmptyParts))
            w = std::max(w, titleMetrics.horizontalAdvance(word));
        for (const QStringList &row : r.rows)
            if (c < row.size())
                for (const QStringView word : QStringView(row[c]).split(u' ', Qt::SkipEmptyParts))
                    w = std::max(w, valueMetrics.horizontalAdvance(word.toString()));
        longest[c] = w + padding + 1;
        if (l.widths[c] < longest[c])
            need += longest[c] - l.widths[c];
        else
            spare += l.widths[c] - longest[c];
    }
    if (need > 0 && spare > 0) {
        // Takes from the roomy columns exactly what the tight ones gain, so the total width stays
        // the same. Widths 10 and 50 with longest words of 20 and 30 give need 10 and spare 20: 10
        // moves, and the result is 20 and 40. If the spare width is too small, each tight column
        // gets the same fraction of what it lacks, and no donor falls below its own longest word.
        const double moved = std::min(need, spare);
        for (int c = 0; c < r.columns.size(); ++c) {
            if (r.columns[c].whole) continue;
            if (l.widths[c] < longest[c])
                l.widths[c] += (longest[c] - l.widths[c]) * moved / need;
            else
                l.widths[c] -= (l.widths[c] - longest[c]) * moved / spare;
        }
    }
    return l;
}

const QColor kTitleShade(0xD0, 0xD0, 0xD0);
const QColor kRowShade(0xEE, 0xEE, 0xEE);

// Paints one report once. It keeps references to the report and the printer, so both must outlive
// it. The member order matters: the line height is measured with a font from the layout, which
// must be initialised before it. The print time is fixed at construction, so all pages show the
// same one.
class Renderer {
public:
    Renderer(const BandedReport &r, QPrinter &printer)
        : r_(r)
        , printer_(printer)
        , l_(layoutFor(r, printer))
        , printedAt_(r.printedAt.isNull() ? QDateTime::currentDateTime() : r.printedAt)
        , lineHeight_(QFontMetricsF(l_.text, &printer).lineSpacing())
    {
    }

    int run()
    {
        if (!p_.begin(&printer_))
            throw std::runtime_error("Não foi possível iniciar a impressão. Verifique se a "
                                     "impressora está ligada e disponível e tente novamente.");
        // The first page is opened before any row is looked at, so a report without rows still
        // prints one page with its headers and footer.
        startPage();
        for (qsizetype i = 0; i < r_.rows.size(); ++i)
            drawRow(r_.rows[i], r_.greyShading && i % 2 == 1);
        endPage();
        p_.end();
        return page_;
    }

private:
    double mm(double v) const { return v * l_.dpmm; }
    double cellWidth(int c) const { return l_.widths[c] - mm(2); }

    // The lines of each cell of a row.
    QList<QStringList> cellLines(const QStringList &row) const
    {
        QList<QStringList> cells;
        for (int c = 0; c < r_.columns.size(); ++c) {
            const QString text = c < row.size() ? row[c] : QString();
            // A whole column's value is not wrapped, since layoutFor made the column as wide as
            // its widest value. A row with fewer cells than columns is filled up with empty text.
            cells.append(r_.columns[c].whole
                    ? QStringList { text }
                    : wrappedLines(text, l_.text, cellWidth(c), &printer_));
        }
        return cells;
    }

    void newPage()
    {
        // The footer has to be painted before the printer advances, because the painter then draws
        // on the new page.
        endPage();
        printer_.newPage();
        startPage();
    }

    void startPage()
    {
        ++page_;
        y_ = 0;
        p_.setFont(l_.title);
        const double th = QFontMetricsF(l_.title, &printer_).height();
        p_.drawText(
            QRectF(0, y_, l_.page.width(), th), Qt::AlignHCenter | Qt::AlignVCenter, r_.title);
        // The header fields begin at the reserved position, or lower if the title needs more
        // height.
        y_ = std::max(y_ + th + mm(2), l_.bodyTop);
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
        if (!r_.headerFields.isEmpty()) y_ += mm(2);
        // Titles wrap as the cells do, on the columns' bottom line.
        const double titleLine = QFontMetricsF(l_.label, &printer_).lineSpacing();
        QList<QStringList> titles;
        qsizetype lines = 1;
        for (int c = 0; c < r_.columns.size(); ++c) {
            titles.append(wrappedLines(r_.columns[c].title, l_.label, cellWidth(c), &printer_));
            lines = std::max(lines, titles.last().size());
        }
        const double band = lines * titleLine + mm(1);
        if (r_.greyShading) p_.fillRect(QRectF(0, y_, l_.page.width(), band), kTitleShade);
        p_.setFont(l_.label);
        double x = 0;
        for (int c = 0; c < r_.columns.size(); ++c) {
            // Shorter titles are pushed down to the last line: with three lines in the band, a
            // one-line title is drawn at index 2.
            const qsizetype first = lines - titles[c].size();
            for (qsizetype i = 0; i < titles[c].size(); ++i)
                p_.drawText(QRectF(x + mm(1), y_ + mm(0.5) + (first + i) * titleLine, cellWidth(c),
                                titleLine),
                    r_.columns[c].align | Qt::AlignTop, titles[c][i]);
            x += l_.widths[c];
        }
        y_ += band;
        p_.drawLine(QPointF(0, y_), QPointF(l_.page.width(), y_));
        y_ += mm(1);
        // Where this page's rows start, unlike the layout's bodyTop, which is where the header
        // fields start. It is copied from the current position, so drawRow can tell an empty page
        // by comparing the two.
        bodyTop_ = y_;
    }

    // Draws a row from the current line down; a row that does not fit what is left of the page
    // starts on the next one, and one taller than a page goes on over the following pages.
    void drawRow(const QStringList &row, bool shaded)
    {
        const QList<QStringList> cells = cellLines(row);
        qsizetype height = 1;
        for (const QStringList &lines : cells)
            height = std::max(height, lines.size());
        const double pad = mm(0.8);
        const auto fitting = [&](double from) {
            return qsizetype(std::max(0.0, (l_.bodyBottom - from - pad) / lineHeight_));
        };
        // The number of lines an empty page holds, at least one even when the headers leave no
        // room.
        const qsizetype perPage = std::max<qsizetype>(1, fitting(bodyTop_));
        qsizetype done = 0;
        while (done < height) {
            const qsizetype left = height - done;
            const qsizetype room = fitting(y_);
            const bool pageHasRows = y_ > bodyTop_;
            // A row moves on if the rest of it, or a full page's worth when it is longer, does not
            // fit here. With 50 lines per page and 2 free, a 3-line row goes to the next page; a
            // 120-line row starts on a fresh page and takes 50, 50 and 20. On an empty page the
            // test is skipped, otherwise the loop would open pages forever.
            if (pageHasRows && (room < std::min(left, perPage))) {
                newPage();
                continue;
            }
            // At least one line is taken even without room, so each pass makes progress.
            const qsizetype take = std::clamp<qsizetype>(room, 1, left);
            const double h = take * lineHeight_ + pad;
            if (shaded) p_.fillRect(QRectF(0, y_, l_.page.width(), h), kRowShade);
            // Set for every piece, because startPage leaves the bold title font on the painter.
            p_.setFont(l_.text);
            double x = 0;
            for (int c = 0; c < r_.columns.size(); ++c) {
                const QStringList &lines = cells[c];
                // Cells with fewer lines than the row simply run out: once the start passes their
                // last line, nothing is drawn for them.
                for (qsizetype i = done; i < std::min(done + take, lines.size()); ++i)
                    p_.drawText(QRectF(x + mm(1), y_ + (i - done) * lineHeight_,
                                    l_.widths[c] - mm(2), lineHeight_),
                        r_.columns[c].align | Qt::AlignTop | Qt::TextDontClip, lines[i]);
                x += l_.widths[c];
            }
            y_ += h;
            done += take;
            if (done < height) newPage();
        }
    }

    void endPage()
    {
        // Placed from the bottom of the page, independent of how far the rows reached. The three
        // texts share one rectangle and are separated only by their alignment.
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
    double lineHeight_;
    QPainter p_;
    int page_ = 0;
    double y_ = 0;
    double bodyTop_ = 0;
};

} // namespace

void placePreview(QWidget &preview)
{
    // A normal size of its own first, as the file dialogs have: a window manager that cannot
    // maximise (twm) keeps it, where Qt's own size was a strip at a zoom of a few per cent.
    placeAtNormalSize(preview);
    preview.setWindowState(Qt::WindowMaximized);
}

int renderReport(const BandedReport &report, QPrinter &printer)
{
    // A new Renderer for each call restarts the page count at 1 and measures for the printer
    // passed in. The previews rely on this, since they render again each time the dialog asks for
    // its pages.
    return Renderer(report, printer).run();
}

void printReport(const BandedReport &report, const QString &jobName)
{
    ensureApplication();
    QPrinter printer(QPrinter::HighResolution);
    // Must come before setUp, which fills in the report's title only when the name is still empty.
    printer.setDocName(jobName);
    // A capture bypasses the check for installed printers, so this path works on a machine that
    // has none.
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
    // Declared before the dialog, which holds a pointer to it, so that it is destroyed after the
    // dialog.
    QPrinter printer(QPrinter::HighResolution);
    setUp(printer, report);
    QPrintPreviewDialog preview(&printer, parent);
    preview.setWindowTitle(kPreviewTitle);
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview,
        [&report](QPrinter *p) { guard(nullptr, [&] { renderReport(report, *p); }); });
    placePreview(preview);
    preview.exec();
}

void previewReportModeless(const BandedReport &report, QWidget *parent, const QString &name)
{
    ensureApplication();
    // This function returns while the dialog is open, so the printer cannot be a local object. The
    // dialog keeps only a raw pointer; the handler below holds the shared one, together with a
    // copy of the report, and both are released when the dialog's connections go.
    auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
    setUp(*printer, report);
    auto *preview = new QPrintPreviewDialog(printer.get(), parent);
    preview->setWindowTitle(kPreviewTitle);
    preview->setObjectName(name);
    preview->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(preview, &QPrintPreviewDialog::paintRequested, preview,
        [report, printer](QPrinter *p) { guard(nullptr, [&] { renderReport(report, *p); }); });
    placePreview(*preview);
    preview->show();
}

QStringList installedPrinters()
{
    if (gCapture) return gCapture->printers;
    return QPrinterInfo::availablePrinterNames();
}

QString defaultPrinter()
{
    // An empty printer list yields an empty name here.
    if (gCapture) return gCapture->printers.value(0);
    return QPrinterInfo::defaultPrinterName();
}

PrintCapture::PrintCapture(const QString &folder, const QStringList &printers)
    : printers(printers)
    , folder_(folder)
    , previous_(gCapture)
{
    // Captures nest: a new one takes over and its destructor restores the one before. They must
    // therefore be destroyed in reverse order of creation, or the global pointer would be left on
    // a dead object.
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
    // Numbers follow the jobs already recorded, so the first is job-1.pdf; the name is formed
    // before the job is added. Only the record is made here, and writing the file is left to the
    // caller.
    const QString file = QDir(folder_).filePath(QStringLiteral("job-%1.pdf").arg(jobs.size() + 1));
    jobs.push_back({ printer, file, copies });
    return file;
}

} // namespace ui
