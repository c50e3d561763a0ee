/*
 * Converts decimals and date-times between their XML Schema text and their objects. Parsing trims
 * the text, checks it whole and only then stores it, so a text that throws ConversionError leaves
 * the earlier value in place. Date-times are kept as separate parts, which lets 24:00:00, up to
 * seven fraction digits and the kind of zone survive a round trip that a QDateTime would lose.
 * writeText is the one formatter, and NativeToXS wraps it with a buffer on the stack.
 */
#include "soap/XSTypes.h"

#include "soap/Errors.h"

#include <charconv>
#include <cstdlib>
#include <cstring>

namespace soap {

// [+-]? digits [. digits?] | [+-]? . digits
bool TXSDecimal::isValid(QStringView text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    if (i < n && (text[i] == u'+' || text[i] == u'-')) ++i;
    // Counts digits on both sides of the point: "12." and ".5" pass with 2 and 1, while "", "+"
    // and "." end with 0 and fail.
    qsizetype digits = 0;
    // isDigit also accepts the digits of other scripts, so the bound of 128 keeps it to ASCII.
    while (i < n && text[i].isDigit() && text[i].unicode() < 128) {
        ++i;
        ++digits;
    }
    if (i < n && text[i] == u'.') {
        ++i;
        while (i < n && text[i].isDigit() && text[i].unicode() < 128) {
            ++i;
            ++digits;
        }
    }
    return i == n && digits > 0;
}

TXSDecimal::TXSDecimal(const QString &text)
{
    XSToNative(text);
}

void TXSDecimal::XSToNative(const QString &text)
{
    // Surrounding blanks are not kept in text_, but the error message quotes the text as it was
    // given.
    const QString t = text.trimmed();
    if (!isValid(t))
        throw ConversionError(QStringLiteral("\"%1\" não é um número decimal válido.").arg(text));
    text_ = t;
}

TXSDateTime::TXSDateTime(const QDateTime &value)
{
    date_ = value.date();
    const QTime t = value.time();
    hour_ = t.hour();
    minute_ = t.minute();
    second_ = t.second();
    // Padded to three digits, since these are decimals of a second: 7 ms must become "007", not
    // "7". Zero milliseconds leave the fraction empty, and no point is written.
    if (t.msec()) fraction_ = QStringLiteral("%1").arg(t.msec(), 3, 10, QLatin1Char('0'));
    if (value.timeSpec() == Qt::UTC) {
        zone_ = Zone::Utc;
    } else {
        zone_ = Zone::Offset;
        // Qt gives seconds and the field holds minutes: -10800 becomes -180, written as "-03:00".
        offsetMinutes_ = value.offsetFromUtc() / 60;
    }
}

// An offset given with another kind of zone is dropped, so offsetMinutes_ stays 0 unless the zone
// is Offset.
TXSDateTime::TXSDateTime(QDate date, QTime time, Zone zone, int offsetMinutes)
    : date_(date)
    , hour_(time.hour())
    , minute_(time.minute())
    , second_(time.second())
    , zone_(zone)
    , offsetMinutes_(zone == Zone::Offset ? offsetMinutes : 0)
{
    if (time.msec()) fraction_ = QStringLiteral("%1").arg(time.msec(), 3, 10, QLatin1Char('0'));
}

void TXSDateTime::XSToNative(const QString &text)
{
    // yyyy-mm-ddThh:nn:ss[.f{1,7}][Z|(+|-)hh:nn]
    const QString t = text.trimmed();
    const auto fail = [&] {
        throw ConversionError(QStringLiteral("\"%1\" não é uma data e hora válida.").arg(text));
    };
    // Reads exactly len ASCII digits. It does not check the length of t, so callers must first
    // make sure that at + len lies within it.
    const auto number = [&](qsizetype at, qsizetype len) {
        int v = 0;
        for (qsizetype i = at; i < at + len; ++i) {
            const char16_t c = t[i].unicode();
            if (c < u'0' || c > u'9') fail();
            v = v * 10 + (c - u'0');
        }
        return v;
    };
    // The size is tested first because the fixed positions after it are indexed directly.
    if (t.size() < 19 || t[4] != u'-' || t[7] != u'-' || t[10] != u'T' || t[13] != u':'
        || t[16] != u':')
        fail();
    const QDate date(number(0, 4), number(5, 2), number(8, 2));
    const int h = number(11, 2), mi = number(14, 2), s = number(17, 2);
    // Hour 24 is let through only as 24:00 with zero seconds; AsDateTime turns it into the next
    // day's midnight.
    if (!date.isValid() || h > 24 || mi > 59 || s > 59 || (h == 24 && (mi || s))) fail();
    qsizetype i = 19;
    QString fraction;
    if (i < t.size() && t[i] == u'.') {
        const qsizetype from = ++i;
        while (i < t.size() && t[i] >= u'0' && t[i] <= u'9')
            ++i;
        // A point must be followed by one to seven digits.
        if (i == from || i - from > 7) fail();
        fraction = t.mid(from, i - from);
    }
    Zone zone = Zone::Unspecified;
    int offset = 0;
    if (i < t.size()) {
        if (t[i] == u'Z' && i + 1 == t.size()) {
            zone = Zone::Utc;
        } else if ((t[i] == u'+' || t[i] == u'-') && i + 6 == t.size() && t[i + 3] == u':') {
            zone = Zone::Offset;
            // The sign applies to hours and minutes together: "-03:30" gives -(3 * 60 + 30) =
            // -210.
            offset = (number(i + 1, 2) * 60 + number(i + 4, 2)) * (t[i] == u'-' ? -1 : 1);
        } else {
            fail();
        }
    }
    // Nothing is assigned until the last check has passed, so a failed parse does not leave a
    // half-changed value.
    date_ = date;
    hour_ = h;
    minute_ = mi;
    second_ = s;
    fraction_ = fraction;
    zone_ = zone;
    offsetMinutes_ = offset;
}

void TXSDateTime::setFraction(const QString &digits)
{
    // An empty string passes and clears the fraction.
    bool ok = digits.size() <= 7;
    for (const QChar c : digits)
        ok &= c >= u'0' && c <= u'9';
    if (!ok)
        throw ConversionError(
            QStringLiteral("\"%1\" não é uma fração de segundo válida (até sete dígitos).")
                .arg(digits));
    fraction_ = digits;
}

namespace {

// As printf's %0*d: at least `width` characters, a minus sign among them.
char *padded(char *out, long long v, int width)
{
    // The sign uses up one place of the width: -5 in width 4 gives "-005".
    if (v < 0) {
        *out++ = '-';
        --width;
    }
    char digits[24];
    const auto r = std::to_chars(digits, digits + sizeof digits, v < 0 ? -v : v);
    const int n = static_cast<int>(r.ptr - digits);
    for (; width > n; --width)
        *out++ = '0';
    std::memcpy(out, digits, static_cast<std::size_t>(n));
    return out + n;
}

} // namespace

// Writes no terminating null, so the returned length is the only mark of the end. With a
// four-digit year the longest text is 19 + 8 + 6 = 33 bytes.
std::size_t TXSDateTime::writeText(char *out) const
{
    char *p = padded(out, date_.year(), 4);
    *p++ = '-';
    p = padded(p, date_.month(), 2);
    *p++ = '-';
    p = padded(p, date_.day(), 2);
    *p++ = 'T';
    p = padded(p, hour_, 2);
    *p++ = ':';
    p = padded(p, minute_, 2);
    *p++ = ':';
    p = padded(p, second_, 2);
    if (!fraction_.isEmpty()) { // at most seven digits
        *p++ = '.';
        for (const QChar c : fraction_)
            *p++ = static_cast<char>(c.unicode());
    }
    if (zone_ == Zone::Utc) {
        *p++ = 'Z';
    } else if (zone_ == Zone::Offset) {
        // The sign is written apart from the hours, since for -30 minutes the hours are 0 and
        // would lose it: "-00:30".
        const int m = std::abs(offsetMinutes_);
        *p++ = offsetMinutes_ < 0 ? '-' : '+';
        p = padded(p, m / 60, 2);
        *p++ = ':';
        p = padded(p, m % 60, 2);
    }
    return static_cast<std::size_t>(p - out);
}

QString TXSDateTime::NativeToXS() const
{
    char buf[kTextSize];
    return QString::fromLatin1(buf, static_cast<qsizetype>(writeText(buf)));
}

QDateTime TXSDateTime::AsDateTime() const
{
    // Pads before cutting, so "5" becomes "500" ms; digits past the third are cut off, not
    // rounded: "1234567" gives 123.
    const int msec = fraction_.isEmpty() ? 0 : (fraction_ + QStringLiteral("00")).left(3).toInt();
    QDate date = date_;
    int hour = hour_;
    if (hour == 24) { // 24:00:00 is the next day's midnight
        hour = 0;
        date = date.addDays(1);
    }
    const QTime time(hour, minute_, second_, msec);
    switch (zone_) {
    case Zone::Utc:
        return QDateTime(date, time, Qt::UTC);
    case Zone::Offset:
        return QDateTime(date, time, Qt::OffsetFromUTC, offsetMinutes_ * 60);
    case Zone::Unspecified:
        break;
    }
    return QDateTime(date, time, Qt::LocalTime);
}

} // namespace soap
