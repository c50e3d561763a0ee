// The Oracle side of every statement the library chooses by the database, built with Oracle's
// dialect: its text, and its record as built by the library's file (the suite's check holds every
// choice of the code to such a record, and parses and checks it as Oracle would). Its PostgreSQL
// side, run here, is recorded in the same Oracle form.
#include "db/Dialect.h"
#include "db/OracleText.h"
#include "monitoring/Provedores.h"
#include "routing/form/U_IntegracaoPedidosRoteirizacao.h"
#include "routing/lookups/U_ConsultaClienteSefazMultiSelecao.h"
#include "routing/lookups/U_SEFAZ.h"
#include "routing/plannerfiles/RunBookkeeping.h"
#include "routing/returns/RouteImport.h"

#include "tests/support/database/OracleRecord.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Holds the Oracle text of statements that the library builds from a db::Dialect to a table of
// expectations: pieces that must occur in order and pieces that must not occur. Built rows are for
// builders that return one statement, BuiltList rows for those that return a list whose length may
// depend on the database, and one test walks each table. Both tests build with the two dialects,
// and while db::oracletext::recording() is on they also look in this process's record for the
// Oracle text, built by the library file that the row names.
struct Built {
    std::string label;
    const char *file; // the library's file that builds it
    std::function<QString(const db::Dialect &)> build;
    QStringList holds; // in this order
    // Typically words of the PostgreSQL side, such as ARRAY, and placeholders such as %PEDIDOS%
    // that the builder should have replaced.
    QStringList lacks;
};

// Each search starts where the previous piece ended, so pieces cannot overlap and one listed twice
// must occur twice. In "BEGIN x END" the pieces BEGIN, END hold, while END, BEGIN do not. The
// comparison is case-sensitive, and an empty list holds for any text.
bool holdsInOrder(const QString &text, const QStringList &pieces)
{
    qsizetype at = 0;
    for (const QString &piece : pieces) {
        at = text.indexOf(piece, at);
        if (at < 0) return false;
        at += piece.size();
    }
    return true;
}

std::vector<Built> builtTexts()
{
    const QString mergeSet = u"WHEN MATCHED THEN UPDATE"_s;
    // The paired rows differ by the builder's flag and check opposite things. For the orders,
    // false must not mention :CODIGO_EMPRESA and true must. For the customers, only true may
    // filter on the situation 'P', and it must do so through the CX alias.
    std::vector<Built> out = {
        { "the orders' bookkeeping of a Gerar", "routing/plannerfiles/RunBookkeeping.cpp",
            [](const db::Dialect &d) { return routing::orderBookkeeping(d, false).atualiza; },
            { u"MERGE /*+ NO_MERGE(K) LEADING(K)"_s, u"INTO VELKA_VEN.PEDIDO_INTEGRACAO PI"_s,
                u"USING (SELECT DISTINCT X.NUMERO FROM (SELECT CI.NUMERO"_s,
                u"ON (PI.SEQUENCIAL_PEDIDO = K.NUMERO)"_s, mergeSet,
                u"SET SITUACAO_PEDIDO = (SELECT P.SITUACAO"_s },
            { u"%PEDIDOS%"_s, u"ARRAY"_s, u":CODIGO_EMPRESA"_s } },
        { "the orders' bookkeeping of a Gerar of the company's own orders",
            "routing/plannerfiles/RunBookkeeping.cpp",
            [](const db::Dialect &d) { return routing::orderBookkeeping(d, true).atualiza; },
            { u"MERGE /*+ NO_MERGE(K)"_s, u":CODIGO_EMPRESA"_s,
                u"ON (PI.SEQUENCIAL_PEDIDO = K.NUMERO)"_s, mergeSet },
            { u"%PEDIDOS%"_s, u"ARRAY"_s } },
        { "the customers' bookkeeping of a re-send from Enviados",
            "routing/plannerfiles/RunBookkeeping.cpp",
            [](const db::Dialect &d) { return routing::customerBookkeeping(d, false).atualiza; },
            { u"MERGE /*+ NO_MERGE(K)"_s, u"INTO VELKA_VEN.CLIENTE_INTEGRACAO CX"_s,
                u"ON (CX.CODIGO_CLIENTE = K.CODIGO_CLIENTE)"_s, mergeSet,
                u"NOME_ARQUIVO = :NOME_ARQUIVO"_s },
            { u"%CLIENTES%"_s, u"%REENVIO%"_s, u"'P'"_s, u"ARRAY"_s } },
        { "the customers' bookkeeping of a Gerar from Pendentes",
            "routing/plannerfiles/RunBookkeeping.cpp",
            [](const db::Dialect &d) { return routing::customerBookkeeping(d, true).atualiza; },
            { u"MERGE /*+ NO_MERGE(K)"_s, u"ON (CX.CODIGO_CLIENTE = K.CODIGO_CLIENTE)"_s, mergeSet,
                u"NOME_ARQUIVO = :NOME_ARQUIVO"_s, u"WHERE CX.SITUACAO_INTEGRACAO = 'P'"_s },
            { u"%CLIENTES%"_s, u"%REENVIO%"_s, u"AND SITUACAO_INTEGRACAO"_s, u"ARRAY"_s } },
        { "the list of the orders sent", "routing/form/U_IntegracaoPedidosRoteirizacao.cpp",
            [](const db::Dialect &d) {
                // Of the lists this function takes as an argument, only Enviados has a row here.
                return routing::orderListSql(routing::OrderList::Enviados, d);
            },
            { u"FROM VELKA_VEN.PEDIDO P"_s, u"JOIN (SELECT I.SEQUENCIAL_PEDIDO"_s,
                u"AND PT.SITUACAO_INTEGRACAO = 'E'))"_s,
                u"IT ON IT.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO"_s,
                u"JOIN VELKA_VEN.PEDIDO_INTEGRACAO PI ON PI.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO"_s },
            { u"LATERAL"_s, u"FETCH FIRST"_s, u"%TOTAIS%"_s, u"%PEDIDOS%"_s } },
        { "the renumbering of an import's load lists", "routing/returns/RouteImport.cpp",
            [](const db::Dialect &d) { return routing::RouteImport::renumberingSql(d); },
            { u"BEGIN"_s, u"FOR r IN (SELECT numero FROM velka.clausula_in WHERE chave = 2) LOOP"_s,
                db::Dialect::oracle().routineName(
                    u"velka_ven.pkg_romaneio.ajusta_sequencia_pedidos"_s)
                    + u"(r.numero);"_s,
                u"END LOOP;"_s, u"END;"_s },
            { u"DO $$"_s, u"CALL"_s, u"%1"_s } },
    };
    // The company's monitoring parameters, for every provider and one whose column an upgrade
    // adds: the same text on both databases, built by the library for the form's query.
    static constexpr monitoring::ColunaDeAtualizacao kAtualizacoes[] = {
        { u"id_api_vigia", u"hostdb/upgrade/009_id_api_vigia" },
    };
    // Static, like its column table, because the rows' lambdas keep a pointer to it and run after
    // this function has returned.
    static const monitoring::Provedor vigia { .layoutIntegracao = u"V",
        .colunaApi = u"id_api_vigia",
        .nome = u"Vigia",
        .atualizacoes = kAtualizacoes };
    // Goes in ahead of the library's own providers, so that its row is the first of those added
    // below.
    std::vector<const monitoring::Provedor *> provedores { &vigia };
    for (const monitoring::Provedor &p : monitoring::provedores())
        provedores.push_back(&p);
    // The index is taken before the loop adds anything, so it is the row of the provider defined
    // above.
    const size_t first = out.size(); // the upgrade's
    for (const monitoring::Provedor *p : provedores) {
        // The lambda ignores the dialect, so both databases get one text. It captures the pointer
        // by value, since the loop variable is gone by the time the test calls it.
        out.push_back({ "the monitoring parameters of " + p->nome.toString().toStdString(),
            "monitoring/Provedores.cpp",
            [p](const db::Dialect &) { return monitoring::sqlParametros(*p); },
            { u"SELECT layout_integracao"_s, u" FROM velka_ven.parametros "_s,
                u"WHERE codigo_empresa = :codigo_empresa"_s },
            {} });
    }
    // Position 1 lies between the SELECT and FROM pieces: this row alone must also name its
    // upgrade column in the select list, after layout_integracao and before FROM.
    out[first].holds.insert(1, u", id_api_vigia"_s);
    return out;
}

// A choice of statements that differ in number between the databases: the Oracle side's each.
struct BuiltList {
    std::string label;
    const char *file;
    std::function<QStringList(const db::Dialect &)> build;
    // Its size is also the number of statements that the Oracle dialect must return.
    std::vector<QStringList> holds; // each statement's pieces, in order
    QStringList lacks;              // in none of them
};

std::vector<BuiltList> builtLists()
{
    // Two rows expect a single statement: the cache write, whose DELETE and INSERT share one BEGIN
    // ... END block, and the file's UPDATE. The registry check expects two separate INSERTs. Among
    // the forbidden pieces, now() and nextval( are PostgreSQL's counterparts of the SYSDATE and
    // NEXTVAL expected here, and %1 or %2 would be an argument left unfilled.
    return {
        { "the registry reply's cache write", "routing/lookups/U_SEFAZ.cpp",
            [](const db::Dialect &d) { return cacheWriteSql(d); },
            { { u"BEGIN"_s, u"DELETE FROM velka.cache_cadastro WHERE cnpj = :cnpj AND uf = :uf;"_s,
                u"INSERT INTO velka.cache_cadastro (cnpj, uf, xml, data)"_s,
                u"(:cnpj, :uf, :xml, SYSDATE);"_s, u"END;"_s } },
            { u"WITH"_s, u"now()"_s, u"%1"_s } },
        { "the registry check's writes of an asked order",
            "routing/lookups/U_ConsultaClienteSefazMultiSelecao.cpp",
            [](const db::Dialect &d) { return gravacaoConsultaSql(d); },
            { { u"INSERT /*PRG #9001*/ INTO velka_fin.ocorrencia_cliente"_s,
                  u"VALUES (VELKA_FIN.SQ_OCORRENCIA_CLIENTE.NEXTVAL, :codigo_cliente, SYSDATE,"_s,
                  u":historico, SYSDATE, :usuario, :nome_arquivo, :arquivo)"_s },
                { u"INSERT /*PRG #9001*/ INTO velka_fin.historico_bloqueio_cliente"_s,
                    u"VALUES (VELKA_FIN.SQ_HISTORICO_BLOQUEIO_CLIENTE.NEXTVAL, SYSDATE,"_s,
                    u":codigo_cliente, :usuario, 7)"_s } },
            { u"WITH"_s, u"nextval("_s, u"now()"_s, u"%1"_s, u"%2"_s, u"RETURNING"_s } },
        { "the statements that store an import's file", "routing/returns/RouteImport.cpp",
            [](const db::Dialect &d) { return routing::RouteImport::fileStoreSql(d); },
            { { u"UPDATE velka_ven.retorno_roteirizador SET arquivo = :arquivo"_s,
                u"WHERE id_retorno_roteirizador = :id"_s } },
            { u"||"_s } },
    };
}

TEST(OracleTexts, EachChoiceOfStatementsIsBuiltAndRecordedAsItsLibraryFilesOwn)
{
    for (const BuiltList &b : builtLists()) {
        SCOPED_TRACE(b.label);
        const QStringList texts = b.build(db::Dialect::oracle());
        // Stops this test on a mismatch, because the loop below uses the same index for the texts
        // and for their expected pieces.
        ASSERT_EQ(size_t(texts.size()), b.holds.size()) << texts.join(u"\n"_s).toStdString();
        (void)b.build(db::Dialect::postgresql());
        // Read after both dialects were built, since those builds are what it is searched for.
        // Without recording it stays empty and is not consulted.
        const testdb::Record record = db::oracletext::recording()
            ? testdb::recordOfThisProgram(testdb::recordFileOfThisProcess())
            : testdb::Record {};
        for (qsizetype i = 0; i < texts.size(); ++i) {
            const QString &text = texts[i];
            EXPECT_TRUE(holdsInOrder(text, b.holds[size_t(i)])) << text.toStdString();
            for (const QString &piece : b.lacks)
                EXPECT_FALSE(text.contains(piece))
                    << piece.toStdString() << " in " << text.toStdString();
            // The checks on the text itself run in every case; those on the record need a run that
            // is recording.
            if (!db::oracletext::recording()) continue;
            const auto recorded = std::count_if(
                record.lines.cbegin(), record.lines.cend(), [&](const testdb::RecordedText &r) {
                    // The record may give the path as the row does or with folders in front. The
                    // added slash makes the match start at a folder name, so a file whose name
                    // merely ends the same way does not count.
                    const QString file = QLatin1String(b.file);
                    return r.built && r.text == text && r.line > 0
                        && (r.from == file || r.from.endsWith(u'/' + file));
                });
            // At least one, not exactly one: the same text may be built several times in one
            // process.
            EXPECT_GE(recorded, 1) << text.toStdString();
        }
    }
}

// Here each builder gives one statement per database, so the two sides can be compared directly,
// which the lists of differing length do not allow.
TEST(OracleTexts, EachDialectChoiceIsBuiltAndRecordedAsItsLibraryFilesOwn)
{
    const db::Dialect &oracle = db::Dialect::oracle();
    const db::Dialect &postgresql = db::Dialect::postgresql();
    for (const Built &b : builtTexts()) {
        SCOPED_TRACE(b.label);
        // Compared as a whole further down, so a change to either side of a builder shows even
        // where no listed piece covers it.
        const QString text = b.build(oracle);
        EXPECT_TRUE(holdsInOrder(text, b.holds)) << text.toStdString();
        for (const QString &piece : b.lacks)
            EXPECT_FALSE(text.contains(piece))
                << piece.toStdString() << " in " << text.toStdString();
        // What PostgreSQL runs in its place is recorded in this Oracle form.
        const QString onPostgresql = b.build(postgresql);
        if (!db::oracletext::recording()) continue;
        // The PostgreSQL statement, rendered in Oracle form, must equal the Oracle statement
        // character for character.
        EXPECT_EQ(db::oracletext::render(onPostgresql).toStdString(), text.toStdString());
        const testdb::Record record
            = testdb::recordOfThisProgram(testdb::recordFileOfThisProcess());
        // The same search as in the test of the lists: a built entry with this text, a known line
        // and the row's file.
        const auto recorded = std::count_if(
            record.lines.cbegin(), record.lines.cend(), [&](const testdb::RecordedText &r) {
                const QString file = QLatin1String(b.file);
                return r.built && r.text == text && r.line > 0
                    && (r.from == file || r.from.endsWith(u'/' + file));
            });
        EXPECT_GE(recorded, 1) << text.toStdString();
    }
}

} // namespace
