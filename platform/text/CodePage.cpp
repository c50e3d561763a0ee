#include "text/CodePage.h"

#include <QStringConverter>

#include <stdexcept>

namespace text {
namespace {

QStringEncoder encoderFor(const QByteArray &codePage)
{
    QStringEncoder e(codePage.constData(), QStringConverter::Flag::Default);
    if (!e.isValid()) throw std::invalid_argument("unknown code page " + codePage.toStdString());
    return e;
}

QStringDecoder decoderFor(const QByteArray &codePage)
{
    QStringDecoder d(codePage.constData(), QStringConverter::Flag::Default);
    if (!d.isValid()) throw std::invalid_argument("unknown code page " + codePage.toStdString());
    return d;
}

} // namespace

QByteArray encode(const QString &s, const QByteArray &codePage)
{
    auto e = encoderFor(codePage);
    QByteArray out = e(s);
    return out;
}

QString decode(const QByteArray &bytes, const QByteArray &codePage)
{
    auto d = decoderFor(codePage);
    return d(bytes);
}

QByteArray toWindows1252(const QString &s)
{
    return encode(s, "windows-1252");
}
QString fromWindows1252(const QByteArray &bytes)
{
    return decode(bytes, "windows-1252");
}
QByteArray toLatin1Checked(const QString &s)
{
    return encode(s, "ISO-8859-1");
}

} // namespace text
