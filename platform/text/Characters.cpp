#include "text/Characters.h"

#include <QTextBoundaryFinder>

namespace text {
namespace {

// The UTF-8 bytes of the character at unit `at` of `s`; `pair` tells whether it takes two units.
qsizetype utf8Bytes(QStringView s, qsizetype at, bool &pair)
{
    const char16_t c = s[at].unicode();
    pair = QChar::isHighSurrogate(c) && at + 1 < s.size() && s[at + 1].isLowSurrogate();
    return pair ? 4 : c < 0x80 ? 1 : c < 0x800 ? 2 : 3;
}

} // namespace

QString cutToLength(QStringView s, qsizetype length)
{
    if (length <= 0) return {};
    if (s.size() <= length) return s.toString();
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, s.data(), s.size());
    graphemes.setPosition(length);
    const qsizetype end = graphemes.isAtBoundary() ? length : graphemes.toPreviousBoundary();
    return s.first(end < 0 ? 0 : end).toString();
}

QString cutToColumn(QStringView s, qsizetype length)
{
    if (length <= 0) return {};
    // UTF-8 takes at most three bytes per UTF-16 unit (a pair: four for two).
    if (s.size() * 3 <= length) return s.toString();
    qsizetype bytes = 0, units = 0;
    for (; units < s.size(); ++units) {
        bool pair = false;
        const qsizetype size = utf8Bytes(s, units, pair);
        if (bytes + size > length) break;
        bytes += size;
        if (pair) ++units;
    }
    if (units >= s.size()) return s.toString();
    // `units` ends within the bytes: back to the last boundary between two characters.
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, s.data(), s.size());
    graphemes.setPosition(units);
    const qsizetype end = graphemes.isAtBoundary() ? units : graphemes.toPreviousBoundary();
    return s.first(end < 0 ? 0 : end).toString();
}

qsizetype codePointCount(QStringView s)
{
    qsizetype n = s.size();
    for (qsizetype i = 0; i + 1 < s.size(); ++i)
        if (s[i].isHighSurrogate() && s[i + 1].isLowSurrogate()) {
            --n;
            ++i;
        }
    return n;
}

qsizetype utf8Length(QStringView s)
{
    qsizetype bytes = 0;
    for (qsizetype at = 0; at < s.size(); ++at) {
        bool pair = false;
        bytes += utf8Bytes(s, at, pair);
        if (pair) ++at;
    }
    return bytes;
}

} // namespace text
