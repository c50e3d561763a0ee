#pragma once
// A sheet of values as a grid exports it, and the two writers that turn it into a workbook file:
// XLSX (Office Open XML, through libxlsxwriter) and XLS (BIFF8 inside an OLE2 compound file,
// written here). Both write the header row (in bold unless the sheet says otherwise), then one
// row per record.

#include <QList>
#include <QString>
#include <QVariant>

#include <stdexcept>

namespace office {

// Raised when a workbook cannot be written (folder missing, file locked, disk full, too many rows
// for the format); what() is the user message. Nothing is left half-written under the target name
// when the XLS writer fails; libxlsxwriter writes in place.
class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct Column {
    QString caption {};
    // Excel number format of the column's numbers and dates ("#,##0.00", "dd/mm/yyyy"); empty for
    // the general format.
    QString numberFormat {};
    enum class Align { General, Left, Center, Right } align = Align::General;
    double width = 0; // in characters; 0 lets the writer choose from the contents
};

// A cell is a QVariant: null or invalid for an empty cell, a number type for a number, QDate or
// QDateTime for a date (stored as the spreadsheet's day serial), anything else as its text.
struct Sheet {
    QString name = QStringLiteral("Sheet1");
    QList<Column> columns;
    QList<QVariantList> rows; // one value per column; shorter rows leave cells empty
    bool boldHeader = true;   // false: the header row in the normal font
};

void writeXlsx(const QString &path, const Sheet &sheet);
void writeXls(const QString &path, const Sheet &sheet);

// Limits of the XLS format.
constexpr int kXlsMaxRows = 65536; // header row included
constexpr int kXlsMaxColumns = 256;

} // namespace office
