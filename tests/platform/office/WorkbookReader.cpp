/*
 * Runs the Python script on the file in a child process and unpacks the JSON it prints into a
 * Workbook.
 */
#include "tests/platform/office/WorkbookReader.h"

#include <QJsonDocument>
#include <QProcess>

namespace testsupport {

Workbook readWorkbook(const QString &path)
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), { QStringLiteral(VK_READ_WORKBOOK_SCRIPT), path });
    Workbook wb;
    if (!p.waitForFinished(120'000) || p.exitCode() != 0) {
        wb.error = QString::fromUtf8(p.readAllStandardError());
        // ok() goes by an empty error, so a reader that failed silently still needs a text here.
        if (wb.error.isEmpty()) wb.error = QStringLiteral("reader did not finish");
        return wb;
    }
    const QJsonObject o = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
    wb.sheet = o.value(u"sheet").toString();
    wb.cells = o.value(u"cells").toArray();
    wb.formats = o.value(u"formats").toArray();
    wb.bold = o.value(u"bold").toArray();
    wb.widths = o.value(u"widths").toArray();
    return wb;
}

} // namespace testsupport
