#pragma once
// Money as the host keeps it: a signed 64-bit count of ten-thousandths, so sums and the
// conversions to whole cents are exact. A QVariant holds it as QVariant::fromValue(Currency).

#include "text/Numbers.h"

#include <QString>

#include <cmath>
#include <compare>
#include <cstdint>

class Currency {
public:
    static constexpr std::int64_t kScale = 10'000;

    constexpr Currency() = default;
    static constexpr Currency fromRaw(std::int64_t tenThousandths)
    {
        return Currency(tenThousandths);
    }
    static constexpr Currency fromCents(std::int64_t cents) { return Currency(cents * 100); }
    // Nearest ten-thousandth, half away from zero.
    static Currency fromDouble(double value)
    {
        return Currency(static_cast<std::int64_t>(std::llround(value * kScale)));
    }

    constexpr std::int64_t raw() const { return m_value; }
    // Whole cents, half away from zero (the host's "0000000000" currency format rounds so).
    constexpr std::int64_t cents() const
    {
        return m_value >= 0 ? (m_value + 50) / 100 : -((-m_value + 50) / 100);
    }
    double toDouble() const { return static_cast<double>(m_value) / kScale; }

    // The amount with a number mask of the host ("#,##0.00") and the process's separators.
    // Exact up to hundreds of billions, far beyond any slip.
    QString format(const QString &mask) const { return text::formatFloat(mask, toDouble()); }

    constexpr Currency operator+(Currency o) const { return Currency(m_value + o.m_value); }
    constexpr Currency operator-(Currency o) const { return Currency(m_value - o.m_value); }
    constexpr Currency operator-() const { return Currency(-m_value); }
    Currency &operator+=(Currency o)
    {
        m_value += o.m_value;
        return *this;
    }
    Currency &operator-=(Currency o)
    {
        m_value -= o.m_value;
        return *this;
    }
    constexpr auto operator<=>(const Currency &) const = default;

private:
    constexpr explicit Currency(std::int64_t v)
        : m_value(v)
    {
    }
    std::int64_t m_value = 0;
};
