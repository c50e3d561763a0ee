// The database utilities on the host's attached connection.
#include "tests/framework/LibraryFixture.h"

#include "db/DbVariant.h"
#include "db/Dialect.h"
#include "framework/Exception.h"
#include "framework/U_Funcoes.h"
#include "text/Currency.h"

#include <QDateTime>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// Hands the host's open connection to the library before each test. Library calls and the host's
// own SQL then share one session, so each sees the other's rows and settings.
class Funcoes : public LibraryTest {
protected:
    void SetUp() override
    {
        // Must come first, because the next line needs the host that the base class provides.
        LibraryTest::SetUp();
        DBSyncImpl(host->handle());
    }
};

TEST_F(Funcoes, ServerClockAndUser)
{
    // Both times are counted in days, so 1/24/60 allows a difference of one minute.
    EXPECT_NEAR(DataHoraServidor(), text::now(), 1.0 / 24 / 60);
    EXPECT_EQ(UsuarioAtual(), u"postgres"_s);
    EXPECT_EQ(CodigoUsuarioAtual(),
        host->scalar(u"SELECT oid FROM pg_roles WHERE rolname = 'postgres'"_s).toInt());
}

TEST_F(Funcoes, ProximoSequencialTrimsTheNameEverywhere)
{
    host->exec(u"CREATE SEQUENCE IF NOT EXISTS velka_ven.seq_teste_fn"_s);
    // Blanks, a tab and upper case around the same name must reach the same sequence, which the
    // next call proves by getting the following number. Only the step is compared, because an
    // existing sequence may already have advanced.
    const double first = ProximoSequencial(u"  VELKA_VEN.SEQ_TESTE_FN \t"_s);
    EXPECT_EQ(ProximoSequencial(u"velka_ven.seq_teste_fn"_s), first + 1);
    struct Case {
        const char *label;
        QString name;
        const char *message;
    };
    // The message carries the name without its outer blanks. The second name holds a whole further
    // statement and must end in the same error, with the table still there at the end of the test.
    const Case cases[] = {
        { "missing sequence", u" velka.nao_existe "_s, "Sequence velka.nao_existe não existe!" },
        { "not a name", u"x; DROP TABLE velka.config_velka"_s,
            "Sequence x; DROP TABLE velka.config_velka não existe!" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        try {
            ProximoSequencial(c.name);
            FAIL() << "no error";
        } catch (const std::exception &e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
    EXPECT_EQ(host->scalar(u"SELECT count(*) FROM velka.config_velka"_s), u"1"_s);
}

// Only the letters a to z are raised, so "São" becomes "SãO". Code 0 and the negative code stand
// for all companies, while an unknown code gives an empty name and no error.
TEST_F(Funcoes, NomeEmpresaPorCodigoRaisesOnlyAtoZ)
{
    host->exec(u"INSERT INTO velka_fis.empresa (codigo_empresa, razao_social) VALUES (11, "
               u"'Frigorífico São João ltda') "
               "ON CONFLICT DO NOTHING"_s);
    EXPECT_EQ(NomeEmpresaPorCodigo(11), u"FRIGORíFICO SãO JOãO LTDA"_s);
    EXPECT_EQ(NomeEmpresaPorCodigo(0), u"<Todas>"_s);
    EXPECT_EQ(NomeEmpresaPorCodigo(-1), u"<Todas>"_s);
    EXPECT_EQ(NomeEmpresaPorCodigo(999), QString());
}

// The first two checks compare only the generated Oracle text: names are raised and quoted part by
// part, and the key value is a bound parameter. The others run on the connection, with the key
// given as a number or as text.
TEST_F(Funcoes, BuscaValorCampo)
{
    host->exec(
        u"INSERT INTO velka_fis.empresa (codigo_empresa, razao_social, nome_fantasia) VALUES "
        "(21, 'Empresa A', 'A'), (22, 'Empresa B', NULL) ON CONFLICT DO NOTHING"_s);
    const db::Dialect &oracle = db::Dialect::oracle();
    EXPECT_EQ(BuscaValorCampoSql(oracle, u"VELKA_FIS.EMPRESA"_s, u"Razao_Social"_s,
                  u"CODIGO_EMPRESA"_s, QString()),
        uR"(SELECT "RAZAO_SOCIAL" FROM "VELKA_FIS"."EMPRESA" WHERE "CODIGO_EMPRESA" = :1)"_s);
    // The extra condition stands in parentheses, so an OR inside it cannot widen the match on the
    // key.
    EXPECT_EQ(BuscaValorCampoSql(oracle, u"T"_s, u"F"_s, u"K"_s, u"X > 1"_s),
        u"SELECT \"F\" FROM \"T\" WHERE \"K\" = :1\nAND (X > 1)"_s);
    EXPECT_EQ(BuscaValorCampo(
                  u"VELKA_FIS.EMPRESA"_s, u"RAZAO_SOCIAL"_s, u"CODIGO_EMPRESA"_s, QString(), 21),
        QVariant(u"Empresa A"_s));
    EXPECT_EQ(BuscaValorCampo(u"VELKA_FIS.EMPRESA"_s, u"RAZAO_SOCIAL"_s, u"CODIGO_EMPRESA"_s,
                  QString(), u"22"_s),
        QVariant(u"Empresa B"_s));
    // Null has three causes here: the extra condition excludes the row, since company 22 has no
    // nome_fantasia; the row exists but its column is Null; or no row has the key.
    EXPECT_TRUE(db::isNull(BuscaValorCampo(u"VELKA_FIS.EMPRESA"_s, u"RAZAO_SOCIAL"_s,
        u"CODIGO_EMPRESA"_s, u"NOME_FANTASIA IS NOT NULL"_s, 22.0)));
    EXPECT_TRUE(db::isNull(BuscaValorCampo(
        u"VELKA_FIS.EMPRESA"_s, u"NOME_FANTASIA"_s, u"CODIGO_EMPRESA"_s, QString(), 22)));
    EXPECT_TRUE(db::isNull(BuscaValorCampo(
        u"VELKA_FIS.EMPRESA"_s, u"RAZAO_SOCIAL"_s, u"CODIGO_EMPRESA"_s, QString(), 404)));
}

// Names that are not plain are refused by the library itself: the error is its own, not the
// server's, and the table is still there.
TEST_F(Funcoes, SplicedNamesMustBePlain)
{
    const QString drop
        = u"RAZAO_SOCIAL FROM VELKA_FIS.EMPRESA; DROP TABLE velka.config_velka; --"_s;
    struct Case {
        const char *label;
        std::function<void()> call;
        QString name;
    };
    // The rows cover each place where a name goes into the SQL text. "E.F" shows that a field may
    // not be qualified, although a table may carry its schema. The calls hold drop by reference,
    // so it must outlive this table.
    const Case cases[] = {
        { "field", [&] { BuscaValorCampo(u"VELKA_FIS.EMPRESA"_s, drop, u"K"_s, {}, 1); }, drop },
        { "table",
            [&] {
                BuscaValorCampo(
                    u"VELKA_FIS.EMPRESA; DROP TABLE velka.config_velka"_s, u"F"_s, u"K"_s, {}, 1);
            },
            u"VELKA_FIS.EMPRESA; DROP TABLE velka.config_velka"_s },
        { "key field",
            [&] { BuscaValorCampo(u"VELKA_FIS.EMPRESA"_s, u"F"_s, u"K = 1 OR 1"_s, {}, 1); },
            u"K = 1 OR 1"_s },
        { "qualified field",
            [&] { BuscaValorCampo(u"VELKA_FIS.EMPRESA"_s, u"E.F"_s, u"K"_s, {}, 1); }, u"E.F"_s },
        { "quoted table", [&] { BuscaValorCampo(u"\"velka\".x"_s, u"F"_s, u"K"_s, {}, 1); },
            u"\"velka\".x"_s },
        { "configuration column", [&] { ValorConfiguracao(drop); }, drop },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        try {
            c.call();
            ADD_FAILURE() << "accepted";
        } catch (const db::Error &e) {
            // An error from the server means that the name was sent in a statement, so it counts
            // as a failure even though the call was refused.
            ADD_FAILURE() << "reached the server: " << e.what();
        } catch (const Exception &e) {
            EXPECT_EQ(e.message(), u"Nome SQL inválido: "_s + c.name);
        }
    }
    EXPECT_EQ(host->scalar(u"SELECT count(*) FROM velka.config_velka"_s), u"1"_s);
}

TEST_F(Funcoes, ValorConfiguracao)
{
    host->exec(
        u"ALTER TABLE velka.config_velka ADD COLUMN IF NOT EXISTS teste_config varchar(20)"_s);
    host->exec(u"UPDATE velka.config_velka SET teste_config = 'ligado'"_s);
    EXPECT_EQ(ValorConfiguracao(u"TESTE_CONFIG"_s), QVariant(u"ligado"_s));
    // With autocommit off the delete can be rolled back. Other tests count on the single row of
    // this table, and the library sees the delete because it uses the same connection. With no row
    // the value is Null, not an error.
    host->setAutocommit(false);
    host->exec(u"DELETE FROM velka.config_velka"_s);
    EXPECT_TRUE(db::isNull(ValorConfiguracao(u"TESTE_CONFIG"_s)));
    host->rollback();
}

// The type of the variant alone picks the column, not its value: 1 is refused as an unsigned
// 16-bit or a 64-bit integer, although it would fit. Numbers go to numero, dates to data and both
// kinds of string to caracter.
TEST_F(Funcoes, InsereClausulaInPicksTheColumnByVariantType)
{
    // With a comma as the separator of the process, the expected "2.5" and "1234.25" show that the
    // numbers do not pass through the user's number format.
    text::formatSettings().decimalSeparator = u',';
    struct Case {
        const char *label;
        QVariant value;
        QString stored; // numero|data|caracter, "" for an error
    };
    const Case cases[] = {
        { "16-bit integer", QVariant::fromValue<short>(12), u"12||"_s },
        { "32-bit integer", 123456, u"123456||"_s },
        { "single", QVariant::fromValue<float>(2.5f), u"2.5||"_s },
        { "double", 1234.25, u"1234.25||"_s },
        { "unsigned byte", QVariant::fromValue<uchar>(200), u"200||"_s },
        { "currency", QVariant::fromValue(Currency::fromRaw(-12345678)), u"-1234.5678||"_s },
        { "whole currency", QVariant::fromValue(Currency::fromCents(1500)), u"15||"_s },
        { "date", QDateTime(QDate(2026, 12, 15), QTime(0, 0)), u"|2026-12-15 00:00:00|"_s },
        { "date with time", QDateTime(QDate(2026, 12, 15), QTime(10, 30, 5)),
            u"|2026-12-15 10:30:05|"_s },
        { "string", u"Açúcar"_s, u"||Açúcar"_s },
        { "8-bit string", QByteArray("abc"), u"||abc"_s },
        { "Boolean", true, QString() },
        { "Null", db::null(), QString() },
        { "empty", QVariant(), QString() },
        { "signed byte", QVariant::fromValue<signed char>(1), QString() },
        { "unsigned 16-bit", QVariant::fromValue<ushort>(1), QString() },
        { "unsigned 32-bit", QVariant::fromValue<uint>(1), QString() },
        { "64-bit integer", QVariant::fromValue<qlonglong>(1), QString() },
        { "unsigned 64-bit", QVariant::fromValue<qulonglong>(1), QString() },
        { "array", QVariantList { 1, 2 }, QString() },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        // Each case starts with no rows under key 5, so the query below finds just the one the
        // case inserts.
        LimpaClausulaIn(5);
        if (c.stored.isEmpty()) {
            try {
                InsereClausulaIn(5, c.value);
                ADD_FAILURE() << "accepted";
            } catch (const std::exception &e) {
                EXPECT_STREQ(e.what(), "Tipo de dado inválido!");
            }
            // A refused value must also leave no row behind.
            EXPECT_EQ(
                host->scalar(u"SELECT count(*) FROM velka.clausula_in WHERE chave = 5"_s), u"0"_s);
            continue;
        }
        InsereClausulaIn(5, c.value);
        EXPECT_EQ(host->scalar(
                      u"SELECT coalesce(CAST(numero AS text), '') || '|' || coalesce(CAST(data AS "
                      u"text), '') "
                      "|| '|' || coalesce(caracter, '') FROM velka.clausula_in WHERE chave = 5"_s),
            c.stored);
    }
}

// Dates and numbers keep their value whatever the session's date format: Oracle reads a text
// with its NLS settings, which a host may set to month first.
TEST_F(Funcoes, InsereClausulaInBindsDatesAndNumbersInTheirTypes)
{
    // Month first is the setting under which a date sent as text could change its meaning.
    host->exec(u"SET datestyle = 'ISO, MDY'"_s);
    // On 5 December day and month could change places unnoticed and give 12 May, while 15 cannot
    // be a month and would raise an error. The large double has 13 significant digits, so rounding
    // on the way would show.
    const struct {
        const char *label;
        QVariant value;
        QString stored;
    } cases[] = {
        { "date and time", QDateTime(QDate(2026, 12, 5), QTime(8, 0)), u"|2026-12-05 08:00:00"_s },
        { "date", QDate(2026, 1, 31), u"|2026-01-31 00:00:00"_s },
        { "a day past 12", QDateTime(QDate(2026, 12, 15), QTime(0, 0)), u"|2026-12-15 00:00:00"_s },
        { "double", 0.000125, u"0.000125|"_s },
        { "large double", 123456789012.5, u"123456789012.5|"_s },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        LimpaClausulaIn(5);
        try {
            InsereClausulaIn(5, c.value);
        } catch (const std::exception &e) {
            // Reported without leaving the loop, so one refused value does not hide the results of
            // the other cases.
            ADD_FAILURE() << e.what();
        }
        // to_char names its format, so the text read back does not depend on the date style that
        // the test has changed.
        EXPECT_EQ(host->scalar(u"SELECT coalesce(CAST(numero AS text), '') || '|' || "
                               u"coalesce(to_char(data, 'YYYY-MM-DD HH24:MI:SS'), '') "
                               u"FROM velka.clausula_in WHERE chave = 5"_s),
            c.stored);
    }
    // The SET above holds for the session and not just for one statement, so the test goes back to
    // day first at its end.
    host->exec(u"SET datestyle = 'ISO, DMY'"_s);
}

TEST_F(Funcoes, LimpaClausulaInClearsOnlyItsKey)
{
    // Both keys are emptied first. The query at the end has no filter, so rows left under any key
    // would show up in it.
    LimpaClausulaIn(1);
    LimpaClausulaIn(2);
    InsereClausulaIn(1, 10);
    InsereClausulaIn(1, 11);
    InsereClausulaIn(2, 20);
    // Removes 1:10 and 1:11 and must leave 2:20, the only pair expected below.
    LimpaClausulaIn(1);
    EXPECT_EQ(
        host->scalar(u"SELECT string_agg(chave || ':' || numero, ',') FROM velka.clausula_in"_s),
        u"2:20"_s);
    // Another session's lists are its own.
    EXPECT_EQ(testdb::psql(u"SELECT count(*) FROM velka.clausula_in"_s), u"0"_s);
}

} // namespace
