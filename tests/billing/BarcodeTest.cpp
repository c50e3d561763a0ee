// The 44-digit barcode, its typeable line and its interleaved 2 of 5 picture.
#include "tests/billing/SlipCase.h"

#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <set>

namespace {

// The factor counts the days after the restart at 1000 on 22/02/2025, the day that follows 9999.
// 15/10/2049 is 9001 days later, so its factor is 10001 and the four-digit field keeps 0001.
TEST(CodigoBarra, FactorAndValueFields)
{
    struct Case {
        const char *label;
        DayCount due;
        qint64 cents;
        QString factor, value;
    };
    const Case cases[] = {
        { "last day before the restart", text::encodeDate(2025, 2, 21), 123456, u"9999"_s,
            u"0000123456"_s },
        { "restart day", text::encodeDate(2025, 2, 22), 123456, u"1000"_s, u"0000123456"_s },
        { "no due date gives 0000", 0, 100, u"0000"_s, u"0000000100"_s },
        { "zero value", text::encodeDate(2025, 2, 23), 0, u"1001"_s, u"0000000000"_s },
        { "largest value", text::encodeDate(2025, 2, 23), 9'999'999'999, u"1001"_s,
            u"9999999999"_s },
        { "five-digit factor keeps its last four", text::encodeDate(2049, 10, 15), 1, u"0001"_s,
            u"0000000001"_s },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        TbsTitulo t = makeSlip(u"104"_s, {});
        t.DataVencimento = c.due;
        t.ValorDocumento = Currency::fromCents(c.cents);
        const TbsCobCodBar cb = t.CodigoBarra();
        standard::expectValidBarcode(cb.Codigo, cb.LinhaDigitavel());
        // mid() counts from 0: the factor is digits 6 to 9 of the code and the value, in cents,
        // digits 10 to 19.
        EXPECT_EQ(cb.Codigo.mid(5, 4), c.factor);
        EXPECT_EQ(cb.Codigo.mid(9, 10), c.value);
    }
}

TEST(CodigoBarra, ValueRoundsToTheNearestCent)
{
    // A raw Currency has four decimals, so 12'345'650 is 123456.50 cents and goes up to 123457,
    // while 12'345'649 is 123456.49 cents and goes down.
    TbsTitulo t = makeSlip(u"341"_s, {});
    t.ValorDocumento = Currency::fromRaw(12'345'650); // 1.234,5650
    EXPECT_EQ(t.CodigoBarra().Codigo.mid(9, 10), u"0000123457"_s);
    t.ValorDocumento = Currency::fromRaw(12'345'649);
    EXPECT_EQ(t.CodigoBarra().Codigo.mid(9, 10), u"0000123456"_s);
}

TEST(CodigoBarra, ValuesAndDatesThatDoNotFitRaise)
{
    struct Case {
        const char *label;
        Currency value;
        DayCount due;
        QString message;
    };
    // The value field has ten digits: 10'000'000'000 cents would need an eleventh, one cent more
    // than the largest value accepted above.
    const Case cases[] = {
        { "negative value", Currency::fromCents(-1), text::encodeDate(2025, 3, 10),
            u"O valor do documento (-0,01) não cabe no código de barras: deve estar entre 0,00 e 99.999.999,99"_s },
        { "one hundred million", Currency::fromCents(10'000'000'000), text::encodeDate(2025, 3, 10),
            u"O valor do documento (100.000.000,00) não cabe no código de barras: deve estar entre 0,00 e 99.999.999,99"_s },
        { "due before the first factor day", Currency::fromCents(1), text::encodeDate(1997, 10, 6),
            u"A data de vencimento 06/10/1997 é anterior a 07/10/1997 e não pode ser representada no código de barras"_s },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        TbsTitulo t = makeSlip(u"021"_s, {});
        t.ValorDocumento = c.value;
        t.DataVencimento = c.due;
        // A marker put in beforehand: a refused slip must come out of CodigoBarra() with its
        // fields as they were, so the checks have to run before anything is stored in it.
        t.ChaveASBACE = u"unchanged"_s;
        EXPECT_EQ(messageOf([&] { t.CodigoBarra(); }), c.message);
        EXPECT_EQ(t.ChaveASBACE, u"unchanged"_s);
    }
}

TEST(CodigoBarra, GeneralDigitIsOneForRemainders0And1And10)
{
    // Walk numbers until each of the three remainders has come up.
    std::set<int> seen;
    // The bound of 2000 ends the search even if a remainder never comes up; the count after the
    // loop then fails the test.
    for (int n = 0; n < 2000 && seen.size() < 3; ++n) {
        TbsTitulo t = makeSlip(u"341"_s, { .NN = QString::number(n) });
        const QString code = t.CodigoBarra().Codigo;
        // The general digit sits at index 4 and takes no part in its own sum.
        const QString rest = code.left(4) + code.mid(5);
        int sum = 0, w = 2;
        // Modulo 11 from the right, the weights running 2 to 9 and starting again at 2.
        for (auto it = rest.crbegin(); it != rest.crend(); ++it) {
            sum += (it->unicode() - '0') * w;
            w = w == 9 ? 2 : w + 1;
        }
        // The digit is 11 - r. Remainders 0 and 1 would give 11 and 10, which are no single digit,
        // so they become 1; remainder 10 gives 1 by itself.
        const int r = sum % 11;
        if (r == 0 || r == 1 || r == 10) {
            seen.insert(r);
            EXPECT_EQ(code[4], u'1') << qPrintable(code);
        }
    }
    EXPECT_EQ(seen.size(), 3u);
}

TEST(LinhaDigitavel, SeparatorsStandWhereTheStandardPutsThem)
{
    TbsTitulo t = makeSlip(u"104"_s, {});
    const QString line = t.CodigoBarra().LinhaDigitavel();
    // 47 digits, three points and four spaces. It is an ASSERT because the lines below index into
    // the string.
    ASSERT_EQ(line.size(), 54);
    for (int p : { 12, 25, 38, 40 })
        EXPECT_EQ(line[p - 1], u' ') << p;
    for (int p : { 6, 18, 31 })
        EXPECT_EQ(line[p - 1], u'.') << p;
}

// The fields are worked out from first to third, so D is named before E. Within a field the digits
// are taken from the right, so of B1C the C is named.
TEST(LinhaDigitavel, NonDigitRaisesInTheFirstFieldThatHoldsOne)
{
    struct Case {
        const char *label;
        QString code;
        QString message;
    };
    const QString digits = u"10491016000012345665432130000000001234567800"_s;
    const Case cases[] = {
        { "first field, its bank part", u"1A4"_s + digits.mid(3),
            u"'A' não é um valor inteiro válido"_s },
        { "second field, two of them", digits.left(25) + u"B1C"_s + digits.mid(28),
            u"'C' não é um valor inteiro válido"_s },
        { "second and third fields",
            digits.left(30) + u"D"_s + digits.mid(31, 9) + u"E"_s + digits.mid(41),
            u"'D' não é um valor inteiro válido"_s },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        ASSERT_EQ(c.code.size(), 44);
        TbsCobCodBar cb;
        cb.Codigo = c.code;
        EXPECT_EQ(messageOf([&] { cb.LinhaDigitavel(); }), c.message);
    }
}

// A missing part adds no digits, but each field still gets its check digit. For 1049 the weights
// 2, 1, 2, 1 from the right give 9 + 4 + 0 + 1 = 14, so the digit is 6; an empty field gives 0.
TEST(LinhaDigitavel, ShortCodeGivesShortPieces)
{
    TbsCobCodBar cb;
    cb.Codigo = u"1049"_s;
    EXPECT_EQ(cb.LinhaDigitavel(), u"10496. 0. 0.  "_s);
    cb.Codigo.clear();
    EXPECT_EQ(cb.LinhaDigitavel(), u"0. 0. 0.  "_s);
}

TEST(GetBarras, InterleavedTwoOfFive)
{
    TbsCobCodBar cb;
    cb.Codigo = u"123456"_s;
    // Four elements of start, ten for each of the three pairs of digits and three of stop make 37.
    EXPECT_EQ(cb.GetBarras().size(), 37);
    // 1 = 10001 (bars), 2 = 01001 (spaces), interleaved.
    EXPECT_TRUE(cb.GetBarras().startsWith(u"0000"_s + u"1001000011"_s));
    EXPECT_TRUE(cb.GetBarras().endsWith(u"100"_s));
    cb.Codigo = u"23456"_s;
    EXPECT_EQ(cb.GetBarras().size(), 37);
    EXPECT_TRUE(cb.GetBarras().startsWith(u"0000"_s + u"0001101001"_s)); // leading 0, then 2
    // No digits leave the start and the stop alone; a character that is no digit gives the text
    // Erro, and no picture.
    cb.Codigo.clear();
    EXPECT_EQ(cb.GetBarras(), u"0000100"_s);
    cb.Codigo = u"12 4"_s;
    EXPECT_EQ(cb.GetBarras(), u"Erro"_s);
    EXPECT_TRUE(cb.Imagem().isNull());
}

TEST(Imagem, GeometryOfThePicture)
{
    TbsCobCodBar cb;
    cb.Codigo = u"12"_s; // 0000 1 0 0 1 0 0 0 0 1 1 100
    const QString bars = cb.GetBarras();
    const QImage img = cb.Imagem();
    // A wide element is three pixels and a narrow one a single pixel: here 5 wide and 12 narrow
    // elements make 27.
    int width = 0;
    for (QChar e : bars)
        width += e == u'1' ? 3 : 1;
    ASSERT_EQ(img.height(), 50);
    ASSERT_EQ(img.width(), width);
    int x = 0;
    // Even elements are black bars and odd ones white spaces. The top and bottom rows are both
    // looked at, so a bar must run the whole height.
    for (qsizetype i = 0; i < bars.size(); ++i) {
        const int n = bars[i] == u'1' ? 3 : 1;
        for (int k = 0; k < n; ++k, ++x)
            for (int y : { 0, 49 })
                EXPECT_EQ(qGray(img.pixel(x, y)), i % 2 == 0 ? 0 : 255) << "column " << x;
    }
}

// zbarimg reads the picture back to the 44 digits. The picture has no quiet zone of its own and
// one pixel per narrow element, so the test widens it and sets it on a white margin, as a
// printed slip does.
TEST(Imagem, IndependentDecoderReadsTheBarcode)
{
    TbsTitulo t = makeSlip(u"756"_s, {});
    const TbsCobCodBar cb = t.CodigoBarra();
    const QImage bars = cb.Imagem();
    // Each module is made three pixels wide, with 60 pixels of white on either side. The 44 digits
    // take 405 pixels, so the page is 1335 wide.
    QImage page(bars.width() * 3 + 120, 200, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter p(&page);
    p.drawImage(QRect(60, 25, bars.width() * 3, 150), bars);
    // The painter has to let go of the image before it is saved.
    p.end();
    QTemporaryDir dir;
    const QString file = dir.filePath(u"barcode.png"_s);
    ASSERT_TRUE(page.save(file));
    QProcess zbar;
    // With --raw the decoder prints the data without the name of the symbology; the line end it
    // adds is trimmed below.
    zbar.start(QStringLiteral(ZBARIMG), { u"--raw"_s, u"-q"_s, file });
    ASSERT_TRUE(zbar.waitForFinished(30000));
    EXPECT_EQ(QString::fromLatin1(zbar.readAllStandardOutput()).trimmed(), cb.Codigo);
}

} // namespace
