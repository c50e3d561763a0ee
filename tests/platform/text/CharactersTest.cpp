#include "text/Characters.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// A cut keeps at most the length asked, in UTF-16 units, and never half of a character.
TEST(CutToLength, NeverSplitsACharacter)
{
    const QString smile = u"\U0001F600"_s;                                  // two units
    const QString family = u"\U0001F468\u200D\U0001F469\u200D\U0001F467"_s; // one character
    const QString flag = u"\U0001F1E7\U0001F1F7"_s; // BR: one character of two pairs
    struct Case {
        const char *label;
        QString text;
        qsizetype length;
        QString cut;
    };
    const Case cases[] = {
        { "shorter than the length", u"Açougue"_s, 50, u"Açougue"_s },
        { "plain letters", u"Frigorífico"_s, 5, u"Frigo"_s },
        { "a pair across the cut goes whole", u"abc"_s + smile + u"d"_s, 4, u"abc"_s },
        { "a pair that fits stays", u"abc"_s + smile + u"d"_s, 5, u"abc"_s + smile },
        { "a letter keeps its combining accent", u"Jose\u0301 Silva"_s, 4, u"Jos"_s },
        { "an accent that fits stays", u"Jose\u0301 Silva"_s, 5, u"Jose\u0301"_s },
        { "an emoji sequence goes whole", u"ab"_s + family, 6, u"ab"_s },
        { "a flag goes whole", u"ab"_s + flag + u"c"_s, 4, u"ab"_s },
        { "nothing", u"abc"_s, 0, QString() },
        { "only half a pair fits", smile, 1, QString() },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        const QString cut = text::cutToLength(c.text, c.length);
        EXPECT_EQ(cut, c.cut);
        EXPECT_LE(cut.size(), c.length);
        EXPECT_TRUE(cut.isEmpty() || !cut.back().isHighSurrogate());
    }
}

TEST(CodePointCount, APairIsOneCharacter)
{
    EXPECT_EQ(text::codePointCount(u"a\U0001F600b"_s), 3);
    EXPECT_EQ(text::codePointCount(u"\xD83D"_s), 1); // a lone half still takes a place
}

} // namespace
