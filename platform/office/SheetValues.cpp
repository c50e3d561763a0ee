/*
 * Turns cell values, sheet names and column widths into the forms a workbook stores. A writer
 * classifies a value with kindOf first, then takes numberOf for numbers and dates or textOf for
 * the rest.
 */
#include "office/SheetValues_p.h"

#include "text/Characters.h"

#include <QDate>
#include <QDateTime>

#include <algorithm>
#include <cmath>

namespace office::detail {
namespace {

// Spreadsheets count days from 30/12/1899 for every date after February 1900.
constexpr qint64 kSerialZeroJulian = 2415019; // QDate(1899, 12, 30).toJulianDay()

} // namespace

CellKind kindOf(const QVariant &v)
{
    if (!v.isValid() || v.isNull()) return CellKind::Empty;
    switch (v.metaType().id()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        return CellKind::Number;
    case QMetaType::QDate:
    case QMetaType::QDateTime:
        return CellKind::Date;
    // Booleans fall here too and are stored as the words "true" or "false".
    default:
        return CellKind::Text;
    }
}

// Whole days come from the Julian day difference and the time is a fraction of a day: 1 January
// 2000 gives 2451545 - 2415019 = 36526, and noon that day 36526.5.
double numberOf(const QVariant &v)
{
    if (v.metaType().id() == QMetaType::QDate)
        return double(v.toDate().toJulianDay() - kSerialZeroJulian);
    if (v.metaType().id() == QMetaType::QDateTime) {
        const QDateTime dt = v.toDateTime();
        return double(dt.date().toJulianDay() - kSerialZeroJulian)
            + dt.time().msecsSinceStartOfDay() / 86'400'000.0;
    }
    return v.toDouble();
}

QString textOf(const QVariant &v)
{
    // Longer texts do not fit in a cell of either format.
    return text::cutToLength(v.toString(), kMaxCellText);
}

QString sheetName(const Sheet &sheet)
{
    QString name = sheet.name;
    for (QChar &ch : name)
        if (QStringLiteral("[]:*?/\\").contains(ch)) ch = u'_';
    while (name.startsWith(u'\''))
        name.remove(0, 1);
    name = text::cutToLength(name, 31);
    // Runs after the cut, because cutting can leave an inner apostrophe at the end.
    while (name.endsWith(u'\''))
        name.chop(1);
    return name.isEmpty() ? QStringLiteral("Sheet1") : name;
}

double columnWidth(const Sheet &sheet, int column)
{
    const Column &c = sheet.columns.at(column);
    if (c.width > 0) return c.width;
    // Fitting on the first rows is enough to look right and stays cheap on large exports.
    qsizetype widest = c.caption.size();
    const qsizetype sample = std::min<qsizetype>(sheet.rows.size(), 200);
    for (qsizetype r = 0; r < sample; ++r) {
        const QVariantList &row = sheet.rows.at(r);
        if (column < row.size()) widest = std::max(widest, textOf(row.at(column)).size());
    }
    // Two spare characters, then limits: a widest text of 3 gives 8, 20 gives 22 and 100 gives 60.
    // An explicit width returns earlier and is not limited.
    return std::clamp(double(widest) + 2, 8.0, 60.0);
}

// For 10 characters: 75 pixels, 75 / 7 * 256 = 2742.86, cut to 2742 and returned as 2742 / 256 =
// 10.7109375. Both pixel formulas give 12 at one character, so widths do not jump there.
double storedColumnWidth(double chars)
{
    constexpr double digit = 7, padding = 5;
    if (chars <= 0) return 0;
    const double pixels = chars < 1 ? std::floor(chars * (digit + padding) + 0.5)
                                    : std::floor(chars * digit + 0.5) + padding;
    return std::floor(pixels / digit * 256.0) / 256.0;
}

} // namespace office::detail
