#pragma once
// A small banded report form for the printed slips: one A4 page layout made of bands (title,
// sub-details, summary) that carry named controls (labels, memos, images, rules) placed on the
// 96-per-inch design grid. A filler changes the controls by name; the form then lays its enabled
// bands out into pages, which can be painted on any device (PDF writer, printer, picture,
// preview). The form owns its bands and controls; the prepared pages live as long as the form.
//
// Everything here runs on the user-interface thread and needs the library's Qt application
// (ui::ensureApplication).

#include <QColor>
#include <QImage>
#include <QPageSize>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class QPainter;
class QPaintDevice;

namespace billing {

enum class ControlKind { Label, Memo, Image, HLine, VLine, DottedLine };

// Design-grid pixels (96 per inch) and printer points.
constexpr double kDesignDpi = 96.0;
inline double pointsToPixels(double pt)
{
    return pt * kDesignDpi / 72.0;
}

struct Band;

struct Control {
    QString name; // empty for fixed captions and rules
    ControlKind kind = ControlKind::Label;
    Band *band = nullptr;
    QRectF rect; // relative to the band's top-left corner
    // Labels and memos
    QString caption;   // a label's text
    QStringList lines; // a memo's lines
    double fontPx = 13;
    bool bold = false;
    Qt::Alignment alignment = Qt::AlignLeft;
    bool wordWrap = false;
    bool opaque = false; // paints a background of `color` under its text
    QColor color = Qt::white;
    QColor fontColor = Qt::black;
    // Images
    QImage picture;
    QImage designPicture; // what the form was laid out with; putBack() restores it
    bool stretch = false;
    // Every control
    bool visible = true;
    bool enabled = true;
    int z = 0; // painting order: higher is in front

    void setFontPt(double pt) { fontPx = pointsToPixels(pt); }
    void putBack() { picture = designPicture; }
};

enum class BandKind { Title, SubDetail, Summary };

struct Band {
    QString name;
    BandKind kind = BandKind::SubDetail;
    double height = 0;
    bool enabled = true; // a disabled band takes no room
    // Runs before the band is laid out on a page; clearing the flag leaves the band out.
    std::function<void(Band &, bool &printBand)> beforePrint;
};

// One laid-out page: the bands placed on it, with their top-left corners on the paper.
struct PreparedPage {
    std::vector<std::pair<const Band *, QPointF>> bands;
};

class ReportForm {
public:
    ReportForm();
    virtual ~ReportForm();
    ReportForm(const ReportForm &) = delete;
    ReportForm &operator=(const ReportForm &) = delete;

    // Page set-up, in millimetres.
    QPageSize pageSize { QPageSize::A4 };
    double marginTopMm = 5, marginLeftMm = 10, marginRightMm = 10, marginBottomMm = 0;
    QString fontFamily = QStringLiteral("Arial");
    QString reportTitle; // the print job's and the PDF's title
    QString printerName; // empty: the machine's default printer
    int copies = 1;

    Band &addBand(const QString &name, BandKind kind, double height);
    Band &band(const QString &name);
    // The controls are kept in creation order; a name given twice is a layout fault and raises.
    Control &add(Control c);
    // The control of that name; raises std::logic_error when the form has none.
    Control &operator[](const QString &name);
    const Control &operator[](const QString &name) const;
    bool has(const QString &name) const { return m_byName.count(name) != 0; }
    const std::deque<Control> &controls() const { return m_controls; }
    const std::vector<std::unique_ptr<Band>> &bands() const { return m_bands; }

    void bringToFront(Control &c) { c.z = ++m_topZ; }
    void sendToBack(Control &c) { c.z = --m_bottomZ; }

    // Lays the enabled bands out top to bottom; a band that does not fit below the previous one
    // starts a new page. Runs the bands' before-print handlers. Replaces earlier pages.
    const std::vector<PreparedPage> &prepare();
    const std::vector<PreparedPage> &pages() const { return m_pages; }
    void releasePages() { m_pages.clear(); }

    QSizeF paperPixels() const; // the paper in design pixels
    // Paints a prepared page with the paper's top-left corner at the device's origin, `scale`
    // device pixels to the design pixel.
    void paintPage(int index, QPainter &p, double scale) const;
    // The page at the design resolution (794 x 1123 for A4), white paper.
    QImage pagePicture(int index) const;

private:
    std::vector<std::unique_ptr<Band>> m_bands;
    std::deque<Control> m_controls; // stable addresses
    std::map<QString, Control *> m_byName;
    std::vector<PreparedPage> m_pages;
    int m_topZ = 0, m_bottomZ = 0;
};

// Output of a prepared form. Each prepares the pages first.
// One A4 page per prepared page, written to `file` (replaced when it exists). Raises
// std::runtime_error when the file cannot be written.
void writePdf(ReportForm &form, const QString &file);
// Prints on the form's printer (empty: the default one). Raises std::runtime_error when the
// machine has no printer. The printers and, in tests, the capture of print jobs are
// ui::installedPrinters and ui::PrintCapture.
void print(ReportForm &form);
// Modal preview, zoomed to fit the page, from which the user may print or save a PDF.
void preview(ReportForm &form);

} // namespace billing
