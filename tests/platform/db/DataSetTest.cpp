// The cached dataset on its own: navigation, Locate, typed reads and memory-only edits.
#include "db/DataSet.h"

#include "text/FormatSettings.h"

#include "tests/platform/db/ErrorKind.h"

#include <gtest/gtest.h>

#include <QDateTime>

using namespace Qt::StringLiterals;
using db::FieldType;

namespace {

// Gives each test a fresh three-row table held in memory. Row 2 has NULL in VALOR and DATA, and
// the names in rows 2 and 3 differ only in the case of the first letter, which is what the NULL
// and case-sensitivity checks rely on.
class MemoryTable : public ::testing::Test {
protected:
    void SetUp() override
    {
        ds.createDataSet(
            { { u"CODIGO"_s, FieldType::Integer }, { u"NOME"_s, FieldType::String, 40 },
                { u"VALOR"_s, FieldType::Float }, { u"DATA"_s, FieldType::DateTime } });
        add(1, u"São João"_s, 10.5, QDateTime(QDate(2026, 12, 15), QTime(8, 30)));
        add(2, u"Paraná"_s, db::null(), db::null());
        add(3, u"paraná"_s, 7.0, QDateTime(QDate(2026, 1, 2), QTime(0, 0)));
        // Tests start on row 1, not wherever the appends left the cursor.
        ds.first();
    }
    // Looks the fields up in lower case although they were created in upper case, so filling the
    // table already depends on names matching without regard to case.
    void add(int code, const QString &name, const QVariant &value, const QVariant &date)
    {
        ds.append();
        ds.fieldByName(u"codigo"_s).setValue(code);
        ds.fieldByName(u"nome"_s).setValue(name);
        ds.fieldByName(u"valor"_s).setValue(value);
        ds.fieldByName(u"data"_s).setValue(date);
        ds.post();
    }
    db::DataSet ds;
};

TEST_F(MemoryTable, WalksForwardAndBack)
{
    EXPECT_EQ(ds.recordCount(), 3);
    QList<int> seen;
    for (ds.first(); !ds.eof(); ds.next())
        seen << ds.fieldByName(u"CODIGO"_s).asInteger();
    EXPECT_EQ(seen, (QList<int> { 1, 2, 3 }));
    // Passing the end sets eof but leaves the cursor on the last row: 3, not 4. One prior()
    // therefore lands on row 2.
    EXPECT_EQ(ds.recNo(), 3);
    ds.prior();
    EXPECT_FALSE(ds.eof());
    EXPECT_EQ(ds.recNo(), 2);
    ds.prior();
    // Steps back from row 1: the cursor stays there and only bof is raised.
    ds.prior();
    EXPECT_TRUE(ds.bof());
    EXPECT_EQ(ds.recNo(), 1);
}

TEST_F(MemoryTable, LocateByKey)
{
    struct Case {
        const char *label;
        QString fields;
        QVariantList values;
        db::LocateOptions options;
        int recNo; // 0: not found
    };
    // Values pair by position with the names separated by semicolons. PARANÁ without regard to
    // case fits rows 2 and 3, and the lower one wins.
    const Case cases[] = {
        { "integer key", u"CODIGO"_s, { 2 }, 0, 2 },
        { "number given as double", u"codigo"_s, { 3.0 }, 0, 3 },
        { "number given as text", u"CODIGO"_s, { u"1"_s }, 0, 1 },
        { "text is case-sensitive by default", u"NOME"_s, { u"paraná"_s }, 0, 3 },
        { "case-insensitive finds the first", u"NOME"_s, { u"PARANÁ"_s }, db::CaseInsensitive, 2 },
        { "partial key", u"NOME"_s, { u"São"_s }, db::PartialKey, 1 },
        { "two fields", u"NOME;CODIGO"_s, { u"Paraná"_s, 2 }, 0, 2 },
        { "null matches null", u"VALOR"_s, { db::null() }, 0, 2 },
        { "date", u"DATA"_s, { QDateTime(QDate(2026, 1, 2), QTime(0, 0)) }, 0, 3 },
        { "missing", u"CODIGO"_s, { 9 }, 0, 0 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        // Starting from row 3, a match in row 1 or 2 shows that the search covers rows before the
        // cursor, and a miss must leave recNo at 3.
        ds.last();
        const bool found = ds.locate(c.fields, c.values, c.options);
        EXPECT_EQ(found, c.recNo != 0);
        EXPECT_EQ(ds.recNo(), c.recNo ? c.recNo : 3); // not found: stays where it was
    }
    // An unknown field raises an error, whereas an unmatched value just returns false.
    EXPECT_EQ(testdb::errorKind([&] { ds.locate(u"NOPE"_s, QVariant(1)); }), db::Error::Field);
}

TEST_F(MemoryTable, TypedReadsAndNull)
{
    // These settings are shared by the whole process, so they are reset before the decimal comma
    // and day-first date are checked.
    text::formatSettings() = text::FormatSettings {};
    ds.setRecNo(1);
    EXPECT_EQ(ds.fieldByName(u"VALOR"_s).asString(), u"10,5"_s);
    // 10.5 gives 11, so a half goes up here; truncating or rounding half to even would give 10.
    EXPECT_EQ(ds.fieldByName(u"VALOR"_s).asInteger(), 11); // rounds
    EXPECT_EQ(ds.fieldByName(u"DATA"_s).asString(), u"15/12/2026 08:30:00"_s);
    // A date reads as a count of days with the time as a fraction: 08:30 is 8.5 / 24, about 0.354.
    EXPECT_DOUBLE_EQ(
        ds.fieldByName(u"DATA"_s).asDateTime(), text::encodeDate(2026, 12, 15) + 8.5 / 24);
    EXPECT_EQ(ds.fieldByName(u"CODIGO"_s).asString(), u"1"_s);
    EXPECT_EQ(
        testdb::errorKind([&] { ds.fieldByName(u"NOME"_s).asFloat(); }), db::Error::Conversion);
    ds.setRecNo(2);
    const db::Field &valor = ds.fieldByName(u"VALOR"_s);
    EXPECT_TRUE(valor.isNull());
    EXPECT_TRUE(db::isNull(valor.value()));
    // NULL reads as 0 or empty text without an error, so callers must ask isNull() to tell it from
    // a stored zero.
    EXPECT_EQ(valor.asFloat(), 0.0);
    EXPECT_EQ(valor.asString(), QString());
    EXPECT_EQ(testdb::errorKind([&] { ds.fieldByName(u"MISSING"_s); }), db::Error::Field);
}

TEST_F(MemoryTable, EditsStayInMemoryAndCancelUndoes)
{
    ds.setRecNo(2);
    ds.edit();
    ds.fieldByName(u"NOME"_s).setString(u"Outro"_s);
    ds.cancel();
    EXPECT_EQ(ds.fieldByName(u"NOME"_s).asString(), u"Paraná"_s);

    ds.fieldByName(u"VALOR"_s).setFloat(3.25); // edits at once
    ds.next();                                 // moving posts
    // Returns to row 2, so the value is read after the post, not during the edit.
    ds.prior();
    EXPECT_EQ(ds.fieldByName(u"VALOR"_s).asFloat(), 3.25);

    ds.append();
    ds.cancel(); // drops the new row
    EXPECT_EQ(ds.recordCount(), 3);

    ds.setRecNo(1);
    ds.deleteRecord();
    EXPECT_EQ(ds.recordCount(), 2);
    // After the delete the cursor rests on the row that followed, so CODIGO 2 is current without a
    // next().
    EXPECT_EQ(ds.fieldByName(u"CODIGO"_s).asInteger(), 2);
}

// Names match without regard to case, the first field of the name first, however often and in
// whatever order they are looked up (the same one again and again), and only among the fields the
// dataset has now.
TEST(DataSet, FieldNamesFoundAtEveryLookUp)
{
    db::DataSet ds;
    ds.createDataSet({ { u"Nome"_s, FieldType::String, 10 }, { u"NOME"_s, FieldType::String, 10 },
        { u"valor"_s, FieldType::Float } });
    struct Case {
        QString name;
        int index; // -1: none
    };
    // Nome and NOME are the same name here, so even the exact spelling NOME gives index 0, never
    // 1. The absent name sits between hits to show that a miss does not disturb later lookups.
    const Case cases[] = { { u"NOME"_s, 0 }, { u"nome"_s, 0 }, { u"Nome"_s, 0 }, { u"VALOR"_s, 2 },
        { u"valor"_s, 2 }, { u"valor"_s, 2 }, { u"preço"_s, -1 }, { u"NOME"_s, 0 },
        { u"VALOR"_s, 2 } };
    // The second round repeats the lookups with whatever state the first one left behind.
    for (int round = 0; round < 2; ++round) {
        for (const auto &c : cases) {
            SCOPED_TRACE(c.name.toStdString());
            const db::Field *f = ds.findField(c.name);
            EXPECT_EQ(f ? f->index() : -1, c.index);
        }
    }
    // Redefines the fields without closing first: valor moves from index 2 to 0, and nome from 0
    // to 1.
    ds.createDataSet({ { u"valor"_s, FieldType::Float }, { u"nome"_s, FieldType::String, 10 } });
    EXPECT_EQ(ds.fieldByName(u"VALOR"_s).index(), 0); // the name looked up last, now elsewhere
    EXPECT_EQ(ds.fieldByName(u"NOME"_s).index(), 1);
    EXPECT_EQ(ds.fieldByName(u"Valor"_s).index(), 0);
    ds.close();
    ds.createDataSet({ { u"outro"_s, FieldType::Integer } });
    // For an absent name findField() returns null, while fieldByName() throws.
    EXPECT_EQ(ds.findField(u"NOME"_s), nullptr);
    EXPECT_EQ(testdb::errorKind([&] { ds.fieldByName(u"valor"_s); }), db::Error::Field);
}

TEST(DataSet, ClosedDataSetRefusesWork)
{
    db::DataSet ds;
    EXPECT_FALSE(ds.active());
    EXPECT_EQ(testdb::errorKind([&] { ds.first(); }), db::Error::State);
    // The error is State, not Field: being closed is reported ahead of the unknown name.
    EXPECT_EQ(testdb::errorKind([&] { ds.fieldByName(u"X"_s); }), db::Error::State);
    ds.createDataSet({ { u"X"_s, FieldType::Integer } });
    EXPECT_TRUE(ds.isEmpty());
    EXPECT_TRUE(ds.eof());
    // Rows count from 1, so 0 means there is no current row.
    EXPECT_EQ(ds.recNo(), 0);
    EXPECT_TRUE(ds.fieldByName(u"X"_s).isNull()); // no current row reads as NULL
}

} // namespace
