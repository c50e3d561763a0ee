/*
 * Converts between calendar dates, texts and a DayCount, a count of days from 1899-12-30 whose
 * fraction is the time of day. Counts are taken apart by split, which rounds to the millisecond,
 * so toDate, toDateTime and formatDateTime agree on the day, while dateOf and timeOf cut the
 * number without rounding. Formatting walks a mask and takes separators and standard masks from
 * the FormatSettings given; month and day names come from fixed Portuguese tables. Parsing reads
 * the date in the field order of those same settings. encodeDate and strToDateTime turn the empty
 * result of their try counterparts into a ConvertError.
 */
#include "text/DateTime.h"

#include <QTime>

#include <cmath>

namespace text {
namespace {

// Day 0 of the count: 1900-01-01 is day 2 and 1899-12-29 is day -1.
const QDate kEpoch(1899, 12, 30);

const char16_t *const kShortMonths[] = { u"jan", u"fev", u"mar", u"abr", u"mai", u"jun", u"jul",
    u"ago", u"set", u"out", u"nov", u"dez" };
const char16_t *const kLongMonths[] = { u"janeiro", u"fevereiro", u"março", u"abril", u"maio",
    u"junho", u"julho", u"agosto", u"setembro", u"outubro", u"novembro", u"dezembro" };
// Monday comes first because QDate::dayOfWeek() runs from 1 for Monday to 7 for Sunday, and
// formatDateTime indexes with that number less one.
const char16_t *const kShortDays[] = { u"seg", u"ter", u"qua", u"qui", u"sex", u"sáb", u"dom" };
const char16_t *const kLongDays[] = { u"segunda-feira", u"terça-feira", u"quarta-feira",
    u"quinta-feira", u"sexta-feira", u"sábado", u"domingo" };

struct Parts {
    QDate date;
    int hour = 0, minute = 0, second = 0, msec = 0;
};

// The date is the whole part towards zero and the time the absolute fraction, as the host's
// date-time type reads negative values.
Parts split(DayCount value)
{
    // -1.25 gives the whole part -1 and the fraction 0.25: 06:00 on 1899-12-29, not 18:00 of the
    // day before.
    double whole = std::trunc(value);
    auto ms = static_cast<qint64>(std::llround(std::fabs(value - whole) * kMillisecondsPerDay));
    if (ms >= static_cast<qint64>(kMillisecondsPerDay)) { // rounding reached the next day
        // The day moves away from zero, as the sign of the value asks: 1.9999999999 becomes day 2
        // at 00:00 and -1.9999999999 becomes day -2. Without this step the hour would come out as
        // 24, which QTime does not accept.
        ms = 0;
        whole += value < 0 ? -1 : 1;
    }
    Parts p;
    p.date = kEpoch.addDays(static_cast<qint64>(whole));
    p.hour = static_cast<int>(ms / 3'600'000);
    p.minute = static_cast<int>(ms / 60'000 % 60);
    p.second = static_cast<int>(ms / 1000 % 60);
    p.msec = static_cast<int>(ms % 1000);
    return p;
}

// A number already wider than width keeps all its digits.
QString pad(int v, int width)
{
    return QString::number(v).rightJustified(width, u'0');
}

// Length of the run of one mask letter from i on, in either case; c must be given in lower case,
// since the mask's characters are lowered before they are compared.
int countRun(const QString &mask, qsizetype i, QChar c)
{
    int n = 0;
    while (i + n < mask.size() && mask[i + n].toLower() == c)
        ++n;
    return n;
}

bool isMidnight(const Parts &p)
{
    return p.hour == 0 && p.minute == 0 && p.second == 0 && p.msec == 0;
}

} // namespace

std::optional<DayCount> tryEncodeDate(int year, int month, int day)
{
    const QDate d(year, month, day);
    // QDate accepts years far outside 1 to 9999, so the range needs its own test.
    if (!d.isValid() || year < 1 || year > 9999) return std::nullopt;
    return static_cast<DayCount>(kEpoch.daysTo(d));
}

DayCount encodeDate(int year, int month, int day)
{
    if (auto v = tryEncodeDate(year, month, day)) return *v;
    throw ConvertError(
        QStringLiteral("Data inválida: %1/%2/%3").arg(day).arg(month).arg(year).toStdString());
}

DayCount encodeTime(int hour, int minute, int second, int msec)
{
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || msec < 0
        || msec > 999)
        throw ConvertError(QStringLiteral("Hora inválida: %1:%2:%3.%4")
                               .arg(hour)
                               .arg(minute)
                               .arg(second)
                               .arg(msec)
                               .toStdString());
    // The 1000.0 makes the sum a double, so the division keeps the fraction: 06:00 is 21,600,000
    // ms, or 0.25.
    return (((hour * 60 + minute) * 60 + second) * 1000.0 + msec) / kMillisecondsPerDay;
}

QDate toDate(DayCount value)
{
    return split(value).date;
}

// The result is in local time, QDateTime's default; the count itself carries no zone.
QDateTime toDateTime(DayCount value)
{
    const Parts p = split(value);
    return QDateTime(p.date, QTime(p.hour, p.minute, p.second, p.msec));
}

DayCount fromDate(QDate date)
{
    return static_cast<DayCount>(kEpoch.daysTo(date));
}

DayCount fromDateTime(const QDateTime &value)
{
    const QTime t = value.time();
    const double days = fromDate(value.date());
    const double frac = t.msecsSinceStartOfDay() / kMillisecondsPerDay;
    // Mirrors split: before day 0 the time is subtracted, so 06:00 on 1899-12-29 is -1.25 and
    // reads back as the same moment.
    return days >= 0 ? days + frac : days - frac;
}

DayCount now()
{
    return fromDateTime(QDateTime::currentDateTime());
}
DayCount today()
{
    return fromDate(QDate::currentDate());
}

// For -1.25 this gives -1 and timeOf gives 0.25, so the two do not add up to a negative value
// again.
DayCount dateOf(DayCount value)
{
    return std::trunc(value);
}
DayCount timeOf(DayCount value)
{
    return std::fabs(value - std::trunc(value));
}

QString formatDateTime(const QString &mask, DayCount value, const FormatSettings &fs)
{
    const Parts p = split(value);
    QString out;
    // Tells whether the last letter run was an hour, which decides if a following "m" or "mm" is
    // minutes or the month.
    bool lastWasHour = false;
    for (qsizetype i = 0; i < mask.size();) {
        const QChar c = mask[i];
        const QChar lc = c.toLower();
        if (c == u'"' || c == u'\'') {
            const qsizetype end = mask.indexOf(c, i + 1);
            // A quote left open takes the rest of the mask as literal text, and i then ends the
            // loop.
            const qsizetype stop = end < 0 ? mask.size() : end;
            out += mask.mid(i + 1, stop - i - 1);
            i = stop + 1;
            continue;
        }
        if (c == u'/') {
            out += fs.dateSeparator;
            ++i;
            continue;
        }
        if (c == u':') {
            out += fs.timeSeparator;
            ++i;
            continue;
        }
        const int n = lc.isLetter() ? countRun(mask, i, lc) : 1;
        if (lc == u'c') {
            // Both parts are formatted by a nested call with the masks of the settings; the time
            // is left out at exactly midnight, after rounding to the millisecond.
            out += formatDateTime(fs.shortDateFormat, value, fs);
            if (!isMidnight(p)) out += u' ' + formatDateTime(fs.longTimeFormat, value, fs);
            i += 1;
            continue;
        }
        bool hour = false;
        switch (lc.unicode()) {
        case u'd':
            // Five or more letters stand for the whole short date.
            if (n == 1)
                out += QString::number(p.date.day());
            else if (n == 2)
                out += pad(p.date.day(), 2);
            else if (n == 3)
                out += kShortDays[p.date.dayOfWeek() - 1];
            else if (n == 4)
                out += kLongDays[p.date.dayOfWeek() - 1];
            else
                out += formatDateTime(fs.shortDateFormat, value, fs);
            break;
        case u'm':
            if (lastWasHour && n <= 2) // "hh:mm" means minutes
                out += n == 1 ? QString::number(p.minute) : pad(p.minute, 2);
            else if (n == 1)
                out += QString::number(p.date.month());
            else if (n == 2)
                out += pad(p.date.month(), 2);
            else if (n == 3)
                out += kShortMonths[p.date.month() - 1];
            else
                out += kLongMonths[p.date.month() - 1];
            break;
        case u'y':
            // Three letters already give the four-digit year: 2024 is "24" for "yy" and "2024" for
            // "yyy".
            out += n <= 2 ? pad(p.date.year() % 100, 2) : pad(p.date.year(), 4);
            break;
        case u'h':
            out += n == 1 ? QString::number(p.hour) : pad(p.hour, 2);
            hour = true;
            break;
        case u'n':
            out += n == 1 ? QString::number(p.minute) : pad(p.minute, 2);
            break;
        case u's':
            out += n == 1 ? QString::number(p.second) : pad(p.second, 2);
            break;
        case u'z':
            out += n < 3 ? QString::number(p.msec) : pad(p.msec, 3);
            break;
        default:
            // Other letters and characters are copied with their case as they stand in the mask.
            out += mask.mid(i, n);
            break;
        }
        // Separators, blanks and quoted text leave the flag alone, so "hh:mm" still sees the hour;
        // another letter run clears it, so in "hh:nn mm" the last part is the month.
        if (lc.isLetter()) lastWasHour = hour;
        i += n;
    }
    return out;
}

QString dateToStr(DayCount value, const FormatSettings &fs)
{
    return formatDateTime(fs.shortDateFormat, value, fs);
}

QString timeToStr(DayCount value, const FormatSettings &fs)
{
    return formatDateTime(fs.longTimeFormat, value, fs);
}

QString dateTimeToStr(DayCount value, const FormatSettings &fs)
{
    return formatDateTime(QStringLiteral("c"), value, fs);
}

// Takes a date of two or three fields and, after the first blank, an optional time; a date without
// a year gets the current one.
std::optional<DayCount> tryStrToDateTime(const QString &s, const FormatSettings &fs)
{
    const QString t = s.trimmed();
    const qsizetype space = t.indexOf(u' ');
    const QString datePart = space < 0 ? t : t.left(space);
    const QString timePart = space < 0 ? QString() : t.mid(space + 1).trimmed();

    const QStringList fields = datePart.split(fs.dateSeparator);
    if (fields.size() < 2 || fields.size() > 3) return std::nullopt;
    int values[3] = { 0, 0, 0 };
    for (int i = 0; i < fields.size(); ++i) {
        bool ok = false;
        values[i] = fields[i].toInt(&ok);
        if (!ok || fields[i].isEmpty()) return std::nullopt;
    }

    // Order of day, month and year as the short date format gives them.
    QString order;
    for (QChar c : fs.shortDateFormat.toLower())
        if ((c == u'd' || c == u'm' || c == u'y') && !order.contains(c)) order += c;
    // A format that lacks one of the three letters says too little about the order, so day, month,
    // year is assumed.
    if (order.size() != 3) order = QStringLiteral("dmy");
    int day = 0, month = 0, year = QDate::currentDate().year();
    int k = 0;
    for (QChar c : order) {
        // The year is passed over without using up a field: with "yyyy/mm/dd", "03/15" is month 3
        // and day 15.
        if (c == u'y' && fields.size() == 2) continue;
        const int v = values[k];
        if (c == u'd')
            day = v;
        else if (c == u'm')
            month = v;
        else {
            year = v;
            // The length of the text decides, not its value: "0030" stays the year 30.
            if (fields[k].size() <= 2) {
                // Short years fall in the hundred years that begin fifty years ago. If the current
                // year is 2025, base is 1975: "80" becomes 1980, while "30" becomes 1930, lies
                // before base and moves to 2030.
                const int base = QDate::currentDate().year() - 50;
                year += base / 100 * 100;
                if (year < base) year += 100;
            }
        }
        ++k;
    }
    auto date = tryEncodeDate(year, month, day);
    if (!date) return std::nullopt;
    if (timePart.isEmpty()) return date;

    const QStringList tf = timePart.split(fs.timeSeparator);
    if (tf.size() < 2 || tf.size() > 3) return std::nullopt;
    int h = 0, m = 0, sec = 0, ms = 0;
    // Seconds and milliseconds may be absent, so their flags start out true.
    bool ok1 = false, ok2 = false, ok3 = true, ok4 = true;
    h = tf[0].toInt(&ok1);
    m = tf[1].toInt(&ok2);
    if (tf.size() == 3) {
        const QStringList secs = tf[2].split(u'.');
        sec = secs[0].toInt(&ok3);
        // The digits are a decimal fraction, filled up or cut to three: ".5" is 500 ms and ".1234"
        // is 123 ms. The point is fixed, whatever the settings' separators.
        if (secs.size() > 1) ms = secs[1].leftJustified(3, u'0').left(3).toInt(&ok4);
    }
    if (!(ok1 && ok2 && ok3 && ok4) || h > 23 || m > 59 || sec > 59 || h < 0 || m < 0 || sec < 0)
        return std::nullopt;
    return *date + encodeTime(h, m, sec, ms);
}

DayCount strToDateTime(const QString &s, const FormatSettings &fs)
{
    if (auto v = tryStrToDateTime(s, fs)) return *v;
    throw ConvertError(QStringLiteral("'%1' is not a valid date").arg(s).toStdString());
}

} // namespace text
