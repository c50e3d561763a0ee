#pragma once
// Text in the 8-bit code pages of the host's files and services. Inside, text is UTF-16.

#include <QByteArray>
#include <QString>
#include <QStringView>

namespace text {

// Characters that the code page lacks become '?' (one for a character outside the BMP, which
// takes two UTF-16 units); byte 0x1A is never written.
QByteArray toWindows1252(const QString &s);
// The text as it will stand in Windows-1252, still as UTF-16 but one unit per character: a
// character outside the BMP (and U+001A) becomes one '?'. Its length is the encoded byte count.
QString windows1252Chars(QStringView s);
QString fromWindows1252(const QByteArray &bytes);

QByteArray toLatin1Checked(const QString &s); // ISO-8859-1, '?' for what it lacks

// Any code page Qt knows by name ("UTF-8", "ISO-8859-1", "windows-1252"); throws
// std::invalid_argument for an unknown name.
QByteArray encode(const QString &s, const QByteArray &codePage);
QString decode(const QByteArray &bytes, const QByteArray &codePage);

} // namespace text
