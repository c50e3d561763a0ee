#include "text/Characters.h"

#include <QTextBoundaryFinder>

namespace text {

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
        const char16_t c = s[units].unicode();
        const bool pair
            = QChar::isHighSurrogate(c) && units + 1 < s.size() && s[units + 1].isLowSurrogate();
        const qsizetype size = pair ? 4 : c < 0x80 ? 1 : c < 0x800 ? 2 : 3;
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

} // namespace text
