#pragma once
// Helpers the Pix tests share: error messages, QR pictures read back by zbarimg, trust in the
// fake peers' authority, OpenSSL's command line.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <ostream>

inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

// The message of the error f raises, "<no error>" when it raises none.
QString messageOf(const std::function<void()> &f);

// Draws the text as a QR code (libqrencode), writes it as a PNG and returns what zbarimg reads.
QString decodeQrPicture(const QString &text);

// Makes every TLS client of the process trust the authority of the fake HTTPS peers.
void trustTestAuthority();

// Runs openssl with the arguments and standard input; returns its standard output and sets
// `ok` from its exit status.
QByteArray runOpenssl(const QStringList &arguments, const QByteArray &input, bool *ok);
