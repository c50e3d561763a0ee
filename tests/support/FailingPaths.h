#pragma once
// Paths no file can be read from or written to, each with the reason the user is given for it
// (net/FailureText.h): a missing folder, a file where a folder should be, a folder where the
// file should be.

#include <QDir>
#include <QFile>
#include <QList>
#include <QString>

namespace testsupport {

struct FailingPath {
    const char *label;
    QString path;
    QString reason;
};

// Makes the file and the folder the cases need under `root`; `name` ends each path.
inline QList<FailingPath> failingPaths(const QString &root, const QString &name)
{
    const QDir dir(root);
    QFile plain(dir.filePath(QStringLiteral("arquivo")));
    plain.open(QIODevice::WriteOnly);
    plain.close();
    dir.mkdir(QStringLiteral("pasta-") + name);
    const QString folder = dir.filePath(QStringLiteral("pasta-") + name);
    return {
        { "missing folder", dir.filePath(QStringLiteral("falta/") + name),
            QStringLiteral("a pasta %1 não existe").arg(dir.filePath(QStringLiteral("falta"))) },
        { "a file where a folder should be", dir.filePath(QStringLiteral("arquivo/") + name),
            QStringLiteral("%1 é um arquivo, não uma pasta")
                .arg(dir.filePath(QStringLiteral("arquivo"))) },
        { "a folder where the file should be", folder,
            QStringLiteral("%1 é uma pasta").arg(folder) },
    };
}

} // namespace testsupport
