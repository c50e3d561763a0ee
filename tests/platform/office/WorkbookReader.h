#pragma once
// Reads a workbook back with an independent reader (xlrd for XLS, openpyxl for XLSX, through
// Debian's python3) so tests compare what a spreadsheet program would see.

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

namespace testsupport {

struct Workbook {
    QString sheet;
    QJsonArray cells;   // rows of cells: null, number, text or {"date": iso}
    QJsonArray formats; // number format code per cell
    QJsonArray bold;    // bold font per cell
    QJsonArray widths;  // of the columns, in characters as the file stores them
    QString error;      // the reader's stderr when it failed
    bool ok() const { return error.isEmpty(); }
};

Workbook readWorkbook(const QString &path);

} // namespace testsupport
