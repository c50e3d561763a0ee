#pragma once
// Words of Qt's, the C library's and other libraries' English failure texts: none may reach a
// user of the library.

#include <QRegularExpression>
#include <QString>

namespace testsupport {

inline bool hasEnglish(const QString &text)
{
    static const QRegularExpression english(
        QStringLiteral(
            "\\b(not|found|refused|directory|denied|error|connection|host|file|such|operation|"
            "aborted|canceled|cancelled|premature|unexpected|timed|space|device|"
            "permission|exception)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    return text.contains(english);
}

} // namespace testsupport
