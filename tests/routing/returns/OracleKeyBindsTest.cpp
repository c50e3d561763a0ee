// The routes' statements bind their keys in the keys' own types: a double bound where a
// statement puts it in a whole-number key column is refused by the suite's Oracle rule, and a
// double for a column with a fraction is not.
#include "tests/support/database/OracleTypes.h"

#include <gtest/gtest.h>

#include <sql.h>
#include <sqlext.h>

using namespace Qt::StringLiterals;

// Builds one ODBC bind per table row and asks testdb::oracleRefusal whether it would be refused,
// where an empty answer means accepted. Only the parameter name and the statement vary, so the
// verdict has to come from where that name stands in the SQL. Two statements serve several rows
// each, which shows that parameters of one statement are judged separately.
TEST(OracleKeyBinds, DoublesForWholeNumberKeysAreRefused)
{
    // refused is the verdict expected for the parameter called name, not for the statement as a
    // whole.
    struct Case {
        const char *label;
        QString name;
        QString sql;
        bool refused;
    };
    // One UPDATE carries both verdicts: controle is compared with a key and refused, while
    // km_final and entregas are plain columns being set and pass.
    const QString lancamento = u"UPDATE velka_fro.lancamento_despesa SET km_final = :km_final, "
                               u"quantidade_entrega = :entregas WHERE sequencial_controle = "
                               u":controle"_s;
    // proprietario is matched to its column by position: second in the column list and second in
    // VALUES, after the nextval call, whose own parentheses and quotes must not shift the count.
    const QString insere = u"INSERT INTO velka_fro.lancamento_despesa (sequencial_controle, "
                           u"codigo_proprietario, km_final) VALUES (nextval('x'), :proprietario, "
                           u":km)"_s;
    // The two CAST rows differ only in scale: NUMERIC(15) has no decimals and refuses a double,
    // NUMERIC(15, 4) takes it.
    const Case cases[] = {
        { "a key compared", u"controle"_s, lancamento, true },
        { "a key inserted", u"proprietario"_s, insere, true },
        { "a key in a list", u"b"_s,
            u"SELECT 1 FROM velka_fro.equipamento e WHERE e.codigo_equipamento IN (:a, :b)"_s,
            true },
        { "a procedure's key argument", u"p_id_retorno_roteirizador"_s,
            u"CALL velka_ven.pkg_romaneio__desfazer_roteirizados(:p_id_retorno_roteirizador)"_s,
            true },
        { "a row's value cast to a whole number", u"transportadora0"_s,
            u"SELECT CAST(:transportadora0 AS NUMERIC(15)) AS transportadora"_s, true },
        { "a distance set", u"km_final"_s, lancamento, false },
        { "a distance inserted", u"km"_s, insere, false },
        { "a count, no key", u"entregas"_s, lancamento, false },
        { "a row's value cast with a fraction", u"ordem0"_s,
            u"SELECT CAST(:ordem0 AS NUMERIC(15, 4)) AS ordem"_s, false },
        { "a whole number that is no key", u"reordenacao"_s,
            u"UPDATE velka_ven.pedido SET ordem_carregamento = :reordenacao WHERE "
            u"sequencial_pedido = :sequencial_pedido"_s,
            false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // Both the C type and the SQL type are double in each case, so no accepted row passes
        // because of a milder binding.
        const db::OdbcTypeUse use { db::OdbcTypeUse::Bind, SQL_C_DOUBLE, SQL_DOUBLE, 1, c.name,
            c.sql };
        // The refusal text is streamed so that a mismatch shows which rule answered, or nothing if
        // none did.
        EXPECT_EQ(!testdb::oracleRefusal(use).isEmpty(), c.refused)
            << testdb::oracleRefusal(use).toStdString();
    }
}
