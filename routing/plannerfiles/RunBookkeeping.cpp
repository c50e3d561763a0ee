#include "routing/plannerfiles/RunBookkeeping.h"

#include "routing/plannerfiles/PlannerFormats.h"

#include "db/Database.h"
#include "db/Dialect.h"
#include "db/Query.h"
#include "framework/U_Funcoes.h"
#include "text/Characters.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace routing {

namespace {

// Bookkeeping of one Gerar, set-based over the orders of its files under IN-clause key 1
// (%PEDIDOS%): the orders' rows take the file's name and their situation now, and the orders
// without a row get one; then the same for the Visilog customers of those orders. Those without
// a row are first put under a key of their own (7 for orders, 8 for customers), and the insert
// reads only that key: no statement looks up the table it writes. Planned from the statistics of
// an emptied table, a look-up beside the insert scanned the rows being inserted once per key
// (223 s for a Gerar of 0.8).
// Those without a row are found by grouping the keys together with the rows that exist, not by
// a NOT EXISTS beside each key: believing the bookkeeping table empty, the planner took a whole
// scan of it per key as cheap as a look-up, and with rows deleted under another connection's
// older snapshot each scan fetched every one of them again (307 s for a Gerar of 10,000). A
// grouping has no inner side: each table is read once. The orders' rows are read in the keys'
// range, by the index; the customers' table holds one row per customer ever sent.
constexpr auto kPedidosGravados = "SELECT CI.NUMERO FROM VELKA.CLAUSULA_IN CI WHERE CI.CHAVE = 1";
// The PathFind and Roadnet order files carry the orders of key 1 that are the company's and
// have an item (their order statement's rule).
constexpr auto kPedidosGravadosRemessa = R"(SELECT CI.NUMERO FROM VELKA.CLAUSULA_IN CI
 WHERE CI.CHAVE = 1
   AND EXISTS (SELECT 1 FROM VELKA_VEN.PEDIDO P
                JOIN VELKA_VEN.ITEM_PEDIDO I ON I.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO
               WHERE P.SEQUENCIAL_PEDIDO = CI.NUMERO AND P.CODIGO_EMPRESA = :CODIGO_EMPRESA))";
// The updates never join the key rows to the table they write. Joined, a table believed empty
// while it held rows (emptied and analysed, then filled before the next analysis: an afternoon's
// state) was the side the plan started from, and every key row was read again for each of its
// rows (44 s for a Gerar of 10,000 orders on Pendentes, 77-101 s for a re-send from Enviados).
// PostgreSQL reads the keys once into an array (the statement's first step) and finds the rows
// by their index; Oracle, which has no array of a subquery, merges from the distinct keys (a
// target row matched twice is refused, ORA-30926), told to keep them as a view of their own
// (NO_MERGE: merged into the statement, the view the other hints name would be gone), to start
// from them and to find each row by its key.
constexpr auto kAtualizaPedidoIntegracaoPostgreSQL = R"(UPDATE VELKA_VEN.PEDIDO_INTEGRACAO PI
   SET SITUACAO_PEDIDO = (SELECT P.SITUACAO FROM VELKA_VEN.PEDIDO P
                           WHERE P.SEQUENCIAL_PEDIDO = PI.SEQUENCIAL_PEDIDO),
       SITUACAO_INTEGRACAO = :SITUACAO_INTEGRACAO, NOME_ARQUIVO = :NOME_ARQUIVO
 WHERE PI.SEQUENCIAL_PEDIDO = ANY (ARRAY(%PEDIDOS%)))";
constexpr auto kAtualizaPedidoIntegracaoOracle
    = R"(MERGE /*+ NO_MERGE(K) LEADING(K) USE_NL(PI) INDEX(PI) */
 INTO VELKA_VEN.PEDIDO_INTEGRACAO PI
USING (SELECT DISTINCT X.NUMERO FROM (%PEDIDOS%) X) K
   ON (PI.SEQUENCIAL_PEDIDO = K.NUMERO)
 WHEN MATCHED THEN UPDATE
  SET SITUACAO_PEDIDO = (SELECT P.SITUACAO FROM VELKA_VEN.PEDIDO P
                          WHERE P.SEQUENCIAL_PEDIDO = PI.SEQUENCIAL_PEDIDO),
      SITUACAO_INTEGRACAO = :SITUACAO_INTEGRACAO, NOME_ARQUIVO = :NOME_ARQUIVO)";
// A number every one of whose rows comes from the keys (NOVO 1) has no bookkeeping row.
constexpr auto kPedidosNovos = R"(INSERT INTO VELKA.CLAUSULA_IN (CHAVE, NUMERO)
SELECT 7, U.NUMERO
  FROM (SELECT K.NUMERO, 1 NOVO FROM (%PEDIDOS%) K
        UNION ALL
        SELECT X.SEQUENCIAL_PEDIDO, 0 FROM VELKA_VEN.PEDIDO_INTEGRACAO X
         WHERE X.SEQUENCIAL_PEDIDO
               BETWEEN (SELECT MIN(CI.NUMERO) FROM VELKA.CLAUSULA_IN CI WHERE CI.CHAVE = 1)
                   AND (SELECT MAX(CI.NUMERO) FROM VELKA.CLAUSULA_IN CI WHERE CI.CHAVE = 1)) U
 GROUP BY U.NUMERO
HAVING MIN(U.NOVO) = 1)";
constexpr auto kInserePedidoIntegracao = R"(INSERT INTO VELKA_VEN.PEDIDO_INTEGRACAO
       (ID_PEDIDO_INTEGRACAO, SEQUENCIAL_PEDIDO, SITUACAO_PEDIDO, SITUACAO_INTEGRACAO, NOME_ARQUIVO)
SELECT %ID%, P.SEQUENCIAL_PEDIDO, P.SITUACAO, :SITUACAO_INTEGRACAO, :NOME_ARQUIVO
  FROM VELKA_VEN.PEDIDO P
 WHERE P.SEQUENCIAL_PEDIDO IN (SELECT CI.NUMERO FROM VELKA.CLAUSULA_IN CI WHERE CI.CHAVE = 7))";
// The customers of the orders, as the lists name them. %REENVIO%: on Pendentes only the rows
// at "P" are sent again.
constexpr auto kClientesGravados
    = R"(SELECT COALESCE(P.CODIGO_CLIENTE_REMESSA, P.CODIGO_CLIENTE) CODIGO_CLIENTE
  FROM VELKA_VEN.PEDIDO P WHERE P.SEQUENCIAL_PEDIDO IN (%PEDIDOS%))";
// The customers' update, as the orders' (%REENVIO%: each side's condition on the row).
constexpr auto kAtualizaClienteIntegracaoPostgreSQL = R"(UPDATE VELKA_VEN.CLIENTE_INTEGRACAO
   SET SITUACAO_INTEGRACAO = :SITUACAO_INTEGRACAO, NOME_ARQUIVO = :NOME_ARQUIVO
 WHERE CODIGO_CLIENTE = ANY (ARRAY(%CLIENTES%))%REENVIO%)";
constexpr auto kAtualizaClienteIntegracaoOracle
    = R"(MERGE /*+ NO_MERGE(K) LEADING(K) USE_NL(CX) INDEX(CX) */
 INTO VELKA_VEN.CLIENTE_INTEGRACAO CX
USING (SELECT DISTINCT X.CODIGO_CLIENTE FROM (%CLIENTES%) X) K
   ON (CX.CODIGO_CLIENTE = K.CODIGO_CLIENTE)
 WHEN MATCHED THEN UPDATE
  SET SITUACAO_INTEGRACAO = :SITUACAO_INTEGRACAO, NOME_ARQUIVO = :NOME_ARQUIVO%REENVIO%)";
// Pendentes sends again only the rows at "P": a condition of the UPDATE on PostgreSQL, the
// MERGE's own WHERE on Oracle (whose SET takes values, not conditions).
constexpr auto kReenvioPostgreSQL = "\n   AND SITUACAO_INTEGRACAO = 'P'";
constexpr auto kReenvioOracle = "\n    WHERE CX.SITUACAO_INTEGRACAO = 'P'";
constexpr auto kClientesNovos = R"(INSERT INTO VELKA.CLAUSULA_IN (CHAVE, NUMERO)
SELECT 8, U.CODIGO_CLIENTE
  FROM (SELECT COALESCE(P.CODIGO_CLIENTE_REMESSA, P.CODIGO_CLIENTE) CODIGO_CLIENTE, 1 NOVO
          FROM VELKA_VEN.PEDIDO P
         WHERE P.SEQUENCIAL_PEDIDO IN (%PEDIDOS%)
        UNION ALL
        SELECT CX.CODIGO_CLIENTE, 0 FROM VELKA_VEN.CLIENTE_INTEGRACAO CX) U
 GROUP BY U.CODIGO_CLIENTE
HAVING MIN(U.NOVO) = 1)";
constexpr auto kInsereClienteIntegracao = R"(INSERT INTO VELKA_VEN.CLIENTE_INTEGRACAO
       (ID_CLIENTE_INTEGRACAO, CODIGO_CLIENTE, SITUACAO_INTEGRACAO, NOME_ARQUIVO)
SELECT %ID%, CI.NUMERO, :SITUACAO_INTEGRACAO, :NOME_ARQUIVO
  FROM VELKA.CLAUSULA_IN CI WHERE CI.CHAVE = 8)";

} // namespace

Bookkeeping orderBookkeeping(const db::Dialect &dialect, bool remessa)
{
    const QString pedidos = QString::fromUtf8(remessa ? kPedidosGravadosRemessa : kPedidosGravados);
    const auto atualiza
        = [&](const char *sql) { return QString::fromUtf8(sql).replace(u"%PEDIDOS%"_s, pedidos); };
    return { QString::fromUtf8(kPedidosNovos).replace(u"%PEDIDOS%"_s, pedidos),
        dialect.choose(atualiza(kAtualizaPedidoIntegracaoOracle),
            atualiza(kAtualizaPedidoIntegracaoPostgreSQL)),
        QString::fromUtf8(kInserePedidoIntegracao)
            .replace(u"%ID%"_s, dialect.nextValue(u"VELKA_VEN.SQ_PEDIDO_INTEGRACAO"_s)) };
}

Bookkeeping customerBookkeeping(const db::Dialect &dialect, bool pendentes)
{
    const QString pedidos = QString::fromUtf8(kPedidosGravados);
    const QString clientes = QString::fromUtf8(kClientesGravados).replace(u"%PEDIDOS%"_s, pedidos);
    const auto atualiza = [&](const char *sql, const char *reenvio) {
        return QString::fromUtf8(sql)
            .replace(u"%CLIENTES%"_s, clientes)
            .replace(u"%REENVIO%"_s, pendentes ? QString::fromUtf8(reenvio) : QString());
    };
    return { QString::fromUtf8(kClientesNovos).replace(u"%PEDIDOS%"_s, pedidos),
        dialect.choose(atualiza(kAtualizaClienteIntegracaoOracle, kReenvioOracle),
            atualiza(kAtualizaClienteIntegracaoPostgreSQL, kReenvioPostgreSQL)),
        QString::fromUtf8(kInsereClienteIntegracao)
            .replace(u"%ID%"_s, dialect.nextValue(u"VELKA_VEN.SQ_CLIENTE_INTEGRACAO"_s)) };
}

namespace {

// A Gerar's mark: what shows in its bookkeeping whether its commit went through, for a run killed
// before its files took their names. The file names do not tell it: a name cut to its column is
// shared by every file of a long folder, and a name recurs once the planner has taken its file.
// The mark names rows the run alone wrote: every order's row it inserted, as ranges of keys
// drawn from the sequence with the file name those rows hold (a key written again by another,
// a sequence set back or an import that keeps its keys, holds another's name), so that one row
// the host removes since does not hide the commit; else, when it only updated rows, one row whose
// file name it changes, with the names before and after; else nothing (every row already held the
// run's name: the bookkeeping reads the same whether or not it committed).
//
// Each side is read once, whatever the statistics say: the rows of the keys' orders are read in
// the keys' range and grouped with the keys, never looked up beside each key.
//
// The inserted rows: those of the orders under key 7 (the orders that had none), in runs of
// consecutive keys.
constexpr auto kLinhasInseridas = R"(SELECT MIN(R.ID) DE, MAX(R.ID) ATE, COUNT(*) N
  FROM (SELECT G.ID, G.ID - ROW_NUMBER() OVER (ORDER BY G.ID) ILHA
          FROM (SELECT MAX(U.ID) ID
                  FROM (SELECT X.SEQUENCIAL_PEDIDO NUMERO, X.ID_PEDIDO_INTEGRACAO ID, 0 CHAVE
                          FROM VELKA_VEN.PEDIDO_INTEGRACAO X
                         WHERE X.SEQUENCIAL_PEDIDO
                               BETWEEN (SELECT MIN(CI.NUMERO) FROM VELKA.CLAUSULA_IN CI WHERE CI.CHAVE = 7)
                                   AND (SELECT MAX(CI.NUMERO) FROM VELKA.CLAUSULA_IN CI WHERE CI.CHAVE = 7)
                        UNION ALL
                        SELECT CI.NUMERO, NULL, 1 FROM VELKA.CLAUSULA_IN CI WHERE CI.CHAVE = 7) U
                 GROUP BY U.NUMERO
                HAVING MAX(U.CHAVE) = 1 AND MAX(U.ID) IS NOT NULL) G) R
 GROUP BY R.ILHA
 ORDER BY 1)";
// The row of lowest key among the keys' orders whose file name the run changes.
constexpr auto kLinhaAlterada = R"(SELECT PI.ID_PEDIDO_INTEGRACAO ID, PI.NOME_ARQUIVO
  FROM VELKA_VEN.PEDIDO_INTEGRACAO PI
 WHERE PI.ID_PEDIDO_INTEGRACAO = (
       SELECT MIN(G.ID)
         FROM (SELECT MIN(U.ID) ID
                 FROM (SELECT X.SEQUENCIAL_PEDIDO NUMERO, X.ID_PEDIDO_INTEGRACAO ID, 0 CHAVE
                         FROM VELKA_VEN.PEDIDO_INTEGRACAO X
                        WHERE X.SEQUENCIAL_PEDIDO
                              BETWEEN (SELECT MIN(CI.NUMERO) FROM VELKA.CLAUSULA_IN CI WHERE CI.CHAVE = 1)
                                  AND (SELECT MAX(CI.NUMERO) FROM VELKA.CLAUSULA_IN CI WHERE CI.CHAVE = 1)
                          AND COALESCE(X.NOME_ARQUIVO, ' ') <> :NOME_ARQUIVO
                       UNION ALL
                       SELECT K.NUMERO, NULL, 1 FROM (%PEDIDOS%) K) U
                GROUP BY U.NUMERO
               HAVING MAX(U.CHAVE) = 1) G))";
// The lowest key in a range of a row of the run's file.
constexpr auto kLinhasDaMarca = R"(SELECT MIN(ID_PEDIDO_INTEGRACAO) ID
  FROM VELKA_VEN.PEDIDO_INTEGRACAO
 WHERE ID_PEDIDO_INTEGRACAO BETWEEN :DE AND :ATE AND NOME_ARQUIVO = :NOME_ARQUIVO)";
constexpr auto kLinhaDaMarca = R"(SELECT COUNT(*) N, MAX(NOME_ARQUIVO) NOME_ARQUIVO
  FROM VELKA_VEN.PEDIDO_INTEGRACAO WHERE ID_PEDIDO_INTEGRACAO = :ID_PEDIDO_INTEGRACAO)";
// A mark's ranges, at most: far more than a run's keys ever split into (other stations drawing
// from the sequence at the same moment), and still a small list.
constexpr int kMarkRanges = 1000;

QString idText(const db::Field &id)
{
    return id.isNull() ? QString() : QString::number(std::llround(id.asFloat()));
}

} // namespace

QString recordedFileName(const QString &name)
{
    return text::cutToColumn(name, kNomeArquivoBytes);
}

MarkStatements markStatements(bool remessa)
{
    return { QString::fromUtf8(kLinhasInseridas),
        QString::fromUtf8(kLinhaAlterada)
            .replace(u"%PEDIDOS%"_s,
                QString::fromUtf8(remessa ? kPedidosGravadosRemessa : kPedidosGravados)),
        QString::fromUtf8(kLinhasDaMarca) };
}

Commit commitOf(db::Database &database, const QString &mark)
{
    const QJsonObject m = QJsonDocument::fromJson(mark.toUtf8()).object();
    if (m.value(u"inserted"_s).isArray()) {
        // Ranges as a run writes them: at most kMarkRanges, in order, apart. Any other is not a
        // mark of a run: its list is damaged, and no statement runs for it.
        const QJsonArray list = m.value(u"inserted"_s).toArray();
        if (list.size() > kMarkRanges) return Commit::Damaged;
        std::vector<std::pair<qint64, qint64>> ranges;
        for (const QJsonValue &range : list) {
            const QJsonArray r = range.toArray();
            bool a = false, b = false;
            const qint64 from = r.at(0).toString().toLongLong(&a);
            const qint64 to = r.at(1).toString().toLongLong(&b);
            if (!a || !b || r.size() != 2 || from > to
                || (!ranges.empty() && from <= ranges.back().second))
                return Commit::Damaged;
            ranges.emplace_back(from, to);
        }
        // The run's rows are those of its keys that hold its file's name: keys drawn again, or
        // rows of another's file, are not its commit. An earlier version's mark has no name.
        const QString name = m.value(u"name"_s).toString();
        if (ranges.empty() || name.isEmpty()) return Commit::Unknown;
        // One of them there: the commit went through (whatever the host removed since); none:
        // it did not, or the host removed them all. The lowest key of the file's rows from a
        // range to the last: in a range, the run's; between two, another's, and the search goes
        // on from the next range (one statement, unless rows of that name lie between).
        db::Query q(database);
        q.setSql(markStatements(false).inRange);
        for (auto next = ranges.cbegin(); next != ranges.cend();) {
            q.close();
            q.param(u"DE"_s).setKey(double(next->first));
            q.param(u"ATE"_s).setKey(double(ranges.back().second));
            q.param(u"NOME_ARQUIVO"_s).setString(name);
            q.open();
            const db::Field &id = q.fieldByName(u"ID"_s);
            if (id.isNull()) return Commit::Absent;
            const qint64 key = std::llround(id.asFloat());
            next = std::lower_bound(next, ranges.cend(), key,
                [](const std::pair<qint64, qint64> &r, qint64 k) { return r.second < k; });
            if (next != ranges.cend() && next->first <= key) return Commit::Through;
        }
        return Commit::Absent;
    }
    const bool inserted = m.contains(u"inserted"_s); // one key, as lists of an earlier version
    const QString id = m.value(inserted ? u"inserted"_s : u"changed"_s).toString();
    if (id.isEmpty()) return Commit::Unknown;
    db::Query q(database);
    q.setSql(QString::fromUtf8(kLinhaDaMarca));
    q.param(u"ID_PEDIDO_INTEGRACAO"_s).setKey(id.toDouble());
    q.open();
    const bool found = q.fieldByName(u"N"_s).asFloat() > 0;
    // Without its file's name the key may be another's.
    if (inserted) return found ? Commit::Unknown : Commit::Absent;
    const QString now = q.fieldByName(u"NOME_ARQUIVO"_s).asString();
    if (found && now == m.value(u"after"_s).toString()) return Commit::Through;
    if (found && now == m.value(u"before"_s).toString()) return Commit::NotThrough;
    return Commit::Unknown; // the row went, or a later run named it again
}

namespace {

// The rows recorded must be the files' own: a different count (an order changed hands while the
// files were written) ends the run with nothing recorded.
void checkRecorded(qint64 recorded, size_t expected, const QString &what)
{
    if (recorded == qint64(expected)) return;
    throw std::runtime_error(u"A quantidade de %1 gravados nos arquivos (%2) é diferente da "
                             u"quantidade marcada como enviada (%3); nenhum envio foi registrado. "
                             u"Gere os arquivos novamente."_s.arg(what)
                                 .arg(qulonglong(expected))
                                 .arg(recorded)
                                 .toStdString());
}

// A bookkeeping's statements on the connection.
struct Statements {
    db::Query novos, atualiza, insere;
    Statements(db::Database &database, const Bookkeeping &sql)
        : novos(database)
        , atualiza(database)
        , insere(database)
    {
        novos.setSql(sql.novos);
        atualiza.setSql(sql.atualiza);
        insere.setSql(sql.insere);
    }
    // The update and the insert, the rows taking the run's situation and file name; the rows
    // they wrote.
    qint64 record(const QString &recorded)
    {
        for (db::Query *q : { &atualiza, &insere }) {
            q->param(u"SITUACAO_INTEGRACAO"_s).setString(u"E"_s);
            q->param(u"NOME_ARQUIVO"_s).setString(recorded);
            q->execSql();
        }
        return atualiza.rowsAffected() + insere.rowsAffected();
    }
};

// The orders' bookkeeping (those the order file carries when its writer read them from the key:
// `remessa`); `count` is what the file carries. Returns the run's mark.
QString recordOrders(
    db::Database &database, size_t count, const QString &nomeArquivo, bool remessa, int company)
{
    const QString recorded = recordedFileName(nomeArquivo);
    Statements sql(database, orderBookkeeping(database.dialect(), remessa));
    LimpaClausulaIn(7);
    if (remessa) sql.novos.param(u"CODIGO_EMPRESA"_s).setKey(company);
    sql.novos.execSql();
    const bool inserts = sql.novos.rowsAffected() > 0;
    db::Query marca(database);
    QJsonObject mark;
    if (!inserts) {
        // Read before the update changes it.
        marca.setSql(markStatements(remessa).changed);
        if (remessa) marca.param(u"CODIGO_EMPRESA"_s).setKey(company);
        marca.param(u"NOME_ARQUIVO"_s).setString(recorded);
        marca.open();
        if (!marca.isEmpty())
            mark = { { u"changed"_s, idText(marca.fieldByName(u"ID"_s)) },
                { u"before"_s, marca.fieldByName(u"NOME_ARQUIVO"_s).asString() },
                { u"after"_s, recorded } };
    }
    if (remessa) sql.atualiza.param(u"CODIGO_EMPRESA"_s).setKey(company);
    checkRecorded(sql.record(recorded), count, u"pedidos"_s);
    if (inserts) {
        marca.close();
        marca.setSql(markStatements(remessa).inserted);
        marca.open();
        QJsonArray ranges;
        for (; !marca.eof() && ranges.size() < kMarkRanges; marca.next())
            ranges.append(QJsonArray {
                idText(marca.fieldByName(u"DE"_s)), idText(marca.fieldByName(u"ATE"_s)) });
        mark = { { u"inserted"_s, ranges }, { u"name"_s, recorded } };
    }
    return QString::fromUtf8(QJsonDocument(mark).toJson(QJsonDocument::Compact));
}

// The Visilog customers of the orders under key 1.
void recordCustomers(
    db::Database &database, size_t count, const QString &nomeArquivo, bool pendentes)
{
    Statements sql(database, customerBookkeeping(database.dialect(), pendentes));
    LimpaClausulaIn(8);
    sql.novos.execSql();
    checkRecorded(sql.record(recordedFileName(nomeArquivo)), count, u"clientes"_s);
}

} // namespace

QString recordRun(db::Database &database, const PlannerOutput &sent, const RunRecord &run)
{
    if (!sent.customerFile.isEmpty())
        recordCustomers(database, sent.customers, sent.customerFile, run.pendentes);
    return recordOrders(database, sent.orders, sent.orderFile, run.remessa, run.company);
}

} // namespace routing
