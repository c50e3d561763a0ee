#pragma once
// Printing of a simple banded report: on every page a header band (title, label/value pairs,
// column titles), detail rows, and a footer band (a text, the print date and time, the page
// number). Every cell's text is printed whole: it wraps within its column (at its words, inside
// a word too long for the column) and the row grows; a row taller than a page goes on over the
// next. Printing goes to the default printer at once, to a preview window, or, in tests, to PDF
// files (PrintCapture).

#include <QDateTime>
#include <QList>
#include <QMarginsF>
#include <QPageSize>
#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

class QPrinter;
class QWidget;

namespace ui {

struct ReportColumn {
    QString title {};
    double widthMm = 0; // 0: shares what the other columns leave
    Qt::Alignment align = Qt::AlignLeft;
    // Dates and numbers: on one line as wide as their widest value, whatever width is asked.
    bool whole = false;
};

struct BandedReport {
    QString title; // also the document's name, which the print dialog proposes as the file name
    QList<std::pair<QString, QString>> headerFields; // "Empresa:", value
    QList<ReportColumn> columns;
    QList<QStringList> rows;
    QString footerText;
    QString printedAtLabel = QStringLiteral("Emissão:");
    QString pageLabel = QStringLiteral("Pag.:");
    QDateTime printedAt; // null: the moment of printing
    QPageSize::PageSizeId pageSize = QPageSize::A4;
    bool landscape = false;
    // The columns fill the printable width: whole columns keep their own width, the others share
    // the rest in proportion to the widths asked.
    bool fitToWidth = false;
    QMarginsF marginsMm { 6.35, 6.35, 6.35, 19.05 };
    // Distance of the page header (the title) and of the page footer from the paper's edge,
    // inside the top and bottom margins; 0: both bands stand inside the margins.
    double headerMm = 0;
    double footerMm = 0;
    // The column titles on a grey band and every other row shaded, all in shades of grey.
    bool greyShading = false;
};

// Lays the report out on a printer that is already set up (page size, margins, output).
// Returns the number of pages.
int renderReport(const BandedReport &report, QPrinter &printer);

// Prints at once, without preview. Raises when the machine has no printer (outside a capture).
void printReport(const BandedReport &report, const QString &jobName);
// Shows the report in a modal print preview from which the user may print.
void previewReport(const BandedReport &report, QWidget *parent);

// Gives a print preview its normal size (1000x700, never more than the screen, in its middle) and
// then maximises it: a window manager that cannot maximise keeps the normal size, where Qt's own
// was a strip at a zoom of a few per cent. Every preview of the library is placed so.
void placePreview(QWidget &preview);

// Shows the report in a print preview that is not modal, maximised, owned by `parent` and
// named `name`; it keeps its own copy of the report and frees itself when closed.
void previewReportModeless(const BandedReport &report, QWidget *parent, const QString &name);

// The machine's printers by name, and its default one (empty when there is none).
QStringList installedPrinters();
QString defaultPrinter();

// For tests: while one exists, every print job (of a report or of any other printout) is
// written as a PDF file into `folder` instead of reaching a printer, and the machine's printers
// are `printers` (the first is the default).
class PrintCapture {
public:
    explicit PrintCapture(const QString &folder, const QStringList &printers = {});
    ~PrintCapture();
    PrintCapture(const PrintCapture &) = delete;
    PrintCapture &operator=(const PrintCapture &) = delete;

    struct Job {
        QString printer;
        QString file;
        int copies;
    };
    std::vector<Job> jobs; // in order
    const QStringList printers;

    // The capture in force, or nullptr.
    static PrintCapture *current();
    // Records a job and returns the PDF file it is to be written to.
    QString addJob(const QString &printer, int copies);

private:
    QString folder_;
    PrintCapture *previous_;
};

} // namespace ui
