#pragma once
// Dates and times as day counts: whole days since 30/12/1899 with the time of day as the
// fraction, the form the host's database layer and its files use. 0 means "not set" wherever a
// caller treats it so; the helpers here give it no special meaning.

#include "text/FormatSettings.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>

namespace text {

using DayCount = double;

// Raised by the conversions that cannot produce a date; the message names the input.
class ConvertError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

constexpr double kMillisecondsPerDay = 86'400'000.0;

// Throws ConvertError for an impossible date or time.
DayCount encodeDate(int year, int month, int day);
DayCount encodeTime(int hour, int minute, int second, int msec = 0);
std::optional<DayCount> tryEncodeDate(int year, int month, int day);

QDate toDate(DayCount value);
QDateTime toDateTime(DayCount value); // local time, no zone conversion
DayCount fromDate(QDate date);
DayCount fromDateTime(const QDateTime &value);

DayCount now();   // local clock
DayCount today(); // local date at midnight

// Whole-day part and time-of-day part of a day count.
DayCount dateOf(DayCount value);
DayCount timeOf(DayCount value);

// Formats with a mask in the host's notation (see FormatSettings); quoted text ("..." or '...')
// is copied as it stands, "c" is the short date followed by the time when the time is not midnight.
QString formatDateTime(
    const QString &mask, DayCount value, const FormatSettings &fs = formatSettings());
QString dateToStr(DayCount value, const FormatSettings &fs = formatSettings());
QString timeToStr(DayCount value, const FormatSettings &fs = formatSettings());
// Date, then the time only when it is not midnight.
QString dateTimeToStr(DayCount value, const FormatSettings &fs = formatSettings());

// Reads a date (and optional time "hh:nn[:ss[.zzz]]") in the day/month/year order of the short
// date format; a missing year is the current one, a two-digit year falls in the hundred years
// that start fifty years before the current one. Returns nullopt for text that is not a date.
std::optional<DayCount> tryStrToDateTime(
    const QString &s, const FormatSettings &fs = formatSettings());
DayCount strToDateTime(const QString &s, const FormatSettings &fs = formatSettings());

} // namespace text
