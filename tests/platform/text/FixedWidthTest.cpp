/*
 * Checks fixed-width text records in both directions. RecordWriter takes values through << in the
 * order of a Layout's fields, fits each one to its width and hands the record over in finish or
 * finishInto. LinhaRetorno wraps one line of a file and reads fields out of it by position. Both
 * report failures as a RecordError, and the tests compare its whole message, so the tables also
 * fix the wording.
 */
#include "text/FixedWidth.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::StringLiterals;
using namespace text;

// GoogleTest finds PrintTo by the namespace of its argument, so it must stand where QString does;
// the two macros open that namespace when Qt is built inside one. Without it a failed comparison
// would not show the string as plain text.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << s.toStdString();
}
QT_END_NAMESPACE

namespace {

// Runs f and gives the message of the RecordError it throws. If nothing is thrown the result is a
// text that no case expects, so a missing error fails the comparison. Exceptions of other types
// pass through to the test.
QString messageOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const RecordError &e) {
        return e.message();
    }
    return u"<no error>"_s;
}

// The transform given to the field nome, by which "ana" is written as ANA.
QString upper(QStringView s)
{
    return s.toString().toUpper();
}

// clang-format off
constexpr Field kExemplo[] = {
    constant("tipo", u"10"),
    alpha("nome", 8, Overflow::KeepLeft, upper),
    blanks(1),
    numeric("quantidade", 5),
    alpha("cidade", 6, Overflow::KeepRight),
    zeros(3),
    { "conta", 6, Align::Left, u'0', Overflow::Error, false },
};
// clang-format on
static_assert(widthOf(kExemplo) == 31);
// The widths 2 + 8 + 1 + 5 + 6 + 3 + 6 make the 31. The constant, the blank and the zeros take no
// value, so a record needs four: nome, quantidade, cidade and conta. The last is aligned left but
// filled with zeros: "12" becomes 120000.
constexpr Layout kLayout { "exemplo", 31, kExemplo };

struct WriteCase {
    const char *label;
    QString nome, quantidade, cidade, conta;
    QString out;
};

// Trimming comes before the cut and is not repeated after it: "Sao Paulo" has nine characters for
// six places, and its right part " Paulo" keeps the blank in front. An empty number still fills
// its places with zeros.
const WriteCase kWrites[] = {
    { "pads each field by its alignment and fill", u"ana"_s, u"42"_s, u"Lins"_s, u"12"_s,
        u"10ANA      00042Lins  000120000"_s },
    { "trims blanks and controls first", u" \tana \r"_s, u" 7 "_s, u"Rio"_s, u"1"_s,
        u"10ANA      00007Rio   000100000"_s },
    { "a field without trim keeps its blanks", u"a"_s, u"1"_s, u"x"_s, u" 1"_s,
        u"10A        00001x     000 10000"_s },
    { "keeps the left part when the format cuts the end", u"maria da silva"_s, u"1"_s, u"a"_s,
        u"1"_s, u"10MARIA DA 00001a     000100000"_s },
    { "keeps the right part when told", u"a"_s, u"1"_s, u"Sao Paulo"_s, u"1"_s,
        u"10A        00001 Paulo000100000"_s },
    { "empty values give fill only", u""_s, u""_s, u""_s, u""_s,
        u"10         00000      000000000"_s },
};

TEST(RecordWriter, FillsTheLayout)
{
    for (const auto &c : kWrites) {
        SCOPED_TRACE(c.label);
        RecordWriter w(kLayout);
        w << c.nome << c.quantidade << c.cidade << c.conta;
        EXPECT_EQ(w.finish(), c.out);
    }
}

// A character outside the BMP is two UTF-16 units but takes one position. DecimalsFirst drops
// characters from the right until the number fits, as far as the separator: "120.00" has six for
// five places and becomes "120.0", and "12345.6" becomes "12345". It is an error when the integer
// part alone is too wide, as with the six digits of "123456.7".
TEST(RecordWriter, WidthsCountCharactersAndNumbersLoseDecimalsFirst)
{
    // clang-format off
    static constexpr Field kCampos[] = {
        alpha("nome", 4, Overflow::KeepLeft),
        numeric("valor", 5, Overflow::DecimalsFirst),
        alpha("fim", 3, Overflow::KeepRight),
    };
    // clang-format on
    static constexpr Layout kCurto { "curto", 12, kCampos };
    struct Case {
        const char *label;
        QString nome, valor, fim;
        QString out; // empty: the error below
        QString error = {};
    };
    const Case cases[] = {
        { "a character outside the BMP takes one position", u"a\U0001F600"_s, u"1"_s, u"x"_s,
            u"a\U0001F600  00001x  "_s },
        { "cut after it, not through it", u"ab\U0001F600cd"_s, u"1"_s, u"\U0001F600yz"_s,
            u"ab\U0001F600c00001\U0001F600yz"_s },
        { "the right part keeps whole characters", u"a"_s, u"1"_s, u"\U0001F600wxyz"_s,
            u"a   00001xyz"_s },
        { "decimals give way first", u"a"_s, u"120.00"_s, u"x"_s, u"a   120.0x  "_s },
        { "down to the point", u"a"_s, u"1234.567"_s, u"x"_s, u"a   1234.x  "_s },
        { "an integer part that fits exactly", u"a"_s, u"12345.6"_s, u"x"_s, u"a   12345x  "_s },
        { "a comma counts as the decimal separator", u"a"_s, u"120,00"_s, u"x"_s,
            u"a   120,0x  "_s },
        { "an integer part too wide is an error", u"a"_s, u"123456.7"_s, u"x"_s, {},
            u"Registro curto: o valor \"123456.7\" do campo valor não cabe em 5 posições"_s },
        { "a whole number too wide too", u"a"_s, u"123456"_s, u"x"_s, {},
            u"Registro curto: o valor \"123456\" do campo valor não cabe em 5 posições"_s },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        if (c.out.isEmpty()) {
            // The error comes from << while the value is being written, so finish is not called
            // here.
            EXPECT_EQ(
                messageOf([&] { RecordWriter(kCurto) << c.nome << c.valor << c.fim; }), c.error);
            continue;
        }
        RecordWriter w(kCurto);
        w << c.nome << c.valor << c.fim;
        EXPECT_EQ(w.finish(), c.out);
    }
}

TEST(RecordWriter, NumbersAndLinesOfSeveralRecords)
{
    // Both records go into the same string: finishInto appends after what is already there and
    // puts no line end between them.
    QString line;
    for (int i : { 3, 12345 }) {
        RecordWriter w(kLayout);
        w << u"x" << i << u"y" << u"z";
        w.finishInto(line);
    }
    EXPECT_EQ(line, u"10X        00003y     000z0000010X        12345y     000z00000"_s);
}

TEST(RecordWriter, ErrorsNameRecordAndField)
{
    struct Case {
        const char *label;
        // Kept as a function so that it runs inside messageOf, where its exception is caught, and
        // not while the table is being built.
        std::function<void()> write;
        QString message;
    };
    // quantidade, unlike valor above, may not be shortened at all, so six digits in five places
    // stop the write. The "d" is a fifth value for a layout that takes four.
    const Case cases[] = {
        { "a number too wide is not cut", [] { RecordWriter(kLayout) << u"a" << u"123456"; },
            u"Registro exemplo: o valor \"123456\" do campo quantidade não cabe em 5 posições"_s },
        { "a value past the last field",
            [] { RecordWriter(kLayout) << u"a" << u"1" << u"b" << u"c" << u"d"; },
            u"Registro exemplo: o valor \"d\" excede os campos do registro"_s },
        { "a field left out", [] { (RecordWriter(kLayout) << u"a" << u"1").finish(); },
            u"Registro exemplo: o campo cidade não foi escrito"_s },
        { "a table whose widths miss the record's",
            [] {
                // The fields still add up to 31 while this layout claims 30; the message names the
                // layout, curto.
                static constexpr Layout wrong { "curto", 30, kExemplo };
                (RecordWriter(wrong) << u"a" << u"1" << u"b" << u"c").finish();
            },
            u"Registro curto: o registro tem 31 caracteres, mas o layout exige 30"_s },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(messageOf(c.write), c.message);
    }
}

// First and last position, counted from 1 and both included: 3 to 8 is six characters.
constexpr Campo kValor { "valor", 3, 8 };
constexpr Campo kQtde { "quantidade", 9, 11 };
constexpr Campo kData { "data", 12, 19 };
// Six positions hold a date with a two-digit year; the eight of kData hold all four digits.
constexpr Campo kCurta { "data curta", 20, 25 };

TEST(LinhaRetorno, ReadsFieldsAtTheirPositions)
{
    const QString file = u"ret.txt"_s;
    const QString line = u"AB  123404215032025311299  fim"_s;
    // The 7 is the line's number in the file, used in messages, and 30 is the length the layout
    // asks for.
    const LinhaRetorno l(file, 7, line, 30);
    EXPECT_EQ(l.texto({ "tipo", 1, 2 }), u"AB"_s);
    EXPECT_EQ(l.aparado({ "fim", 26, 30 }), u"fim"_s);
    EXPECT_EQ(l.caractere(2), u'B');
    EXPECT_EQ(l.digitos(kValor), 1234);
    EXPECT_EQ(l.inteiro(kQtde), 42);
    EXPECT_EQ(l.data(kData), encodeDate(2025, 3, 15));
    EXPECT_EQ(l.data(kCurta), encodeDate(1999, 12, 31));
    // Six blanks and then fourteen zeros. A date left blank or all zeros reads as 0 and is no
    // error.
    const QString unset = u"      00000000000000"_s;
    const LinhaRetorno z(file, 1, unset, 20);
    EXPECT_EQ(z.data({ "branca", 1, 6 }), 0);
    EXPECT_EQ(z.data({ "zeros", 7, 14 }), 0);
}

TEST(LinhaRetorno, FailuresNameFileLineAndField)
{
    const QString file = u"ret.txt"_s;
    struct Case {
        const char *label;
        QString line;
        std::function<void(const LinhaRetorno &)> read;
        QString message;
    };
    // The message quotes the field as it stands in the line, blanks included, as in "12A4  ".
    const Case cases[] = {
        { "letters in an amount", u"AB12A4  04215032025311299"_s,
            [](const LinhaRetorno &l) { l.digitos(kValor); },
            u"Arquivo ret.txt, linha 4, campo valor (posições 3 a 8): \"12A4  \" não é um valor numérico"_s },
        { "blank amount", u"AB      04215032025311299"_s,
            [](const LinhaRetorno &l) { l.digitos(kValor); },
            u"Arquivo ret.txt, linha 4, campo valor (posições 3 a 8): o campo está vazio (deveria conter um valor numérico)"_s },
        { "letters in a number", u"AB  12340A 15032025311299"_s,
            [](const LinhaRetorno &l) { l.inteiro(kQtde); },
            u"Arquivo ret.txt, linha 4, campo quantidade (posições 9 a 11): \"0A \" não é um número inteiro"_s },
        { "impossible date", u"AB  123404231022025311299"_s,
            [](const LinhaRetorno &l) { l.data(kData); },
            u"Arquivo ret.txt, linha 4, campo data (posições 12 a 19): \"31022025\" não é uma data válida"_s },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        // Each line has the 25 characters asked for, so the constructor accepts it and the failure
        // comes from reading the field.
        EXPECT_EQ(messageOf([&] { c.read(LinhaRetorno(file, 4, c.line, 25)); }), c.message);
    }
    // A line of the wrong length is refused by the constructor, before a field can be asked for.
    const QString shortLine = u"abc"_s;
    EXPECT_EQ(messageOf([&] { LinhaRetorno(file, 9, shortLine, 240); }),
        u"Arquivo ret.txt, linha 9: o registro tem 3 caracteres, mas o layout exige 240"_s);
}

} // namespace
