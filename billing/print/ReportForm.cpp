/*
 * Lays a form's bands out on pages and paints them, through the same code, onto a picture, a PDF
 * file, a printer or a preview. prepare() walks the enabled bands and records in m_pages where
 * each one lands; paintPage() then draws the controls of those bands. All positions are in design
 * pixels, and a single scale factor turns them into device units. writePdf, print and preview call
 * prepare() themselves, but whoever calls paintPage() or pagePicture() directly must have called
 * it before.
 */
#include "billing/print/ReportForm.h"

#include "net/FileFailure.h"
#include "ui/Application.h"
#include "ui/Dialogs.h"
#include "ui/Report.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QToolBar>

#include <cerrno>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace billing {
namespace {

constexpr double kMmPerInch = 25.4;

// Converts to design pixels: 25.4 mm give exactly kDesignDpi of them.
double mmToPixels(double mm)
{
    return mm * kDesignDpi / kMmPerInch;
}

QFont fontOf(const ReportForm &form, const Control &c, double scale)
{
    QFont f(form.fontFamily);
    // The size is set in pixels because the scale already allows for the device's resolution; a
    // point size would be scaled by it again. Qt needs a size above 0, hence the minimum of 1. A 9
    // px font at scale 6.25 gives 56.25, rounded to 56.
    f.setPixelSize(std::max(1, qRound(c.fontPx * scale)));
    f.setBold(c.bold);
    return f;
}

void paintControl(
    const ReportForm &form, const Control &c, QPointF origin, QPainter &p, double scale)
{
    // Band origin and control position are added first and scaled afterwards: an origin of (10,
    // 20) and a control at (5, 5) land at (30, 50) for scale 2.
    const QRectF r((origin + c.rect.topLeft()) * scale, c.rect.size() * scale);
    switch (c.kind) {
    case ControlKind::Label:
    case ControlKind::Memo: {
        const QString text = c.kind == ControlKind::Label ? c.caption : c.lines.join(u'\n');
        if (text.isEmpty() && !c.opaque) return;
        const QFont font = fontOf(form, c, scale);
        int flags = int(c.alignment);
        // An alignment without a vertical part counts as top.
        if (!(flags & Qt::AlignVertical_Mask)) flags |= Qt::AlignTop;
        if (c.wordWrap || c.kind == ControlKind::Memo) flags |= Qt::TextWordWrap;
        // Clip, font and pen are undone by restore() so they do not reach the next control. The
        // early returns stand before save(), which keeps the two paired.
        p.save();
        p.setClipRect(r); // text never leaves its box
        p.setFont(font);
        if (c.opaque) {
            // Only the text's own extent is covered, as an auto-sized label would be, so a
            // picture behind the label still shows around it.
            const QRectF used = QFontMetricsF(font, p.device()).boundingRect(r, flags, text);
            p.fillRect(used.intersected(r), c.color);
        }
        p.setPen(c.fontColor);
        p.drawText(r, flags, text);
        p.restore();
        break;
    }
    case ControlKind::Image:
        if (c.picture.isNull()) return;
        p.save();
        p.setClipRect(r);
        // Without smoothing, enlarged pictures keep hard edges instead of blended ones.
        p.setRenderHint(QPainter::SmoothPixmapTransform, false);
        // An unstretched picture counts one picture pixel as one design pixel: 100 pixels take 200
        // device units at scale 2, and whatever exceeds the box is clipped.
        if (c.stretch)
            p.drawImage(r, c.picture);
        else
            p.drawImage(QRectF(r.topLeft(), QSizeF(c.picture.size()) * scale), c.picture);
        p.restore();
        break;
    case ControlKind::HLine:
    case ControlKind::VLine:
    case ControlKind::DottedLine: {
        QPen pen(Qt::black, scale * (c.kind == ControlKind::DottedLine ? 1.0 : 0.9));
        // A flat cap ends the line exactly at the box's edge; a square one would add half the
        // pen's width at each end.
        pen.setCapStyle(Qt::FlatCap);
        if (c.kind == ControlKind::DottedLine) pen.setStyle(Qt::DotLine);
        p.save();
        p.setPen(pen);
        if (c.kind == ControlKind::VLine)
            p.drawLine(r.topLeft(), r.bottomLeft());
        else
            p.drawLine(r.topLeft(), r.topRight());
        p.restore();
        break;
    }
    }
}

// Calls next only between pages, because beginning the painter already opens the first one: three
// pages need two calls.
void renderPages(ReportForm &form, QPainter &p, double scale, const std::function<void()> &next)
{
    const auto &pages = form.pages();
    for (int i = 0; i < int(pages.size()); ++i) {
        if (i > 0) next();
        form.paintPage(i, p, scale);
    }
}

void setUpPrinter(QPrinter &printer, const ReportForm &form)
{
    printer.setPageSize(form.pageSize);
    printer.setPageOrientation(QPageLayout::Portrait);
    printer.setFullPage(true); // the form places itself from the paper's edge
    printer.setCopyCount(form.copies);
    printer.setDocName(form.reportTitle);
}

void renderOn(ReportForm &form, QPrinter &printer)
{
    QPainter p;
    if (!p.begin(&printer))
        throw std::runtime_error(
            "Não foi possível iniciar a impressão. Verifique se a impressora está "
            "ligada e disponível e tente novamente.");
    // The scale is the printer's resolution over the design's, so a printer with four times
    // kDesignDpi paints at 4.
    renderPages(form, p, printer.resolution() / kDesignDpi, [&] { printer.newPage(); });
    p.end();
}

} // namespace

ReportForm::ReportForm() = default;
ReportForm::~ReportForm() = default;

// Bands print in the order they are added. Each has its own allocation, so the returned reference
// stays valid as the list grows, which the band pointers kept in controls and pages rely on.
Band &ReportForm::addBand(const QString &name, BandKind kind, double height)
{
    auto b = std::make_unique<Band>();
    b->name = name;
    b->kind = kind;
    b->height = height;
    m_bands.push_back(std::move(b));
    return *m_bands.back();
}

Band &ReportForm::band(const QString &name)
{
    for (auto &b : m_bands)
        if (b->name == name) return *b;
    throw std::logic_error(QString(u"O formulário não tem a banda "_s + name).toStdString());
}

Control &ReportForm::add(Control c)
{
    // Names must be unique, but unnamed controls may repeat; those cannot be found by name later.
    if (!c.name.isEmpty() && has(c.name))
        throw std::logic_error(
            QString(u"Controle repetido no formulário: "_s + c.name).toStdString());
    c.designPicture = c.picture;
    m_controls.push_back(std::move(c));
    Control &added = m_controls.back();
    // The index keeps the address of the stored control, so m_controls must not move its elements
    // when it grows.
    if (!added.name.isEmpty()) m_byName.emplace(added.name, &added);
    return added;
}

Control &ReportForm::operator[](const QString &name)
{
    const auto it = m_byName.find(name);
    if (it == m_byName.end())
        throw std::logic_error(QString(u"O formulário não tem o controle "_s + name).toStdString());
    return *it->second;
}

const Control &ReportForm::operator[](const QString &name) const
{
    return const_cast<ReportForm &>(*this)[name];
}

QSizeF ReportForm::paperPixels() const
{
    const QSizeF mm = pageSize.size(QPageSize::Millimeter);
    return { mmToPixels(mm.width()), mmToPixels(mm.height()) };
}

const std::vector<PreparedPage> &ReportForm::prepare()
{
    m_pages.clear();
    const double top = mmToPixels(marginTopMm);
    const double bottom = paperPixels().height() - mmToPixels(marginBottomMm);
    const double left = mmToPixels(marginLeftMm);
    PreparedPage page;
    double y = top;
    for (auto &b : m_bands) {
        if (!b->enabled) continue;
        bool printBand = true;
        // The callback can drop the band by clearing printBand. It runs before the height is read,
        // so a height set there counts for the page break.
        if (b->beforePrint) b->beforePrint(*b, printBand);
        if (!printBand) continue;
        // A band that does not fit starts a new page, unless the page is still empty: one taller
        // than the paper is placed anyway and leaves no blank page before it. With 1000 pixels
        // available, bands of 600, 300 and 200 put the third on page two, as 900 + 200 exceeds
        // 1000.
        if (y + b->height > bottom && !page.bands.empty()) {
            m_pages.push_back(std::move(page));
            page = {};
            y = top;
        }
        page.bands.emplace_back(b.get(), QPointF(left, y));
        y += b->height;
    }
    // The form prints even without any band: one empty page.
    m_pages.push_back(std::move(page));
    return m_pages;
}

// Visibility is read while painting, so a control hidden after prepare() disappears, but band
// positions stay as prepared. An index outside the prepared pages raises out_of_range.
void ReportForm::paintPage(int index, QPainter &p, double scale) const
{
    const PreparedPage &page = m_pages.at(size_t(index));
    std::vector<const Control *> order;
    for (const auto &[band, origin] : page.bands) {
        order.clear();
        for (const Control &c : m_controls)
            if (c.band == band && c.visible && c.enabled) order.push_back(&c);
        // Lower z is painted first and ends up underneath; the stable sort keeps controls of equal
        // z in the order they were added.
        std::stable_sort(order.begin(), order.end(),
            [](const Control *a, const Control *b) { return a->z < b->z; });
        for (const Control *c : order)
            paintControl(*this, *c, origin, p, scale);
    }
}

QImage ReportForm::pagePicture(int index) const
{
    const QSize size = paperPixels().toSize();
    QImage img(size, QImage::Format_RGB32);
    // A new QImage has undefined contents, so the paper must be painted white first.
    img.fill(Qt::white);
    img.setDotsPerMeterX(qRound(kDesignDpi / kMmPerInch * 1000));
    img.setDotsPerMeterY(img.dotsPerMeterX());
    QPainter p(&img);
    p.setRenderHint(QPainter::TextAntialiasing);
    paintPage(index, p, 1.0);
    return img;
}

void writePdf(ReportForm &form, const QString &file)
{
    ui::ensureApplication();
    form.prepare();
    QPdfWriter writer(file);
    writer.setPageSize(form.pageSize);
    // Without margins the origin is the paper's edge, as setFullPage gives on a printer; the
    // form's own margins are already in the band positions.
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    constexpr int kResolution = 600;
    writer.setResolution(kResolution);
    writer.setTitle(form.reportTitle);
    writer.setCreator(u"R40718_KP63925"_s);
    QPainter p;
    if (!p.begin(&writer))
        throw std::runtime_error(
            net::fileFailure(net::FileAction::Write, file, errno).toStdString());
    renderPages(form, p, kResolution / kDesignDpi, [&] { writer.newPage(); });
    p.end();
}

void print(ReportForm &form)
{
    ui::ensureApplication();
    const QString name = form.printerName.isEmpty() ? ui::defaultPrinter() : form.printerName;
    if (name.isEmpty()) throw std::runtime_error("Nenhuma impressora instalada.");
    form.prepare();
    QPrinter printer(QPrinter::HighResolution);
    // The target is chosen before setUpPrinter, so page size and copies are applied to the printer
    // that will be used.
    if (ui::PrintCapture *capture = ui::PrintCapture::current()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(capture->addJob(name, form.copies));
    } else {
        printer.setPrinterName(name);
    }
    setUpPrinter(printer, form);
    renderOn(form, printer);
}

void preview(ReportForm &form)
{
    ui::ensureApplication();
    form.prepare();
    QPrinter printer(QPrinter::HighResolution);
    const QString name = form.printerName.isEmpty() ? ui::defaultPrinter() : form.printerName;
    if (!name.isEmpty() && !ui::PrintCapture::current()) printer.setPrinterName(name);
    setUpPrinter(printer, form);
    QPrintPreviewDialog dialog(&printer);
    dialog.setWindowTitle(form.reportTitle);
    // The dialog may ask for the pages more than once, and each request repaints those already
    // prepared. renderOn can throw, and Qt does not support exceptions leaving a slot, so the call
    // goes through ui::guard.
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
        [&form](QPrinter *p) { ui::guard(nullptr, [&] { renderOn(form, *p); }); });
    if (auto *view = dialog.findChild<QPrintPreviewWidget *>())
        view->setZoomMode(QPrintPreviewWidget::FitInView);
    // Saving proposes a PDF file.
    if (auto *bar = dialog.findChild<QToolBar *>()) {
        QAction *save = bar->addAction(u"Salvar PDF"_s);
        save->setObjectName(u"actSalvarPDF"_s);
        ui::on(save, &QAction::triggered, &dialog, [&form] {
            const QString file
                = ui::Dialogs::saveFileName(u"Salvar"_s, u"Arquivo PDF (*.pdf)|*.pdf"_s, u"pdf"_s);
            // An empty name means no file was chosen. Writing calls prepare() again, so the
            // beforePrint callbacks must bear being run repeatedly on the same form.
            if (!file.isEmpty()) writePdf(form, file);
        });
    }
    ui::placePreview(dialog);
    dialog.exec();
}

} // namespace billing
