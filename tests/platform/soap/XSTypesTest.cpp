/*
 * Checks the text forms of soap::TXSDecimal and soap::TXSDateTime: which texts XSToNative takes,
 * what NativeToXS writes back, and that a refused text raises soap::ConversionError. The tables
 * run in loops, with SCOPED_TRACE adding the case's label to a failure. Date values come in three
 * ways, from text, from a QDateTime and from separate date, time, zone and offset, and are judged
 * mostly by the text they write.
 */
#include "soap/XSTypes.h"
#include "soap/Errors.h"

#include <QTimeZone>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

TEST(TXSDecimal, KeepsItsTextAndRefusesWhatIsNoDecimal)
{
    struct Case {
        const char *label;
        QString in;
        bool valid;
        QString out;
    };
    const Case cases[] = {
        { "scale kept", u"1.50"_s, true, u"1.50"_s },
        { "sign and no integer part", u"-.5"_s, true, u"-.5"_s },
        { "trailing point", u"+3."_s, true, u"+3."_s },
        { "blanks around are dropped", u" 42 "_s, true, u"42"_s },
        { "comma", u"1,5"_s, false, {} },
        { "exponent", u"1e3"_s, false, {} },
        { "empty", QString(), false, {} },
        { "point alone", u"."_s, false, {} },
        { "two points", u"1.2.3"_s, false, {} },
        { "non-ASCII digits", u"١٢"_s, false, {} },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        // Valid texts go in through the constructor and refused ones through XSToNative, so both
        // ways in are tried.
        if (c.valid) {
            EXPECT_EQ(soap::TXSDecimal(c.in).NativeToXS(), c.out);
        } else {
            // Starting from 7 makes a half-done assignment visible: had "1,5" stored its leading 1
            // before failing at the comma, the text below would no longer be 7.
            soap::TXSDecimal d(u"7"_s);
            EXPECT_THROW(d.XSToNative(c.in), soap::ConversionError);
            EXPECT_EQ(d.NativeToXS(), u"7"_s); // unchanged after a refusal
        }
    }
}

TEST(TXSDateTime, ReadsAndWritesBackTheSameForm)
{
    struct Case {
        const char *label;
        QString in;
        QString out; // empty: refused
    };
    // A fraction has at most seven digits, and an eighth is refused, not cut. 24:00:00 is written
    // back as it came and does not become midnight of the next day. 2023-02-29 fails because 2023
    // is no leap year.
    const Case cases[] = {
        { "no zone", u"2024-05-01T08:30:00"_s, u"2024-05-01T08:30:00"_s },
        { "seven fraction digits and UTC", u"2024-05-01T08:30:00.1234567Z"_s,
            u"2024-05-01T08:30:00.1234567Z"_s },
        { "negative offset", u"2024-05-01T08:30:00.5-03:00"_s, u"2024-05-01T08:30:00.5-03:00"_s },
        { "unset value of the service", u"0001-01-01T00:00:00"_s, u"0001-01-01T00:00:00"_s },
        { "end of day", u"2024-05-01T24:00:00"_s, u"2024-05-01T24:00:00"_s },
        { "eight fraction digits", u"2024-05-01T08:30:00.12345678"_s, {} },
        { "date only", u"2024-05-01"_s, {} },
        { "no such day", u"2023-02-29T00:00:00"_s, {} },
        { "blank instead of T", u"2024-05-01 08:30:00"_s, {} },
        { "minutes out of range", u"2024-05-01T08:60:00"_s, {} },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        // A new object for each case, so that no zone or fraction of an earlier one can reach its
        // text.
        soap::TXSDateTime d;
        if (c.out.isEmpty()) {
            EXPECT_THROW(d.XSToNative(c.in), soap::ConversionError);
        } else {
            d.XSToNative(c.in);
            EXPECT_EQ(d.NativeToXS(), c.out);
        }
    }
    EXPECT_EQ(soap::TXSDateTime().NativeToXS(), u"0001-01-01T00:00:00"_s);
}

TEST(TXSDateTime, ConvertsToAndFromQDateTime)
{
    // The 120 milliseconds come out as the three digits .120, while the times below, with none,
    // get no fraction at all.
    const QDateTime utc(QDate(2024, 1, 31), QTime(23, 0, 0, 120), Qt::UTC);
    EXPECT_EQ(soap::TXSDateTime(utc).NativeToXS(), u"2024-01-31T23:00:00.120Z"_s);
    // QDateTime takes its offset in seconds, here -10800; the constructor of TXSDateTime used
    // further down takes minutes.
    const QDateTime offset(QDate(2024, 1, 31), QTime(20, 0), Qt::OffsetFromUTC, -3 * 3600);
    EXPECT_EQ(soap::TXSDateTime(offset).NativeToXS(), u"2024-01-31T20:00:00-03:00"_s);
    // London is at UTC+0 in January, yet a named zone is written as the offset +00:00 and not as
    // Z.
    const QDateTime london(QDate(2024, 1, 31), QTime(9, 0), QTimeZone("Europe/London"));
    EXPECT_EQ(soap::TXSDateTime(london).NativeToXS(), u"2024-01-31T09:00:00+00:00"_s);
    soap::TXSDateTime d;
    d.XSToNative(u"2024-01-31T20:00:00-03:00"_s);
    EXPECT_EQ(d.AsDateTime().toUTC(), QDateTime(QDate(2024, 1, 31), QTime(23, 0), Qt::UTC));
    // QTime has no hour 24, so as a QDateTime the end of 31 January is 00:00 of 1 February.
    d.XSToNative(u"2024-01-31T24:00:00Z"_s);
    EXPECT_EQ(d.AsDateTime(), QDateTime(QDate(2024, 2, 1), QTime(0, 0), Qt::UTC));
}

} // namespace

namespace {

TEST(TXSDateTime, KeepsSevenFractionDigitsAndItsKind)
{
    struct Case {
        const char *label;
        soap::TXSDateTime::Zone zone;
        int offset;
        // The digits after the point, without it. They are text and not a number, which is how
        // "1200000" keeps its zeros.
        QString fraction;
        QString out;
    };
    const Case cases[] = {
        { "unspecified: no suffix", soap::TXSDateTime::Zone::Unspecified, 0, u"1234567"_s,
            u"2024-05-01T08:30:00.1234567"_s },
        { "UTC: Z", soap::TXSDateTime::Zone::Utc, 0, u"5"_s, u"2024-05-01T08:30:00.5Z"_s },
        { "an offset of zero is written as one", soap::TXSDateTime::Zone::Offset, 0, {},
            u"2024-05-01T08:30:00+00:00"_s },
        { "trailing zeros stay as given", soap::TXSDateTime::Zone::Offset, -180, u"1200000"_s,
            u"2024-05-01T08:30:00.1200000-03:00"_s },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        soap::TXSDateTime d(QDate(2024, 5, 1), QTime(8, 30), c.zone, c.offset);
        d.setFraction(c.fraction);
        EXPECT_EQ(d.NativeToXS(), c.out);
    }
    soap::TXSDateTime d;
    EXPECT_THROW(d.setFraction(u"12345678"_s), soap::ConversionError);
    EXPECT_THROW(d.setFraction(u"1a"_s), soap::ConversionError);
}

// Years of other than four digits and offsets of many hours keep every digit; a year before
// the common era has its sign among the four places.
TEST(TXSDateTime, WritesEveryDigitOfLargeFields)
{
    using Zone = soap::TXSDateTime::Zone;
    struct Case {
        const char *label;
        QDate date;
        Zone zone;
        int offset;
        QString out;
    };
    // Hours and minutes come from the size of the offset, with the sign in front: 6001 = 100 * 60
    // + 1 gives -100:01, and 330 = 5 * 60 + 30 gives +05:30.
    const Case cases[] = {
        { "a year of five digits", QDate(12345, 6, 7), Zone::Utc, 0, u"12345-06-07T08:30:00Z"_s },
        { "a year before the common era", QDate(-5, 1, 2), Zone::Unspecified, 0,
            u"-005-01-02T08:30:00"_s },
        { "an offset of half an hour", QDate(2024, 5, 1), Zone::Offset, 330,
            u"2024-05-01T08:30:00+05:30"_s },
        { "an offset of a hundred hours", QDate(2024, 5, 1), Zone::Offset, -6001,
            u"2024-05-01T08:30:00-100:01"_s },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(soap::TXSDateTime(c.date, QTime(8, 30), c.zone, c.offset).NativeToXS(), c.out);
    }
}

} // namespace
