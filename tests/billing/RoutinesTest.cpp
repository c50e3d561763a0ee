// Due-date factor, check digits, field formatting, edit masks.
#include "tests/billing/SlipCase.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using text::encodeDate;
using text::encodeTime;

namespace {

// One due date and the factor expected for it; the date may have a time of day added, which must
// not change the factor.
struct FactorCase {
    const char *label;
    DayCount date;
    QString factor;
};

TEST(CalcularFatorVencimento, RestartsOn22February2025)
{
    // The factor counts days from 7 October 1997 as 0, so 21 February 2025 is 9999, and the next
    // day starts again at 1000. From there 10 March 2025 is 16 days on: 1000 + 16 = 1016. It does
    // not restart at 10000: 14 October 2049, 9000 days after the restart, gives five digits.
    const FactorCase cases[] = {
        { "first factor day", encodeDate(1997, 10, 7), u"0"_s },
        { "day before the first gives -1", encodeDate(1997, 10, 6), u"-1"_s },
        { "last day of the first run", encodeDate(2025, 2, 21), u"9999"_s },
        { "last day, late evening", encodeDate(2025, 2, 21) + encodeTime(23, 59, 0), u"9999"_s },
        { "restart day", encodeDate(2025, 2, 22), u"1000"_s },
        { "restart day at 23:59", encodeDate(2025, 2, 22) + encodeTime(23, 59, 0), u"1000"_s },
        { "day after the restart", encodeDate(2025, 2, 23), u"1001"_s },
        { "ordinary date", encodeDate(2025, 3, 10), u"1016"_s },
        { "five digits in 2049", encodeDate(2049, 10, 14), u"10000"_s },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(CalcularFatorVencimento(c.date), c.factor);
    }
}

// The routine takes a single text so that functions with different parameters fit one table; those
// that also need a highest weight and a flag come in through the wrappers below.
struct DigitCase {
    const char *label;
    QString (*routine)(const QString &);
    QString in;
    QString out;
};

// Weights run from 2 to 9 from the right. For 341 the sum is 1*2 + 4*3 + 3*4 = 26, remainder 4,
// and the digit is 11 - 4 = 7.
QString m11b9(const QString &s)
{
    return Modulo11(s, 9, false);
}
// With the flag set the bare remainder comes back: 104 sums to 12, so 1. A 10 is returned as two
// characters, so the result may not fit a one-digit field.
QString m11b9r(const QString &s)
{
    return Modulo11(s, 9, true);
}
// With 7 as the highest weight the eighth digit from the right weighs 3, not 9: 10000000 gives 11
// - 3 = 8 here and 11 - 9 = 2 in m11b9.
QString m11b7(const QString &s)
{
    return Modulo11(s, 7, false);
}
// Parts from m11b9 at remainder 0, which gives 1 instead of 0. Remainder 1 gives 0 in both, since
// 11 - 1 = 10 has two digits.
QString zeroUm(const QString &s)
{
    return Modulo11ZeroUm(s, 9, false);
}
QString zeroUmR(const QString &s)
{
    return Modulo11ZeroUm(s, 9, true);
}

TEST(CheckDigits, KnownValues)
{
    // Modulo10 doubles every second digit, starting with the rightmost, and adds the digits of
    // each product: 0019 gives 1 + (1 + 8) = 10, so 0. Modulo10Pesos does not: a 9 with weight 3
    // counts as 27, and the result is the sum's last digit, 7.
    const DigitCase cases[] = {
        { "bank 104", m11b9, u"104"_s, u"0"_s },
        { "bank 001", m11b9, u"001"_s, u"9"_s },
        { "bank 237", m11b9, u"237"_s, u"2"_s },
        { "bank 341", m11b9, u"341"_s, u"7"_s },
        { "remainder of 104", m11b9r, u"104"_s, u"1"_s },
        { "remainder may have two digits", m11b9r, u"5"_s, u"10"_s },
        { "weights restart after the highest", m11b7, u"10000000"_s, u"8"_s },
        { "weights run past 7 with 9", m11b9, u"10000000"_s, u"2"_s },
        { "peso 9 equals highest weight 9", Modulo11Peso9, u"341"_s, u"7"_s },
        { "empty text sums to 0", m11b9, u""_s, u"0"_s },
        { "Modulo10 of 0019", Modulo10, u"0019"_s, u"0"_s },
        { "Modulo10 of 2", Modulo10, u"2"_s, u"6"_s },
        { "Modulo10 adds the digits of 2-digit products", Modulo10, u"9"_s, u"1"_s },
        { "Modulo10 of empty text", Modulo10, u""_s, u"0"_s },
        { "zero-one: remainder 0 gives 1", zeroUm, u"0"_s, u"1"_s },
        { "plain: remainder 0 gives 0", m11b9, u"0"_s, u"0"_s },
        { "zero-one: remainder 1 gives 0", zeroUm, u"6"_s, u"0"_s },
        { "zero-one: other remainders 11 - r", zeroUm, u"1"_s, u"9"_s },
        { "zero-one with the flag gives the remainder", zeroUmR, u"6"_s, u"1"_s },
        { "weighted: first weight is 0", Modulo10Pesos, u"900000000000000000000"_s, u"0"_s },
        { "weighted: sum mod 10, not complemented", Modulo10Pesos, u"094000000000000000000"_s,
            u"5"_s },
        { "weighted: 21st digit weighs 3", Modulo10Pesos, u"000000000000000000009"_s, u"7"_s },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(c.routine(c.in), c.out);
    }
}

TEST(CheckDigits, NonDigitRaisesConversionError)
{
    // A leading blank is refused just like a letter: these routines do not trim their input,
    // whereas FormatarCampo does.
    for (auto routine : { Modulo10, m11b9, Modulo11Peso9, Modulo10Pesos, zeroUm }) {
        EXPECT_THROW(routine(u"12A4"_s), text::ConvertError);
        EXPECT_THROW(routine(u" 1"_s), text::ConvertError);
    }
    // EXPECT_THROW cannot check the message, so the error is caught by hand, and FAIL ends the
    // test if none comes. The message names only the character that failed, not the whole text.
    try {
        Modulo10(u"1-2"_s);
        FAIL();
    } catch (const text::ConvertError &e) {
        EXPECT_STREQ(e.what(), "'-' não é um valor inteiro válido");
    }
}

// When left is true the first characters survive a cut and the fill goes on the right; when false
// the last ones survive and the fill goes on the left.
struct FieldCase {
    const char *label;
    QString in;
    int width;
    bool left;
    QChar fill;
    QString out;
};

TEST(FormatarCampo, CutsFillsAndFolds)
{
    // The fill is folded like the text, so 'x' comes out as 'X' and '*' as a blank. A character
    // without a fold becomes exactly one blank, so CR LF makes two and ß is not widened to SS;
    // fixed columns depend on that.
    const FieldCase cases[] = {
        { "right-aligned with zeros", u"123"_s, 5, false, u'0', u"00123"_s },
        { "right-aligned keeps the last characters", u"1234567"_s, 4, false, u'0', u"4567"_s },
        { "left-aligned keeps the first characters", u"ABCDEFG"_s, 4, true, u'0', u"ABCD"_s },
        { "accents fold, blank fill", u"José"_s, 6, true, u' ', u"JOSE  "_s },
        { "empty text is all fill", u""_s, 3, false, u'0', u"000"_s },
        { "asterisk fill becomes blank", u"1"_s, 3, false, u'*', u"  1"_s },
        { "small-letter fill comes out capital", u"1"_s, 3, true, u'x', u"1XX"_s },
        { "question mark becomes blank", u"A?B"_s, 3, true, u' ', u"A B"_s },
        { "line break inside becomes blank", u"RUA A\r\nCASA"_s, 12, true, u' ',
            u"RUA A  CASA "_s },
        { "blanks and controls trimmed first", u"\t 12 \n"_s, 4, false, u'0', u"0012"_s },
        { "capitals of every accent fold", u"àáâãäçèéêëìíîïñòóôõöùúûü"_s, 24, true, u' ',
            u"AAAAACEEEEIIIINOOOOOUUUU"_s },
        { "letters without a fold become blanks", u"ÅÆÐ×ØßÝ"_s, 7, true, u' ', u"       "_s },
        { "symbols kept", u"R. 1/2-A (x)"_s, 12, true, u' ', u"R. 1/2-A (X)"_s },
        { "zero width", u"ABC"_s, 0, true, u' ', u""_s },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(FormatarCampo(c.in, c.width, c.left, c.fill), c.out);
    }
}

// After semicolons the mask may carry two more parts: 0 or 1 for whether the value already holds
// the literals, then the character shown in empty places.
struct MaskCase {
    const char *label;
    QString mask;
    QString value;
    QString out;
};

TEST(AplicarMascara, InsertsLiteralsBetweenPlaces)
{
    // Extra characters are not cut: 14 digits under the 11-place CPF mask leave three more in the
    // first group. With 1 as second part no literal is inserted, so 2345 under the nine-character
    // "!(00) 0000" just gets five fill characters in front.
    const MaskCase cases[] = {
        { "CPF", kMascaraCPF, u"12345678901"_s, u"123.456.789-01"_s },
        { "CNPJ", kMascaraCNPJ, u"12345678000195"_s, u"12.345.678/0001-95"_s },
        { "postal code", kMascaraCEP, u"01310100"_s, u"01310-100"_s },
        { "'!' fills short values from the right", kMascaraCPF, u"123"_s, u"   .   .  1-23"_s },
        { "'!' keeps extra characters in front", kMascaraCPF, u"12345678901234"_s,
            u"123456.789.012-34"_s },
        { "without '!' short values fill from the left", kMascaraCEP, u"123"_s, u"123  -   "_s },
        { "without '!' extra characters go last", kMascaraCEP, u"0131010099"_s, u"01310-10099"_s },
        { "empty value", kMascaraCEP, u""_s, u"     -   "_s },
        { "blank character of the mask", u"000\\-00;0;_"_s, u"12"_s, u"12_-__"_s },
        { "saved literals: value taken as it is", u"(00) 0000;1;_"_s, u"(11) 2345"_s,
            u"(11) 2345"_s },
        { "saved literals: short value padded", u"!(00) 0000;1;_"_s, u"2345"_s, u"_____2345"_s },
        { "date separator of the settings", u"00/00;0; "_s, u"1203"_s, u"12/03"_s },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(AplicarMascara(c.mask, c.value), c.out);
    }
}

TEST(SemZerosAEsquerda, DropsUpToFirstSignificant)
{
    // The scan stops at the first digit from 1 to 9 or minus sign and drops what precedes it,
    // letters and blanks included. The rest stays as it is, and a text of zeros alone ends up
    // empty.
    const std::pair<QString, QString> cases[] = {
        { u"000123"_s, u"123"_s },
        { u"00-5"_s, u"-5"_s },
        { u"0A10"_s, u"10"_s },
        { u"000"_s, u""_s },
        { u""_s, u""_s },
        { u" 0 7 0"_s, u"7 0"_s },
    };
    for (const auto &[in, out] : cases)
        EXPECT_EQ(SemZerosAEsquerda(in), out) << qPrintable(in);
}

} // namespace
