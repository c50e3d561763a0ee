#include "tests/billing/pix/PixTestSupport.h"

#include "net/CoreApplication.h"
#include "tests/support/http/TestCertificates.h"

#include <qrencode.h>

#include <QImage>
#include <QProcess>
#include <QSslConfiguration>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;

QString messageOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    }
    return u"<no error>"_s;
}

QString decodeQrPicture(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    std::unique_ptr<QRcode, decltype(&QRcode_free)> qr(
        QRcode_encodeString8bit(utf8.constData(), 0, QR_ECLEVEL_M), &QRcode_free);
    if (!qr) return u"<not encoded>"_s;
    constexpr int kModule = 4, kQuiet = 4;
    const int side = (qr->width + 2 * kQuiet) * kModule;
    QImage image(side, side, QImage::Format_Grayscale8);
    image.fill(255);
    for (int y = 0; y < qr->width; ++y)
        for (int x = 0; x < qr->width; ++x)
            if (qr->data[y * qr->width + x] & 1)
                for (int dy = 0; dy < kModule; ++dy)
                    for (int dx = 0; dx < kModule; ++dx)
                        image.setPixel((x + kQuiet) * kModule + dx, (y + kQuiet) * kModule + dy,
                            qRgb(0, 0, 0));
    QTemporaryDir dir;
    const QString png = dir.filePath(u"brcode.png"_s);
    if (!image.save(png)) return u"<not saved>"_s;
    QProcess zbar;
    zbar.start(QStringLiteral(ZBARIMG),
        { u"--raw"_s, u"-q"_s, u"-Sdisable"_s, u"-Sqrcode.enable"_s, png });
    zbar.waitForFinished(30000);
    QByteArray out = zbar.readAllStandardOutput();
    if (out.endsWith('\n')) out.chop(1);
    return QString::fromUtf8(out);
}

void trustTestAuthority()
{
    net::ensureCoreApplication();
    QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
    const QSslCertificate authority(fake::testAuthority().certificatePem);
    if (!conf.caCertificates().contains(authority)) {
        conf.addCaCertificate(authority);
        QSslConfiguration::setDefaultConfiguration(conf);
    }
}

QByteArray runOpenssl(const QStringList &arguments, const QByteArray &input, bool *ok)
{
    QProcess p;
    p.start(QStringLiteral(OPENSSL), arguments);
    p.write(input);
    p.closeWriteChannel();
    p.waitForFinished(30000);
    if (ok) *ok = p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    return p.readAllStandardOutput() + p.readAllStandardError();
}
