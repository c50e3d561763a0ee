#pragma once
// Process-wide format settings: the separators and date formats that every conversion between
// numbers or dates and text uses unless it is handed settings of its own. The library sets the
// short date format at load; a caller may change any member at any time (single UI thread).

#include <QChar>
#include <QString>

namespace text {

struct FormatSettings {
    QChar decimalSeparator = u',';
    QChar thousandSeparator = u'.';
    QChar dateSeparator = u'/';
    QChar timeSeparator = u':';
    // Date and time masks in the host's notation: d, dd, m, mm, yy, yyyy, h, hh, n, nn, s, ss, zzz;
    // "/" and ":" stand for the separators above.
    QString shortDateFormat = QStringLiteral("dd/mm/yyyy");
    QString longTimeFormat = QStringLiteral("hh:nn:ss");
    QString currencyString = QStringLiteral("R$");
};

// The one instance the process shares.
FormatSettings &formatSettings();

} // namespace text
