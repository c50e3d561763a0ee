// What the database layer does with text alone: parameter markers, parameter lists, the
// connection string, and the Oracle text of the dialect.
#include "db/DataSet_p.h"
#include "db/Database.h"
#include "db/DbError.h"
#include "db/Dialect.h"
#include "db/NamedParams.h"
#include "db/Odbc_p.h"

#include <gtest/gtest.h>

#include <QStringEncoder>

using namespace Qt::StringLiterals;

namespace {

// One row of kParse: sql goes in, odbc is the whole text expected back, and markers holds one name
// per question mark in the order they stand, so a name used twice is listed twice.
struct ParseCase {
    const char *label;
    QString sql;
    QString odbc;
    QStringList markers;
};

// Two groups share this table: colons that start a parameter, and colons that must pass through as
// they are. In the fourth row the colons in ':no', "a:b", x::int and y := 1 stay put and just :yes
// becomes a marker, so a double colon and a colon before an equals sign both have to be told apart
// from a name.
const ParseCase kParse[] = {
    { "plain names", u"SELECT * FROM t WHERE a = :a AND b = :B"_s,
        u"SELECT * FROM t WHERE a = ? AND b = ?"_s, { u"a"_s, u"B"_s } },
    { "one name twice takes the first spelling", u"WHERE x = :Empresa OR y = :EMPRESA"_s,
        u"WHERE x = ? OR y = ?"_s, { u"Empresa"_s, u"Empresa"_s } },
    { "numeric name", u"WHERE k = :1"_s, u"WHERE k = ?"_s, { u"1"_s } },
    { "quotes, casts and assignments untouched",
        u"SELECT ':no', \"a:b\", x::int, y := 1 WHERE z = :yes"_s,
        u"SELECT ':no', \"a:b\", x::int, y := 1 WHERE z = ?"_s, { u"yes"_s } },
    { "doubled quote stays inside the literal", u"SELECT 'it''s :no' , :p"_s,
        u"SELECT 'it''s :no' , ?"_s, { u"p"_s } },
    { "comments untouched", u"SELECT 1 -- :no\n/* :no */ , :p"_s,
        u"SELECT 1 -- :no\n/* :no */ , ?"_s, { u"p"_s } },
    { "dollar quotes untouched", u"DO $f$ :no $f$; SELECT :p"_s, u"DO $f$ :no $f$; SELECT ?"_s,
        { u"p"_s } },
    { "accented name", u"WHERE a = :descrição"_s, u"WHERE a = ?"_s, { u"descrição"_s } },
};

TEST(NamedParams, MarkersReplaceNamesOutsideQuotesAndComments)
{
    for (const auto &c : kParse) {
        // The label goes into the message of a failure inside the loop, which would otherwise not
        // say which row it came from.
        SCOPED_TRACE(c.label);
        const db::ParsedSql p = db::parseNamedParams(c.sql);
        // The whole text is compared, so spacing, literals and comments have to be copied through
        // unchanged around the replaced names.
        EXPECT_EQ(p.odbcSql, c.odbc);
        // Values are bound by position, so this list must run parallel to the question marks. For
        // x = :Empresa OR y = :EMPRESA it is Empresa, Empresa: two entries, both in the spelling
        // met first.
        EXPECT_EQ(p.markerNames, c.markers);
    }
}

TEST(NamedParams, DistinctNamesInOrderOfFirstUse)
{
    // names differs from markerNames in that repeats are dropped, ignoring case: the three markers
    // here give x and y, because :X is the :x already seen.
    const auto p = db::parseNamedParams(u"a = :x, b = :y, c = :X"_s);
    EXPECT_EQ(p.names, (QStringList { u"x"_s, u"y"_s }));
}

TEST(Params, ValuesByNameIgnoringCase)
{
    db::Params p;
    // The text ends in a line break, yet the count below is 3: the break closes the last line and
    // does not open an empty fourth one.
    p.setText(u"SERVER NAME=prod\r\nUSER NAME=velka\r\nLANGUAGE=2\r\n"_s);
    EXPECT_EQ(p.count(), 3);
    EXPECT_EQ(p.value(u"language"_s), u"2"_s);
    // Qt compares a null and an empty QString as equal, so this checks that a missing key gives no
    // text, not which of the two comes back.
    EXPECT_EQ(p.value(u"missing"_s), QString());
    // Setting a key that exists under another case rewrites its line where it stands. LANGUAGE=2
    // at index 2 becomes Language=3 at index 2, taking the new spelling of the key, and no second
    // line is added.
    p.setValue(u"Language"_s, u"3"_s);
    EXPECT_EQ(p.lines().at(2), u"Language=3"_s);
    p.setValue(u"USER NAME"_s, QString()); // an empty value removes the line
    EXPECT_FALSE(p.contains(u"USER NAME"_s));
    // Two lines are left after the removal, in their first order, and the text is written with CR
    // LF after each of them, the last included.
    EXPECT_EQ(p.text(), u"SERVER NAME=prod\r\nLanguage=3\r\n"_s);
    p.setText(QString());
    EXPECT_TRUE(p.isEmpty());
}

// One row of kConnection: params is the text of a db::Params, one KEY=value per line, and
// connection is the exact ODBC string it must give. The lines here are parted by a bare LF, where
// the Params test uses CR LF, so both have to be read.
struct ConnCase {
    const char *label;
    QString params;
    QString connection;
};

// A semicolon ends an attribute in an ODBC connection string, so the password s3cr;t has to go in
// braces, and a closing brace inside a value is doubled: a}b becomes {a}}b}. Driver attributes go
// in unbraced, and their own trailing semicolon serves as the separator before UID. Keys with no
// ODBC counterpart here, such as NET PROTOCOL and LANGDRIVER, add nothing.
const ConnCase kConnection[] = {
    { "alias, user and password",
        u"SERVER NAME=VELKA\nUSER NAME=adm\nPASSWORD=s3cr;t\nNET PROTOCOL=TNS"_s,
        u"DSN=VELKA;UID=adm;PWD={s3cr;t}"_s },
    { "driver attributes take the place of the alias",
        u"SERVER NAME=VELKA\nODBC CONNECTION=DRIVER={PostgreSQL Unicode};Database=x;\nUSER NAME=a"_s,
        u"DRIVER={PostgreSQL Unicode};Database=x;UID=a"_s },
    { "braces in a value are doubled", u"SERVER NAME=a}b"_s, u"DSN={a}}b}"_s },
    { "nothing given", u"LANGDRIVER=BLLT1PT0"_s, QString() },
};

TEST(OdbcConnectionString, MapsTheDatabaseKeys)
{
    for (const auto &c : kConnection) {
        SCOPED_TRACE(c.label);
        db::Params p;
        p.setText(c.params);
        EXPECT_EQ(db::odbcConnectionString(p), c.connection);
    }
}

// The driver's UTF-16 as text: what QString::fromUtf16 makes of it, a leading byte-order mark
// and lone surrogates included.
TEST(OdbcText, WideTextReadsAsFromUtf16)
{
    // The null character is built with a count because a string made from a plain literal pointer
    // would stop at it and be empty. The two byte-order marks, one of them swapped, and the mark
    // in mid-text are separate cases, since Qt treats a mark specially just at the start.
    const std::u16string cases[] = { u"", u"a", u"Ação Única", u"\U0001F404 boi", u"\uFEFFabc",
        u"\uFFFEabc", u"a\uFEFFb", std::u16string(1, u'\xD800') + u"x",
        u"x" + std::u16string(1, u'\xDC00'), std::u16string(1, u'\0') + u"z" };
    for (const auto &c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.data(), qsizetype(c.size())).toStdString());
        // The cast relies on SQLWCHAR being a 16-bit unit like char16_t; the length passed below
        // is counted in those units.
        const auto *wide = reinterpret_cast<const SQLWCHAR *>(c.data());
        // The expected text comes from Qt itself, so the two conversions are held together
        // whatever Qt does with a malformed input. The explicit length lets the case with a null
        // at the front be read to its end.
        EXPECT_EQ(db::odbc::fromWide(wide, qsizetype(c.size())),
            QString::fromUtf16(c.data(), qsizetype(c.size())));
    }
}

// The parts of a date that a dataset's cell holds until it is read come back as they went in, or
// do not pack at all.
TEST(PendingDate, PartsPackWholeOrNotAtAll)
{
    using db::detail::DateTimeParts;
    // One row: the parts in the order year, month, day, hour, minute, second, milliseconds, and
    // whether they can be packed.
    struct Case {
        const char *label;
        DateTimeParts parts;
        bool packs;
    };
    // The limits are those of bit widths and not of the calendar: month 15 and second 63 pack,
    // month 16 and second 64 do not. The widest row matches 16 bits for a signed year, then 4, 5,
    // 5, 6, 6 and 10, which is 52 in all. Each refused row puts one part outside its range, which
    // would otherwise lose bits or spill into its neighbour.
    const Case cases[] = {
        { "a timestamp", { 2026, 12, 15, 13, 45, 10, 250 }, true },
        { "a date", { 2026, 1, 1, 0, 0, 0, 0 }, true },
        { "a time of day", { 1899, 12, 30, 23, 59, 59, 0 }, true },
        { "the widest values", { 32767, 15, 31, 31, 63, 63, 1023 }, true },
        { "a negative year", { -32768, 1, 1, 0, 0, 0, 0 }, true },
        { "a year past 16 bits", { 40000, 1, 1, 0, 0, 0, 0 }, false },
        { "month 16", { 2026, 16, 1, 0, 0, 0, 0 }, false },
        { "day 32", { 2026, 1, 32, 0, 0, 0, 0 }, false },
        { "hour 32", { 2026, 1, 1, 32, 0, 0, 0 }, false },
        { "minute 64", { 2026, 1, 1, 0, 64, 0, 0 }, false },
        { "second 64", { 2026, 1, 1, 0, 0, 64, 0 }, false },
        { "1024 milliseconds", { 2026, 1, 1, 0, 0, 0, 1024 }, false },
        { "a negative part", { 2026, -1, 1, 0, 0, 0, 0 }, false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        const auto v = db::detail::packed(c.parts);
        // A mismatch here ends the test, so the rows after it are not tried.
        ASSERT_EQ(v.has_value(), c.packs);
        // A refused row has no value to unpack; the test on v comes first so that the empty
        // optional is never dereferenced.
        EXPECT_TRUE(!v || db::detail::unpacked(*v) == c.parts);
    }
}

TEST(Dialect, ChosenFromTheDbmsName)
{
    // Addresses are compared, so oracle() and postgresql() must each hand out one shared object,
    // the same one forDbmsName points to. A DBMS name without a dialect, SQLite here, gives a null
    // pointer and not a default dialect.
    EXPECT_EQ(db::Dialect::forDbmsName(u"Oracle"_s), &db::Dialect::oracle());
    EXPECT_EQ(db::Dialect::forDbmsName(u"PostgreSQL"_s), &db::Dialect::postgresql());
    EXPECT_EQ(db::Dialect::forDbmsName(u"SQLite"_s), nullptr);
}

TEST(Dialect, OracleText)
{
    const db::Dialect &o = db::Dialect::oracle();
    // The alias is quoted to keep its mixed case, since Oracle folds an unquoted name to upper
    // case and the column would come back as DATA.
    EXPECT_EQ(o.serverClockQuery(), uR"(SELECT SYSDATE "Data" FROM DUAL)"_s);
    EXPECT_EQ(o.nextValueQuery(u"VELKA_VEN.SEQ_ROMANEIO"_s),
        u"SELECT VELKA_VEN.SEQ_ROMANEIO.NEXTVAL SEQUENCIAL FROM DUAL"_s);
    // USER is a reserved word in Oracle and can serve as a column alias just when quoted.
    EXPECT_EQ(o.currentUserQuery(), uR"(select user "USER" from dual)"_s);
    EXPECT_EQ(o.currentUserIdQuery(), uR"(select uid "CODIGO_USER" from dual)"_s);
    // Without arguments the Oracle call is the bare name, with no parentheses; the PostgreSQL
    // dialect adds an empty pair for the same call.
    EXPECT_EQ(o.functionCall(u"VELKA.PKG_VELKA.Get_Empresa"_s), u"VELKA.PKG_VELKA.Get_Empresa"_s);
    EXPECT_EQ(o.functionCall(u"VELKA.SO_NUMERO"_s, { u":cep"_s }), u"VELKA.SO_NUMERO(:cep)"_s);
    // The call is wrapped in an anonymous PL/SQL block, with its own closing semicolon after END.
    // The argument is passed through as a named marker, still to be turned into a question mark by
    // the parameter parsing.
    EXPECT_EQ(o.procedureCall(u"VELKA.PKG_VELKA.SET_EMPRESA"_s, { u":empresa"_s }),
        u"BEGIN VELKA.PKG_VELKA.SET_EMPRESA(:empresa); END;"_s);
    EXPECT_EQ(
        o.procedureCall(u"VELKA.SET_NLS_PARAMETERS"_s), u"BEGIN VELKA.SET_NLS_PARAMETERS; END;"_s);
    EXPECT_EQ(
        o.setRole(u"VELKA_USER"_s, u"ABC123"_s), u"SET ROLE VELKA_USER IDENTIFIED BY \"ABC123\""_s);
    // The outer list holds rows and the inner ones their expressions, in the order of the column
    // names. Names are written in the first SELECT alone, because a UNION ALL takes its column
    // names from its first branch. Each branch needs its own FROM DUAL.
    EXPECT_EQ(o.rowsQuery({ { u"CAST(:a0 AS NUMERIC(15))"_s, u":b0"_s },
                              { u"CAST(:a1 AS NUMERIC(15))"_s, u":b1"_s } },
                  { u"pedido"_s, u"placa"_s }),
        u"SELECT CAST(:a0 AS NUMERIC(15)) AS pedido, :b0 AS placa FROM DUAL UNION ALL "
        "SELECT CAST(:a1 AS NUMERIC(15)), :b1 FROM DUAL"_s);
    EXPECT_EQ(o.now(), u"SYSDATE"_s);
    EXPECT_EQ(o.truncDate(u"p.data_entrega"_s), u"TRUNC(p.data_entrega)"_s);
    EXPECT_EQ(o.addDays(u"SYSDATE"_s, u":dias"_s), u"(SYSDATE + :dias)"_s);
    // The argument order turns round: position takes the text sought first and the text searched
    // second, while INSTR wants the searched text first.
    EXPECT_EQ(o.position(u"'/'"_s, u"r.id"_s), u"INSTR(r.id, '/')"_s);
    // The three parts are compared as string literals with the data dictionary, where Oracle keeps
    // unquoted names in upper case. Without the folding, a name given in lower case would match no
    // row and the count would be 0.
    EXPECT_EQ(o.columnExistsQuery(u"velka_rh.funcionario.id_ajudante_trafegus"_s),
        u"SELECT COUNT(*) EXISTE FROM ALL_TAB_COLUMNS WHERE OWNER = 'VELKA_RH' "
        "AND TABLE_NAME = 'FUNCIONARIO' AND COLUMN_NAME = 'ID_AJUDANTE_TRAFEGUS'"_s);
    EXPECT_EQ(o.sessionContext(u"terminal"_s), u"SYS_CONTEXT('USERENV', 'TERMINAL')"_s);
    EXPECT_EQ(o.routineName(u"velka.pkg_erro.mensagem_erro"_s), u"velka.pkg_erro.mensagem_erro"_s);
    EXPECT_EQ(o.characterSetQuery(),
        u"SELECT VALUE FROM NLS_DATABASE_PARAMETERS WHERE PARAMETER = 'NLS_CHARACTERSET'"_s);
}

// A text goes to Oracle in the character SQL types: its driver binds the national ones
// (SQL_WCHAR, SQL_WVARCHAR, SQL_WLONGVARCHAR) as NCHAR, NVARCHAR2 and NCLOB. psqlODBC takes
// either alike, and the national ones stay there.
TEST(Dialect, TextBindTypes)
{
    struct Case {
        const char *label;
        // A reference to the shared dialect object, which outlives the table of cases.
        const db::Dialect &dialect;
        bool longText;
        short sqlType;
    };
    const Case cases[] = {
        { "Oracle, a text: VARCHAR2", db::Dialect::oracle(), false, SQL_VARCHAR },
        { "Oracle, a long text: CLOB", db::Dialect::oracle(), true, SQL_LONGVARCHAR },
        { "PostgreSQL, a text", db::Dialect::postgresql(), false, SQL_WVARCHAR },
        { "PostgreSQL, a long text", db::Dialect::postgresql(), true, SQL_WLONGVARCHAR },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(c.dialect.textSqlType(c.longText), c.sqlType);
    }
}

// Oracle takes at most 4,000 bytes in a text bound as VARCHAR2 in a statement, and 32,767 in a
// PL/SQL block, counted in the database's character set: a longer one is refused before it is
// sent, in Portuguese and naming the field; PostgreSQL has no such limit.
TEST(Dialect, TextBindLimit)
{
    const db::CharacterSet utf8 = db::CharacterSet::named(db::Dialect::Kind::Oracle, u"AL32UTF8"_s);
    const db::CharacterSet cp1252
        = db::CharacterSet::named(db::Dialect::Kind::Oracle, u"WE8MSWIN1252"_s);
    // The sizes go in as text because they are written with a Portuguese thousands point, 4.001
    // for 4001. %1 is the size of the value and %2 the limit that applied.
    const QString refused = u"O texto do campo \"observacao\" tem %1 bytes, mais do que os %2 que "
                            u"o banco de dados Oracle aceita em um campo de texto; nada foi "
                            u"enviado."_s;
    // One row: text is measured in set, and block chooses between the limit of a statement and
    // that of a PL/SQL block.
    struct Case {
        const char *label;
        const db::Dialect &dialect;
        const db::CharacterSet &set;
        QString text;
        bool block;
        QString refusal; // empty: taken
    };
    // The rows stand on both sides of each limit. In UTF-8 ç takes two bytes, so 1,999 of them and
    // one a make 3,999 bytes, and 16,383 and one a make 32,767. The row past the basic plane holds
    // 4,000 characters in 8,000 UTF-16 units and is still taken, so a single-byte set must count
    // characters, not units.
    const Case cases[] = {
        { "UTF-8, 3,999 bytes", db::Dialect::oracle(), utf8, QString(1999, u'ç') + u"a"_s, false,
            {} },
        { "UTF-8, 4,000 bytes", db::Dialect::oracle(), utf8, QString(2000, u'ç'), false, {} },
        { "UTF-8, 4,001 bytes", db::Dialect::oracle(), utf8, QString(2000, u'ç') + u"a"_s, false,
            refused.arg(u"4.001"_s, u"4.000"_s) },
        { "UTF-8, 2,001 accented letters", db::Dialect::oracle(), utf8, QString(2001, u'ã'), false,
            refused.arg(u"4.002"_s, u"4.000"_s) },
        { "WE8MSWIN1252, 4,000 accented letters", db::Dialect::oracle(), cp1252,
            QString(4000, u'ã'), false, {} },
        { "WE8MSWIN1252, 4,001 accented letters", db::Dialect::oracle(), cp1252,
            QString(4001, u'ã'), false, refused.arg(u"4.001"_s, u"4.000"_s) },
        { "WE8MSWIN1252, 4,000 letters past the basic plane", db::Dialect::oracle(), cp1252,
            QString(4000, u'a').replace(u"a"_s, u"🍵"_s), false, {} },
        { "a PL/SQL bind of 32,767 bytes", db::Dialect::oracle(), utf8,
            QString(16383, u'ç') + u"a"_s, true, {} },
        { "a PL/SQL bind of 32,768 bytes", db::Dialect::oracle(), utf8, QString(16384, u'ç'), true,
            refused.arg(u"32.768"_s, u"32.767"_s) },
        { "a PL/SQL bind of 5,000 bytes, past a statement's limit", db::Dialect::oracle(), utf8,
            QString(5000, u'x'), true, {} },
        { "a polyline of 100,003 bytes", db::Dialect::oracle(), utf8, QString(100003, u'x'), false,
            refused.arg(u"100.003"_s, u"4.000"_s) },
        { "PostgreSQL, 100,003 bytes", db::Dialect::postgresql(), utf8, QString(100003, u'x'),
            false, {} },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        try {
            // The check receives a byte count and not the text, so the caller has to measure with
            // the database's own character set: 2,001 letters ã are 4,002 bytes in AL32UTF8 but
            // would be 2,001 in WE8MSWIN1252.
            c.dialect.checkTextBind(u"observacao"_s, c.set.bytes(c.text), c.block);
            // Reached when nothing was thrown, so a row that expects a refusal fails here; the
            // handler below covers the opposite case, a refusal nobody expected.
            EXPECT_TRUE(c.refusal.isEmpty());
        } catch (const db::Error &e) {
            ASSERT_FALSE(c.refusal.isEmpty()) << e.what();
            EXPECT_EQ(e.kind(), db::Error::Parameter);
            EXPECT_EQ(e.message(), c.refusal);
        }
    }
}

// The bytes a text takes in the character set each database names: UTF-8, Oracle's UTF8 (CESU-8:
// a character past the basic plane takes six), a single-byte set (one per character, what it
// cannot hold becoming its replacement), a multi-byte set through its converter, and a set the
// library does not know at the most any set gives a character.
TEST(CharacterSet, CountsTheBytesOfTheDatabasesSet)
{
    using K = db::Dialect::Kind;
    // The characters take 1, 2, 2, 1, 1, 4, 1, 1 and 2 bytes of UTF-8, 15 in all. The cup is two
    // UTF-16 units, so the string's size() is 10 while its characters are nine; the combining
    // accent counts as a character of its own.
    const QString text = u"Ação 🍵 e"_s + QChar(0x0301); // nine characters, 15 bytes of UTF-8
    struct Case {
        const char *label;
        K kind;
        QString name;
        qsizetype bytes;
        bool singleByte;
    };
    // The counts follow from the text above: CESU-8 spends six bytes on the cup in place of four,
    // giving 17; a single-byte set gives nine; the unknown set is taken at four bytes a character,
    // 9 × 4 = 36. For GBK and EUC-JP the expected size is worked out with Qt's own encoder, whose
    // result is a proxy that must be converted to a QByteArray before its size can be asked.
    const Case cases[] = {
        { "Oracle's AL32UTF8", K::Oracle, u"AL32UTF8"_s, 15, false },
        { "Oracle's UTF8, CESU-8", K::Oracle, u"UTF8"_s, 17, false },
        { "WE8MSWIN1252", K::Oracle, u"WE8MSWIN1252"_s, 9, true },
        { "WE8ISO8859P1, as the database spells it in lower case", K::Oracle, u"we8iso8859p1"_s, 9,
            true },
        { "WE8ISO8859P15", K::Oracle, u"WE8ISO8859P15"_s, 9, true },
        { "US7ASCII", K::Oracle, u"US7ASCII"_s, 9, true },
        { "ZHS16GBK, through its converter", K::Oracle, u"ZHS16GBK"_s,
            QStringEncoder("GBK").encode(text).operator QByteArray().size(), false },
        { "a set the library does not know", K::Oracle, u"XX16NOVO"_s, 36, false },
        { "PostgreSQL's UTF8", K::PostgreSQL, u"UTF8"_s, 15, false },
        { "PostgreSQL's SQL_ASCII: the client's UTF-8", K::PostgreSQL, u"SQL_ASCII"_s, 15, false },
        { "PostgreSQL's WIN1252", K::PostgreSQL, u"WIN1252"_s, 9, true },
        { "PostgreSQL's LATIN1", K::PostgreSQL, u"LATIN1"_s, 9, true },
        { "PostgreSQL's EUC_JP, through its converter", K::PostgreSQL, u"EUC_JP"_s,
            QStringEncoder("EUC-JP").encode(text).operator QByteArray().size(), false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        const db::CharacterSet set = db::CharacterSet::named(c.kind, c.name);
        EXPECT_EQ(set.bytes(text), c.bytes);
        EXPECT_EQ(set.singleByte(), c.singleByte);
        // The name is kept in upper case however it was given, which the row in lower case shows.
        EXPECT_EQ(set.name(), c.name.toUpper());
    }
    // A default CharacterSet, before the database's own has been read, has to count something, and
    // it counts as UTF-8 does.
    EXPECT_EQ(db::CharacterSet().bytes(text), 15); // unread: UTF-8
    // Two ideographs: six bytes of UTF-8, four of GBK.
    EXPECT_EQ(db::CharacterSet::named(K::Oracle, u"ZHS16GBK"_s).bytes(u"漢字"), 4);
}

TEST(Dialect, TellsAPlsqlBlock)
{
    struct Case {
        const char *label;
        QString sql;
        bool block;
    };
    // The first word decides, whatever its case, once blanks and both kinds of comment are
    // skipped. It must match as a whole word, so BEGINNING is no block, and a BEGIN further on
    // inside a literal does not count.
    const Case cases[] = {
        { "BEGIN", u"BEGIN velka.p(:a); END;"_s, true },
        { "after blanks, in lower case", u"\n    begin\n  null;\n end;"_s, true },
        { "DECLARE", u"DECLARE x NUMBER; BEGIN NULL; END;"_s, true },
        { "after a comment", u"/* one */ -- two\nBEGIN NULL; END;"_s, true },
        { "a statement", u"INSERT INTO t (a) VALUES (:a)"_s, false },
        { "a word that starts like one", u"BEGINNING"_s, false },
        { "a statement naming BEGIN later", u"SELECT 'BEGIN' FROM DUAL"_s, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(db::Dialect::isPlsqlBlock(c.sql), c.block);
    }
}

TEST(Dialect, PackagedNamesInPostgreSql)
{
    const db::Dialect &pg = db::Dialect::postgresql();
    // A three-part name folds to lower case and joins package and routine with two underscores,
    // leaving schema and routine: VELKA.PKG_VELKA.Get_Empresa becomes
    // velka.pkg_velka__get_empresa. A two-part name has no package to join and is just folded.
    EXPECT_EQ(pg.routineName(u"VELKA.PKG_VELKA.Get_Empresa"_s), u"velka.pkg_velka__get_empresa"_s);
    EXPECT_EQ(pg.routineName(u"VELKA.SO_NUMERO"_s), u"velka.so_numero"_s);
    EXPECT_EQ(
        pg.functionCall(u"VELKA.PKG_VELKA.Get_Empresa"_s), u"velka.pkg_velka__get_empresa()"_s);
    // PostgreSQL calls a procedure with CALL, with no block around it; the argument marker is left
    // as given, since folding applies to the routine's name.
    EXPECT_EQ(pg.procedureCall(u"VELKA.PKG_VELKA.SET_EMPRESA"_s, { u":empresa"_s }),
        u"CALL velka.pkg_velka__set_empresa(:empresa)"_s);
}

TEST(Dialect, QuotedNamesKeepTheMeaningOfTheBareName)
{
    struct Case {
        const char *label;
        const db::Dialect &dialect;
        QString name;
        QString quoted;
    };
    // Each part is folded before it is quoted, to upper case for Oracle and to lower case for
    // PostgreSQL, as the server would fold the bare name. Quoting alone would make the name
    // case-sensitive, and Janela_Entrega would no longer find the table JANELA_ENTREGA. The parts
    // are quoted one by one, with the dot outside the quotes.
    const Case cases[] = {
        { "Oracle, schema and table", db::Dialect::oracle(), u"velka_ven.Janela_Entrega"_s,
            uR"("VELKA_VEN"."JANELA_ENTREGA")"_s },
        { "Oracle, column with $ and #", db::Dialect::oracle(), u"Valor$1#"_s, uR"("VALOR$1#")"_s },
        { "PostgreSQL, schema and table", db::Dialect::postgresql(), u"VELKA_VEN.JANELA_ENTREGA"_s,
            uR"("velka_ven"."janela_entrega")"_s },
        { "PostgreSQL, column", db::Dialect::postgresql(), u"Descricao"_s, uR"("descricao")"_s },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        // The 2 is the greatest number of parts allowed, not an exact count: the column rows pass
        // it with a single part.
        EXPECT_EQ(c.dialect.quotedName(c.name, 2), c.quoted);
    }
}

TEST(Dialect, RefusesNamesThatAreNotPlainIdentifiers)
{
    // Each entry breaks a different rule: a character outside an identifier, four parts, a leading
    // digit, no text at all, a quote, and an empty part between two dots. Names are written into
    // the SQL text and cannot be bound as parameters, so they are checked before any SQL is built.
    const char16_t *bad[] = { u"seq; DROP TABLE x", u"a.b.c.d", u"1seq", u"", u"x'y", u"a..b" };
    for (const db::Dialect *d : { &db::Dialect::oracle(), &db::Dialect::postgresql() }) {
        for (const char16_t *name : bad) {
            SCOPED_TRACE(QString::fromUtf16(name).toStdString());
            EXPECT_THROW(d->nextValue(QString::fromUtf16(name)), std::invalid_argument);
            EXPECT_THROW(d->procedureCall(QString::fromUtf16(name)), std::invalid_argument);
            EXPECT_THROW(d->columnExistsQuery(QString::fromUtf16(name)), std::invalid_argument);
        }
        // A well-formed name can still have too few parts: columnExistsQuery needs schema, table
        // and column, and this one gives two.
        EXPECT_THROW(d->columnExistsQuery(u"velka.tabela"_s), std::invalid_argument);
    }
    for (const db::Dialect *d : { &db::Dialect::oracle(), &db::Dialect::postgresql() }) {
        for (const char16_t *name : bad) {
            SCOPED_TRACE(QString::fromUtf16(name).toStdString());
            EXPECT_THROW(d->quotedName(QString::fromUtf16(name), 2), std::invalid_argument);
        }
        // Three parts against a limit of two, then two parts against a limit of one: too many
        // parts is an error, and none is silently dropped.
        EXPECT_THROW(d->quotedName(u"velka.tabela.coluna"_s, 2), std::invalid_argument);
        EXPECT_THROW(d->quotedName(u"velka.coluna"_s, 1), std::invalid_argument);
    }
    // A session key the PostgreSQL dialect does not know is an error too, and not an empty
    // expression.
    EXPECT_THROW(db::Dialect::postgresql().sessionContext(u"NO_SUCH"_s), std::invalid_argument);
}

// Oracle takes a role's password as a quoted identifier: any character but the quote.
TEST(Dialect, OracleRolePasswordIsQuoted)
{
    const db::Dialect &o = db::Dialect::oracle();
    // Inside the quotes a semicolon, a space, an apostrophe or a leading digit is just a character
    // of the password, so these are written through unchanged and keep their case.
    const struct {
        QString password, text;
    } accepted[] = {
        { u"9ABC"_s, uR"(SET ROLE VELKA_USER IDENTIFIED BY "9ABC")"_s },
        { u"p@ss w0rd!#$%&'()*+,-./:;<=>?[]^`{|}~"_s,
            uR"(SET ROLE VELKA_USER IDENTIFIED BY "p@ss w0rd!#$%&'()*+,-./:;<=>?[]^`{|}~")"_s },
        { u"X; DROP TABLE y"_s, uR"(SET ROLE VELKA_USER IDENTIFIED BY "X; DROP TABLE y")"_s },
        { u"Senhaçã"_s, uR"(SET ROLE VELKA_USER IDENTIFIED BY "Senhaçã")"_s },
    };
    for (const auto &c : accepted)
        EXPECT_EQ(o.setRole(u"VELKA_USER"_s, c.password), c.text);
    // Besides the quote, which would end the identifier early, an empty password and control
    // characters are refused: a line break, a null and U+007F.
    for (const QString &bad : { u""_s, u"a\"b"_s, u"a\"; DROP x; --"_s, u"a\nb"_s,
             u"a"_s + QChar(0) + u"b"_s, u"a\u007fb"_s }) {
        SCOPED_TRACE(bad.toStdString());
        EXPECT_THROW(o.setRole(u"VELKA_USER"_s, bad), std::invalid_argument);
    }
}

} // namespace

// What gives a host's session back its own setting: the value its session had set, as a number
// only, else the default the session started with; nothing at all on Oracle.
TEST(Dialect, TheSessionSettingIsGivenBackAsTheSessionHadIt)
{
    const db::Dialect &pg = db::Dialect::postgresql();
    // One row: before is what was read from the server, setting first and source second, and may
    // be empty if nothing was read; restore is the statement expected for it.
    struct Case {
        const char *label;
        QStringList before; // pg_settings' setting and source
        QString restore;
    };
    const QString reset = u"RESET cursor_tuple_fraction"_s;
    // SET is written just when the source is session and the value reads as a number, exponent
    // form included, because the value goes into the statement as text. The other sources need no
    // value: RESET in PostgreSQL goes back to what the session started with, which already takes
    // in the server's, the role's and the connection's settings.
    const Case cases[] = {
        { "the session's own value", { u"0.25"_s, u"session"_s },
            u"SET cursor_tuple_fraction = 0.25"_s },
        { "the session's own value, in exponent form", { u"1e-05"_s, u"session"_s },
            u"SET cursor_tuple_fraction = 1e-05"_s },
        { "the server's default", { u"0.1"_s, u"default"_s }, reset },
        { "the role's default", { u"0.5"_s, u"user"_s }, reset },
        { "the connection's own option", { u"0.5"_s, u"client"_s }, reset },
        { "a value that is no number", { u"0.1; DROP TABLE x"_s, u"session"_s }, reset },
        { "nothing read", {}, reset },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(pg.sessionSettingRestore(c.before), c.restore);
    }
    EXPECT_EQ(pg.sessionSettingMade(), u"1"_s);
    const db::Dialect &oracle = db::Dialect::oracle();
    // On Oracle these answer with empty text and do not throw, so a caller can tell from the text
    // itself that there is no statement to run.
    EXPECT_TRUE(oracle.sessionSetting().isEmpty());
    EXPECT_TRUE(oracle.sessionSettingState().isEmpty());
    EXPECT_TRUE(oracle.transactionStartQuery().isEmpty());
}
