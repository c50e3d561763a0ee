#pragma once
// Printing of a simple banded report: on every page a header band (title, label/value pairs,
// column titles), detail rows whose memo columns wrap and stretch the row, and a footer band
// (a text, the print date and time, the page number). Printing goes to the default printer at
// once, to a preview window, or, in tests, to PDF files (PrintCapture).

#include <QDateTime>
#include <QList>
#include <QMarginsF>
#include <QPageSize>
#include <QString>
#include <QStringList>

#include <utility>

class QPrinter;
class QWidget;

namespace ui {

struct ReportColumn {
    QString title {};
    double widthMm = 0; // 0: shares what the other columns leave
    Qt::Alignment align = Qt::AlignLeft;
    bool memo = false; // wraps over as many lines as the text needs
};

struct BandedReport {
    QString title;
    QList<std::pair<QString, QString>> headerFields; // "Empresa:", value
    QList<ReportColumn> columns;
    QList<QStringList> rows;
    QString footerText;
    QString printedAtLabel = QStringLiteral("Emissão:");
    QString pageLabel = QStringLiteral("Pag.:");
    QDateTime printedAt; // null: the moment of printing
    QPageSize::PageSizeId pageSize = QPageSize::A4;
    bool landscape = false;
    QMarginsF marginsMm { 6.35, 6.35, 6.35, 19.05 };
};

// Lays the report out on a printer that is already set up (page size, margins, output).
// Returns the number of pages.
int renderReport(const BandedReport &report, QPrinter &printer);

// Prints at once, without preview. Raises when the machine has no printer (outside a capture).
void printReport(const BandedReport &report, const QString &jobName);
// Shows the report in a modal print preview from which the user may print.
void previewReport(const BandedReport &report, QWidget *parent);

// While one exists, printReport writes each job as a PDF file into `folder` instead of printing.
class PrintCapture {
public:
    explicit PrintCapture(const QString &folder);
    ~PrintCapture();
    PrintCapture(const PrintCapture &) = delete;
    PrintCapture &operator=(const PrintCapture &) = delete;

    QStringList files; // one PDF per job, in order
    QString nextFile();

private:
    QString folder_;
    PrintCapture *previous_;
};

} // namespace ui
