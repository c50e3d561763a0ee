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

// A cut to a column fits it whether the column counts characters or UTF-8 bytes, and never ends
// inside a character.
TEST(CutToColumn, FitsCharactersAndBytesAlike)
{
    const QString smile = u"\U0001F600"_s; // four bytes
    struct Case {
        const char *label;
        QString text;
        qsizetype length;
        QString cut;
    };
    const Case cases[] = {
        { "plain letters that fit", u"Frigorifico"_s, 11, u"Frigorifico"_s },
        { "plain letters cut", u"Frigorifico"_s, 5, u"Frigo"_s },
        { "accents count two bytes", u"Açougue São João"_s, 10, u"Açougue S"_s },
        { "an accent across the edge goes whole", u"ação"_s, 2, u"a"_s },
        { "an accent that ends at the edge stays", u"ação"_s, 3, u"aç"_s },
        { "fits in characters, not in bytes", u"ÇÃÕÉÍ"_s, 5, u"ÇÃ"_s },
        { "a letter keeps its combining accent", u"Jose\u0301 Silva"_s, 5, u"Jos"_s },
        { "a combining accent that fits stays", u"Jose\u0301 Silva"_s, 6, u"Jose\u0301"_s },
        { "a pair across the edge goes whole", u"ab"_s + smile + u"c"_s, 5, u"ab"_s },
        { "a pair that fits stays", u"ab"_s + smile + u"c"_s, 6, u"ab"_s + smile },
        { "three bytes each", u"€€€"_s, 8, u"€€"_s },
        { "nothing asked", u"abc"_s, 0, QString() },
        { "the whole of 2,000 accented letters is 4,000 bytes", QString(2000, u'é'), 2000,
            QString(1000, u'é') },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        const QString cut = text::cutToColumn(c.text, c.length);
        EXPECT_EQ(cut, c.cut);
        EXPECT_LE(cut.toUtf8().size(), c.length);
        EXPECT_LE(text::codePointCount(cut), c.length);
        EXPECT_TRUE(c.text.startsWith(cut));
    }
}

// The bytes a text takes in UTF-8, as Qt's own encoder writes it.
TEST(Utf8Length, CountsWhatTheEncoderWrites)
{
    const struct {
        const char *label;
        QString text;
    } cases[] = {
        { "plain letters", u"ABC1D23"_s },
        { "accents", u"Açougue São João"_s },
        { "three bytes each", u"€€€"_s },
        { "a pair", u"Caf\U0001F375"_s },
        { "a combining accent", u"Jose\u0301"_s },
        { "nothing", QString() },
        { "a megabyte of accented letters", QString(1 << 19, u'ã') },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(text::utf8Length(c.text), c.text.toUtf8().size());
    }
    // A lone half (Qt writes "?"): the three bytes of the replacement a converter may write.
    EXPECT_EQ(text::utf8Length(u"a"_s + QChar(0xD83D) + u"b"_s), 5);
}

TEST(CodePointCount, APairIsOneCharacter)
{
    EXPECT_EQ(text::codePointCount(u"a\U0001F600b"_s), 3);
    EXPECT_EQ(text::codePointCount(u"\xD83D"_s), 1); // a lone half still takes a place
}

} // namespace
