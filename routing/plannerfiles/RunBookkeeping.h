#pragma once
// What a Gerar records of the files it wrote, in one place: the bookkeeping of its orders and
// customers (VELKA_VEN.PEDIDO_INTEGRACAO, VELKA_VEN.CLIENTE_INTEGRACAO), the file name as those
// rows keep it, and the run's mark, which tells a run killed before its files took their names
// whether that bookkeeping was committed (FileRun, publishStagedFiles).

#include "routing/plannerfiles/PlannerFiles.h"

#include <QString>

#include <cstddef>

namespace db {
class Database;
class Dialect;
} // namespace db

namespace routing {

struct PlannerOutput;

// A Gerar's bookkeeping over the orders under key 1, in the order it runs: the rows still to
// make put under their own key (7 orders, 8 customers; cleared first), the update of the rows
// there are, the insert of those under the key. `remessa`: the order file carries only the
// company's orders with an item (:CODIGO_EMPRESA); `pendentes`: only customers at "P" are sent
// again.
struct Bookkeeping {
    QString novos, atualiza, insere;
};
Bookkeeping orderBookkeeping(const db::Dialect &dialect, bool remessa);
Bookkeeping customerBookkeeping(const db::Dialect &dialect, bool pendentes);

// The bytes NOME_ARQUIVO holds in the orders' rows (the customers' holds more).
inline constexpr int kNomeArquivoBytes = 100;

// A file name as the bookkeeping records it (NOME_ARQUIVO of the orders' and the customers'
// rows): cut to the orders' column, so that both rows of one run record the same name.
QString recordedFileName(const QString &name);

// What a run wrote, as its bookkeeping needs it.
struct RunRecord {
    bool remessa = false;   // the order file carries only the company's orders with an item
    bool pendentes = false; // sent from Pendentes
    int company = 0;        // :CODIGO_EMPRESA of `remessa`
};

// Records the run of `sent` over the orders under key 1 (its customers first, when it wrote a
// customer file), inside the caller's unit of work, and returns its mark for
// FileRun::prepareCommit. Raises when the rows recorded are not the files' own (nothing is
// then to be committed).
QString recordRun(db::Database &database, const PlannerOutput &sent, const RunRecord &run);

// The statements of a run's mark, for the connection's dialect: the ranges of keys of the rows
// the run inserted (the orders under key 7), the row whose file name it changes (:NOME_ARQUIVO;
// `remessa` as in orderBookkeeping) and the lowest key in a range (:DE, :ATE) of a row of the
// run's file (:NOME_ARQUIVO).
struct MarkStatements {
    QString inserted, changed, inRange;
};
MarkStatements markStatements(bool remessa);

// What the bookkeeping shows of the commit of the Gerar whose mark this is; Damaged, with no
// statement run, for a mark no run writes (more ranges than it writes, or out of order).
Commit commitOf(db::Database &database, const QString &mark);

} // namespace routing
