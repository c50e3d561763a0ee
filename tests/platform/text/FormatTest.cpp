/*
 * Checks how numbers, dates and Windows-1252 bytes turn into text and back, with Brazilian forms
 * by default: a decimal comma, points between thousands and the day before the month. Many tests
 * compare fixed pairs; formatZeroFilled, tryStrToFloat and fromWindows1252 are also held against
 * another way to the same answer, which is the general mask, strtod and the converter. Dates are
 * day counts with the time as a fraction of a day, so a date and a time are simply added.
 */
#include "text/CNumeric.h"
#include "text/CodePage.h"
#include "text/DateTime.h"
#include "text/Numbers.h"

#include "tests/support/UsersLocale.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <string>

using namespace Qt::StringLiterals;
using namespace text;

namespace {

struct FloatCase {
    const char *label;
    QString mask;
    double value;
    QString out;
};

// Halves go by the decimal spelling and not by the stored double: 1.005 is held as slightly less,
// about 1.00499999999999989, and still gives 1,01. Rounding comes before the sign and the section
// are chosen, so -0.001 loses its minus and 0.001 takes the zero section. The negative section
// brings its own marks, and -5 becomes (5,00) without a minus. Digits fill a mask from the right:
// 1310100 in 00000-000 is padded to 01310-100.
const FloatCase kFormatFloat[] = {
    { "grouped amount", u"#,##0.00"_s, 1234567.891, u"1.234.567,89"_s },
    { "grouped with leading hashes", u"##,##0.00"_s, 1234.5, u"1.234,50"_s },
    { "small amount keeps the zero", u"#,##0.00"_s, 0.5, u"0,50"_s },
    { "half rounds away from zero", u"0.00"_s, 1.005, u"1,01"_s },
    { "negative half", u"0.00"_s, -2.675, u"-2,68"_s },
    { "negative zero after rounding", u"0.00"_s, -0.001, u"0,00"_s },
    { "optional decimals drop", u"0.##"_s, 3.1, u"3,1"_s },
    { "optional decimals all gone", u"0.##"_s, 3.0, u"3"_s },
    { "zero padding", u"00000"_s, 42, u"00042"_s },
    { "more digits than places", u"00"_s, 12345, u"12345"_s },
    { "interior literal", u"00000-000"_s, 1310100, u"01310-100"_s },
    { "hash only gives nothing for zero", u"#"_s, 0, u""_s },
    { "negative section", u"0.00;(0.00)"_s, -5, u"(5,00)"_s },
    { "zero section", u"0.00;-0.00;'zero'"_s, 0.001, u"zero"_s },
    { "quoted literal", u"'R$ '#,##0.00"_s, 10, u"R$ 10,00"_s },
    { "scientific", u"0.00E+00"_s, 12345, u"1,23E+04"_s },
    { "large value exact", u"0"_s, 99999999999.0, u"99999999999"_s },
};

TEST(FormatFloat, MasksOfTheHost)
{
    for (const auto &c : kFormatFloat) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(formatFloat(c.mask, c.value), c.out);
    }
}

TEST(FormatFloat, OtherSeparators)
{
    FormatSettings fs;
    fs.decimalSeparator = u'.';
    fs.thousandSeparator = u',';
    // The mask is spelled the same under all settings, with a point for the decimals and a comma
    // for the grouping; fs chooses just the characters written.
    EXPECT_EQ(formatFloat(u"#,##0.00"_s, 9876543.21, fs), u"9,876,543.21"_s);
}

// The mask read for every value and the one written directly give the same text.
TEST(FormatZeroFilled, AsTheMaskOfZeros)
{
    const struct {
        int integerDigits, decimals;
    } shapes[] = { { 9, 6 }, { 1, 2 }, { 5, 0 }, { 3, 3 } };
    // Edges where the two ways could part: 0.0000005 is a half at the sixth decimal and 0.0000004
    // lies just below one, 999999.9999995 carries through all its nines to 1000000, and
    // 123456789012.25 has more integer digits than any shape has places. Negative zero, NaN and
    // the infinities must agree as well.
    const double values[]
        = { 0, -0.0, 63, 12.5, 0.0000005, 0.0000004, -0.0000004, -2.675, 1.005, 999999.9999995,
              123456789012.25, -75.125, 1e-300, 3.0e20, std::nan(""), INFINITY, -INFINITY };
    FormatSettings point;
    point.decimalSeparator = u'.';
    for (const auto &shape : shapes) {
        // The shape { 9, 6 } gives 000000000.000000, and { 5, 0 } gives 00000 with no point.
        const QString mask = QString(shape.integerDigits, u'0')
            + (shape.decimals > 0 ? u"."_s + QString(shape.decimals, u'0') : QString());
        for (const double v : values) {
            SCOPED_TRACE(mask.toStdString() + " " + std::to_string(v));
            EXPECT_EQ(
                formatZeroFilled(v, shape.integerDigits, shape.decimals), formatFloat(mask, v));
            EXPECT_EQ(formatZeroFilled(v, shape.integerDigits, shape.decimals, point),
                formatFloat(mask, v, point));
        }
    }
}

TEST(FloatToStr, GeneralForm)
{
    EXPECT_EQ(floatToStr(1.5), u"1,5"_s);
    EXPECT_EQ(floatToStr(100), u"100"_s);
    EXPECT_EQ(floatToStr(-42), u"-42"_s);
    EXPECT_EQ(floatToStr(123456789012345.0), u"123456789012345"_s);
    // The exponent form begins here: the fifteen digits in the line above are still written out,
    // and 1e15 would need sixteen.
    EXPECT_EQ(floatToStr(1e15), u"1E15"_s);
    EXPECT_EQ(floatToStr(-0.25), u"-0,25"_s);
    // The sum is 0.30000000000000004 as a double; the text is rounded to fewer digits, so the last
    // one does not show.
    EXPECT_EQ(floatToStr(0.1 + 0.2), u"0,3"_s);
    EXPECT_EQ(floatToStr(1e20), u"1E20"_s);
    EXPECT_EQ(floatToStrFixed(1234.5, 2), u"1234,50"_s);
}

TEST(StrToFloat, AcceptsOnlyTheDecimalSeparator)
{
    EXPECT_EQ(tryStrToFloat(u" 12,5 "_s), 12.5);
    EXPECT_EQ(tryStrToFloat(u"-3"_s), -3.0);
    EXPECT_EQ(tryStrToFloat(u"1,5E2"_s), 150.0);
    // A point is refused as a decimal sign and between thousands alike, so a grouped amount
    // written by formatFloat does not read back.
    EXPECT_FALSE(tryStrToFloat(u"12.5"_s));
    EXPECT_FALSE(tryStrToFloat(u"1.234,5"_s));
    EXPECT_FALSE(tryStrToFloat(u""_s));
    EXPECT_FALSE(tryStrToFloat(u"abc"_s));
    EXPECT_EQ(strToIntDef(u"x"_s, 1), 1);
    EXPECT_EQ(strToIntDef(u" 2"_s, 1), 2);
}

// Every number reads as the C library reads its C spelling: signs, a bare separator at either
// end, the edges of the double's range (an infinity and an underflow to zero included) and a
// spelling longer than a short buffer; in the C locale and on a Brazilian desktop, where the C
// library's own decimal point is a comma.
void readsAsTheCLibraryReadsTheSameNumber()
{
    const QString many = QString(70, u'7') + u",5"_s;
    const QString manyC = QString(70, u'7') + u".5"_s;
    const struct {
        QString text;
        QString cSpelling;
    } cases[] = {
        { u"+5"_s, u"+5"_s },
        { u"5,"_s, u"5."_s },
        { u",5"_s, u".5"_s },
        { u"-0"_s, u"-0"_s },
        { u"0,1"_s, u"0.1"_s },
        { u"-23,550520"_s, u"-23.550520"_s },
        { u"1e400"_s, u"1e400"_s },
        { u"-1E400"_s, u"-1E400"_s },
        { u"1e-400"_s, u"1e-400"_s },
        { u"1,5e400"_s, u"1.5e400"_s },
        { u"-2,5e-400"_s, u"-2.5e-400"_s },
        { u"4,9e-324"_s, u"4.9e-324"_s },
        { u"2,2250738585072011e-308"_s, u"2.2250738585072011e-308"_s },
        { u"1,7976931348623157e+308"_s, u"1.7976931348623157e+308"_s },
        { u"123456789012345678901234567890"_s, u"123456789012345678901234567890"_s },
        { many, manyC },
    };
    for (const auto &c : cases) {
        const std::optional<double> v = tryStrToFloat(c.text);
        // A number out of range must still give a value: 1e400 is an infinity and 1e-400 a zero,
        // not a refusal.
        ASSERT_TRUE(v) << c.text.toStdString();
        double expected = 0;
        {
            // strtod takes its decimal point from the locale in force. On the Brazilian desktop it
            // would stop at the point of "0.1" and give 0, and the reference itself would be
            // wrong. The scope opens after tryStrToFloat has run, so that call still meets the
            // desktop's locale.
            const CNumericScope cNumbers;
            expected = std::strtod(c.cSpelling.toLatin1().constData(), nullptr);
        }
        // Zero and negative zero are equal under ==, so the sign is compared apart: "-0" and
        // "-2,5e-400" must both keep their minus.
        EXPECT_EQ(std::signbit(*v), std::signbit(expected)) << c.text.toStdString();
        EXPECT_TRUE(*v == expected || (std::isnan(*v) && std::isnan(expected)))
            << c.text.toStdString() << ": " << *v << " against " << expected;
    }
}

TEST(StrToFloat, ReadsAsTheCLibraryReadsTheSameNumber)
{
    // Copied into a string because a later setlocale may overwrite the text its pointer refers to.
    const std::string before = std::setlocale(LC_ALL, nullptr);
    std::setlocale(LC_ALL, "C");
    readsAsTheCLibraryReadsTheSameNumber();
    std::setlocale(LC_ALL, before.c_str());
}

TEST(StrToFloat, ReadsTheSameOnABrazilianDesktop)
{
    testsupport::UsersLocale desktop;
    ASSERT_TRUE(desktop.ok()) << "pt_BR.UTF-8 is not installed: ./dev generates it";
    readsAsTheCLibraryReadsTheSameNumber();
}

TEST(DayCount, EpochAndKnownDates)
{
    // Day 0 is 30 December 1899. From 36526, which is 1 January 2000, another 9183 days lead to
    // 45709, which is 21 February 2025.
    EXPECT_EQ(encodeDate(1899, 12, 30), 0);
    EXPECT_EQ(encodeDate(2000, 1, 1), 36526);
    EXPECT_EQ(toDate(45709), QDate(2025, 2, 21));
    EXPECT_THROW(encodeDate(2025, 2, 29), ConvertError);
    EXPECT_FALSE(tryEncodeDate(2025, 13, 1));
    // Noon adds half a day, 0.5, to the whole number of the date.
    const DayCount noon = encodeDate(2026, 12, 15) + encodeTime(12, 0, 0);
    EXPECT_EQ(toDateTime(noon), QDateTime(QDate(2026, 12, 15), QTime(12, 0)));
    EXPECT_DOUBLE_EQ(fromDateTime(toDateTime(noon)), noon);
}

TEST(DayCount, FormatsWithTheHostsMasks)
{
    // Parts of one digit show the padding: dd gives 07, and the 7 milliseconds come out of zzz as
    // 007.
    const DayCount t = encodeDate(2026, 3, 7) + encodeTime(9, 5, 4, 7);
    EXPECT_EQ(formatDateTime(u"dd/mm/yyyy"_s, t), u"07/03/2026"_s);
    EXPECT_EQ(formatDateTime(u"ddmmyy"_s, t), u"070326"_s);
    EXPECT_EQ(formatDateTime(u"hh:mm:ss"_s, t), u"09:05:04"_s); // m after h is minutes
    EXPECT_EQ(formatDateTime(u"yyyymmddhhnnsszzz"_s, t), u"20260307090504007"_s);
    // The quotes keep "de" as plain text; without them its d would be read as the day.
    EXPECT_EQ(formatDateTime(u"d 'de' mmmm"_s, t), u"7 de março"_s);
    // With no time in the count the text ends after the date; with one, hours to seconds follow
    // and the milliseconds are left out.
    EXPECT_EQ(dateTimeToStr(encodeDate(2026, 3, 7)), u"07/03/2026"_s);
    EXPECT_EQ(dateTimeToStr(t), u"07/03/2026 09:05:04"_s);
}

TEST(DayCount, ReadsDatesInTheShortDateOrder)
{
    EXPECT_EQ(tryStrToDateTime(u"07/03/2026"_s), encodeDate(2026, 3, 7));
    // Zeros in front may be missing, and the two-digit year 26 is read as 2026.
    EXPECT_EQ(tryStrToDateTime(u"7/3/26"_s), encodeDate(2026, 3, 7));
    EXPECT_EQ(
        tryStrToDateTime(u"07/03/2026 10:30"_s), encodeDate(2026, 3, 7) + encodeTime(10, 30, 0));
    EXPECT_FALSE(tryStrToDateTime(u"31/02/2026"_s));
    EXPECT_FALSE(tryStrToDateTime(u"2026-03-07"_s));
    EXPECT_THROW(strToDateTime(u"x"_s), ConvertError);
}

TEST(CodePage, Windows1252RoundTrip)
{
    const QString s = u"Ação – “ok” €"_s;
    const QByteArray b = toWindows1252(s);
    // The dash, the curly quotes and the euro sign take bytes from 0x80-0x9F, the range where
    // Windows-1252 differs from Latin-1.
    EXPECT_EQ(b, QByteArray("A\xe7\xe3o \x96 \x93ok\x94 \x80"));
    EXPECT_EQ(fromWindows1252(b), s);
    EXPECT_THROW(encode(s, "no-such-page"), std::invalid_argument);
}

// Bytes outside 0x80-0x9F are read without the converter: each byte, alone and in a line, reads
// as the converter reads it.
TEST(CodePage, Windows1252ReadsEveryByteAsTheConverter)
{
    QByteArray all;
    for (int b = 0; b < 256; ++b) {
        const QByteArray one(1, static_cast<char>(b));
        EXPECT_EQ(fromWindows1252(one), decode(one, "windows-1252")) << "byte " << b;
        // Gathers the 224 bytes outside the range, to be read below as one line with none of the
        // other 32 among them.
        if (b < 0x80 || b > 0x9F) all += one;
    }
    EXPECT_EQ(fromWindows1252(all), decode(all, "windows-1252"));
    const QByteArray line("DETALHE BEN-0001 050 S\xe3o Jos\xe9 -23.550520");
    EXPECT_EQ(fromWindows1252(line), decode(line, "windows-1252"));
}

TEST(CodePage, Windows1252HasOneQuestionMarkForWhatItLacks)
{
    struct Case {
        const char *label;
        QString text;
        QByteArray bytes;
    };
    // There is one question mark for each character and not for each UTF-16 unit: U+1F600 is two
    // units and gives one byte. U+001A is replaced too, while tab, CR, LF and U+007F pass
    // unchanged.
    const Case cases[] = {
        { "a letter outside the page", u"a\u4e2dz"_s, "a?z" },
        { "a character outside the BMP is one byte", u"a\U0001F600z"_s, "a?z" },
        { "a lone surrogate", u"a"_s + QChar(0xD800) + u"z"_s, "a?z" },
        { "never the end-of-file byte", u"a\u001Az"_s, "a?z" },
        { "Omega", u"\u03a9mega"_s, "?mega" },
        { "Latin-1 letters and controls are their own bytes", u"\tÇÃ ÿ~\u007f\r\n"_s,
            "\t\xc7\xc3 \xff~\x7f\r\n" },
        { "nothing", QString(), QByteArray() },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(toWindows1252(c.text), c.bytes);
        // Holds windows1252Chars to one element for each byte written, also where a pair shrinks
        // to a single question mark.
        EXPECT_EQ(windows1252Chars(c.text).size(), c.bytes.size());
    }
}

} // namespace
