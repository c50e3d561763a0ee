#pragma once
// Numbers to text and back with the process's separators, the way the host formats them.

#include "text/FormatSettings.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace text {

// Formats with a mask of digit placeholders: "0" (digit or zero), "#" (digit if any), "." (the
// decimal separator's place), "," anywhere before it (group thousands), "E+00"/"E-00"
// (scientific), quoted or other characters copied where they stand, and up to three sections
// "positive;negative;zero". Rounds half away from zero on the value's 15 significant digits,
// so 1.005 with "0.00" gives "1,01" as the host does. An empty mask gives floatToStr.
QString formatFloat(const QString &mask, double value, const FormatSettings &fs = formatSettings());

// formatFloat with the mask of `integerDigits` "0", "." and `decimals` "0" (9 and 6:
// "000000000.000000"), without reading a mask: the same text, several times faster.
QString formatZeroFilled(
    double value, int integerDigits, int decimals, const FormatSettings &fs = formatSettings());

// Shortest general form with up to 15 significant digits ("1,5", "100", "1E20").
QString floatToStr(double value, const FormatSettings &fs = formatSettings());

// Fixed number of decimals, no grouping ("1234,50").
QString floatToStrFixed(double value, int decimals, const FormatSettings &fs = formatSettings());

// Accepts blanks around, a sign, digits with the current decimal separator and an exponent; no
// group separators. nullopt for anything else.
std::optional<double> tryStrToFloat(const QString &s, const FormatSettings &fs = formatSettings());
int strToIntDef(const QString &s, int fallback);

// Decimal digits of |value| rounded to `decimals` places, half away from zero on 15 significant
// digits: integer part without leading zeros ("" for zero) and exactly `decimals` fraction digits.
struct DecimalDigits {
    bool negative = false;
    QString integer;
    QString fraction;
};
DecimalDigits roundedDigits(double value, int decimals);

} // namespace text
