/*
 * Reads back the JSON lines in which this test program's processes recorded the statements' Oracle
 * texts. The program's name, the folder from the environment and the process id give the file
 * names; the reader picks files by that name and turns a line into a RecordedText or an entry in
 * damaged. Without a folder the result is an empty Record.
 */
#include "tests/support/database/OracleRecord.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace testdb {

namespace {

// As the record names this program's files (ctest names them after the test).
QString programName()
{
    const QString test = qEnvironmentVariable("VK_ORACLE_SQL_PROGRAM");
    return !test.isEmpty() ? test
                           : QFileInfo(QFileInfo(u"/proc/self/exe"_s).symLinkTarget()).fileName();
}

} // namespace

QStringList Record::texts() const
{
    QStringList out;
    for (const RecordedText &l : lines)
        out << l.text;
    return out;
}

QString recordFolder()
{
    return qEnvironmentVariable("VK_ORACLE_SQL_DIR");
}

QString recordFileOfThisProcess()
{
    return u"%1.%2.jsonl"_s.arg(programName()).arg(getpid());
}

Record recordOfThisProgram(const QString &onlyFile)
{
    Record out;
    const QString folder = recordFolder();
    if (folder.isEmpty()) return out;
    // Escaping keeps a dot in the program's name literal, and the optional number is the process
    // id: for a program abc, abc.jsonl and abc.412.jsonl match and abcd.412.jsonl does not. An
    // onlyFile of another program is skipped by the same test.
    const QRegularExpression ours(
        u"^"_s + QRegularExpression::escape(programName()) + u"(\\.\\d+)?\\.jsonl$"_s);
    const QStringList files
        = onlyFile.isEmpty() ? QDir(folder).entryList(QDir::Files) : QStringList { onlyFile };
    for (const QString &name : files) {
        if (!ours.match(name).hasMatch()) continue;
        QFile file(QDir(folder).filePath(name));
        if (!file.open(QIODevice::ReadOnly)) continue;
        const QByteArray data = file.readAll();
        // The unfinished tail is still parsed below, so it can also add a text or a second damaged
        // entry.
        if (!data.isEmpty() && !data.endsWith('\n'))
            out.damaged << name + u": its last line has no end"_s;
        for (const QByteArray &line : data.split('\n')) {
            if (line.isEmpty()) continue;
            QJsonParseError error;
            const QJsonObject json = QJsonDocument::fromJson(line, &error).object();
            if (error.error != QJsonParseError::NoError || !json.value(u"text"_s).isString()) {
                // Percent-encoding keeps the message printable whatever bytes the line holds.
                out.damaged << name + u": "_s
                        + QString::fromLatin1(line.left(60).toPercentEncoding());
                continue;
            }
            QMap<QString, QString> binds;
            const QJsonObject kinds = json.value(u"binds"_s).toObject();
            for (auto it = kinds.begin(); it != kinds.end(); ++it)
                binds.insert(it.key(), it.value().toString());
            out.lines.push_back(
                { json.value(u"text"_s).toString(), json.value(u"from"_s).toString(),
                    json.value(u"line"_s).toInt(), json.value(u"built"_s).toBool(), binds });
        }
    }
    return out;
}

} // namespace testdb
