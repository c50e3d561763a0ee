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
