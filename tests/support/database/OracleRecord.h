#pragma once
// The record of the statements' Oracle texts that this test program's processes wrote
// (db/OracleText.h), read as the suite's check reads it.

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

namespace testdb {

struct RecordedText {
    QString text;
    QString from; // the source file that set or built the text
    int line = 0; // for a built text, the line that built it
    bool built = false;
    QMap<QString, QString> binds; // each marker's kind of value ("text", "empty text", ...)
};

struct Record {
    QList<RecordedText> lines;
    QStringList damaged; // lines that are no whole record
    QStringList texts() const;
};

// The record's folder (VK_ORACLE_SQL_DIR): empty where nothing records (ctest sets it).
QString recordFolder();
// The record of this program's processes only (another program may be writing its own now), or
// of its file `onlyFile` of the folder.
Record recordOfThisProgram(const QString &onlyFile = {});
// This process's own file of the record.
QString recordFileOfThisProcess();

} // namespace testdb
