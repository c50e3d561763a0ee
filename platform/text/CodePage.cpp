#include "text/CodePage.h"

#include <algorithm>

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

QString windows1252Chars(QStringView s)
{
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        const char16_t c = s[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < s.size()
            && QChar::isLowSurrogate(s[i + 1].unicode())) {
            out += u'?'; // one character, one position
            ++i;
            continue;
        }
        // Byte 0x1A is the old end-of-file mark: never written, also for U+001A itself.
        if (c == 0x1A || QChar::isSurrogate(c)) {
            out += u'?';
            continue;
        }
        out += QChar(c);
    }
    return out;
}

QByteArray toWindows1252(const QString &s)
{
    // The page holds Latin-1 but for 0x80-0x9F: text of those characters alone (most of what is
    // written) is its Latin-1 bytes, without the code-page layer.
    const bool latin1 = std::all_of(s.cbegin(), s.cend(), [](QChar c) {
        const char16_t u = c.unicode();
        return u <= 0xFF && (u < 0x80 || u > 0x9F) && u != 0x1A;
    });
    if (latin1) return s.toLatin1();
    // Most text holds nothing to replace first: it goes to the encoder as it is.
    const bool plain = std::none_of(
        s.cbegin(), s.cend(), [](QChar c) { return c.unicode() == 0x1A || c.isSurrogate(); });
    QByteArray out = encode(plain ? s : windows1252Chars(s), "windows-1252");
    // What the code page lacks comes out of the encoder as 0x1A; the input holds none now.
    out.replace('\x1A', '?');
    return out;
}
QString fromWindows1252(const QByteArray &bytes)
{
    // Outside 0x80-0x9F the page is Latin-1: bytes of those alone (a file's line, as a rule) are
    // read without the code-page layer. The two control bytes whose mapping is the converter's
    // own choice go to it too.
    const bool latin1 = std::none_of(bytes.cbegin(), bytes.cend(), [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return (b >= 0x80 && b <= 0x9F) || b == 0x1A || b == 0x7F;
    });
    if (latin1) return QString::fromLatin1(bytes);
    return decode(bytes, "windows-1252");
}
QByteArray toLatin1Checked(const QString &s)
{
    return encode(s, "ISO-8859-1");
}

} // namespace text
