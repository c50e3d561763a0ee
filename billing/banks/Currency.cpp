#include "billing/banks/Currency.h"

#include "text/Numbers.h"

#include <cmath>

Currency Currency::fromDouble(double value)
{
    return Currency(static_cast<std::int64_t>(std::llround(value * kScale)));
}

QString Currency::format(const QString &mask) const
{
    // Exact up to hundreds of billions, far beyond any slip.
    return text::formatFloat(mask, toDouble());
}
