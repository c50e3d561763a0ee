#include "text/Numbers.h"

#include "text/CNumeric.h"

#include <QVarLengthArray>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace text {
namespace {

// The 15 significant digits of |value| (of a finite value other than zero), as printf's "%.14e"
// gives them (to_chars writes the same), and the power of ten of the first one.
struct SignificantDigits {
    char digits[16]; // `count` of them
    int count = 15;
    int exponent = 0; // value = 0.d1d2... * 10^(exponent)
};

SignificantDigits significantDigits(double value)
{
    char buf[32];
    // buf: d.dddddddddddddde±XX
    const auto written = std::to_chars(
        buf, buf + sizeof buf - 1, std::fabs(value), std::chars_format::scientific, 14);
    *written.ptr = '\0';
    SignificantDigits s;
    s.digits[0] = buf[0];
    std::memcpy(s.digits + 1, buf + 2, 14);
    s.exponent = std::atoi(buf + 17) + 1;
    return s;
}

// The same, as text.
struct Significant {
    QString digits;   // exactly 15 characters
    int exponent = 0; // value = 0.d1d2... * 10^(exponent)
};

Significant significant(double value)
{
    const SignificantDigits d = significantDigits(value);
    return { QString::fromLatin1(d.digits, d.count), d.exponent };
}

// The significant digits of |value| rounded half away from zero to `decimals` places (a finite
// value other than zero): those kept, and the exponent, one more when 9.99 became 10.0.
SignificantDigits roundedSignificant(double value, int decimals)
{
    SignificantDigits r = significantDigits(value);
    // Digits kept: those before the point (exponent) plus `decimals`.
    const int keep = r.exponent + decimals;
    if (keep < 0) {
        r.count = 0;
    } else if (keep < r.count) {
        const bool up = r.digits[keep] >= '5';
        r.count = keep;
        if (up) {
            int i = r.count - 1;
            while (i >= 0 && r.digits[i] == '9')
                r.digits[i--] = '0';
            if (i >= 0) {
                ++r.digits[i];
            } else {
                std::memmove(r.digits + 1, r.digits, size_t(r.count));
                r.digits[0] = '1';
                ++r.count;
                ++r.exponent;
            }
        }
    }
    return r;
}

// The rounded digits around the point: `put` takes the integer part's (without leading zeros),
// then exactly `decimals` of the fraction's (zeros where the digits end).
template<typename Put> void placeDigits(const SignificantDigits &r, int decimals, Put &&put)
{
    bool leading = true;
    for (int i = 0; i < r.exponent; ++i) {
        const char c = i < r.count ? r.digits[i] : '0';
        if (leading && c == '0') continue;
        leading = false;
        put(true, c);
    }
    // Below index 0 are the fraction's zeros before the first significant digit.
    for (int k = 0; k < decimals; ++k) {
        const int i = r.exponent + k;
        put(false, i >= 0 && i < r.count ? r.digits[i] : '0');
    }
}

QString group(const QString &digits, QChar sep)
{
    QString out;
    const qsizetype n = digits.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0) out += sep;
        out += digits[i];
    }
    return out;
}

// Splits a mask into its sections at ';' outside quotes.
QStringList sections(const QString &mask)
{
    QStringList out;
    QString cur;
    QChar quote;
    for (QChar c : mask) {
        if (!quote.isNull()) {
            if (c == quote) quote = QChar();
            cur += c;
        } else if (c == u'"' || c == u'\'') {
            quote = c;
            cur += c;
        } else if (c == u';') {
            out << cur;
            cur.clear();
        } else {
            cur += c;
        }
    }
    out << cur;
    return out;
}

struct Token {
    enum Kind { Digit, Point, Literal, Exponent } kind;
    QChar ch;     // '0' or '#' for Digit, 'E'/'e' for Exponent
    QString text; // Literal text, or the exponent's sign and zeros ("+00")
    bool fraction = false;
};

struct Pattern {
    QList<Token> tokens;
    bool thousands = false;
    int intPlaces = 0, minInt = 0, maxDec = 0, minDec = 0;
    bool scientific = false;
};

Pattern parse(const QString &section)
{
    Pattern p;
    bool inFraction = false;
    int firstZeroInt = -1;
    for (qsizetype i = 0; i < section.size(); ++i) {
        const QChar c = section[i];
        if (c == u'"' || c == u'\'') {
            const qsizetype end = section.indexOf(c, i + 1);
            const qsizetype stop = end < 0 ? section.size() : end;
            p.tokens.append({ Token::Literal, {}, section.mid(i + 1, stop - i - 1), inFraction });
            i = stop;
        } else if (c == u'0' || c == u'#') {
            p.tokens.append({ Token::Digit, c, {}, inFraction });
            if (inFraction) {
                ++p.maxDec;
                if (c == u'0') p.minDec = p.maxDec;
            } else {
                if (c == u'0' && firstZeroInt < 0) firstZeroInt = p.intPlaces;
                ++p.intPlaces;
            }
        } else if (c == u'.' && !inFraction && !p.scientific) {
            inFraction = true;
            p.tokens.append({ Token::Point, c, {}, false });
        } else if (c == u',' && !inFraction) {
            p.thousands = true;
        } else if ((c == u'E' || c == u'e') && i + 1 < section.size()
            && (section[i + 1] == u'+' || section[i + 1] == u'-')) {
            QString exp(section[i + 1]);
            qsizetype j = i + 2;
            while (j < section.size() && section[j] == u'0')
                exp += section[j++];
            p.tokens.append({ Token::Exponent, c, exp, inFraction });
            p.scientific = true;
            i = j - 1;
        } else {
            p.tokens.append({ Token::Literal, {}, QString(c), inFraction });
        }
    }
    p.minInt = firstZeroInt < 0 ? 0 : p.intPlaces - firstZeroInt;
    return p;
}

QString render(const Pattern &p, double value, const FormatSettings &fs)
{
    QString intDigits, fracDigits;
    int exponent = 0;
    if (p.scientific) {
        const int places = std::max(1, p.intPlaces);
        if (value != 0) {
            // Keep `places` integer digits and round the rest into maxDec decimals.
            const Significant s = significant(value);
            exponent = s.exponent - places;
            const double scaled = std::fabs(value) / std::pow(10.0, exponent);
            const DecimalDigits d = roundedDigits(scaled, p.maxDec);
            intDigits = d.integer;
            fracDigits = d.fraction;
            if (intDigits.size() > places) { // 9.99 rounded up to 10.0
                ++exponent;
                fracDigits = (intDigits.right(1) + fracDigits).left(p.maxDec);
                intDigits.chop(1);
            }
        } else {
            fracDigits = QString(p.maxDec, u'0');
        }
    } else {
        const DecimalDigits d = roundedDigits(value, p.maxDec);
        intDigits = d.integer;
        fracDigits = d.fraction;
    }
    while (fracDigits.size() > p.minDec && fracDigits.endsWith(u'0'))
        fracDigits.chop(1);
    if (intDigits.size() < p.minInt)
        intDigits = QString(p.minInt - intDigits.size(), u'0') + intDigits;

    // Literals between integer placeholders ("00000-000") take the digits slot by slot;
    // otherwise the integer part is one run, grouped when the mask asks for it.
    bool interiorLiterals = false;
    {
        int seen = 0;
        for (const Token &t : p.tokens) {
            if (t.fraction || t.kind == Token::Point || t.kind == Token::Exponent) break;
            if (t.kind == Token::Digit)
                ++seen;
            else if (seen > 0 && seen < p.intPlaces)
                interiorLiterals = true;
        }
    }
    const QString intRun
        = p.thousands && !interiorLiterals ? group(intDigits, fs.thousandSeparator) : intDigits;
    // With more digits than places the first place takes the surplus.
    const qsizetype surplus = std::max<qsizetype>(0, intDigits.size() - p.intPlaces);
    const qsizetype firstFilled = std::max<qsizetype>(0, p.intPlaces - intDigits.size());

    QString out;
    int slot = 0;
    qsizetype nextDigit = 0, fracPos = 0;
    for (const Token &t : p.tokens) {
        switch (t.kind) {
        case Token::Digit:
            if (t.fraction) {
                if (fracPos < fracDigits.size()) out += fracDigits[fracPos++];
            } else if (!interiorLiterals) {
                if (slot++ == 0) out += intRun;
            } else {
                if (slot >= firstFilled) {
                    const qsizetype take = slot == 0 ? surplus + 1 : 1;
                    out += intDigits.mid(nextDigit, take);
                    nextDigit += take;
                }
                ++slot;
            }
            break;
        case Token::Point:
            if (p.intPlaces == 0) out += intDigits;
            if (!fracDigits.isEmpty()) out += fs.decimalSeparator;
            break;
        case Token::Literal:
            out += t.text;
            break;
        case Token::Exponent:
            out += t.ch;
            if (exponent < 0)
                out += u'-';
            else if (t.text[0] == u'+')
                out += u'+';
            out += QString::number(std::abs(exponent)).rightJustified(t.text.size() - 1, u'0');
            break;
        }
    }
    return out;
}

bool hasNonZero(const QString &digits)
{
    for (QChar c : digits)
        if (c != u'0') return true;
    return false;
}

bool isZeroAt(double value, int decimals)
{
    const DecimalDigits d = roundedDigits(value, decimals);
    return d.integer.isEmpty() && !hasNonZero(d.fraction);
}

} // namespace

DecimalDigits roundedDigits(double value, int decimals)
{
    DecimalDigits out;
    out.negative = std::signbit(value);
    if (value == 0 || !std::isfinite(value)) {
        out.fraction = QString(decimals, u'0');
        return out;
    }
    out.fraction.reserve(decimals);
    placeDigits(roundedSignificant(value, decimals), decimals,
        [&out](bool integer, char c) { (integer ? out.integer : out.fraction) += QLatin1Char(c); });
    return out;
}

QString formatFloat(const QString &mask, double value, const FormatSettings &fs)
{
    if (mask.isEmpty()) return floatToStr(value, fs);
    if (std::isnan(value)) return QStringLiteral("NAN");
    if (std::isinf(value)) return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");

    const QStringList secs = sections(mask);
    const Pattern positive = parse(secs[0]);
    if (secs.size() >= 3 && !secs[2].isEmpty() && isZeroAt(value, positive.maxDec))
        return render(parse(secs[2]), 0, fs);
    if (value < 0 && !isZeroAt(value, positive.maxDec)) {
        if (secs.size() >= 2 && !secs[1].isEmpty()) return render(parse(secs[1]), -value, fs);
        return u'-' + render(positive, -value, fs);
    }
    return render(positive, std::fabs(value), fs);
}

QString formatZeroFilled(double value, int integerDigits, int decimals, const FormatSettings &fs)
{
    if (std::isnan(value)) return QStringLiteral("NAN");
    if (std::isinf(value)) return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    // The rounded digits straight into the text: the integer part's count, then the sign, which
    // the value takes only when it does not round to zero (as formatFloat's negative section).
    QChar integer[20], fraction[20];
    qsizetype ints = 0, fracs = 0;
    bool nonZero = false;
    if (value != 0) {
        const SignificantDigits r = roundedSignificant(value, decimals);
        // More than 20 integer digits or decimals: the mask's own way.
        if (r.exponent > 20 || decimals > 20)
            return formatFloat(QString(integerDigits, u'0')
                    + (decimals > 0 ? u'.' + QString(decimals, u'0') : QString()),
                value, fs);
        placeDigits(r, decimals, [&](bool isInteger, char c) {
            nonZero = nonZero || c != '0';
            (isInteger ? integer[ints++] : fraction[fracs++]) = QLatin1Char(c);
        });
    }
    QString out;
    out.reserve(integerDigits + decimals + 2);
    if (value < 0 && nonZero) out += u'-';
    for (qsizetype i = ints; i < integerDigits; ++i)
        out += u'0';
    out.append(integer, ints);
    if (decimals > 0) {
        out += fs.decimalSeparator;
        if (fracs == 0)
            out += QString(decimals, u'0');
        else
            out.append(fraction, fracs);
    }
    return out;
}

QString floatToStr(double value, const FormatSettings &fs)
{
    if (std::isnan(value)) return QStringLiteral("NAN");
    if (std::isinf(value)) return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    if (value == 0) return QStringLiteral("0");
    // A whole number of up to fifteen digits is just its digits (keys, codes, counts).
    if (std::fabs(value) < 1e15 && value == std::trunc(value))
        return QString::number(static_cast<qint64>(value));
    Significant s = significant(value);
    QString digits = s.digits;
    while (digits.endsWith(u'0'))
        digits.chop(1);
    const QString sign = value < 0 ? QStringLiteral("-") : QString();
    if (s.exponent > 15 || std::fabs(value) < 0.00001) {
        QString m = digits.left(1);
        if (digits.size() > 1) m += fs.decimalSeparator + digits.mid(1);
        return sign + m + u'E' + QString::number(s.exponent - 1);
    }
    if (s.exponent <= 0)
        return sign + u'0' + fs.decimalSeparator + QString(-s.exponent, u'0') + digits;
    if (digits.size() <= s.exponent)
        return sign + digits + QString(s.exponent - digits.size(), u'0');
    return sign + digits.left(s.exponent) + fs.decimalSeparator + digits.mid(s.exponent);
}

QString floatToStrFixed(double value, int decimals, const FormatSettings &fs)
{
    const DecimalDigits d = roundedDigits(value, decimals);
    const bool zero = d.integer.isEmpty() && !hasNonZero(d.fraction);
    QString out = (d.negative && !zero) ? QStringLiteral("-") : QString();
    out += d.integer.isEmpty() ? QStringLiteral("0") : d.integer;
    if (decimals > 0) out += fs.decimalSeparator + d.fraction;
    return out;
}

std::optional<double> tryStrToFloat(const QString &s, const FormatSettings &fs)
{
    const QString t = s.trimmed();
    if (t.isEmpty()) return std::nullopt;
    // The number in the C locale's spelling. A file's fields are read by the hundred thousand:
    // a number's few characters go on the stack.
    QVarLengthArray<char, 64> ascii;
    qsizetype i = 0;
    auto digits = [&] {
        const qsizetype start = i;
        while (i < t.size() && t[i].isDigit() && t[i].unicode() < 128)
            ascii.append(char(t[i++].unicode()));
        return i - start;
    };
    if (t[i] == u'+' || t[i] == u'-') ascii.append(char(t[i++].unicode()));
    qsizetype n = digits();
    if (i < t.size() && t[i] == fs.decimalSeparator) {
        ascii.append('.');
        ++i;
        n += digits();
    }
    if (n == 0) return std::nullopt;
    if (i < t.size() && (t[i] == u'e' || t[i] == u'E')) {
        ascii.append('e');
        ++i;
        if (i < t.size() && (t[i] == u'+' || t[i] == u'-')) ascii.append(char(t[i++].unicode()));
        if (digits() == 0) return std::nullopt;
    }
    if (i != t.size()) return std::nullopt;
    // Both read a decimal number to the nearest double; from_chars takes no "+" and leaves a
    // value out of range (an infinity, an underflow to zero) to strtod, whose result stands.
    const char *first = ascii.constData() + (ascii.front() == '+' ? 1 : 0);
    const char *last = ascii.constData() + ascii.size();
    double v = 0;
    const auto [end, error] = std::from_chars(first, last, v);
    if (error == std::errc() && end == last) return v;
    const qsizetype length = ascii.size();
    ascii.append('\0');
    char *stop = nullptr;
    {
        // The text has a "." whatever the desktop's locale says.
        const CNumericScope cNumbers;
        v = std::strtod(ascii.constData(), &stop);
    }
    if (stop != ascii.constData() + length) return std::nullopt;
    return v;
}

int strToIntDef(const QString &s, int fallback)
{
    bool ok = false;
    const int v = s.trimmed().toInt(&ok);
    return ok ? v : fallback;
}

} // namespace text
