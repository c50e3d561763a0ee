// The generic planner's text files on their own: filling, names from the server clock, the
// record widths and the code page.
#include "routing/plannerfiles/PlannerTextFiles.h"

#include "text/CodePage.h"
#include "text/FixedWidth.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Checks the text files of the generic planner without a form or a database. The tests fill most
// fields to their widths with the two Preenche functions, then pedFile and cliFile join them into
// fixed-width lines ending in CR LF, in Windows-1252. Results are compared by byte offset, so one
// byte too many or too few in a field shifts everything after it. A value that cannot fit raises a
// RecordError, though an amount gives up decimals first.
TEST(PlannerTextFiles, FillsAndCutsOnTheRight)
{
    struct Case {
        const char *label;
        QString text;
        int width;
        QString left, right;
    };
    const Case cases[] = {
        { "shorter", u"501"_s, 6, u"   501"_s, u"501   "_s },
        { "exact", u"123456"_s, 6, u"123456"_s, u"123456"_s },
        { "longer keeps its first characters", u"12345678"_s, 6, u"123456"_s, u"123456"_s },
        { "empty", u""_s, 2, u"  "_s, u"  "_s },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // The two differ only in the side the filler goes to; a text that is too long loses its
        // end in both, so 12345678 at width 6 gives 123456 either way.
        EXPECT_EQ(PreencheEsquerda(c.text, c.width, u" "_s), c.left);
        EXPECT_EQ(PreencheDireita(c.text, c.width, u" "_s), c.right);
    }
}

TEST(PlannerTextFiles, NamesComeFromTheServerClock)
{
    // The date and the time of day add up to one value, so a bare date is the same as midnight,
    // the case whose name has no time part.
    const text::DayCount day = text::encodeDate(2026, 12, 13);
    EXPECT_EQ(routing::plannerFileName(u"CLI"_s, day + text::encodeTime(20, 52, 14), u".txt"_s),
        u"CLI13122026_205214.txt"_s);
    EXPECT_EQ(routing::plannerFileName(u"PED"_s, day, u".txt"_s), u"PED13122026.txt"_s)
        << "at midnight the name has no time";
}

TEST(PlannerTextFiles, RecordsHaveTheirWidthsInTheCodePage)
{
    TPedidoRoteirizador o { u"            501"_s, u"           1001"_s, u" "_s,
        u"000000012,500000"_s, u"000000003,000000"_s, u"L"_s, u"E"_s };
    const QByteArray ped = routing::pedFile({ o });
    // 15 + 15 + 1 + 16 + 16 characters and the line end make 65 bytes. The last two members, L and
    // E, do not appear in the line.
    EXPECT_EQ(ped, "            501           1001 000000012,500000000000003,000000\r\n");

    TClienteRoteirizador c { u"            501"_s, PreencheDireita(u"Açougue Ωmega"_s, 60, u" "_s),
        PreencheDireita(u"Rua São João, 1"_s, 50, u" "_s),
        PreencheDireita(u"São Paulo"_s, 30, u" "_s), PreencheDireita(u"São Paulo"_s, 20, u" "_s),
        PreencheEsquerda(u"01010000"_s, 10, u" "_s), PreencheEsquerda(u"1133334444"_s, 20, u" "_s),
        PreencheEsquerda(u""_s, 20, u" "_s) };
    const QByteArray cli = routing::cliFile({ c, c });
    // Each line is 15 + 60 + 50 + 30 + 20 + 10 + 20 + 20 = 225 bytes plus CR LF. The name
    // therefore starts at byte 15 and the first line end at 225.
    ASSERT_EQ(cli.size(), 2 * 227);
    EXPECT_EQ(cli.mid(15, 13), text::toWindows1252(u"Açougue ?mega"_s)) << "no Omega in 1252";
    EXPECT_EQ(cli.mid(225, 2), "\r\n");
}

TEST(PlannerTextFiles, AmountsTooWideLoseDecimalsAndOnlyAnIntegerPartTooWideFails)
{
    struct Case {
        const char *label;
        QString peso;
        QByteArray field; // empty: the error
        QString error = {};
    };
    // The field holds 16 characters, as in nine digits, a comma and six decimals. A sign or a
    // tenth digit costs one decimal; sixteen digits leave no room even for the comma; seventeen
    // cannot be written without changing the amount.
    const Case cases[] = {
        { "a negative weight", u"-000000012,500000"_s, "-000000012,50000" },
        { "ten integer digits", u"1234567894,000000"_s, "1234567894,00000" },
        { "sixteen integer digits", u"1234567890123456,000000"_s, "1234567890123456" },
        { "seventeen integer digits", u"12345678901234567,000000"_s, {},
            u"Registro do pedido 1001: o valor \"12345678901234567,000000\" do campo peso não "
            u"cabe em 16 posições"_s },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        TPedidoRoteirizador o { u"            501"_s, u"           1001"_s, u" "_s, c.peso,
            u"000000003,000000"_s, u"L"_s, u"E"_s };
        // Both outcomes are checked: a record written where an error was due fails on the
        // non-empty `error`, and an unexpected exception fails because its message is compared
        // with an empty one.
        try {
            const QByteArray ped = routing::pedFile({ o });
            EXPECT_TRUE(c.error.isEmpty());
            EXPECT_EQ(ped.size(), 65);
            // The weight follows the two 15-character codes and the single character, hence offset
            // 31.
            EXPECT_EQ(ped.mid(31, 16), c.field);
        } catch (const text::RecordError &e) {
            EXPECT_EQ(e.message(), c.error);
        }
    }
}

TEST(PlannerTextFiles, ARecordThatDoesNotFitNamesTheCustomerByItsCode)
{
    // One character over the 60 of the field, and passed unfilled because PreencheDireita would
    // cut it to fit and no error would come.
    const QString nome = QString(61, u'A');
    const TClienteRoteirizador c { u"            501"_s, nome,
        PreencheDireita(u"Rua São João, 1"_s, 50, u" "_s),
        PreencheDireita(u"São Paulo"_s, 30, u" "_s), PreencheDireita(u"São Paulo"_s, 20, u" "_s),
        PreencheEsquerda(u"01010000"_s, 10, u" "_s), PreencheEsquerda(u"1133334444"_s, 20, u" "_s),
        PreencheEsquerda(u""_s, 20, u" "_s) };
    try {
        routing::cliFile({ c });
        ADD_FAILURE() << "a name of 61 characters was written";
    } catch (const text::RecordError &e) {
        EXPECT_EQ(e.message(),
            u"Registro do cliente 501: o valor \"%1\" do campo nome não cabe em 60 posições"_s.arg(
                nome));
    }
}

TEST(PlannerTextFiles, ACharacterOutsideTheBmpKeepsTheLineWidth)
{
    // The emoji takes two units in a QString but becomes a single '?' in the file, so a name
    // filled to 60 units would come out one byte short unless the writer makes up the width.
    TClienteRoteirizador c { u"            501"_s,
        PreencheDireita(u"Açougue \U0001F600 Ωmega"_s, 60, u" "_s),
        PreencheDireita(u"Rua São João, 1"_s, 50, u" "_s),
        PreencheDireita(u"São Paulo"_s, 30, u" "_s), PreencheDireita(u"São Paulo"_s, 20, u" "_s),
        PreencheEsquerda(u"01010000"_s, 10, u" "_s), PreencheEsquerda(u"1133334444"_s, 20, u" "_s),
        PreencheEsquerda(u""_s, 20, u" "_s) };
    const QByteArray cli = routing::cliFile({ c });
    ASSERT_EQ(cli.size(), 227);
    EXPECT_EQ(cli.mid(15, 16), text::toWindows1252(u"Açougue ? ?mega"_s) + ' ');
    // The address must still start at 15 + 60 = 75.
    EXPECT_EQ(cli.mid(75, 5), "Rua S");
    // 0x1A is the substitute control character, which must not stand in for what the code page
    // lacks.
    EXPECT_FALSE(cli.contains('\x1A'));
}

} // namespace
