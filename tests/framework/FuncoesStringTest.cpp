/*
 * Checks the string helpers and Nvl by calling them directly with fixed values and comparing the
 * exact result. No connection is opened and no state is shared, so the tests can run in any order.
 * The larger functions take their cases from tables, where the label of a row goes into the
 * failure message and a new case is just a new row.
 */
#include "framework/U_Funcoes.h"
#include "framework/U_FuncoesString.h"

#include "db/DbVariant.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

struct AcentosCase {
    const char *label;
    QString in;
    bool strip;
    QString out;
};

// Fixes exactly which letters fold and which symbols go. Folding happens with or without strip;
// strip only adds the removal of symbols, and æ counts as one of those, so it vanishes instead of
// becoming "ae".
const AcentosCase kRemoveAcentos[] = {
    { "folds letters", u"Ação Única"_s, false, u"Acao Unica"_s },
    { "leaves ê alone", u"Você"_s, false, u"Você"_s },
    { "drops listed symbols", u"R. São João, 12 - Sala (3)"_s, true, u"R. Sao Joao 12 - Sala 3"_s },
    { "æ counts as a symbol", u"æ"_s, true, u""_s },
    { "æ stays without stripping", u"æ"_s, false, u"æ"_s },
    { "every listed letter", u"áàãâäÁÀÃÂÄéèÉÈíìÍÌóòöõôÓÒÖÕÔúùüÚÙÜçÇñÑ"_s, false,
        u"aaaaaAAAAAeeEEiiIIoooooOOOOOuuuUUUcCnN"_s },
    { "unlisted letters pass", u"êÊîÎûÛëïÿËÏ"_s, true, u"êÊîÎûÛëïÿËÏ"_s },
    { "every listed symbol goes", u"<>!@#$%&*()_+={}[]?;:,|~^`\"¨´æÆøØ£ƒªº¿®½¼ßµþýÝ"_s, true,
        u""_s },
    { "kept punctuation", u". - / \\ ' 0123"_s, true, u". - / \\ ' 0123"_s },
};

TEST(RemoveAcentos, FoldsAndStrips)
{
    for (const auto &c : kRemoveAcentos) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(RemoveAcentos(c.in, c.strip), c.out);
    }
}

TEST(StringUtilities, SmallCases)
{
    EXPECT_EQ(SomenteNumeros(u"ab-12/3"_s), u"123"_s);
    EXPECT_EQ(SomenteNumeros(QString()), QString());
    EXPECT_EQ(SomenteNumeros(u"١٢３4"_s), u"4"_s); // other digits are not kept
    EXPECT_EQ(Espacos(0), QString());
    EXPECT_EQ(Espacos(-3), QString());
    EXPECT_EQ(Espacos(5), u"     "_s);
    EXPECT_EQ(TrocaCaracter(u"a/b/c"_s, u'/', u'-'), u"a-b-c"_s);
    EXPECT_EQ(TrocaCaracter(u"aA"_s, u'a', u'x'), u"xA"_s);
    EXPECT_EQ(TrocaCaracter(QString(), u'a', u'x'), QString());
}

// db::null() and an unassigned QVariant are different values here, and only the first one is
// replaced by the default.
TEST(Nvl, OnlyNullTakesTheDefault)
{
    EXPECT_EQ(Nvl(db::null(), 0), QVariant(0));
    EXPECT_EQ(Nvl(u""_s, 0), QVariant(u""_s));  // an empty string is not Null
    EXPECT_FALSE(Nvl(QVariant(), 0).isValid()); // nor is an unassigned variant
    EXPECT_EQ(Nvl(5, 0), QVariant(5));
}

// The search goes on behind each match. In "aaa" the first two letters become "b" and the single
// "a" left over no longer matches, which gives "ba".
TEST(SubstituiTexto, ScansLeftToRightWithoutRescanning)
{
    struct Case {
        const char *label;
        QString src, search, replacement, out;
    };
    const Case cases[] = {
        { "no overlap", u"aaa"_s, u"aa"_s, u"b"_s, u"ba"_s },
        { "replacement not rescanned", u"ab"_s, u"a"_s, u"aa"_s, u"aab"_s },
        { "case-sensitive", u"Aa"_s, u"a"_s, u"x"_s, u"Ax"_s },
        { "empty search", u"abc"_s, u""_s, u"x"_s, u"abc"_s },
        { "removal", u"1.234.567"_s, u"."_s, u""_s, u"1234567"_s },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(SubstituiTexto(c.src, c.search, c.replacement), c.out);
    }
}

} // namespace
