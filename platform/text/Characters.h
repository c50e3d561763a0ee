#pragma once
// User text cut to a length. A length is counted in UTF-16 units, as QString::left counts it;
// a cut never falls inside a character: a surrogate pair, a letter with its combining marks and
// an emoji sequence stay whole or go whole, so the text keeps no lone half of a pair that a
// reader would refuse.

#include <QString>
#include <QStringView>

namespace text {

// The longest start of `s` of at most `length` units that ends between two characters.
QString cutToLength(QStringView s, qsizetype length);

// The longest start of `s` whose UTF-8 form takes at most `length` bytes and that ends between
// two characters (grapheme clusters: no half pair, no letter without its combining accent). It
// fits a column of `length` whether the column counts characters or bytes of UTF-8 (an Oracle
// VARCHAR2 in BYTE or CHAR semantics on an AL32UTF8 database, PostgreSQL's varchar): a character
// takes at least as many bytes as it has code points.
// Every text the library writes to a bounded column goes through this (docs/oracle.md).
QString cutToColumn(QStringView s, qsizetype length);

// Characters counted as code points: a surrogate pair is one.
qsizetype codePointCount(QStringView s);

// The bytes of the UTF-8 form of `s` (a lone surrogate counted as the three of its replacement).
qsizetype utf8Length(QStringView s);

// Whether a piece ending at unit `at` (exclusive) of `s` would end inside a surrogate pair.
inline bool splitsPair(QStringView s, qsizetype at)
{
    return at > 0 && at < s.size() && s[at - 1].isHighSurrogate() && s[at].isLowSurrogate();
}

} // namespace text
