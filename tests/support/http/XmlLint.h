#pragma once
// What the fake peer received, checked by an independent validator: xmllint (libxml2-utils)
// against an XML Schema.

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace fake {

struct Validation {
    bool valid = false;
    QString output; // xmllint's messages
};

inline Validation validateWithXmllint(const QString &schema, const QByteArray &document)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("document.xml"));
    {
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(document);
    }
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("xmllint"),
        { QStringLiteral("--noout"), QStringLiteral("--schema"), schema, path });
    p.waitForFinished(60000);
    return { p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0,
        QString::fromLocal8Bit(p.readAll()) };
}

} // namespace fake
